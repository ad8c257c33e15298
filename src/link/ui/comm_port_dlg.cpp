/*
 * Builds the port-and-rate dialog, filling its lists on the first show rather than in the
 * constructor, so the "in" fields a caller sets after construction are already in place.
 * OnInitDialog lists the ports, selects the previous name or shows it as typed, and picks the rate
 * entry that begins with the previous rate. accept() copies the trimmed port text, and the rate
 * when its row is shown, into the "out" fields; otherwise it warns and keeps the dialog open.
 * ChoosePort runs this whole cycle for an InstrumentLink.
 */
#include "link/ui/comm_port_dlg.h"

#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/dialog_buttons.h"
#include "common/ui/qt_text.h"
#include "link/com_port_settings.h"
#include "link/instrument_link.h"
#include "link/messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSerialPortInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The name the port had, in the form the list shows: a COMn name of old settings becomes
// its device path; a name that is not a path loses the ':', '\' and '.' of the old
// "\\.\COM3:" forms.
std::string listFormOf(const std::string &portName)
{
    // An empty name, or one that is already an absolute path, is returned unchanged.
    if (portName.empty() || portName.front() == '/')
        return portName;
    std::string name = portName;
    // For example "\\.\COM3:" loses both backslashes, the dot and the colon, leaving "COM3" for
    // devicePathOfPort.
    std::erase_if(name, [](char c) { return c == ':' || c == '\\' || c == '.'; });
    return devicePathOfPort(name);
}

} // namespace

CCommPortDlg::CCommPortDlg(Prompter &prompter, QWidget *parent, PortLister listPorts)
    : QDialog(parent), m_prompter(prompter), m_listPorts(std::move(listPorts))
{
    setWindowTitle(QString::fromLatin1(msg::kCommPortSelectionTitle));
    auto *group = new QGroupBox(QString::fromLatin1(msg::kConnectUsing), this);
    m_portCombo = new QComboBox(group);
    m_portCombo->setObjectName(QStringLiteral("port"));
    m_portCombo->setEditable(true);
    m_portCombo->setInsertPolicy(QComboBox::NoInsert);
    m_portCombo->setMinimumContentsLength(24);
    m_baudCombo = new QComboBox(group);
    m_baudCombo->setObjectName(QStringLiteral("baudRate"));
    m_baudCombo->addItems({QStringLiteral("115200"), QStringLiteral("38400")});
    // No rate is selected until OnInitDialog finds the caller's; if none matches, accept() reads
    // index -1 as rate 0.
    m_baudCombo->setCurrentIndex(-1);

    m_form = new QFormLayout(group);
    m_form->addRow(QString::fromLatin1(msg::kPortLabel), m_portCombo);
    m_form->addRow(QString::fromLatin1(msg::kBaudRateLabel), m_baudCombo);

    auto *buttons = okCancelButtons(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

void CCommPortDlg::setBaudRateChoice(bool shown)
{
    m_chooseBaudRate = shown;
    // Hiding the row is not enough on its own: accept() reads m_chooseBaudRate to skip the rate
    // check.
    m_form->setRowVisible(m_baudCombo, shown);
}

bool CCommPortDlg::GetComPorts(std::vector<std::string> &ports)
{
    // Each port is offered as its system location; the function returns true whatever the list
    // holds.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.push_back(fromQString(info.systemLocation()));
    return true;
}

void CCommPortDlg::showEvent(QShowEvent *event)
{
    // Filling happens once only, so showing the dialog again keeps its entries and the user's
    // choice.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

std::vector<std::string> CCommPortDlg::ListPorts(const PortLister &listPorts)
{
    std::vector<std::string> ports;
    if (listPorts)
        ports = listPorts();
    else
        GetComPorts(ports);
    // Sorting first lets std::unique remove every duplicate, since it only drops adjacent equal
    // entries.
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

void CCommPortDlg::SelectPort(QComboBox *combo, const std::vector<std::string> &ports, const std::string &portName)
{
    // A path the system does not list (a pseudo-terminal typed earlier) is shown as typed.
    const std::string wanted = listFormOf(portName);
    // The selection is cleared first, so an empty name leaves nothing selected.
    combo->setCurrentIndex(-1);
    if (wanted.empty())
        return;
    if (const int at = findEntryStartingWith(ports, wanted); at >= 0)
        combo->setCurrentIndex(at);
    else if (combo->isEditable())
        combo->setEditText(toQString(wanted));
    // Selecting the whole text lets the user's first keystroke replace it.
    if (combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void CCommPortDlg::OnInitDialog()
{
    const std::vector<std::string> ports = ListPorts(m_listPorts);
    // The warning does not close the dialog: a device path can still be typed into the editable
    // box.
    if (ports.empty())
        m_prompter.show(PromptIcon::Warning, msg::kNoComPorts);
    for (const auto &port : ports)
        m_portCombo->addItem(toQString(port));
    SelectPort(m_portCombo, ports, m_strPortNameIn);

    const QString baud = QString::number(m_nBaudRateIn);
    // Matches by prefix: an incoming 115200 gives "115200" and selects index 0, while 0 gives "0",
    // which matches no entry, so the box stays empty.
    for (int i = 0; i < m_baudCombo->count(); ++i) {
        if (m_baudCombo->itemText(i).startsWith(baud)) {
            m_baudCombo->setCurrentIndex(i);
            break;
        }
    }
    raise();
    activateWindow();
}

void CCommPortDlg::accept()
{
    // Trimming keeps stray spaces around a typed path out of the port name.
    m_strPortNameOut = fromQString(m_portCombo->currentText().trimmed());
    // Without the rate row, only an empty port is refused, and the incoming rate passes through
    // unchanged.
    if (!m_chooseBaudRate) {
        if (m_strPortNameOut.empty()) {
            m_prompter.show(PromptIcon::Warning, msg::kChooseAPort);
            return;
        }
        m_nBaudRateOut = m_nBaudRateIn;
        QDialog::accept();
        return;
    }
    // When no entry is chosen (index -1), the rate becomes 0 before isAcceptedBaudRate judges it.
    const int baudRate = m_baudCombo->currentIndex() >= 0 ? textToInt(fromQString(m_baudCombo->currentText())) : 0;
    if (!isAcceptedBaudRate(baudRate)) {
        m_prompter.show(PromptIcon::Warning, msg::kBaudRateCouldNotBeSet);
        return;
    }
    m_nBaudRateOut = baudRate;
    QDialog::accept();
}

bool CCommPortDlg::ChoosePort(QWidget *parent, InstrumentLink &link, Profile &profile, Prompter &prompter)
{
    // Runs with the system's port list; the "out" fields are read only when exec() returns
    // Accepted.
    CCommPortDlg dialog(prompter, parent);
    dialog.m_strPortNameIn = link.port().GetPortName();
    dialog.m_nBaudRateIn = link.port().baudRate();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    link.applyPortChoice(profile, dialog.m_strPortNameOut, dialog.m_nBaudRateOut, prompter);
    return true;
}
