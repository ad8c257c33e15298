#pragma once
// "Download Userfields" (kind 0) and "Download Password Data" (kind 1): connects to the
// analyzer, downloads its data-field or users image into a file in the destination
// folder, and on OK hands the file to the data-field or users window.
//
// The dialog maps its widgets onto CUserFilesDownload. A download runs on the GUI thread
// with events processed inside every wait; meanwhile the controls that would start another
// operation on the port are disabled and the window does not close.

#include "vdt/transfer/ui/port_dialog.h"
#include "vdt/transfer/user_files_download.h"

#include <functional>
#include <string>

class InstrumentLink;
class Profile;
class Prompter;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CDownloadUserFilesDlg : public CPortDialog {
    Q_OBJECT
public:
    CDownloadUserFilesDlg(int kind, InstrumentLink &link, Profile &profile, Prompter &prompter,
                          QWidget *parent = nullptr);

    // The windows that may show the file a download replaces; they show the new file
    // afterwards.
    void setOpenWindows(FileWindows *windows) { m_Download.m_pOpenWindows = windows; }
    // OK after a successful download hands the file over to this (kind, path).
    void setFileOpener(std::function<void(int, const std::string &)> opener) { m_openFile = std::move(opener); }

    CUserFilesDownload &download() { return m_Download; }
    QLineEdit *folderEdit() const { return m_pFolder; }
    QCheckBox *autoBox() const { return m_pAuto; }
    QLabel *portState() const { return m_pPortState; }
    bool busy() const { return m_bBusy; }
    bool done() const { return m_bDone; }
    const std::string &path() const { return m_Download.m_strPath; }

public slots:
    void OnDownload();
    void OnBrowseFolder();
    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool openPort() override { return m_Download.OnConnect(); }
    void closePort() override { m_Download.OnDisconnect(); }
    void UpdatePortState(bool open) override;

private:
    void buildControls();
    void setControlsEnabled(bool enabled);

    int m_nKind;
    CUserFilesDownload m_Download;
    bool m_bDone = false;
    bool m_bBusy = false;
    std::function<void(int, const std::string &)> m_openFile;

    QLineEdit *m_pFolder = nullptr;
    QPushButton *m_pBrowse = nullptr;
    QPushButton *m_pDownloadButton = nullptr;
    QLabel *m_pPortState = nullptr;
    QLabel *m_pLamp = nullptr;
    QCheckBox *m_pAuto = nullptr;
};
