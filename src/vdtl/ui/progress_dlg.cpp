#include "vdtl/ui/progress_dlg.h"

#include "common/prompter.h"
#include "common/ui/qt_text.h"
#include "common/ui/window_caption.h"
#include "vdtl/comm_mgr.h"
#include "vdtl/messages.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The transfer starts this long after the window is shown, so that it is drawn first.
constexpr int kStartDelayMs = 10;
const QColor kBarColour(100, 0, 0);
} // namespace

CTVProgressDlg::CTVProgressDlg(CCommMgr &mgr, Prompter &prompter, const std::string &libraryName, int mode,
                               QWidget *parent)
    : QDialog(parent), m_mgr(mgr), m_prompter(prompter), m_libraryName(libraryName), m_mode(mode)
{
    setObjectName(QStringLiteral("ProgressDlg"));
    setWindowTitle(QString::fromLatin1(msg::kUploadingTitle));
    m_progress = new QProgressBar(this);
    m_progress->setTextVisible(true);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    // The bar's colour holds from the start, so that a transfer that fails before it moved
    // data does not leave a bar that looks untouched.
    QPalette palette = m_progress->palette();
    palette.setColor(QPalette::Highlight, kBarColour);
    m_progress->setPalette(palette);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusLine"));
    m_status->setMinimumWidth(420);
    m_doneButton = new QPushButton(QString::fromLatin1(msg::kDone), this);
    // "Done" waits for the transfer's end.
    m_doneButton->setEnabled(false);
    connect(m_doneButton, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_doneButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
}

CTVProgressDlg::~CTVProgressDlg()
{
    if (!m_worker.joinable())
        return;
    // Torn down while the transfer runs (the program is quitting): the transfer is stopped
    // and its waits cut short; its last boxes are still shown, so the worker can end.
    m_mgr.SetCancel(true);
    m_mgr.serial().CancelWaits();
    while (!m_workerFinished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    m_worker.join();
}

void CTVProgressDlg::showEvent(QShowEvent *event)
{
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CTVProgressDlg::OnInitDialog()
{
    m_status->clear();
    m_bDone = false;
    if (m_mode == kUpload)
        setWindowTitle(QString::fromLatin1(msg::kUploadingTitle) + QFile::decodeName(m_libraryName.c_str()));
    else
        setWindowTitle(QString::fromLatin1(msg::kDownloadingTitle));
    // The caption names the library by its whole path.
    fitCaption(*this);
    raise();
    activateWindow();
    QTimer::singleShot(kStartDelayMs, this, &CTVProgressDlg::OnTimer);
}

void CTVProgressDlg::OnTimer()
{
    if (m_started || m_destroyed)
        return;
    m_started = true;
    m_doneButton->setEnabled(false);
    m_mgr.SetCancel(false);
    m_running = true;
    m_worker = std::thread([this] {
        // Everything the transfer shows reaches the widgets on the GUI thread, in order.
        TransferView view;
        view.setRange = [this](int lower, int upper) {
            QMetaObject::invokeMethod(this, [this, lower, upper] { m_progress->setRange(lower, upper); },
                                      Qt::QueuedConnection);
        };
        view.setPosition = [this](int position) {
            QMetaObject::invokeMethod(this, [this, position] { m_progress->setValue(position); }, Qt::QueuedConnection);
        };
        view.setStatus = [this](const std::string &text) {
            QMetaObject::invokeMethod(this, [this, text] { m_status->setText(toQString(text)); }, Qt::QueuedConnection);
        };
        const int result = m_mode == kUpload ? m_mgr.UploadLibrary(view) : m_mgr.DownloadLibrary(view);
        QMetaObject::invokeMethod(this, [this, result] { OnTransferEnded(result); }, Qt::QueuedConnection);
        m_workerFinished = true;
    });
}

void CTVProgressDlg::OnTransferEnded(int result)
{
    if (m_worker.joinable())
        m_worker.join();
    m_running = false;
    m_result = result;
    if (result == CCommMgr::kTransferRefused) {
        QDialog::reject();
        return;
    }
    if (result == CCommMgr::kTransferStopped || result == CCommMgr::kTransferNoAnswer) {
        m_prompter.show(PromptIcon::None, m_mode == kUpload ? msg::kUploadStopped : msg::kDownloadStopped);
        m_bDone = false;
        QDialog::reject();
        return;
    }
    if (m_closeRequested) {
        QDialog::reject();
        return;
    }
    if (result != CCommMgr::kTransferDone)
        m_progress->setFormat(QString::fromLatin1(msg::kTransferFailedBar));
    m_doneButton->setEnabled(true);
    m_doneButton->setFocus();
    m_bDone = true;
}

void CTVProgressDlg::reject()
{
    m_mgr.SetCancel(true);
    m_bDone = false;
    if (m_running) {
        // The window goes once the transfer has heard the cancel and stopped.
        m_closeRequested = true;
        return;
    }
    QDialog::reject();
}

void CTVProgressDlg::done(int result)
{
    if (m_running)
        return;
    OnDestroy();
    QDialog::done(result);
}

void CTVProgressDlg::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // A transfer that failed while the analyzer still answered (a reply cut short, a refusal)
    // and whose analyzer has gone since, while the window showed the failure, ends as one the
    // loss stopped: left as it is, the port would stay open on a dead line and only the next
    // transfer would tell.
    if (m_bDone && m_result != CCommMgr::kTransferDone && m_mgr.LineLost()) {
        m_prompter.show(PromptIcon::Warning, msg::kAnalyzerLost);
        m_prompter.show(PromptIcon::None, m_mode == kUpload ? msg::kUploadStopped : msg::kDownloadStopped);
        m_bDone = false;
    }
    if (!m_bDone) {
        m_prompter.show(PromptIcon::None, msg::kPressConnectAgain);
        m_mgr.Disconnect();
    }
}
