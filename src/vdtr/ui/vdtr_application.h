#pragma once
// The remote control's application: its settings under "Vorna"/"VDTr" (and VDT's under
// "Vorna"/"VORNA Data Transfer", for the download file both programs offer), its message
// boxes, and the one main window for the whole run, which SIGTERM, SIGHUP, SIGINT and
// SIGQUIT end as Exit does. `vdtr --port DEVICE` uses DEVICE as the analyzer's port for this
// run without storing it.

#include <QStringList>

#include <memory>

class CVDTrDlg;
class EndSignals;
class MessageBoxPrompter;
class QSettingsProfile;

class CVDTrApp {
public:
    CVDTrApp();
    ~CVDTrApp();

    // Builds and shows the main window; false when the program ends at once.
    bool InitInstance(const QStringList &arguments);
    CVDTrDlg *dialog() const { return m_dialog.get(); }

private:
    std::unique_ptr<QSettingsProfile> m_profile;
    std::unique_ptr<QSettingsProfile> m_vdtProfile;
    std::unique_ptr<MessageBoxPrompter> m_prompter;
    std::unique_ptr<CVDTrDlg> m_dialog;
    std::unique_ptr<EndSignals> m_endSignals;
};

// The device named by --port DEVICE or --port=DEVICE, empty without one.
QString portArgument(const QStringList &arguments);
