/*
 * Builds the main window's three rows, ties each button to its handler, and routes the port's
 * replies and failure reports. One reply relay and one timer drive the connection test. The upload
 * dialog takes the same relay and listens to portReported. m_bTransfer marks a running upload: it
 * blocks a second upload, Exit and closing. showPortState makes Connect and Disconnect mirror the
 * port's open state after each change that can alter it.
 */
#include "vdtp/ui/vdtp_dlg.h"

#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/file_chooser.h"
#include "common/ui/qt_text.h"
#include "link/ui/link_gui.h"
#include "vdtp/connection_test.h"
#include "vdtp/image_file.h"
#include "vdtp/messages.h"
#include "vdtp/programmer_port.h"
#include "vdtp/ui/about_dlg.h"
#include "vdtp/ui/firmware_upload_dlg.h"
#include "vdtp/ui/qt_reply_timer.h"
#include "vdtp/ui/vdtp_icon.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Where the title is painted: its highlight one pixel below and right of its shadow.
const QRect kTitleShadowRect(QPoint(10, 10), QPoint(300, 35));
// The layout leaves this much space at the top, where paintEvent draws the title.
constexpr int kTitleHeight = 36;

QPushButton *makeButton(const char *text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    // With auto-default off, a focused button does not take Enter; only Browse is made default
    // below.
    button->setAutoDefault(false);
    return button;
}

// The text is converted with the file system's encoding, as QFile does for paths.
std::string pathOf(const QString &text)
{
    return std::string(QFile::encodeName(text).constData());
}

} // namespace

