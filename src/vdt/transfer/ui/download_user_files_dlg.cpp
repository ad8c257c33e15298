/*
 * Runs the download dialog on top of CPortDialog. It loads the destination folder and the
 * auto-download choice from the profile, and it opens the port as soon as the dialog is built.
 * OnDownload fills a set of hooks that the CUserFilesDownload routine calls back: begin disables
 * the controls and sets m_bBusy, the range and position hooks drive the progress bar, and
 * askPassword runs the password dialog. When the routine returns, m_bBusy is cleared and the
 * result code sets the status text and m_bDone. accept saves the settings, closes the port and,
 * only after a successful download, hands the written path to the opener; reject and closeEvent
 * refuse while m_bBusy.
 */
#include "vdt/transfer/ui/download_user_files_dlg.h"

#include "common/paths.h"
#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/folder_picker.h"
#include "common/ui/qt_text.h"
#include "link/instrument_link.h"
#include "link/serial_port.h"
#include "vdt/config/ui/key_dialogs.h"
#include "vdt/transfer/messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr const char *kSettings = "Settings";
// The timer fires from the event loop, so the auto-download check runs only after the constructor
// has returned and the dialog's events are being handled.
constexpr int kAutoDownloadDelayMs = 200;

// The connection lamp: 10 x 10 pixels, solid green while the port is open, dark red while closed.
QPixmap lamp(bool open)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(open ? QColor(0, 255, 0) : QColor(128, 0, 0));
    return pixmap;
}

} // namespace

CDownloadUserFilesDlg::CDownloadUserFilesDlg(int kind, InstrumentLink &link, Profile &profile, Prompter &prompter,
                                             QWidget *parent)
    : CPortDialog(link, profile, prompter, parent), m_nKind(kind), m_Download(link.port(), prompter)
{
    setObjectName(QStringLiteral("CDownloadUserFilesDlg"));
    buildControls();
    // OnConnect goes through UpdatePortState, which writes the lamp and the port text, so
    // buildControls must have created m_pLamp and m_pPortState before this call.
    OnConnect();
    // The profile holds the folder in the local 8-bit file-name encoding, so it is decoded here
    // and encoded again in OnDownload and accept; the home folder is the default when nothing is
    // stored.
    m_pFolder->setText(QFile::decodeName(m_Profile.getString(kSettings, "BarcodeFolder", homeFolder()).c_str()));
    m_pAuto->setChecked(m_Profile.getInt(kSettings, "AutoVDFDownload", 0) != 0);
    // The box and m_bBusy are read when the timer fires, not now. A user who unticks the box
    // within the delay stops the auto-download, and a download already running is not started
    // twice.
    QTimer::singleShot(kAutoDownloadDelayMs, this, [this] {
        if (m_pAuto->isChecked() && !m_bBusy)
            OnDownload();
    });
    // Any kind other than 0 or 1 keeps the default title and only shows a message; OnDownload and
    // accept check the kind again.
    if (kind == 0)
        setWindowTitle(QString::fromLatin1(msg::kDownloadUserfieldsCaption));
    else if (kind == 1)
        setWindowTitle(QString::fromLatin1(msg::kDownloadPasswordDataCaption));
    else
        m_Prompter.show(PromptIcon::None, msg::kNoDialogType);
}

// The Connect, Disconnect, Settings and Test buttons already exist from CPortDialog's constructor
// and are only placed here. addProgressAndButtons creates m_pStatus, m_pProgress and m_pOk, so the
// status text and the OK connection must come after it.
void CDownloadUserFilesDlg::buildControls()
{
    auto *layout = new QVBoxLayout(this);

    auto *connection = new QGroupBox(QString::fromLatin1(msg::kConnectionStatus), this);
    auto *connectionRow = new QHBoxLayout(connection);
    m_pLamp = new QLabel(connection);
    m_pPortState = new QLabel(connection);
    m_pPortState->setObjectName(QStringLiteral("portState"));
    connectionRow->addWidget(m_pLamp);
    connectionRow->addWidget(m_pPortState, 1);
    connectionRow->addWidget(m_pConnect);
    connectionRow->addWidget(m_pDisconnect);
    connectionRow->addWidget(m_pSettings);
    connectionRow->addWidget(m_pTest);
    layout->addWidget(connection);

    auto *folderRow = new QHBoxLayout;
    m_pFolder = new QLineEdit(this);
    m_pFolder->setObjectName(QStringLiteral("folder"));
    // Read-only, so the folder changes only through the browse button.
    m_pFolder->setReadOnly(true);
    m_pFolder->setMinimumWidth(260);
    m_pBrowse = makeButton("...", "browse");
    folderRow->addWidget(new QLabel(QString::fromLatin1(msg::kDestinationFolder), this));
    folderRow->addWidget(m_pFolder, 1);
    folderRow->addWidget(m_pBrowse);
    layout->addLayout(folderRow);

    m_pAuto = new QCheckBox(QString::fromLatin1(msg::kAutoDownload), this);
    m_pAuto->setObjectName(QStringLiteral("autoDownload"));
    layout->addWidget(m_pAuto);

    m_pDownloadButton = makeButton("Download", "download");
    addProgressAndButtons(layout, m_pDownloadButton);
    m_pStatus->setText(QString::fromLatin1(msg::kDownloadProgress));

    connect(m_pDownloadButton, &QPushButton::clicked, this, &CDownloadUserFilesDlg::OnDownload);
    connect(m_pBrowse, &QPushButton::clicked, this, &CDownloadUserFilesDlg::OnBrowseFolder);
    // OK goes through this class's accept override, which also saves the folder and the
    // auto-download choice.
    connect(m_pOk, &QPushButton::clicked, this, &CDownloadUserFilesDlg::accept);
}

