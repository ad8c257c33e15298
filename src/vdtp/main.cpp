// vdtp: the firmware programmer. `vdtp --port DEVICE` talks to the analyzer on DEVICE for
// this run instead of COM1 (/dev/ttyS0).

#include "common/file_size_signal.h"
#include "common/ui/file_chooser.h"
#include "common/ui/message_box_prompter.h"
#include "vdtp/messages.h"
#include "vdtp/ui/vdtp_app.h"

#include <QApplication>

#include <clocale>
#include <cstdio>

int main(int argc, char *argv[])
{
    ignoreFileSizeSignal();
    QApplication app(argc, argv);
    // QApplication's constructor can take the locale from the environment, so LC_NUMERIC is set
    // back to "C" afterwards to keep '.' as the decimal point for printf and scanf.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName(QStringLiteral("Vorna"));
    QApplication::setApplicationName(QString::fromLatin1(msg::kVdtpName));

    const QStringList arguments = QApplication::arguments();
    // Usage is checked before the prompter, file chooser and CVDTpApp are built, so --help or -h
    // prints its text and exits with 0 without them.
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::printf("usage: vdtp [--port DEVICE]\n"
                    "\n"
                    "  --port DEVICE   the analyzer's serial port for this run (default COM1, /dev/ttyS0)\n");
        return 0;
    }

    MessageBoxPrompter prompter;
    QtFileChooser files;
    CVDTpApp vdtp(prompter, files);
    vdtp.InitInstance(arguments);
    vdtp.Run();
    // main returns 0 whatever Run ends with.
    return 0;
}
