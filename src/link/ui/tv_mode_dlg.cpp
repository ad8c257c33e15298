/*
 * Builds a port-and-rate settings dialog for a CSerial variant, whose constructor lays out two
 * combo boxes and three buttons and whose lists are filled on the first show. For the Remote
 * variant the rates come from remoteControlBaudRates(); for the others, a temporary Library
 * CSerial opens the shown port and is asked for its supported rates. An optional owner choice
 * preselects the port and the rate. OK and Save both go through takeChoice(), which fills
 * m_portName and m_baudRate; Save writes them to the profile, and Delete removes them.
 */
#include "link/ui/tv_mode_dlg.h"

#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/dialog_frame.h"
#include "common/ui/qsettings_profile.h"
#include "common/ui/qt_text.h"
#include "link/messages.h"
#include "link/serial_port.h"
#include "link/ui/comm_port_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CTVModeDlg::CTVModeDlg(CSerial::Variant variant, Profile &profile, Prompter &prompter, const ComPortChoice *owner,
                       QWidget *parent, PortLister listPorts)
    : QDialog(parent), m_variant(variant), m_profile(profile), m_prompter(prompter), m_listPorts(std::move(listPorts))
{
    // The owner's choice is copied, so the caller's pointer need not outlive the constructor.
    if (owner) {
        m_owner = *owner;
        m_hasOwner = true;
    }
    const bool remote = variant == CSerial::Variant::Remote;
    setWindowTitle(remote ? QString::fromLatin1(msg::kRemoteSettingsTitle) : QString());

    auto *frame = new QGroupBox(this);
    m_portCombo = new QComboBox(frame);
    m_portCombo->setObjectName(QStringLiteral("port"));
    // Both forms take a typed device path: the system does not list pseudo-terminals.
    m_portCombo->setEditable(true);
    m_portCombo->setInsertPolicy(QComboBox::NoInsert);
    m_portCombo->setMinimumContentsLength(20);
    m_baudCombo = new QComboBox(frame);
    m_baudCombo->setObjectName(QStringLiteral("baudRate"));
    // The Remote rate box allows only listed rates; the others accept typed text, which takeChoice
    // then checks against the entries.
    m_baudCombo->setEditable(!remote);
    m_baudCombo->setInsertPolicy(QComboBox::NoInsert);

    auto *grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(QString::fromLatin1(msg::kConnectUsing), frame), 0, 0);
    grid->addWidget(m_portCombo, 1, 0);
    grid->addWidget(new QLabel(QString::fromLatin1(msg::kBaudRateLabel), frame), 2, 0);
    grid->addWidget(m_baudCombo, 3, 0);

    m_okButton = new QPushButton(QString::fromLatin1(msg::kOk), this);
    m_okButton->setDefault(true);
    m_saveButton = new QPushButton(QString::fromLatin1(msg::kSaveSettings), this);
    m_deleteButton = new QPushButton(QString::fromLatin1(msg::kDeleteSettings), this);
    connect(m_okButton, &QPushButton::clicked, this, &CTVModeDlg::OnOK);
    connect(m_saveButton, &QPushButton::clicked, this, &CTVModeDlg::OnSaveSettings);
    connect(m_deleteButton, &QPushButton::clicked, this, &CTVModeDlg::OnDeleteSettings);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_deleteButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // A resizable window gets a resize handle along its bottom edge from the window
    // manager, and looks cut off there.
    setDialogFrame(*this);
}

bool CTVModeDlg::LoadSettings(const Profile &profile, std::string &portName, std::string &baudRate)
{
    return LoadComPortSettings(profile, portName, baudRate);
}

void CTVModeDlg::ProbeBaudRates(std::vector<std::string> &out)
{
    // Probes the port the box shows at the time; if it cannot be opened, out stays empty, and
    // OnInitDialog falls back to the default rate with a prompt.
    CSerial probe(m_prompter, CSerial::Variant::Library);
    probe.SetPortName(portNameOfEntry(fromQString(m_portCombo->currentText().trimmed())));
    if (!probe.Open(true, true))
        return;
    probe.GetSupportedBauds(out);
    probe.Close();
}

void CTVModeDlg::showEvent(QShowEvent *event)
{
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
        // The lists are filled now: the frame takes in what they need.
        setFixedSize(size().expandedTo(sizeHint()));
    }
    QDialog::showEvent(event);
}

