#pragma once
// "Comm Port Selection": the serial ports of the system, plus any device path the user
// types (the simulated analyzer's pseudo-terminal is not among the system's ports), and
// the baud rate. The caller fills the two "in" fields, runs it modally and reads the two
// "out" fields after OK.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class InstrumentLink;
class Profile;
class Prompter;
class QComboBox;
class QFormLayout;

class CCommPortDlg : public QDialog {
    Q_OBJECT
public:
    using PortLister = std::function<std::vector<std::string>()>;

    // `listPorts` stands in for the system's port list in tests; by default the device
    // paths of QSerialPortInfo::availablePorts().
    explicit CCommPortDlg(Prompter &prompter, QWidget *parent = nullptr, PortLister listPorts = {});

    // The system's serial ports as device paths; false when they could not be listed.
    static bool GetComPorts(std::vector<std::string> &ports);
    // The ports to offer: those listPorts gives (the system's when it is empty), sorted,
    // each once.
    static std::vector<std::string> ListPorts(const PortLister &listPorts);
    // In a port box filled with ports: selects the first entry that begins with the port
    // name (ignoring case; a COMn name of old settings stands for its device path); a name
    // the list lacks is shown as typed. Nothing is selected for an empty name.
    static void SelectPort(QComboBox *combo, const std::vector<std::string> &ports, const std::string &portName);

    // Without the baud rate (the firmware programmer's port runs at one fixed rate): only
    // the port list is shown, OK needs a port, and m_nBaudRateOut is m_nBaudRateIn.
    void setBaudRateChoice(bool shown);

    int m_nBaudRateIn = 0;
    std::string m_strPortNameIn;
    int m_nBaudRateOut = 0;
    std::string m_strPortNameOut;

    QComboBox *portCombo() const { return m_portCombo; }
    QComboBox *baudRateCombo() const { return m_baudCombo; }

    // The Settings buttons: the dialog preset with the port's name and rate; on OK the
    // choice goes to the port and the profile and the port is disconnected. True on OK.
    static bool ChoosePort(QWidget *parent, InstrumentLink &link, Profile &profile, Prompter &prompter);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OnInitDialog();

    Prompter &m_prompter;
    PortLister m_listPorts;
    QComboBox *m_baudCombo = nullptr;
    QComboBox *m_portCombo = nullptr;
    QFormLayout *m_form = nullptr;
    bool m_chooseBaudRate = true;
    bool m_initialised = false;
};
