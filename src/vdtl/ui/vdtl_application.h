#pragma once
// VDTl as it runs: its settings (QSettings "Vorna", "VDTl"), message boxes and file
// dialogs, the application model and the main window. Tests pass their own settings,
// answers and files.

#include <QStringList>

#include <memory>

class CMainFrame;
class CVDTlApp;
class FileChooser;
class Profile;
class Prompter;
class WorkerThreadPrompter;

class VdtlApplication {
public:
    VdtlApplication();
    VdtlApplication(Profile &profile, Prompter &prompter, FileChooser &files);
    ~VdtlApplication();

    // Reads the recent libraries, shows the main window and opens the libraries named on
    // the command line; "--port DEVICE" links to DEVICE for this run (nothing is stored).
    bool InitInstance(const QStringList &arguments);

    CVDTlApp &app() { return *m_app; }
    CMainFrame *mainFrame() const { return m_frame.get(); }

private:
    std::unique_ptr<Profile> m_ownProfile;
    std::unique_ptr<Prompter> m_ownPrompter;
    std::unique_ptr<FileChooser> m_ownFiles;
    Profile &m_profile;
    Prompter &m_prompter;
    FileChooser &m_files;
    std::unique_ptr<WorkerThreadPrompter> m_linkPrompter;
    std::unique_ptr<CVDTlApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
};
