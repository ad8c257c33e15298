/*
 * Runs the upload dialog. It lays out the four connection buttons, Upload and OK, opens the port
 * on construction and closes it in the destructor. OnUpload checks that the port is open and, for
 * kind 0 with a CVDFDoc, that the document's title is acceptable. It then sets m_bBusy and
 * disables the controls around the upload call, feeding progress through hooks, and shows
 * completed or aborted. OK, Escape and the close box do nothing while m_bBusy is set.
 */
#include "vdt/transfer/ui/upload_dlg.h"

#include "common/prompter.h"
#include "link/instrument_link.h"
#include "link/serial_port.h"
#include "vdt/config/vdf_doc.h"
#include "vdt/transfer/messages.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CUploadDlg::CUploadDlg(int kind, CDocument *document, InstrumentLink &link, Profile &profile, Prompter &prompter,
                       QWidget *parent)
    : CPortDialog(link, profile, prompter, parent), m_nKind(kind), m_pDocument(document),
      m_Upload(link.port(), prompter)
{
    setObjectName(QStringLiteral("CUploadDlg"));
    setWindowTitle(QString::fromLatin1(msg::kUploadCaption));
    auto *layout = new QVBoxLayout(this);
    auto *connection = new QHBoxLayout;
    for (QPushButton *b : {m_pConnect, m_pDisconnect, m_pSettings, m_pTest})
        connection->addWidget(b);
    layout->addLayout(connection);
    m_pUploadButton = makeButton("Upload", "upload");
    addProgressAndButtons(layout, m_pUploadButton);

    connect(m_pUploadButton, &QPushButton::clicked, this, &CUploadDlg::OnUpload);
    // OK calls QDialog::accept directly, so there is no accept override, and it does nothing
    // during an upload.
    connect(m_pOk, &QPushButton::clicked, this, [this] {
        if (!m_bBusy)
            QDialog::accept();
    });

    m_pStatus->setText(QString::fromLatin1(msg::kPressUpload));
    // The base UpdatePortState only needs the connection buttons, which exist from the base
    // constructor.
    OnConnect();
}

CUploadDlg::~CUploadDlg()
{
    // The port is closed whenever the dialog is destroyed, whatever the upload's outcome.
    m_Upload.OnDisconnect();
}

void CUploadDlg::setControlsEnabled(bool enabled)
{
    for (QPushButton *b : {m_pSettings, m_pUploadButton, m_pTest, m_pOk})
        b->setEnabled(enabled);
    if (enabled)
        UpdatePortState(m_Link.port().isOpen());
    else
        m_pDisconnect->setEnabled(false);
}

void CUploadDlg::OnUpload()
{
    // Checked before anything else, so a closed port changes no control and leaves the status text
    // and the bar as they were.
    if (!m_Link.port().isOpen()) {
        m_Prompter.show(PromptIcon::None, msg::kOpenPortFirstUpload);
        return;
    }
    if (m_nKind == 0) {
        // A document that is not a CVDFDoc skips the title check and goes on to the upload.
        if (auto *vdf = dynamic_cast<CVDFDoc *>(m_pDocument)) {
            if (auto problem = vdf->UploadTitleProblem()) {
                m_Prompter.show(PromptIcon::None, *problem);
                return;
            }
        }
    }
    m_pStatus->setText(QString::fromLatin1(msg::kUploadInProgress));
    m_pProgress->setValue(0);
    UploadHooks hooks;
    hooks.setRange = [this](int maximum) { m_pProgress->setRange(0, std::max(maximum, 1)); };
    hooks.setPosition = [this](int position) { m_pProgress->setValue(position); };
    // m_bBusy is set before the controls are disabled and cleared before they are enabled again,
    // so reject and closeEvent see it for the whole upload.
    m_bBusy = true;
    setControlsEnabled(false);
    // An unknown kind keeps kUploadFailed, so the status reads aborted and the bar is reset.
    int result = kUploadFailed;
    if (m_nKind == 0)
        result = m_Upload.UploadDataFields(m_pDocument, hooks);
    else if (m_nKind == 1)
        result = m_Upload.UploadUsers(m_pDocument, hooks);
    else
        m_Prompter.show(PromptIcon::None, msg::kUnexpectedUpload);
    m_bBusy = false;
    setControlsEnabled(true);
    m_pStatus->setText(QString::fromLatin1(result == kUploadDone ? msg::kUploadCompleted : msg::kUploadAborted));
    // A full bar beside the abort would read as an analyzer programmed.
    if (result != kUploadDone)
        m_pProgress->setValue(m_pProgress->minimum());
}

void CUploadDlg::reject()
{
    if (!m_bBusy)
        QDialog::reject();
}

void CUploadDlg::closeEvent(QCloseEvent *event)
{
    if (m_bBusy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
