#include "vdt/report/ui/workbook_viewer.h"

#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdt/report/messages.h"

#include <QDesktopServices>
#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

namespace {
// How long the desktop may take to say which program shows a file type.
constexpr int kDesktopQueryMs = 5000;

enum class DesktopProgram { Set, None, Unknown };

// The desktop's opener (xdg-open) reports success as soon as it starts, also when it then
// finds no program for the file; so the desktop is asked first which program shows the
// file's type. Unknown when it cannot be asked.
DesktopProgram desktopProgramFor(const QString &file)
{
    const QString type = QMimeDatabase().mimeTypeForFile(file).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForStarted(kDesktopQueryMs))
        return DesktopProgram::Unknown;
    if (!query.waitForFinished(kDesktopQueryMs)) {
        query.kill();
        query.waitForFinished();
        return DesktopProgram::Unknown;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return DesktopProgram::Unknown;
    return query.readAllStandardOutput().trimmed().isEmpty() ? DesktopProgram::None : DesktopProgram::Set;
}

bool openWithDesktop(const std::string &path)
{
    const QString file = QFile::decodeName(path.c_str());
    switch (desktopProgramFor(file)) {
    case DesktopProgram::None:
        return false;
    case DesktopProgram::Set:
        return QProcess::startDetached(QStringLiteral("xdg-open"), {file});
    case DesktopProgram::Unknown:
        break;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

WorkbookViewer &viewer()
{
    static WorkbookViewer current = openWithDesktop;
    return current;
}
} // namespace

void setWorkbookViewer(WorkbookViewer replacement)
{
    viewer() = replacement ? std::move(replacement) : WorkbookViewer(openWithDesktop);
}

void ShowExportedWorkbook(const std::string &path, Prompter &prompter)
{
    if (!viewer()(path))
        prompter.show(PromptIcon::Information, formatText(msg::kWorkbookNotOpened, pathForMessage(path).c_str()));
}
