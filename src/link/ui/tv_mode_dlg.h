#pragma once
// The COM-port settings dialog of the library editor and the remote control: the port
// ("Connect Using": the system's serial ports, or any device path typed in, such as the
// simulated analyzer's pseudo-terminal) and the baud rate, with OK, "Save Settings" and
// "Delete Settings". It neither opens nor reconnects the port: the owner reads
// GetPortName() and GetBaudRate() after OK and uses them on its next connect. Closing the
// window or Esc leaves without a choice. Save and Delete act on "Com Port Settings" of the
// program's profile whatever the dialog then returns.
//
// The library editor's form has an empty caption, lets the user type a rate, and lists the
// rates the first port takes; the remote control's is titled "Settings" and always offers
// 115200 and 38400.

#include "link/com_port_settings.h"
#include "link/serial.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class Profile;
class Prompter;
class QComboBox;
class QPushButton;

class CTVModeDlg : public QDialog {
    Q_OBJECT
public:
    using PortLister = std::function<std::vector<std::string>()>;

    // `owner`, when given, holds the port and rate to preselect. `listPorts` stands in for
    // the system's port list in tests.
    CTVModeDlg(CSerial::Variant variant, Profile &profile, Prompter &prompter, const ComPortChoice *owner = nullptr,
               QWidget *parent = nullptr, PortLister listPorts = {});

    // The chosen port ("COM3:" or a device path) and rate text; empty until OK.
    std::string GetPortName() const { return m_portName; }
    std::string GetBaudRate() const { return m_baudRate; }

    // The stored choice, as start-up reads it (LoadComPortSettings).
    static bool LoadSettings(const Profile &profile, std::string &portName, std::string &baudRate);
    // The rates the port of the port list's current entry takes (library editor): the port
    // is opened quietly for a moment; nothing when it cannot be opened.
    void ProbeBaudRates(std::vector<std::string> &out);

    QComboBox *portCombo() const { return m_portCombo; }
    QComboBox *baudCombo() const { return m_baudCombo; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }

public slots:
    void OnOK();
    void OnSaveSettings();
    void OnDeleteSettings();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OnInitDialog();
    // Takes the port and, when one is selected, the rate; false (after the box) without a rate.
    bool takeChoice();
    void ReportError(const std::string &text, int code);

    CSerial::Variant m_variant;
    Profile &m_profile;
    Prompter &m_prompter;
    ComPortChoice m_owner;
    bool m_hasOwner = false;
    PortLister m_listPorts;
    bool m_initialised = false;

    QComboBox *m_portCombo = nullptr;
    QComboBox *m_baudCombo = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    std::string m_portName;
    std::string m_baudRate;
};
