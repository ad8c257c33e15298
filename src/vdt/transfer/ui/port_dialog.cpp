/*
 * Base of the transfer dialogs. The constructor creates the four connection buttons and wires them
 * to the slots; a subclass lays them out and then calls addProgressAndButtons for the status line,
 * the bar and OK. OnConnect and OnDisconnect go through the pure virtual openPort and closePort
 * and then the virtual UpdatePortState, which subclasses extend. Because openPort is pure virtual,
 * OnConnect can only run once a subclass is fully constructed, which is why subclass constructors
 * call it and this one does not.
 */
#include "vdt/transfer/ui/port_dialog.h"

#include "link/instrument_link.h"
#include "link/send_and_wait.h"
#include "link/ui/comm_port_dlg.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

CPortDialog::CPortDialog(InstrumentLink &link, Profile &profile, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_Link(link), m_Profile(profile), m_Prompter(prompter)
{
    // The buttons are children of the dialog but sit in no layout until a subclass places them.
    m_pConnect = makeButton("Connect", "connect");
    m_pDisconnect = makeButton("Disconnect", "disconnect");
    m_pSettings = makeButton("Settings", "settings");
    m_pTest = makeButton("Test", "test");
    connect(m_pConnect, &QPushButton::clicked, this, &CPortDialog::OnConnect);
    connect(m_pDisconnect, &QPushButton::clicked, this, &CPortDialog::OnDisconnect);
    connect(m_pSettings, &QPushButton::clicked, this, &CPortDialog::OnSettings);
    connect(m_pTest, &QPushButton::clicked, this, &CPortDialog::OnTest);
}

QPushButton *CPortDialog::makeButton(const char *text, const char *objectName)
{
    auto *b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setAutoDefault(false);
    return b;
}

void CPortDialog::addProgressAndButtons(QBoxLayout *layout, QPushButton *action)
{
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("status"));
    m_pStatus->setMinimumWidth(280);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("progress"));
    m_pProgress->setTextVisible(false);
    layout->addWidget(m_pStatus);
    layout->addWidget(m_pProgress);
    m_pOk = makeButton("OK", "ok");
    auto *actions = new QHBoxLayout;
    actions->addWidget(action);
    actions->addStretch();
    actions->addWidget(m_pOk);
    layout->addLayout(actions);
}

QPushButton *CPortDialog::button(const char *objectName) const
{
    // Finds a button by the object name given in makeButton; null when no child has that name.
    return findChild<QPushButton *>(QString::fromLatin1(objectName));
}

void CPortDialog::UpdatePortState(bool open)
{
    m_pDisconnect->setEnabled(open);
    m_pConnect->setEnabled(!open);
    (open ? m_pDisconnect : m_pConnect)->setFocus();
}

void CPortDialog::OnConnect()
{
    // openPort leaves an already open port alone and reports whether the port is open after the
    // attempt.
    UpdatePortState(openPort());
}

void CPortDialog::OnDisconnect()
{
    closePort();
    // The state is read back from the port rather than assumed closed, so a close that failed
    // still shows Disconnect.
    UpdatePortState(m_Link.port().isOpen());
}

void CPortDialog::OnSettings()
{
    // The choice goes to the port and the profile, and the port is closed.
    if (CCommPortDlg::ChoosePort(this, m_Link, m_Profile, m_Prompter))
        OnDisconnect();
}

void CPortDialog::OnTest()
{
    // The test runs on a temporary helper over the port; this method does not check first whether
    // the port is open.
    CRemoteCmdHelper(m_Link.port(), m_Prompter).TestConnection();
}
