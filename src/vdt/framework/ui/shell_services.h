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
class QWidget;

// The pages of the options sheet, in their order.
enum class OptionsPage { General = 0, Report = 1, Spectra = 2, Communications = 3 };

// The calibration dialogs a report opens on its readings.
enum class CalibrationDialog { Calfactors, HalbrookCalfactors, PaintCalibration };

// The kinds of the upload dialog: a data-field document or a users document.
inline constexpr int kUploadDataFields = 0;
inline constexpr int kUploadUsers = 1;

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
    // The upload dialog for the document, run modally.
    virtual void runUpload(int kind, CDocument &document) = 0;
    // The folder File > Open starts in.
    virtual std::string fileOpenFolder() const = 0;
    // A window that was asked to close while its file loaded or saved has now closed.
    virtual void windowClosedAfterWork() = 0;

    // Opens a reading file again: in one report window for every reading type, or in one
    // window per type (a report split or merged). The last document opened, or null.
    virtual CDocument *openReadingFile(const std::string &path, bool perType) = 0;
    // The options sheet, modal, opened on the page.
    virtual void showOptions(OptionsPage page) = 0;
    // One of the calibration dialogs, modal, over the report view that asks for it.
    virtual void openCalibrationDialog(CalibrationDialog dialog, QWidget *reportView) = 0;
};