CVDTpDlg::CVDTpDlg(CProgrammerPort &port, Prompter &prompter, FileChooser &files, QWidget *parent)
    : QDialog(parent), m_port(port), m_prompter(prompter), m_files(files)
{
    setWindowTitle(QString::fromLatin1(msg::kVdtpName));
    setWindowIcon(vdtpIcon());

    auto *fileLabel = new QLabel(QString::fromLatin1(msg::kFileNameLabel), this);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("path"));
    m_path->setMinimumWidth(280);
    fileLabel->setBuddy(m_path);
    m_browse = makeButton(msg::kBrowseButton, "browse", this);
    m_upload = makeButton(msg::kUploadButton, "upload", this);
    m_connect = makeButton(msg::kConnectButton, "connect", this);
    m_disconnect = makeButton(msg::kDisconnectButton, "disconnect", this);
    m_test = makeButton(msg::kTestButton, "test", this);
    m_settings = makeButton(msg::kSettingsButton, "settings", this);
    m_exit = makeButton(msg::kExitButton, "exit", this);

    m_timeoutLabel = new QLabel(QString::fromLatin1(msg::kDefaultTimeoutLabel), this);
    // The edit is hidden but still read: replyTimeoutMs takes the upload's time-out from it,
    // starting at kDefaultTimeoutMs.
    m_timeout = new QLineEdit(QString::number(kDefaultTimeoutMs), this);
    m_timeout->setObjectName(QStringLiteral("defaultTimeout"));
    m_timeoutLabel->setBuddy(m_timeout);
    m_timeoutLabel->hide();
    m_timeout->hide();

    auto *fileRow = new QGridLayout;
    fileRow->addWidget(fileLabel, 0, 0);
    fileRow->addWidget(m_path, 1, 0);
    fileRow->addWidget(m_browse, 1, 1);
    fileRow->addWidget(m_upload, 2, 1);
    fileRow->setColumnStretch(0, 1);

    auto *group = new QGroupBox(QString::fromLatin1(msg::kSerialPortGroup), this);
    auto *portRow = new QHBoxLayout(group);
    portRow->addWidget(m_connect);
    portRow->addWidget(m_disconnect);
    portRow->addWidget(m_test);
    portRow->addWidget(m_settings);

    auto *exitRow = new QHBoxLayout;
    exitRow->addWidget(m_timeoutLabel);
    exitRow->addWidget(m_timeout);
    exitRow->addStretch(1);
    exitRow->addWidget(m_exit);

    auto *layout = new QVBoxLayout(this);
    layout->addSpacing(kTitleHeight);
    layout->addLayout(fileRow);
    layout->addWidget(group);
    layout->addLayout(exitRow);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter presses Browse wherever the focus is, never Upload.
    m_browse->setDefault(true);
    m_browse->setAutoDefault(true);

    connect(m_browse, &QPushButton::clicked, this, &CVDTpDlg::OnBrowse);
    connect(m_upload, &QPushButton::clicked, this, &CVDTpDlg::OnUpload);
    connect(m_connect, &QPushButton::clicked, this, &CVDTpDlg::OnConnect);
    connect(m_disconnect, &QPushButton::clicked, this, &CVDTpDlg::OnDisconnect);
    connect(m_test, &QPushButton::clicked, this, &CVDTpDlg::OnTest);
    connect(m_settings, &QPushButton::clicked, this, &CVDTpDlg::OnSettings);
    connect(m_exit, &QPushButton::clicked, this, &CVDTpDlg::accept);

    auto *about = new QAction(QString::fromLatin1(msg::kAboutVdtpEntry), this);
    about->setShortcut(QKeySequence::HelpContents);
    connect(about, &QAction::triggered, this, &CVDTpDlg::OnAbout);
    addAction(about);

    // The test gets its replies through the relay and its time-outs through its own timer, owned
    // by this dialog.
    m_replyRelay = std::make_unique<SerialReplyRelay>(port.port());
    m_testTimer = new QtReplyTimer(this);
    m_testRun = std::make_unique<CConnectionTest>(port, m_prompter, *m_testTimer);
    connect(m_replyRelay.get(), &SerialReplyRelay::replyReady, this, [this] { m_testRun->OnReplyReady(); });
    connect(m_testTimer, &QtReplyTimer::timedOut, this, [this] { m_testRun->OnTimeout(); });
    m_reportRelay = std::make_unique<SerialReportRelay>(port.port(), [this](const SerialReport &report) {
        // What waits for a reply learns first that none can come, then the user reads why.
        emit portReported();
        m_testRun->OnPortReport();
        // The device may have gone: the port then shows closed, and Connect opens it again.
        showPortState(false);
        // A device that goes mid-frame fails the write and the wait for the line: one loss,
        // told once, also when the second report is taken only after the port was opened
        // again.
        const CSerialPort &port = m_port.port();
        // Example: opening 5 loses its device, the first report is shown, and m_failureToldFor
        // becomes 5. After reopening as opening 6, a late report for opening 5 differs from the
        // current one, so it is lost too, and it is not shown. A report with empty text is never
        // shown.
        const bool lineGone = report.connection != port.connection() || port.deviceGone();
        const bool lossToldAlready = lineGone && m_failureToldFor == report.connection;
        if (!report.text.empty() && !lossToldAlready) {
            m_failureToldFor = report.connection;
            m_prompter.show(PromptIcon::Error, report.text);
        }
    });

    showPortState(false);
}

CVDTpDlg::~CVDTpDlg()
{
    // The test is abandoned before the members it uses go away.
    m_testRun->Abandon();
}

CSerialPort &CVDTpDlg::port()
{
    return m_port.port();
}

int CVDTpDlg::replyTimeoutMs() const
{
    bool ok = false;
    // Trimmed text that is not a number gives 50000. "0" becomes 1, and "100000" becomes 65535.
    const long long value = m_timeout->text().trimmed().toLongLong(&ok);
    if (!ok)
        return kDefaultTimeoutMs;
    return static_cast<int>(std::clamp<long long>(value, 1, 65535));
}

void CVDTpDlg::showPortState(bool moveFocus)
{
    const bool open = m_port.isOpen();
    // Exactly one of Connect and Disconnect is enabled at any time, matching the port.
    m_connect->setEnabled(!open);
    m_disconnect->setEnabled(open);
    if (moveFocus)
        (open ? m_disconnect : m_connect)->setFocus();
}

void CVDTpDlg::OnBrowse()
{
    FileDialogRequest request;
    request.filters = {QString::fromLatin1(msg::kTavloFilesFilter), QString::fromLatin1(msg::kAllFilesFilter)};
    request.fileName = pathOf(m_path->text());
    // A cancelled chooser leaves the path as it was.
    if (const auto chosen = m_files.openFile(this, request))
        m_path->setText(QFile::decodeName(QByteArray::fromStdString(*chosen)));
}

