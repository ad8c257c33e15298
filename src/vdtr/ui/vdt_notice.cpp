#include "vdtr/ui/vdt_notice.h"

#include <QDir>
#include <QLocalSocket>

namespace {

constexpr char kVdtWindowTitle[] = "VORNA Data Transfer";
constexpr char kStartWord[] = "ABC";   // sent with its terminating zero

} // namespace

QString VdtServerName()
{
    // The user's own runtime folder; the word carries nothing private, so the temporary
    // folder does where the session names none.
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QString::fromLatin1(kVdtWindowTitle));
}

bool TellRunningVdt(const QString &serverName, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName, QIODevice::WriteOnly);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const bool sent = socket.write(kStartWord, sizeof kStartWord) == qint64(sizeof kStartWord) &&
                      socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}
