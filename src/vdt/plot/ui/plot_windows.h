#pragma once
// Plot windows in the main frame's workspace: a new one for a plot request, or an open
// one reused as "Plot"/"MultipleWindows" says.

#include "vdt/framework/command_target.h"
#include "vdt/framework/plot_request.h"

#include <QMdiSubWindow>

class CPlotBars;
class CPlotView;
class Profile;
class Prompter;
class QMdiArea;

// The sub-window of a plot: the main frame routes the active window's commands to it,
// and it hands them to its view.
class CPlotFrame : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit CPlotFrame(CPlotView *view, QWidget *parent = nullptr);
    CPlotView *view() const { return m_view; }
    bool updateCommand(int id, CommandState &state) override;
    bool runCommand(int id) override;

private:
    CPlotView *m_view;
};

// A new plot window for the request; null (after the message) when the request names no
// reading or its file cannot be opened.
CPlotView *OpenPlotWindow(QMdiArea &workspace, CPlotBars *bars, Profile &profile, Prompter &prompter,
                          const PLOT_REQUEST &request);

// What the report does for each reading it plots. With "Plot"/"MultipleWindows" set (read
// at each request) a window already showing that reading of that file comes to the
// front; otherwise the first plot window takes the reading in. A new window opens when
// none fits. Returns the window that shows the reading, or null.
CPlotView *OpenPlot(QMdiArea &workspace, CPlotBars *bars, Profile &profile, Prompter &prompter,
                    const PLOT_REQUEST &request);

// Closes the plot windows that show readings of the file the path names as an older
// version of it held them (the file was written or replaced since they read it).
void ClosePlotsOfOlderVersion(QMdiArea &workspace, const std::string &path);