// Extends the base Connect/Disconnect handling with the lamp and a line giving the port's rate and
// name; both are read from the port even when it is closed.
void CDownloadUserFilesDlg::UpdatePortState(bool open)
{
    CPortDialog::UpdatePortState(open);
    m_pLamp->setPixmap(lamp(open));
    const CSerialPort &port = m_Link.port();
    m_pPortState->setText(toQString(formatText(msg::kPortStatus, port.baudRate(), port.GetPortName().c_str())));
}

void CDownloadUserFilesDlg::OnBrowseFolder()
{
    const QString current = m_pFolder->text();
    QString folder;
    // A cancelled picker or an empty choice leaves the current folder in place.
    if (BrowseForFolder(folder, QString::fromLatin1(msg::kSelectTheFolder), this, nullptr, &current) &&
        !folder.isEmpty())
        m_pFolder->setText(folder);
}

// Connect is not in the list, so disabling leaves it as it is. Re-enabling recomputes Connect and
// Disconnect from whether the port is open now, not from how they stood before.
void CDownloadUserFilesDlg::setControlsEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_pSettings, m_pOk, m_pDownloadButton, m_pTest, m_pBrowse})
        w->setEnabled(enabled);
    if (enabled)
        UpdatePortState(m_Link.port().isOpen());
    else
        m_pDisconnect->setEnabled(false);
}

void CDownloadUserFilesDlg::OnDownload()
{
    UserFilesDownloadHooks hooks;
    // begin runs only once Start has found the port open and the connection answering. A closed
    // port or a failed test therefore never disables the controls or sets m_bBusy.
    hooks.begin = [this] {
        setControlsEnabled(false);
        m_pProgress->setValue(0);
        m_pStatus->setText(QString::fromLatin1(msg::kDownloadInProgress));
        m_bBusy = true;
    };
    // A range of 0 to 0 would turn the QProgressBar into a busy indicator, so the maximum is at
    // least 1.
    hooks.setRange = [this](int maximum) { m_pProgress->setRange(0, std::max(maximum, 1)); };
    hooks.setPosition = [this](int position) { m_pProgress->setValue(position); };
    hooks.askPassword = [this]() -> std::optional<std::string> {
        CDownloadPasswordDlg dialog(m_Prompter, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.m_strPassword;
    };
    // The encoded folder is passed to the routine, which joins it with the image's file name.
    const std::string folder(QFile::encodeName(m_pFolder->text()).constData());
    int result = kUserFilesNoKind;
    if (m_nKind == 0)
        result = m_Download.DownloadDataFields(folder, hooks);
    else if (m_nKind == 1)
        result = m_Download.DownloadUsers(folder, hooks);
    else
        m_Prompter.show(PromptIcon::None, msg::kUnexpectedWhileDownloading);

    // wasBusy is false when begin never ran (port closed, failed test, unknown kind); the controls
    // were never disabled then and are left untouched.
    const bool wasBusy = m_bBusy;
    m_bBusy = false;
    if (wasBusy)
        setControlsEnabled(true);
    // kUserFilesPortClosed is the one result that leaves m_bDone as it was, so a file from an
    // earlier successful download still goes to the opener on OK. Any other failure, including
    // kUserFilesNoKind, clears it.
    if (result == kUserFilesDownloaded) {
        m_pStatus->setText(QString::fromLatin1(msg::kDownloadSuccessful));
        m_bDone = true;
    } else if (result == kUserFilesAborted) {
        m_pStatus->setText(QString::fromLatin1(msg::kDownloadAbortedStatus));
        // A full bar beside "Download Aborted" would read as a file written.
        m_pProgress->setValue(m_pProgress->minimum());
        m_bDone = false;
    } else if (result != kUserFilesPortClosed) {
        m_bDone = false;
    }
}

// The settings are saved even while a download runs; only the closing itself waits until m_bBusy
// is false.
void CDownloadUserFilesDlg::accept()
{
    m_Profile.setString(kSettings, "BarcodeFolder", std::string(QFile::encodeName(m_pFolder->text()).constData()));
    m_Profile.setInt(kSettings, "AutoVDFDownload", m_pAuto->isChecked() ? 1 : 0);
    if (m_bBusy)
        return;
    QDialog::accept();
    // The port is closed after the dialog has been accepted, and only if it is still open.
    if (m_Link.port().isOpen())
        m_Download.OnDisconnect();
    if (m_nKind != 0 && m_nKind != 1) {
        m_Prompter.show(PromptIcon::None, msg::kUnexpectedWhileDownloading);
        return;
    }
    // The file is handed over only after a successful last download and only when an opener was
    // set; the path is the one the last successful write stored.
    if (m_bDone && m_openFile)
        m_openFile(m_nKind, m_Download.m_strPath);
}

void CDownloadUserFilesDlg::reject()
{
    // Escape and the close box end the dialog and nothing else, but not while a download
    // runs on the port.
    if (!m_bBusy)
        QDialog::reject();
}

// Ignoring the event keeps the window open while a download runs, because events are processed
// inside the download's waits.
void CDownloadUserFilesDlg::closeEvent(QCloseEvent *event)
{
    if (m_bBusy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