void CTVModeDlg::OnInitDialog()
{
    const bool remote = m_variant == CSerial::Variant::Remote;
    // Remote prompts show without an icon and the others as warnings; takeChoice follows the same
    // rule.
    const PromptIcon icon = remote ? PromptIcon::None : PromptIcon::Warning;

    std::vector<std::string> ports;
    if (m_listPorts)
        ports = m_listPorts();
    else
        CCommPortDlg::GetComPorts(ports);
    ports = sortedPortEntries(std::move(ports));

    std::vector<std::string> rates;
    if (ports.empty()) {
        // COM1 in its device form. The rates stay on offer (unlike a port list without a
        // port, which could never be left with OK), so a typed device path can be used.
        m_portCombo->addItem(toQString(devicePathOfPort("COM1")));
        m_portCombo->setCurrentIndex(0);
        m_portCombo->lineEdit()->selectAll();
        m_prompter.show(icon, msg::kNoComPorts);
        // Remote keeps its fixed list even without ports; the others offer only the default rate,
        // since there is no listed port to probe.
        rates = remote ? remoteControlBaudRates() : std::vector<std::string>{kDefaultComBaudRate};
    } else {
        for (const auto &port : ports)
            m_portCombo->addItem(toQString(port));
        m_portCombo->setCurrentIndex(0);
        if (remote)
            rates = remoteControlBaudRates();
        else
            ProbeBaudRates(rates);
    }

    // When the owner has no port name, the first entry (or the COM1 path) stays selected.
    if (m_hasOwner && !m_owner.portName.empty()) {
        std::vector<std::string> entries;
        for (int i = 0; i < m_portCombo->count(); ++i)
            entries.push_back(fromQString(m_portCombo->itemText(i)));
        const int found = findPortEntry(entries, m_owner.portName);
        if (found >= 0)
            m_portCombo->setCurrentIndex(found);
        else
            // A device path the system does not list (a pseudo-terminal chosen earlier) stays
            // as it was typed, rather than silently becoming the first port.
            m_portCombo->setEditText(toQString(entryOfPortName(m_owner.portName)));
    }

    // An empty rate list still gets one entry, so takeChoice can find a selection and OK can
    // succeed.
    if (rates.empty()) {
        m_baudCombo->addItem(QString::fromLatin1(kDefaultComBaudRate));
        m_baudCombo->setCurrentIndex(0);
        m_prompter.show(icon, msg::kBaudRateUndetected);
    } else {
        for (const auto &rate : rates)
            m_baudCombo->addItem(toQString(rate));
        m_baudCombo->setCurrentIndex(0);
        if (m_hasOwner && !m_owner.baudRate.empty()) {
            // The owner's rate is found by prefix among the entries; without a match, index 0
            // stays selected.
            std::vector<std::string> entries(rates);
            const int found = findEntryStartingWith(entries, m_owner.baudRate);
            if (found >= 0)
                m_baudCombo->setCurrentIndex(found);
        }
    }
    raise();
    activateWindow();
}

bool CTVModeDlg::takeChoice()
{
    m_portName = portNameOfEntry(fromQString(m_portCombo->currentText().trimmed()));
    // A typed rate counts only when it is one of the entries.
    const int selected = m_baudCombo->isEditable() ? m_baudCombo->findText(m_baudCombo->currentText(), Qt::MatchFixedString)
                                                   : m_baudCombo->currentIndex();
    // In an editable box, MatchFixedString needs the whole text to equal an entry, ignoring case:
    // a typed "57600" finds the entry, while "576" gives -1 and this prompt.
    if (selected < 0) {
        m_prompter.show(m_variant == CSerial::Variant::Remote ? PromptIcon::None : PromptIcon::Warning,
                        msg::kSelectedBaudRateNotSupported);
        return false;
    }
    // The entry's own text is stored, not what was typed.
    m_baudRate = fromQString(m_baudCombo->itemText(selected));
    return true;
}

void CTVModeDlg::OnOK()
{
    if (takeChoice())
        accept();
}

void CTVModeDlg::OnSaveSettings()
{
    // The settings are saved whether or not the rate passed; after a rejection m_baudRate keeps
    // whatever it held before. The dialog closes only when the rate passed.
    const bool chosen = takeChoice();
    SaveComPortSettings(m_profile, m_portName, m_baudRate);
    if (chosen)
        accept();
}

void CTVModeDlg::OnDeleteSettings()
{
    DeleteComPortSettings(m_profile);
    // Only the Remote variant flushes the store and reports failures.
    if (m_variant != CSerial::Variant::Remote)
        return;
    // The cast gives null for any profile that is not a QSettingsProfile, and then nothing is
    // checked.
    if (auto *stored = dynamic_cast<QSettingsProfile *>(&m_profile)) {
        // sync() writes the pending removal to storage, so status() reflects that write.
        stored->settings().sync();
        if (stored->settings().status() != QSettings::NoError)
            ReportError(msg::kWhileDeletingSettings, static_cast<int>(stored->settings().status()));
    }
}

void CTVModeDlg::ReportError(const std::string &text, int code)
{
    // formatText puts the text and the numeric code into the error message; the answer is not
    // used, since Ok is the only button.
    m_prompter.ask({PromptIcon::Error, PromptButtons::Ok, formatText(msg::kErrorWithCode, text.c_str(), code),
                    msg::kErrorCaption});
}
