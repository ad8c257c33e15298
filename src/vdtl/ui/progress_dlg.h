#pragma once
// The progress window of a library transfer: a progress bar, a status line and "Done". It
// starts the upload or download on a worker thread as soon as it is shown, and shows what
// the transfer reports through queued calls. Closing the window (or Esc) sets the link's
// cancel flag; the window stays until the transfer has stopped, then ends as the transfer's
// result says. A window that ends without "Done" tells the user to connect again and closes
// the port.

#include <QDialog>

#include <atomic>
#include <string>
#include <thread>

class CCommMgr;
class Prompter;
class QLabel;
class QProgressBar;
class QPushButton;

class CTVProgressDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kUpload = 17;
    static constexpr int kDownload = 18;

    // `prompter` shows the window's own boxes (on the GUI thread).
    CTVProgressDlg(CCommMgr &mgr, Prompter &prompter, const std::string &libraryName, int mode,
                   QWidget *parent = nullptr);
    ~CTVProgressDlg() override;

    // The transfer's result once it has ended (-2 before).
    int transferResult() const { return m_result; }
    bool transferRunning() const { return m_running; }

    QProgressBar *progressBar() const { return m_progress; }
    QLabel *statusLine() const { return m_status; }
    QPushButton *doneButton() const { return m_doneButton; }

public slots:
    // Esc and the close box: the transfer is told to stop.
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OnInitDialog();
    void OnTimer();
    void OnTransferEnded(int result);
    void OnDestroy();

    CCommMgr &m_mgr;
    Prompter &m_prompter;
    std::string m_libraryName;
    int m_mode;
    int m_result = -2;
    bool m_bDone = false;
    bool m_initialised = false;
    bool m_started = false;
    bool m_closeRequested = false;
    bool m_destroyed = false;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_workerFinished{false};
    std::thread m_worker;

    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_doneButton = nullptr;
};
