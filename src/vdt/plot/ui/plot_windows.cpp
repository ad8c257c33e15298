/*
 * Creates, reuses and closes plot sub-windows in an MDI workspace. OpenPlot walks the workspace's
 * sub-windows and, depending on the "Plot"/"MultipleWindows" setting, either brings forward the
 * window that already shows the requested reading or feeds the reading to the first plot window.
 * Only when neither applies does OpenPlotWindow build a document, a view and a CPlotFrame. The
 * frame holds the view as its widget and forwards command updates and runs to it.
 * ClosePlotsOfOlderVersion closes every frame whose document holds an older version of a file.
 */
#include "vdt/plot/ui/plot_windows.h"

#include "common/profile.h"
#include "common/ui/mdi_placement.h"
#include "vdt/plot/plot_doc.h"
#include "vdt/plot/ui/plot_bars.h"
#include "vdt/plot/ui/plot_view.h"

#include <QMdiArea>
#include <QMdiSubWindow>

CPlotFrame::CPlotFrame(CPlotView *view, QWidget *parent) : QMdiSubWindow(parent), m_view(view)
{
    setWidget(view);
    // Closing the frame deletes it together with the view it holds, so a returned view pointer
    // must not be used after its window closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(view->windowTitle());
    // Keeps the sub-window title in step with later renames of the view.
    connect(view, &CPlotView::titleChanged, this, &QWidget::setWindowTitle);
}

bool CPlotFrame::updateCommand(int id, CommandState &state)
{
    return m_view->updateCommand(id, state);
}

bool CPlotFrame::runCommand(int id)
{
    return m_view->runCommand(id);
}

CPlotView *OpenPlotWindow(QMdiArea &workspace, CPlotBars *bars, Profile &profile, Prompter &prompter,
                          const PLOT_REQUEST &request)
{
    // If opening fails, the unique_ptr frees the document and no window is created.
    auto doc = std::make_unique<CPlotDoc>(prompter, bars ? bars->activeSpectra() : 0);
    if (!doc->OnOpenDocument(request))
        return nullptr;
    auto *view = new CPlotView(std::move(doc), bars, profile, prompter);
    auto *sub = new CPlotFrame(view);
    addDocumentWindow(workspace, sub);
    // The view gets its initial update only after its sub-window is in the workspace; the window
    // is then shown and activated.
    view->OnInitialUpdate();
    sub->show();
    workspace.setActiveSubWindow(sub);
    return view;
}

CPlotView *OpenPlot(QMdiArea &workspace, CPlotBars *bars, Profile &profile, Prompter &prompter,
                    const PLOT_REQUEST &request)
{
    // The setting is read on every call, so a change applies to the next request.
    const bool multiple = profile.getInt("Plot", "MultipleWindows", 0) != 0;
    for (QMdiSubWindow *sub : workspace.subWindowList()) {
        auto *plot = qobject_cast<CPlotView *>(sub->widget());
        if (!plot || !plot->GetDocument())
            continue;
        const CPlotDoc &doc = *plot->GetDocument();
        if (multiple) {
            // In multiple mode a window matches only when the number, the stamp and the path all
            // agree. Otherwise the scan goes on, and with no match a new window opens.
            if (doc.m_id.number != request.id.number || !IsSameReadingKey(doc.m_id.stamp, request.id.stamp) ||
                doc.m_strPath != request.path)
                continue;
            workspace.setActiveSubWindow(sub);
            return plot;
        }
        // Without multiple mode the first plot window found always takes the reading, whatever it
        // already shows.
        workspace.setActiveSubWindow(sub);
        plot->OnAddReading(request.id, request.path);
        return plot;
    }
    return OpenPlotWindow(workspace, bars, profile, prompter, request);
}

void ClosePlotsOfOlderVersion(QMdiArea &workspace, const std::string &path)
{
    // subWindowList returns its list by value, so closing frames during the loop does not change
    // what is iterated.
    for (QMdiSubWindow *sub : workspace.subWindowList()) {
        auto *frame = qobject_cast<CPlotFrame *>(sub);
        if (frame && frame->view()->GetDocument() && frame->view()->GetDocument()->ShowsOlderVersionOf(path))
            frame->close();
    }
}
