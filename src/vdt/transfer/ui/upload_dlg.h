#pragma once
// "Upload": connects to the analyzer and, on Upload, programs the data-field document
// (kind 0) or the users document (kind 1) into it. The dialog maps its widgets onto
// CUserFilesUpload; it closes the port when it goes.

#include "vdt/transfer/ui/port_dialog.h"
#include "vdt/transfer/user_files_upload.h"

class CDocument;
class InstrumentLink;
class Profile;
class Prompter;
class QLabel;
class QProgressBar;
class QPushButton;

class CUploadDlg : public CPortDialog {
    Q_OBJECT
public:
    CUploadDlg(int kind, CDocument *document, InstrumentLink &link, Profile &profile, Prompter &prompter,
               QWidget *parent = nullptr);
    ~CUploadDlg() override;

    CUserFilesUpload &upload() { return m_Upload; }

public slots:
    void OnUpload();
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool openPort() override { return m_Upload.OnConnect(); }
    void closePort() override { m_Upload.OnDisconnect(); }

private:
    void setControlsEnabled(bool enabled);

    int m_nKind;
    CDocument *m_pDocument;
    CUserFilesUpload m_Upload;
    bool m_bBusy = false;

    QPushButton *m_pUploadButton = nullptr;
};
