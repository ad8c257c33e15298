/*
 * Sizes and places document windows in a workspace. A new window is placed at once, or by an event
 * filter once the viewport is visible and has a size. Cascade and minimized-row arrangements work
 * over the current subwindows. Every cascade position comes from cascadePlace, which uses a step
 * of one title-bar height.
 */
#include "common/ui/mdi_placement.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace {
// At least 1, so the division in cascadePlace can never be by zero.
int titleBarStep(const QMdiSubWindow *window)
{
    return std::max(1, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
}

// Cascade from the top left, one title bar down and across for each place, starting again
// at the corner when the window would leave the workspace.
QPoint cascadePlace(QSize area, QSize size, int step, int place)
{
    const int roomX = std::max(0, area.width() - size.width());
    const int roomY = std::max(0, area.height() - size.height());
    // Example: area 800x600, window 600x450, step 20 gives room 200 and 150, so 150/20+1 = 8
    // places; place 9 wraps to 9%8 = 1, offset 20. A window as large as the area gets one place,
    // at the corner.
    const int steps = std::min(roomX, roomY) / step + 1;
    const int offset = (place % steps) * step;
    return {offset, offset};
}

void placeInWorkspace(QMdiArea &workspace, QMdiSubWindow *window, int earlierWindows)
{
    const QSize area = workspace.viewport()->size();
    // Three quarters of the viewport, grown to the window's size hint, but never beyond the
    // viewport.
    const QSize size = (area * 3 / 4).expandedTo(window->sizeHint()).boundedTo(area);
    window->resize(size);
    window->move(cascadePlace(area, size, titleBarStep(window), earlierWindows));
}

// Places a window added while the workspace was hidden as soon as the workspace is shown
// with its size. A timer would not do: a message the window's load shows runs the event
// loop while the main window is still hidden.
class DeferredPlacement : public QObject {
public:
    // Parented to the window, so it is deleted with it; the QPointer reads null if the workspace
    // goes first.
    DeferredPlacement(QMdiArea &workspace, QMdiSubWindow *window, int earlierWindows)
        : QObject(window), m_workspace(&workspace), m_window(window), m_earlierWindows(earlierWindows)
    {
        workspace.viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Both Resize and Show are watched, because either may be the last event before the
        // viewport is both visible and non-empty. Returning false lets the viewport still handle
        // the event.
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) && m_workspace &&
            m_workspace->isVisible() && !m_workspace->viewport()->size().isEmpty()) {
            watched->removeEventFilter(this);
            placeInWorkspace(*m_workspace, m_window, m_earlierWindows);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QMdiArea> m_workspace;
    QMdiSubWindow *m_window;
    int m_earlierWindows;
};
} // namespace

void addDocumentWindow(QMdiArea &workspace, QMdiSubWindow *window)
{
    // Counted before the add, so the first window gets place 0, the corner.
    const int earlierWindows = static_cast<int>(workspace.subWindowList().size());
    workspace.addSubWindow(window);
    if (workspace.isVisible() && !workspace.viewport()->size().isEmpty())
        placeInWorkspace(workspace, window, earlierWindows);
    else
        new DeferredPlacement(workspace, window, earlierWindows);
}

void cascadeDocumentWindows(QMdiArea &workspace)
{
    const QSize area = workspace.viewport()->size();
    if (area.isEmpty())
        return;
    QMdiSubWindow *active = workspace.currentSubWindow();
    std::vector<QMdiSubWindow *> windows;
    for (QMdiSubWindow *window : workspace.subWindowList(QMdiArea::StackingOrder))
        if (window->isVisible() && !window->isMinimized())
            windows.push_back(window);
    // The active window last: it ends in front, furthest down the cascade.
    if (const auto at = std::find(windows.begin(), windows.end(), active); at != windows.end())
        std::rotate(at, at + 1, windows.end());
    if (windows.empty())
        return;
    const int step = titleBarStep(windows.front());
    const int spread = step * static_cast<int>(windows.size() - 1);
    // Example: area 800x600, 5 windows, step 20 gives spread 80 and size 720x520; with 20 windows
    // the spread is 380, and the three-quarter floor of 600x450 applies.
    const QSize size = (area - QSize(spread, spread)).expandedTo(area * 3 / 4).boundedTo(area);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *window = windows[i];
        // A maximized window is returned to normal so it takes the size and place set next.
        if (window->isMaximized())
            window->showNormal();
        window->resize(size);
        window->move(cascadePlace(area, size, step, static_cast<int>(i)));
        // Raising in order puts each window above the one before, so the active one, moved last,
        // ends on top.
        window->raise();
    }
    if (active && !active->isMinimized())
        workspace.setActiveSubWindow(active);
}

void arrangeMinimizedWindows(QMdiArea &workspace)
{
    const QSize area = workspace.viewport()->size();
    int x = 0;
    // Rows fill from the bottom; each new row sits above the tallest window of the row below it.
    int rowBottom = area.height();
    int rowHeight = 0;
    for (QMdiSubWindow *window : workspace.subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isVisible() || !window->isMinimized())
            continue;
        const QSize size = window->size();
        // Tested only when x > 0, so a window wider than the workspace still takes a row alone
        // instead of wrapping forever.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            rowBottom -= rowHeight;
            rowHeight = 0;
        }
        window->move(x, rowBottom - size.height());
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
}
