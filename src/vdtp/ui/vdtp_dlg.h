#pragma once
// CVDTpDlg, the programmer's main window: the image path with Browse and Upload, the
// serial port's Connect, Disconnect, Test and Settings, Exit, and the hidden "Default
// Timeout" edit, under the painted title. The About box is on the window's context menu
// and on F1: the window manager's menu of the title bar is not the program's to extend.
//
// The connection test and the upload wait for replies on the event loop: the window stays
// responsive and may close while a test is outstanding.

#include "link/ui/comm_port_dlg.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CConnectionTest;
class CProgrammerPort;
class CSerialPort;
class FileChooser;
class Prompter;
class QLineEdit;
class QLabel;
class QPushButton;
class QtReplyTimer;
class SerialReplyRelay;
class SerialReportRelay;

class CVDTpDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 50000;

    CVDTpDlg(CProgrammerPort &port, Prompter &prompter, FileChooser &files, QWidget *parent = nullptr);
    ~CVDTpDlg() override;

    CProgrammerPort &programmerPort() { return m_port; }
    CSerialPort &port();
    Prompter &prompter() { return m_prompter; }
    SerialReplyRelay &replyRelay() { return *m_replyRelay; }
    // The hidden "Default Timeout" edit as the upload takes it: 1..65535 ms.
    int replyTimeoutMs() const;
    // An upload runs.
    bool transferring() const { return m_bTransfer; }
    // What the Settings dialog lists in place of the system's ports (tests).
    void setPortLister(CCommPortDlg::PortLister lister) { m_listPorts = std::move(lister); }

    void OnBrowse();
    void OnUpload();
    void OnConnect();
    void OnDisconnect();
    void OnSettings();
    void OnTest();
    void OnAbout();

    QLineEdit *pathEdit() const { return m_path; }
    QLineEdit *timeoutEdit() const { return m_timeout; }
    QPushButton *browseButton() const { return m_browse; }
    QPushButton *uploadButton() const { return m_upload; }
    QPushButton *connectButton() const { return m_connect; }
    QPushButton *disconnectButton() const { return m_disconnect; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *settingsButton() const { return m_settings; }
    QPushButton *exitButton() const { return m_exit; }

signals:
    // The port's threads reported a failure (already shown to the user).
    void portReported();

public slots:
    // Exit: refused while an upload runs; otherwise the port is disconnected.
    void accept() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool refuseExitDuringTransfer();
    void showPortState(bool moveFocus);

    CProgrammerPort &m_port;
    Prompter &m_prompter;
    FileChooser &m_files;
    CCommPortDlg::PortLister m_listPorts;
    bool m_bTransfer = false;
    // The opening of the port whose failure the user was last told of: once its device has
    // gone, what else its threads report of that loss says nothing new.
    std::uint64_t m_failureToldFor = 0;

    std::unique_ptr<SerialReplyRelay> m_replyRelay;
    std::unique_ptr<SerialReportRelay> m_reportRelay;
    QtReplyTimer *m_testTimer = nullptr;
    std::unique_ptr<CConnectionTest> m_testRun;

    QLineEdit *m_path = nullptr;
    QLabel *m_timeoutLabel = nullptr;
    QLineEdit *m_timeout = nullptr;
    QPushButton *m_browse = nullptr;
    QPushButton *m_upload = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_disconnect = nullptr;
    QPushButton *m_test = nullptr;
    QPushButton *m_settings = nullptr;
    QPushButton *m_exit = nullptr;
};
