#include "common/ui/mdi_placement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

namespace {
void sizeToWorkspace(QMdiArea &workspace, QMdiSubWindow *window)
{
    const QSize area = workspace.viewport()->size();
    if (area.isEmpty())
        return;
    window->resize((area * 3 / 4).expandedTo(window->sizeHint()).boundedTo(area));
}
} // namespace

void addDocumentWindow(QMdiArea &workspace, QMdiSubWindow *window)
{
    workspace.addSubWindow(window);
    if (workspace.isVisible()) {
        sizeToWorkspace(workspace, window);
        return;
    }
    // A file named on the command line opens before the main window is shown: size the
    // window once the workspace has its size.
    QTimer::singleShot(0, window, [area = QPointer<QMdiArea>(&workspace), window] {
        if (area)
            sizeToWorkspace(*area, window);
    });
}