void CVDTpDlg::OnConnect()
{
    // Connect returns 1 only when it opened the port. An already open port only gets a warning and
    // leaves the buttons as they were.
    if (m_port.Connect(m_prompter) == 1)
        showPortState(true);
}

void CVDTpDlg::OnDisconnect()
{
    // A close that failed still leaves the port closed: the buttons show what it is.
    if (m_port.Disconnect(m_prompter) != -1)
        showPortState(true);
}

void CVDTpDlg::OnSettings()
{
    // The settings dialog shows the fixed baud rate without offering a choice, and it lists ports
    // through m_listPorts when one is set.
    CCommPortDlg dialog(m_prompter, this, m_listPorts);
    dialog.setBaudRateChoice(false);
    dialog.m_strPortNameIn = m_port.portName();
    dialog.m_nBaudRateIn = CProgrammerPort::kBaudRate;
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_port.setPortName(dialog.m_strPortNameOut);
    // The next Connect opens the port chosen, even when it is the same one.
    OnDisconnect();
}

void CVDTpDlg::OnTest()
{
    if (m_testRun->running())
        return;
    // A second Test while one runs is ignored, and the result callback does nothing with the
    // outcome.
    m_testRun->Start(CConnectionTest::Mode::Test, [](bool) {});
}

void CVDTpDlg::OnUpload()
{
    // The checks go in order: the port must be open, no test or upload may be running, and the
    // image must open.
    if (!m_port.isOpen()) {
        m_prompter.ask({PromptIcon::Warning, PromptButtons::Ok, msg::kSerialPortNotOpen, msg::kPortSettingsCaption});
        return;
    }
    if (m_testRun->running() || m_bTransfer)
        return;
    const std::string path = pathOf(m_path->text());
    const ImageFileOpen image = openImageFile(path);
    if (image.problem) {
        m_prompter.ask({PromptIcon::Warning, PromptButtons::Ok, image.problem, msg::kUploadFileCaption});
        return;
    }
    // The flag stays set while the modal upload runs its own event loop, so Exit and closing are
    // refused meanwhile.
    m_bTransfer = true;
    m_upload->setEnabled(false);
    {
        // The scope destroys the upload dialog, and its connections with it, before the flag
        // clears.
        CFirmwareUploadDlg upload(*this, path, image.size);
        upload.exec();
    }
    m_upload->setEnabled(true);
    m_bTransfer = false;
    // The port may have closed during the upload, so the buttons are refreshed.
    showPortState(false);
}

void CVDTpDlg::OnAbout()
{
    CAboutDlg about(this);
    about.exec();
}

bool CVDTpDlg::refuseExitDuringTransfer()
{
    if (!m_bTransfer)
        return false;
    m_prompter.ask({PromptIcon::Warning, PromptButtons::Ok, msg::kCannotExitDuringTransfer, msg::kTavloApplicationCaption});
    return true;
}

void CVDTpDlg::accept()
{
    if (refuseExitDuringTransfer())
        return;
    // Disconnect does nothing on a port already closed, so Exit works with the port in either
    // state.
    m_testRun->Abandon();
    OnDisconnect();
    QDialog::accept();
}

void CVDTpDlg::closeEvent(QCloseEvent *event)
{
    if (refuseExitDuringTransfer()) {
        event->ignore();
        return;
    }
    m_testRun->Abandon();
    OnDisconnect();
    QDialog::closeEvent(event);
}

void CVDTpDlg::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // The menu lists the dialog's actions, which hold the About entry.
    menu.addActions(actions());
    menu.exec(event->globalPos());
}

void CVDTpDlg::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(24);
    font.setBold(true);
    font.setItalic(true);
    painter.setFont(font);
    const QString title = QString::fromLatin1(msg::kVdtpTitle);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // The light pass is drawn first, so the dark text is drawn over it at the base rectangle.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawText(kTitleShadowRect.translated(1, 1), flags, title);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawText(kTitleShadowRect, flags, title);
}
