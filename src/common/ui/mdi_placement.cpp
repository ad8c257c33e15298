#include "common/ui/mdi_placement.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {
void placeInWorkspace(QMdiArea &workspace, QMdiSubWindow *window, int earlierWindows)
{
    const QSize area = workspace.viewport()->size();
    if (area.isEmpty())
        return;
    const QSize size = (area * 3 / 4).expandedTo(window->sizeHint()).boundedTo(area);
    window->resize(size);
    // Cascade from the top left, one title bar down and across for each window already
    // open, starting again at the corner when the window would leave the workspace.
    const int step = std::max(1, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
    const int roomX = std::max(0, area.width() - size.width());
    const int roomY = std::max(0, area.height() - size.height());
    const int steps = std::min(roomX, roomY) / step + 1;
    const int offset = (earlierWindows % steps) * step;
    window->move(offset, offset);
}
} // namespace

void addDocumentWindow(QMdiArea &workspace, QMdiSubWindow *window)
{
    const int earlierWindows = static_cast<int>(workspace.subWindowList().size());
    workspace.addSubWindow(window);
    if (workspace.isVisible()) {
        placeInWorkspace(workspace, window, earlierWindows);
        return;
    }
    // A file named on the command line opens before the main window is shown: place the
    // window once the workspace has its size.
    QTimer::singleShot(0, window, [area = QPointer<QMdiArea>(&workspace), window, earlierWindows] {
        if (area)
            placeInWorkspace(*area, window, earlierWindows);
    });
}
