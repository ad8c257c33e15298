#pragma once
// What the data-field and users transfer dialogs share: the application's link, settings
// and messages, and the four connection buttons (Connect, Disconnect, Settings, Test)
// with what they do. Each dialog opens and closes the port through its own transfer
// object and shows the port's state in its own way.

#include <QDialog>

class InstrumentLink;
class Profile;
class Prompter;
class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

class CPortDialog : public QDialog {
    Q_OBJECT
public:
    QPushButton *button(const char *objectName) const;
    QLabel *statusLine() const { return m_pStatus; }
    QProgressBar *progress() const { return m_pProgress; }

public slots:
    void OnConnect();
    void OnDisconnect();
    void OnSettings();
    void OnTest();

protected:
    CPortDialog(InstrumentLink &link, Profile &profile, Prompter &prompter, QWidget *parent);

    // A push button that never takes Enter for itself.
    QPushButton *makeButton(const char *text, const char *objectName);
    // The status line, the progress bar, and the dialog's action button with OK beside it.
    void addProgressAndButtons(QBoxLayout *layout, QPushButton *action);
    // Opens the port when it is closed; true when it is open.
    virtual bool openPort() = 0;
    virtual void closePort() = 0;
    // Connect enabled while the port is closed, Disconnect while it is open, the focus on
    // the one enabled; a dialog adds what else it shows.
    virtual void UpdatePortState(bool open);

    InstrumentLink &m_Link;
    Profile &m_Profile;
    Prompter &m_Prompter;
    QPushButton *m_pConnect = nullptr;
    QPushButton *m_pDisconnect = nullptr;
    QPushButton *m_pSettings = nullptr;
    QPushButton *m_pTest = nullptr;
    QLabel *m_pStatus = nullptr;
    QProgressBar *m_pProgress = nullptr;
    QPushButton *m_pOk = nullptr;
};
