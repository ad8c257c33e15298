#pragma once
// VDT's application on the window side: starts up in the system's order, holds the
// profile, the prompter and the file dialogs every window uses, creates the document
// windows that CVDTApp's routing asks for, and handles the application's commands.

#include "common/ui/file_chooser.h"
#include "link/instrument_link.h"
#include "link/ui/comm_port_dlg.h"
#include "vdt/framework/command_target.h"
#include "vdt/framework/file_windows.h"
#include "vdt/framework/ui/shell_services.h"
#include "vdt/shell/vdt_app.h"

#include <QIcon>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class CChildFrame;
class CMainFrame;
class Profile;
class Prompter;
class CPlotBars;
class QPrinter;
class SerialReportRelay;

class VdtApplication : public QObject,
                       public DocumentTemplates,
                       public CommandTarget,
                       public ShellServices,
                       public FileWindows {
    Q_OBJECT
public:
    // The program's own settings ("VORNA Data Transfer" under "Vorna") and message boxes.
    VdtApplication();
    // Tests pass their own profile, prompter and file dialogs; the application keeps
    // references to them.
    VdtApplication(Profile &profile, Prompter &prompter, FileChooser &files);
    ~VdtApplication() override;

    // Start-up: the recent-file list, the main frame, a file named on the command line
    // (the first argument that is not an option), the maximized main window, the View
    // menu without the calibration entries. False ends the program.
    bool InitInstance(const QStringList &arguments);

    CVDTApp &app() { return *m_app; }
    // The program's own icon, drawn for it (also installed beside its desktop entry).
    static QIcon programIcon();
    CMainFrame *mainFrame() const { return m_frame.get(); }

    // ShellServices.
    Profile &profile() override { return m_profile; }
    Prompter &prompter() override { return m_prompter; }
    FileChooser &files() override { return m_files; }
    QMdiArea &workspace() override;
    void beginProgress(const QString &text, int range) override;
    void setProgress(int position) override;
    void endProgress() override;
    void updateCommandStates() override;
    CDocument *openFileByType(const std::string &path) override;
    void openPlot(const PLOT_REQUEST &request) override;
    void addRecentFile(const std::string &path) override;
    void runUpload(int kind, CDocument &document) override;
    std::string fileOpenFolder() const override;
    QPrinter &printer() override;
    CDocument *openReadingFile(const std::string &path, bool perType) override;
    // The options sheet (Tools > Options..., Download > Settings, a report's Unhide Global).
    void showOptions(OptionsPage page) override;
    void openCalibrationDialog(CalibrationDialog dialog, QWidget *reportView) override;
    // The program's one link to the analyzer; its settings are read at start-up.
    InstrumentLink &link() { return m_link; }
    // The contents of the main frame's docking bars, shared by every plot window.
    CPlotBars *plotBars() const;

    // The report windows that are open, in the order they were opened.
    std::vector<CChildFrame *> reportFrames() const;
    // Every report view reads the paint colours again (the options changed them).
    void reloadReportPaintColors();

    // DocumentTemplates.
    CDocument *openReport(const REPORT_OPEN_REQUEST &request) override;
    CDocument *openDataFieldFile(const std::string &path) override;
    CDocument *openUsersFile(const std::string &path) override;
    CDocument *openEmpiricalFile(const std::string &path) override;
    std::optional<std::string> askFileKey(const std::string &storedKey) override;
    CDocument *activateOpenDocument(const std::string &path) override;

    // FileWindows: the windows a download that replaces a file closes and opens again.
    std::vector<CDocument *> documentsShowing(const std::string &path) override;
    std::function<void()> closeWindowsOf(const std::string &path) override;
    void closeViewsOfOlderVersion(const std::string &path) override;

    // The document kinds that later parts of the program bring; until one is set its
    // files and New command do nothing.
    std::function<CDocument *(const std::string &path)> dataFieldTemplate;
    std::function<CDocument *(const std::string &path)> usersTemplate;
    std::function<CDocument *(const std::string &path)> empiricalTemplate;
    std::function<std::optional<std::string>(const std::string &storedKey)> fileKeyDialog;
    // The calibration dialogs a report asks for; until the calibration tools set it the
    // request does nothing.
    std::function<void(CalibrationDialog, QWidget *reportView)> calibrationDialog;
    // What the options sheet uses for the system's ports and for choosing a colour; the
    // system's and the colour dialog unless replaced (tests).
    CCommPortDlg::PortLister listPorts;
    std::function<std::optional<std::uint32_t>(std::uint32_t current, QWidget *parent)> chooseColor;

    // CommandTarget: About, Open, the recent files, Print Setup, Customize, Exit.
    bool updateCommand(int id, CommandState &state) override;
    bool runCommand(int id) override;

    void OnFileOpen();
    void OnAppAbout();
    // Tools > Customize...: the print settings, and the active report's header and footer.
    void OnToolsCustomize();

    // A window that was asked to close while its file loaded or saved has now closed;
    // an exit that waited for it goes on.
    void windowClosedAfterWork() override;

private:
    void init();
    // The data-field and users windows, the file-key question and the two downloads.
    void registerDataFieldAndUsersFiles();
    bool closeAllDocuments();

    bool m_exitPending = false;
    // The folder the calibration library chooser starts in this run (--calfile-folder).
    std::string m_calfileFolderForRun;

    std::unique_ptr<Profile> m_ownProfile;
    std::unique_ptr<Prompter> m_ownPrompter;
    std::unique_ptr<FileChooser> m_ownFiles;
    Profile &m_profile;
    Prompter &m_prompter;
    FileChooser &m_files;
    InstrumentLink m_link;
    std::unique_ptr<SerialReportRelay> m_serialRelay;
    std::unique_ptr<CVDTApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<QPrinter> m_printer;
};
