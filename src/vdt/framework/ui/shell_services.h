#pragma once
// What a document window needs of the program around it: the settings, messages and file
// dialogs every window shares, the workspace it lives in, the status bar's progress, and
// the requests that cross from one feature to another (open a file by its kind, plot a
// reading, remember a file among the recent ones). The shell implements it, so a feature
// never reaches into the shell or into another feature's windows.

#include "vdt/framework/document.h"
#include "vdt/framework/plot_request.h"

#include <string>

class CReportView;
class FileChooser;
class Profile;
class Prompter;
class QMdiArea;
class QPrinter;
class QString;

// The calibration dialogs a report view opens on its report.
enum class CalibrationDialog { Calfactors, HalbrookCalfactors, PaintCalibration };

class ShellServices {
public:
    virtual ~ShellServices() = default;

    virtual Profile &profile() = 0;
    virtual Prompter &prompter() = 0;
    virtual FileChooser &files() = 0;
    virtual QMdiArea &workspace() = 0;
    // The printer every printout uses, as File > Print Setup set it up.
    virtual QPrinter &printer() = 0;

    // The status bar's progress bar ("Loading" while a file loads).
    virtual void beginProgress(const QString &text, int range) = 0;
    virtual void setProgress(int position) = 0;
    virtual void endProgress() = 0;
    // Menu entries and buttons follow the active window again.
    virtual void updateCommandStates() = 0;

    // Opens any supported file as File > Open does; null when none opened.
    virtual CDocument *openFileByType(const std::string &path) = 0;
    // Shows the reading in a plot window, opened or reused as the plot settings say.
    virtual void openPlot(const PLOT_REQUEST &request) = 0;
    virtual void addRecentFile(const std::string &path) = 0;
    // Runs a calibration dialog modally on the report of the view: the averages and
    // calibration factors (general or customer variant) or the paint calibration.
    virtual void openCalibrationDialog(CalibrationDialog kind, CReportView &view) = 0;
    // The folder File > Open starts in.
    virtual std::string fileOpenFolder() const = 0;
    // A window that was asked to close while its file loaded or saved has now closed.
    virtual void windowClosedAfterWork() = 0;
};
