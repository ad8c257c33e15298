#include "vdt/report/ui/workbook_viewer.h"

#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdt/report/messages.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace {
bool openWithDesktop(const std::string &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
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
