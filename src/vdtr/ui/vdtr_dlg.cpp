/*
 * The remote control's main window: it builds the menus, the tool bar and both skins, and drives
 * the link to the analyzer. What the link reports reaches the window through Relay as calls queued
 * onto the GUI thread. Input goes the other way. Skin key clicks and screen touches set values in
 * the link's remote state and arm it to be sent. PC keys are caught by an application-wide event
 * filter, reduced by the repeat filter to one press and one release, turned into actions by the
 * keyboard map and applied in the same way. The portrait skin shows normally and the second skin
 * while maximised. OnInitDialog must run after construction, and leaveAnalyzer runs from done and
 * EndBySignal.
 */
#include "vdtr/ui/vdtr_dlg.h"

#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/paths.h"
#include "common/ui/file_chooser.h"
#include "common/ui/print_job.h"
#include "common/ui/qt_text.h"
#include "link/com_port_settings.h"
#include "link/ui/tv_mode_dlg.h"
#include "vdtr/download_settings.h"
#include "vdtr/help_file.h"
#include "vdtr/messages.h"
#include "vdtr/remote_control_answers.h"
#include "vdtr/ui/barcode_dlg.h"
#include "vdtr/ui/batch_dlg.h"
#include "vdtr/ui/file_download_dlg.h"
#include "vdtr/ui/gui_thread_prompter.h"
#include "vdtr/ui/image_button.h"
#include "vdtr/ui/key_button.h"
#include "vdtr/ui/keyboard_keys.h"
#include "vdtr/ui/screen_wnd.h"
#include "vdtr/ui/skin_art.h"
#include "vdtr/ui/vdt_notice.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>
#include <filesystem>

namespace {

// The indicators change state every 200 ms, so one on-off blink takes 400 ms.
constexpr int kBlinkPeriodMs = 200;
// How long a release waits for the press of a repeat pair; X sends the two together, and
// the analyzer polls its input every 50 ms.
constexpr int kRepeatPressWaitMs = 30;
constexpr const char *kGeneralSection = "General";
constexpr const char *kDownloadButtonState = "DownloadBtnState";

QString text(const char *latin1)
{
    return QString::fromLatin1(latin1);
}

QRect rectOf(const SkinRect &r)
{
    return {r.x, r.y, r.width, r.height};
}

// A screen printout into a file that cannot be written there says so as one that cannot
// start, with the system's reason.
PrintJob screenPrintJob(QPrinter &printer, Prompter &prompter)
{
    // When a file cannot be written, the lambda builds the message: the not-started text with the
    // file's name, then the reason on a line of its own.
    return PrintJob(printer, prompter, [](const std::string &file, const std::string &why) {
        return formatText(msg::kPrintNotStarted, file.c_str()) + "\n" + why;
    }, PromptIcon::Warning);
}

// The printers and the PDF file that the preview's own print button offers; one page, so
// no page numbers and no selection.
bool runPrintDialog(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

// The link's events as queued calls on the dialog's thread; a call still queued when the
// dialog goes is dropped with it.
class CVDTrDlg::Relay : public RemoteEvents {
public:
    explicit Relay(CVDTrDlg &dialog) : m_dialog(dialog) {}

    void RemoteAccepted() override { post([](CVDTrDlg &d) { d.onRemoteAccepted(); }); }
    void LayoutChanged(bool landscape) override
    {
        post([landscape](CVDTrDlg &d) { landscape ? d.SetLandscapeLayout() : d.SetPortraitLayout(); });
    }
    void TextEntryChanged(bool on) override { post([on](CVDTrDlg &d) { d.SetTextEntry(on); }); }
    void BarcodeAvailable(bool on) override { post([on](CVDTrDlg &d) { d.SetBarcodeAvailable(on); }); }
    void BlinkChanged(bool on) override { post([on](CVDTrDlg &d) { d.SetIndicatorBlink(on); }); }
    void ScreenChanged(const DisplayImage &image, std::uint16_t mode) override
    {
        // The lambda captures the image by value, so the receive thread's own buffer is not read
        // once post returns.
        post([image, mode](CVDTrDlg &d) { d.onScreen(image, mode); });
    }
    void AnalyzerInfoArrived(const RemoteAnalyzerInfo &info) override
    {
        // The download gets the information directly on the receive thread, before any reading
        // that follows it; the dialog gets its own copy later, through the queue.
        m_dialog.m_download->OnAnalyzerInfo(info);
        post([info](CVDTrDlg &d) { d.onAnalyzerInfo(info); });
    }
    // Readings go to the download's worker straight from the receive thread, after the
    // information frame that came before them.
    void ReadingArrived(std::span<const std::uint8_t> body) override { m_dialog.m_download->OnReading(body); }
    void CommandRefused(std::uint8_t command) override
    {
        post([command](CVDTrDlg &d) { d.onCommandRefused(command); });
    }
    void ReceiverEnded() override { post([](CVDTrDlg &d) { d.onReceiverEnded(); }); }

private:
    template <class F>
    void post(F call)
    {
        CVDTrDlg *dialog = &m_dialog;
        // The dialog is the context object, so the call runs on the dialog's thread, and Qt drops
        // a queued call whose context object has been destroyed.
        QMetaObject::invokeMethod(dialog, [dialog, call] { call(*dialog); }, Qt::QueuedConnection);
    }
    CVDTrDlg &m_dialog;
};

// The area below the tool bar: the current skin's picture on white, with the keys, the
// indicators, the screen windows and the image buttons on it.
class CVDTrDlg::SkinArea : public QWidget {
public:
    explicit SkinArea(QWidget *parent) : QWidget(parent)
    {
        setAutoFillBackground(true);
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
        setMinimumSize(kPortraitSkinWidth, kPortraitSkinHeight);
    }
    void setPicture(const QPixmap &picture)
    {
        m_picture = picture;
        update();
    }
    // The bezel drawn round the second skin's large screen; none when empty.
    void setScreenBezel(const QRect &screen)
    {
        // Example: a screen at (100,50), 200 x 150, gets a bezel at (92,42), 216 x 166.
        m_bezel = screen.isEmpty() ? QRect() : screen.adjusted(-8, -8, 8, 8);
        update();
    }
    QSize sizeHint() const override { return {kPortraitSkinWidth, kPortraitSkinHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The bezel is painted over the skin picture. The second screen window is a child widget,
        // so it is drawn on top of both.
        painter.drawPixmap(0, 0, m_picture);
        if (!m_bezel.isEmpty()) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(QColor(24, 26, 30));
            painter.drawRoundedRect(QRectF(m_bezel), 8, 8);
        }
    }

private:
    QPixmap m_picture;
    QRect m_bezel;
};

CVDTrDlg::CVDTrDlg(Profile &profile, Profile &vdtProfile, Prompter &prompter, QWidget *parent)
    : QDialog(parent), vdtServerName(VdtServerName()), m_profile(profile), m_vdtProfile(vdtProfile),
      m_prompter(prompter), m_portPrompter(std::make_unique<GuiThreadPrompter>(prompter)),
      m_ownFileChooser(std::make_unique<QtFileChooser>()),
      m_download(std::make_unique<CRemoteDownload>(*m_portPrompter, StoredDownloadPath(vdtProfile))),
      m_relay(std::make_unique<Relay>(*this)), m_link(std::make_unique<CRemoteLink>(*m_portPrompter, *m_relay))
{
    fileChooser = m_ownFileChooser.get();
    // The Download button's armed state is restored from the profile here, and the destructor
    // writes it back.
    m_download->SetArmed(m_profile.getInt(kGeneralSection, kDownloadButtonState, 0) != 0);
    m_download->SetSaveToCsv(SaveToCsv(m_profile));
    // The worker tells a running VDT; the name is read there, set before any download.
    m_download->session().notifyVdt = [this] { TellRunningVdt(vdtServerName); };
    // These callbacks only queue calls on the dialog's thread, so whichever thread the download
    // calls them from, the widgets are touched only on the GUI thread.
    m_download->disarmed = [this] {
        QMetaObject::invokeMethod(this, [this] { onDownloadDisarmed(); }, Qt::QueuedConnection);
    };
    // The Download button's tip names the file once the check took it.
    m_download->fileChanged = [this] {
        QMetaObject::invokeMethod(this, [this] { updateCommands(); }, Qt::QueuedConnection);
    };
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(text(msg::kProgramName));
    setWindowIcon(programIcon());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildMenus();
    buildToolBar();
    m_skinArea = new SkinArea(this);
    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(false);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_skinArea, 1);
    layout->addWidget(m_statusBar);
    buildSkin();
    // The portrait skin shows first. changeEvent switches skins only once OnInitDialog has set
    // m_initialised.
    showPortraitSkin();

    // Remote requests go out every kRequestPeriod. connectPort starts the timer; acceptance,
    // disconnecting and leaving stop it.
    m_remoteTimer.setInterval(int(RemoteControlAnswers::kRequestPeriod.count()));
    connect(&m_remoteTimer, &QTimer::timeout, this, [this] { m_link->SendRemoteRequest(); });
    m_blinkTimer.setInterval(kBlinkPeriodMs);
    connect(&m_blinkTimer, &QTimer::timeout, this, &CVDTrDlg::onBlinkTick);
    m_repeatPressTimer.setSingleShot(true);
    m_repeatPressTimer.setInterval(kRepeatPressWaitMs);
    // When the wait for a repeat's press runs out, Flush hands back the release that was held, and
    // it is sent on its own.
    connect(&m_repeatPressTimer, &QTimer::timeout, this, [this] { applyKeyEdge(m_keyRepeats.Flush()); });

    // An application-wide filter sees the key, focus and show events of every window. eventFilter
    // needs all of them to tell who owns the keyboard.
    qApp->installEventFilter(this);
    updateCommands();
}

CVDTrDlg::~CVDTrDlg()
{
    qApp->removeEventFilter(this);
    // The preview was created without a parent, so the dialog deletes it here.
    delete m_preview.data();
    // The threads end before anything they report to goes; the readings already received
    // are written before the download goes.
    m_link.reset();
    // armed is read before the download is destroyed and written to the profile afterwards, under
    // the same key the constructor read.
    const bool armed = m_download->armed();
    m_download.reset();
    m_profile.setInt(kGeneralSection, kDownloadButtonState, armed ? 1 : 0);
}

QAction *CVDTrDlg::action(Command command) const
{
    return m_actions[std::size_t(command)];
}

void CVDTrDlg::buildMenus()
{
    // Creates an action and stores it in m_actions under its Command. With a null handler the
    // action is left unconnected for the caller to wire.
    auto make = [this](Command command, const char *label, void (CVDTrDlg::*handler)()) {
        auto *a = new QAction(text(label), this);
        a->setToolTip(text(label));
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        m_actions[std::size_t(command)] = a;
        return a;
    };
    make(Command::PrintPreview, msg::kPrintPreview, &CVDTrDlg::OnPrintPreview);
    make(Command::PrintScreen, msg::kPrintScreen, &CVDTrDlg::OnPrintScreen);
    make(Command::Exit, msg::kExit, nullptr);
    // Exit closes the dialog, so the close goes through closeEvent and any open editors are asked
    // first.
    connect(action(Command::Exit), &QAction::triggered, this, &QDialog::close);
    make(Command::Help, msg::kHelp, &CVDTrDlg::OnHelp);
    make(Command::About, msg::kAboutVdtr, &CVDTrDlg::OnAbout);
    make(Command::ChangeVdtFile, msg::kChangeVdtFile, &CVDTrDlg::OnChangeDownloadFile);

    auto *menuBar = new QMenuBar(this);
    QMenu *file = menuBar->addMenu(text(msg::kFileMenu));
    file->addAction(action(Command::PrintPreview));
    file->addAction(action(Command::PrintScreen));
    file->addSeparator();
    file->addAction(action(Command::Exit));
    QMenu *help = menuBar->addMenu(text(msg::kHelpMenu));
    help->addAction(action(Command::Help));
    help->addAction(action(Command::About));
    // A QDialog has no menu bar of its own, so the menu bar is set on the layout, above the tool
    // bar.
    layout()->setMenuBar(menuBar);
}

void CVDTrDlg::buildToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    const struct {
        Command command;
        const char *label;
        const char *tip;
        ToolImage image;
        void (CVDTrDlg::*handler)();
    } buttons[] = {
        {Command::StartMeasurement, msg::kStartButton, msg::kStartMeasurement, ToolImage::Start,
         &CVDTrDlg::OnStartMeasurement},
        {Command::StopMeasurement, msg::kStopButton, msg::kStopMeasurement, ToolImage::Stop, &CVDTrDlg::OnStopMeasurement},
        {Command::StartBatch, msg::kBatchButton, msg::kStartBatchReadings, ToolImage::Batch, &CVDTrDlg::OnStartBatch},
        {Command::Connect, msg::kConnectButton, msg::kConnectButton, ToolImage::Connect, &CVDTrDlg::OnConnect},
        {Command::Disconnect, msg::kDisconnectButton, msg::kDisconnectButton, ToolImage::Disconnect,
         &CVDTrDlg::OnDisconnect},
        {Command::Download, msg::kDownloadButton, msg::kDownloadToFile, ToolImage::Download,
         &CVDTrDlg::OnDownloadToFile},
        {Command::Settings, msg::kSettingsButton, msg::kSettingsButton, ToolImage::Settings, &CVDTrDlg::OnSettings},
        // The analyzer's data-field editor is offered nowhere else: a button of its own.
        {Command::Barcode, msg::kBarcode, msg::kBarcode, ToolImage::Barcode, &CVDTrDlg::OnBarcode},
    };
    // Each tool action is stored in m_actions under its Command, the same array the menu actions
    // use, so action and updateCommands reach all of them.
    for (const auto &b : buttons) {
        auto *a = new QAction(QIcon(toolPicture(b.image)), text(b.label), this);
        a->setToolTip(text(b.tip));
        if (b.handler)
            connect(a, &QAction::triggered, this, b.handler);
        m_actions[std::size_t(b.command)] = a;
        m_toolBar->addAction(a);
    }
    // Download can be checked, but updateCommands sets its check mark from the download's armed
    // state, overriding the toggle Qt applies on a click.
    action(Command::Download)->setCheckable(true);
    m_toolBar->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tool bar's context menu offers only changing the download file.
    connect(m_toolBar, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        menu.addAction(action(Command::ChangeVdtFile));
        menu.exec(m_toolBar->mapToGlobal(at));
    });
}

void CVDTrDlg::buildSkin()
{
    m_portraitPicture = portraitSkinPicture();
    m_secondPicture = secondSkinPicture();
    // Every key gets one button per skin, both children of the skin area; the second skin's
    // buttons start hidden. Each clicked connection passes the button itself, so onKeyButton can
    // read its key and its press times.
    for (int i = 0; i < kSkinKeyCount; ++i) {
        const auto key = SkinKey(i);
        const SkinRect portrait = portraitKeyRect(key);
        const SkinRect second = secondSkinKeyRect(key);
        m_portraitKeys[std::size_t(i)] =
            new CKeyButton(key, keyPicture(key, portrait, false), keyPicture(key, portrait, true), m_skinArea);
        m_portraitKeys[std::size_t(i)]->move(portrait.x, portrait.y);
        m_secondKeys[std::size_t(i)] =
            new CKeyButton(key, keyPicture(key, second, false), keyPicture(key, second, true), m_skinArea);
        m_secondKeys[std::size_t(i)]->move(second.x, second.y);
        m_secondKeys[std::size_t(i)]->hide();
        for (CKeyButton *button : {m_portraitKeys[std::size_t(i)], m_secondKeys[std::size_t(i)]})
            connect(button, &QAbstractButton::clicked, this, [this, button] { onKeyButton(button); });
    }
    // Each indicator is a label showing the glow picture at its skin rectangle. It stays hidden
    // until onBlinkTick shows it.
    for (int i = 0; i < kSkinIndicatorCount; ++i) {
        const SkinRect r = indicatorRect(SkinIndicator(i));
        auto *label = new QLabel(m_skinArea);
        label->setPixmap(indicatorPicture(r));
        label->setGeometry(rectOf(r));
        label->hide();
        m_indicators[std::size_t(i)] = label;
    }
    m_firstScreen = new CScreenWnd(CScreenWnd::Kind::First, m_skinArea);
    m_secondScreen = new CScreenWnd(CScreenWnd::Kind::Second, m_skinArea);
    m_secondScreen->hide();
    for (CScreenWnd *screen : {m_firstScreen, m_secondScreen}) {
        // A touch counts only once the analyzer has accepted remote operation.
        screen->touchAllowed = [this] { return m_remoteAccepted; };
        screen->touched = [this](ScreenPoint touch) { onTouch(touch); };
    }
    const struct {
        const char *label;
        ToolImage image;
        void (CVDTrDlg::*handler)();
    } buttons[] = {{msg::kStartButton, ToolImage::Start, &CVDTrDlg::OnStartMeasurement},
                   {msg::kStopButton, ToolImage::Stop, &CVDTrDlg::OnStopMeasurement},
                   {msg::kBatchButton, ToolImage::Batch, &CVDTrDlg::OnStartBatch}};
    for (std::size_t i = 0; i < 3; ++i) {
        auto *button = new CImageButton(text(buttons[i].label), toolPicture(buttons[i].image), m_skinArea);
        // The buttons get their real geometry from placeSecondSkinLayout once the second skin
        // shows.
        button->resize(1, 1);
        button->hide();
        connect(button, &QPushButton::clicked, this, buttons[i].handler);
        m_imageButtons[i] = button;
    }
}

void CVDTrDlg::showPortraitSkin()
{
    // Everything of the second skin is hidden before the portrait skin shows. The first screen
    // goes back to the portrait screen rectangle and takes the focus.
    m_secondScreen->hide();
    for (CKeyButton *key : m_secondKeys)
        key->hide();
    for (CImageButton *button : m_imageButtons)
        button->hide();
    m_secondSkin = false;
    m_skinArea->setPicture(m_portraitPicture);
    m_skinArea->setScreenBezel({});
    m_firstScreen->setGeometry(rectOf(kPortraitScreen));
    m_firstScreen->show();
    for (CKeyButton *key : m_portraitKeys)
        key->show();
    m_firstScreen->setFocus();
    m_minimized = false;
}

void CVDTrDlg::showSecondSkin()
{
    for (CKeyButton *key : m_portraitKeys)
        key->hide();
    m_secondSkin = true;
    m_skinArea->setPicture(m_secondPicture);
    // On the second skin the first screen shrinks to the thumbnail, while the large second screen
    // is placed by the layout.
    m_firstScreen->setGeometry(rectOf(kThumbnailScreen));
    placeSecondSkinLayout();
    m_secondScreen->show();
    for (CKeyButton *key : m_secondKeys)
        key->show();
    for (CImageButton *button : m_imageButtons)
        button->show();
    m_secondScreen->setFocus();
    m_minimized = false;
}

void CVDTrDlg::placeSecondSkinLayout()
{
    // Positions on the second skin depend on the skin area's current size and the landscape flag,
    // so this runs again on every resize and layout change.
    const SecondSkinLayout layout = secondSkinLayout(m_landscape, m_skinArea->width(), m_skinArea->height());
    m_secondScreen->setGeometry(rectOf(layout.screen));
    m_skinArea->setScreenBezel(rectOf(layout.screen));
    for (std::size_t i = 0; i < 3; ++i)
        m_imageButtons[i]->setGeometry(rectOf(layout.buttons[i]));
}

void CVDTrDlg::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // When the window loses activation, the releases of held keys would go to another window, so
    // any key still down for the analyzer is released now.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        releaseKeysHeld();
        return;
    }
    // Window-state changes before OnInitDialog has finished leave the skin as it is.
    if (event->type() != QEvent::WindowStateChange || !m_initialised)
        return;
    // Minimising only marks the state. Example: maximised gives the second skin; back to normal
    // gives portrait; minimised and then restored to normal goes through the portrait branch,
    // which takes the focus again.
    if (windowState() & Qt::WindowMinimized) {
        m_minimized = true;
        return;
    }
    if (windowState() & Qt::WindowMaximized)
        showSecondSkin();
    else if (m_secondSkin || m_minimized)
        showPortraitSkin();
}

void CVDTrDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_secondSkin)
        placeSecondSkinLayout();
}

bool CVDTrDlg::OnInitDialog(const std::string &portForThisRun)
{
    // The sender thread starts before any port is opened. If it cannot start, the errno is shown
    // and the program ends.
    if (!m_link->StartSender()) {
        m_prompter.show(PromptIcon::None, formatText("%s %d", msg::kWhileCreatingCommandThread, errno));
        return false;
    }
    std::string port;
    std::string baud;
    const bool stored = CTVModeDlg::LoadSettings(m_profile, port, baud);
    // A port from the command line overrides the stored one for this run only; the baud comes from
    // the profile or the default. Only when there is neither does the settings dialog ask, and
    // cancelling it ends the program.
    if (!portForThisRun.empty()) {
        port = portForThisRun;
        if (baud.empty())
            baud = kDefaultComBaudRate;
    } else if (!stored) {
        CTVModeDlg settings(CSerial::Variant::Remote, m_profile, m_prompter, nullptr, this, listPorts);
        if (settings.exec() != QDialog::Accepted)
            return false;
        port = settings.GetPortName();
        baud = settings.GetBaudRate();
    }
    m_portName = port;
    m_baudRate = baud;

    // A port that does not open leaves the program running, unconnected.
    if (!connectPort())
        return false;
    // Set only after connecting, so window-state changes that come earlier do not switch skins.
    m_initialised = true;
    m_firstScreen->setFocus();
    updateTitle();
    updateCommands();
    return true;
}

void CVDTrDlg::updateCommands()
{
    // Without a link the window counts as unconnected.
    const bool connected = m_link && m_link->IsConnected();
    action(Command::Connect)->setEnabled(!connected);
    action(Command::Disconnect)->setEnabled(connected);
    action(Command::Settings)->setEnabled(!connected);
    action(Command::Download)->setChecked(m_download->armed());
    // The tip shows the download's current path, so it changes once fileChanged reports a new
    // file.
    action(Command::Download)->setToolTip(
        toQString(formatText(msg::kDownloadToTip, pathForMessage(m_download->path()).c_str())));
    action(Command::Barcode)->setEnabled(m_barcode);
}

std::string CVDTrDlg::connectedTitle() const
{
    // The analyzer's details go into the title only while connected and after its information has
    // arrived; otherwise RemoteTitle gets null.
    const bool named = m_link->IsConnected() && m_analyzerInfo.has_value();
    return RemoteTitle(named ? &*m_analyzerInfo : nullptr, m_portName);
}

void CVDTrDlg::updateTitle()
{
    setWindowTitle(toQString(connectedTitle()));
}

void CVDTrDlg::OnConnect()
{
    // connectPort returns true even when the port fails to open, so only a failed thread ends the
    // dialog.
    if (!connectPort())
        done(QDialog::Rejected);
}

bool CVDTrDlg::connectPort()
{
    if (m_link->IsConnected())
        return true;
    // OpenFailed leaves the program running unconnected with its commands updated. NoThread shows
    // the errno and fails.
    switch (m_link->Connect(m_portName, m_baudRate)) {
    case CRemoteLink::ConnectResult::OpenFailed:
        updateCommands();
        return true;
    case CRemoteLink::ConnectResult::NoThread:
        m_prompter.show(PromptIcon::None, formatText("%s %d", msg::kWhileCreatingThread, errno));
        return false;
    case CRemoteLink::ConnectResult::Connected:
        break;
    }
    // A new connection must ask for remote operation again: acceptance and the refusal notice are
    // reset, and the requests start.
    m_remoteAccepted = false;
    m_refusalTold = false;
    m_remoteTimer.start();
    updateCommands();
    return true;
}

void CVDTrDlg::OnDisconnect()
{
    // The releases of keys still held could not reach the analyzer after this: they go
    // now, so that a measurement Space started stops.
    releaseKeysHeld();
    m_link->Disconnect();
    m_download->OnDisconnect();
    onUnconnected();
}

void CVDTrDlg::onReceiverEnded()
{
    // Same cleanup as OnDisconnect, reached when the receive thread has ended, but held keys are
    // not released here.
    m_link->ReceiverEnded();
    m_download->OnDisconnect();
    onUnconnected();
}

void CVDTrDlg::onUnconnected()
{
    m_remoteAccepted = false;
    m_remoteTimer.stop();
    m_textEntry = false;
    // Stops the blink timer and hides every indicator.
    SetIndicatorBlink(false);
    updateTitle();
    updateCommands();
}

void CVDTrDlg::onRemoteAccepted()
{
    // Acceptance ends the requests and allows touches on the screens.
    m_remoteTimer.stop();
    m_remoteAccepted = true;
    m_refusalTold = false;
}

// Told once until the analyzer accepts remote operation again: input sent meanwhile (a
// held key's release, the stop the box itself causes) is refused as well. Before it has
// accepted, the requests are still asking for it, and a refusal may answer a frame sent
// before the last Disconnect.
void CVDTrDlg::onCommandRefused(std::uint8_t command)
{
    if (m_refusalTold || !m_remoteAccepted || !m_link->IsConnected())
        return;
    m_refusalTold = true;
    // Any command other than start, stop or batch is reported as refused keys.
    const char *what = msg::kRefusedKeys;
    switch (command) {
    case R_START_MEASUREMENT:
        what = msg::kRefusedStart;
        break;
    case R_STOP_MEASUREMENT:
        what = msg::kRefusedStop;
        break;
    case R_START_BATCH:
        what = msg::kRefusedBatch;
        break;
    default:
        break;
    }
    m_prompter.show(PromptIcon::Warning, formatText(msg::kAnalyzerRefused, what));
}

void CVDTrDlg::onScreen(const DisplayImage &image, std::uint16_t mode)
{
    // A copy of the image is kept for printing, which rebuilds the picture through pictureOf. Both
    // screens get the image, visible or not, so switching skins shows it at once.
    m_display = image;
    m_displayMode = mode;
    m_hasScreen = true;
    m_firstScreen->SetImage(image, mode);
    m_secondScreen->SetImage(image, mode);
}

void CVDTrDlg::onAnalyzerInfo(const RemoteAnalyzerInfo &info)
{
    m_analyzerInfo = info;
    updateTitle();
    updateCommands();
}

void CVDTrDlg::SetLandscapeLayout()
{
    // Only a real change moves anything, and only while the second skin is shown; showSecondSkin
    // places the layout anyway.
    const bool changed = !m_landscape;
    m_landscape = true;
    if (changed && m_secondSkin)
        placeSecondSkinLayout();
}

void CVDTrDlg::SetPortraitLayout()
{
    const bool changed = m_landscape;
    m_landscape = false;
    if (changed && m_secondSkin)
        placeSecondSkinLayout();
}

void CVDTrDlg::SetTextEntry(bool textEntry)
{
    m_textEntry = textEntry;
}

void CVDTrDlg::SetBarcodeAvailable(bool available)
{
    // Availability that is unchanged skips the command update.
    if (available == m_barcode)
        return;
    m_barcode = available;
    updateCommands();
}

void CVDTrDlg::SetIndicatorBlink(bool blink)
{
    if (blink) {
        // A blink that is already running keeps its phase; a new one lights the indicators on its
        // first tick.
        if (!m_blinkTimer.isActive()) {
            m_blinkOn = true;
            m_blinkTimer.start();
        }
        return;
    }
    m_blinkTimer.stop();
    hideIndicators();
}

void CVDTrDlg::hideIndicators()
{
    for (QLabel *label : m_indicators)
        label->hide();
}

void CVDTrDlg::onBlinkTick()
{
    for (int i = 0; i < kSkinIndicatorCount; ++i) {
        // An indicator shows only on its own skin: portrait ones while the portrait skin shows,
        // the others on the second skin. Ticks alternate, so each one is lit for 200 ms of every
        // 400.
        const bool ofThisSkin = isPortraitIndicator(SkinIndicator(i)) != m_secondSkin;
        m_indicators[std::size_t(i)]->setVisible(m_blinkOn && ofThisSkin);
    }
    m_blinkOn = !m_blinkOn;
}

void CVDTrDlg::onKeyButton(CKeyButton *button)
{
    const std::uint16_t bit = keyBitOf(button->key());
    // The key's bit is set in the state after a long press and cleared after a short one, and the
    // state is then armed to be sent.
    m_link->state().SetKeyState(bit, button->IsLongPress() ? bit : 0);
    m_link->state().ArmRemoteState();
}

void CVDTrDlg::onTouch(ScreenPoint touch)
{
    // The touch goes into the state in the analyzer's pixels, marked as waiting, and is armed to
    // be sent.
    m_link->state().SetTouch(std::uint16_t(touch.x), std::uint16_t(touch.y), kTouchWaiting);
    m_link->state().ArmRemoteState();
}

bool CVDTrDlg::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // A pop-up menu takes the keyboard while the window stays the active one.
        if (const auto *popup = qobject_cast<QWidget *>(watched);
            popup && popup->isWindow() && popup->windowType() == Qt::Popup)
            releaseKeysHeld();
        // Always false, so that showing the popup goes on as usual; the filter only watches.
        return false;
    case QEvent::FocusOut:
    case QEvent::WindowDeactivate:
        // Focus moving inside this window keeps held keys down. They are released only once the
        // window no longer holds the keyboard.
        if (!holdsKeyboard())
            releaseKeysHeld();
        return false;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        break;
    default:
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool pressed = event->type() == QEvent::KeyPress;
    QWidget *owner = keyboardOwner(widget);
    if (owner != m_keyboardOwner) {
        m_keyboardOwner = owner;
        // When keys start going to another window, popup or grabber, the other-window filter
        // starts fresh for the new owner.
        m_otherWindowKeys.NewOwner();
    }
    if (owner != this) {
        // The keys go to another window, a pop-up menu (which hands the keys it does not
        // take on to the menu bar) or a grab: the keyboard is no longer the analyzer's.
        // There a key held since before does nothing, so that a box is not answered by it.
        releaseKeysHeld();
        const int code = virtualKeyOf(*key);
        // A key without a virtual-key code is tracked by its Qt key value. The event is eaten only
        // when Passes refuses it.
        return !m_otherWindowKeys.Passes({code != 0 ? code : key->key(), pressed, key->timestamp()},
                                         key->isAutoRepeat());
    }
    // Alt opens the menus, so a key pressed with Alt is not the analyzer's; every other key
    // is, and Escape and Enter never close the window. A key the analyzer took as pressed
    // stays its own until it is let go, whatever is pressed meanwhile: its release with Alt
    // down stops a measurement as any other does.
    const KeyEdge edge{virtualKeyOf(*key), pressed, key->timestamp(), key->nativeScanCode()};
    // Alt itself, and keys pressed with Alt, go to the menus, unless the key is already down for
    // the analyzer.
    if (key->key() == Qt::Key_Alt || ((key->modifiers() & Qt::AltModifier) && !m_keyRepeats.IsDown(edge)))
        return false;
    // The keyboard repeats a held key; the analyzer hears one press and one release.
    const auto now = CKeyboardMap::Clock::now();
    // A new edge cancels the wait for a repeat's press. Take returns zero or more edges for this
    // event, and they are applied in order.
    m_repeatPressTimer.stop();
    for (const KeyEdge &e : m_keyRepeats.Take(edge, key->isAutoRepeat()))
        applyKeyEdge(e);
    // When Take holds a release back, its arrival time is noted and the 30 ms timer starts. If no
    // press follows, the timer's Flush sends the release.
    if (m_keyRepeats.holdsRelease()) {
        m_heldReleaseTime = now;
        m_repeatPressTimer.start();
    }
    // Keys for this window are always eaten, so no widget sees them and Escape or Enter cannot
    // close the dialog.
    return true;
}

QWidget *CVDTrDlg::keyboardOwner(QWidget *receiver) const
{
    // A keyboard grab comes first, then an open popup, and otherwise the window of the widget that
    // received the key.
    if (QWidget *grabber = QWidget::keyboardGrabber())
        return grabber->window();
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    return receiver->window();
}

bool CVDTrDlg::holdsKeyboard() const
{
    const QWidget *grabber = QWidget::keyboardGrabber();
    // The window holds the keyboard while it is active, with no popup open and no grab by another
    // window.
    return isActiveWindow() && !QApplication::activePopupWidget() && (!grabber || grabber->window() == this);
}

void CVDTrDlg::applyKeyEdge(const std::optional<KeyEdge> &edge)
{
    if (!edge)
        return;
    // A release that waited for a repeat's press counts from when it came, for long presses.
    const auto at = edge->pressed ? CKeyboardMap::Clock::now() : m_heldReleaseTime;
    applyKeyAction(edge->pressed ? m_keyboard.KeyDown(edge->key, m_textEntry, at)
                                 : m_keyboard.KeyUp(edge->key, m_textEntry, at));
}

void CVDTrDlg::releaseKeysHeld()
{
    m_repeatPressTimer.stop();
    // A release still held back is sent first; then every key still down gets KeyLost.
    applyKeyEdge(m_keyRepeats.Flush());
    const auto now = CKeyboardMap::Clock::now();
    for (const int key : m_keyRepeats.Reset())
        applyKeyAction(m_keyboard.KeyLost(key, m_textEntry, now));
}

void CVDTrDlg::applyKeyAction(const KeyAction &action)
{
    CRemoteState &state = m_link->state();
    switch (action.kind) {
    case KeyAction::Kind::None:
        return;
    // Typed keys and key bits change the state and arm it to be sent, while start and stop go out
    // at once as commands.
    case KeyAction::Kind::TypedKey:
        state.AddTypedKey(action.code);
        state.ArmRemoteState();
        return;
    case KeyAction::Kind::KeyBits:
        state.SetKeyState(action.mask, action.state);
        state.ArmRemoteState();
        return;
    case KeyAction::Kind::StartMeasurement:
        m_link->SendStartMeasurement(action.code);
        return;
    case KeyAction::Kind::StopMeasurement:
        m_link->SendStopMeasurement();
        return;
    }
}

void CVDTrDlg::closeEvent(QCloseEvent *event)
{
    // The open data-field editors close first, each asking about its unsaved changes; one
    // kept open (Cancel) keeps the program running.
    for (CBarcodeDlg *editor : findChildren<CBarcodeDlg *>(Qt::FindDirectChildrenOnly)) {
        if (editor->isVisible() && !editor->close()) {
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}

void CVDTrDlg::leaveAnalyzer()
{
    // The window system's close reaches the window while it still has the keyboard: the
    // keys held go up here, before the release, not when the window loses the keyboard as
    // it hides. No request may follow the release.
    m_remoteTimer.stop();
    releaseKeysHeld();
    m_link->Leave();
    onUnconnected();
}

void CVDTrDlg::done(int result)
{
    leaveAnalyzer();
    // leaveAnalyzer runs on every way the dialog ends, before the base class hides it.
    QDialog::done(result);
}

void CVDTrDlg::EndBySignal()
{
    leaveAnalyzer();
    // The program's end closes every window, and an editor left open would ask about its
    // changes and keep the program running.
    for (CBarcodeDlg *editor : findChildren<CBarcodeDlg *>(Qt::FindDirectChildrenOnly)) {
        if (editor->isVisible())
            editor->KeepChangesAndClose();
    }
    // Each modal dialog's loop ends with the program's, answered as cancelled.
    done(QDialog::Rejected);
}

void CVDTrDlg::OnStartMeasurement()
{
    // kStartFromButton tells this start apart from one caused by a key.
    m_link->SendStartMeasurement(kStartFromButton);
}

void CVDTrDlg::OnStopMeasurement()
{
    m_link->SendStopMeasurement();
}

void CVDTrDlg::OnStartBatch()
{
    CBatchDlg dialog(m_profile, this);
    if (dialog.exec() == QDialog::Accepted)
        m_link->SendStartBatch(dialog.settings());
}

void CVDTrDlg::OnSettings()
{
    // Settings are refused while connected, as the disabled button shows.
    if (m_link->IsConnected())
        return;
    const ComPortChoice owner{m_portName, m_baudRate};
    CTVModeDlg dialog(CSerial::Variant::Remote, m_profile, m_prompter, &owner, this, listPorts);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_portName = dialog.GetPortName();
    m_baudRate = dialog.GetBaudRate();
    // The port and baud chosen are used by the next connectPort, and the title shows the new port
    // at once.
    updateTitle();
}

void CVDTrDlg::OnPrint(QPainter &painter, const QRect &page)
{
    // Before the first screen image arrives nothing is painted, so the page stays blank.
    if (!m_hasScreen)
        return;
    const PictureSize picture = PrintedPicture(page.width(), page.height());
    // The picture is rebuilt from the kept display image at the size PrintedPicture derives from
    // the page, and placed at the page's top left.
    painter.drawImage(QRect(page.topLeft(), QSize(picture.width, picture.height)),
                      CScreenWnd::pictureOf(m_display, m_displayMode));
}

void CVDTrDlg::OnPrintScreen()
{
    QPrinter printer(QPrinter::HighResolution);
    // choosePrinter, when set, replaces the print dialog.
    const bool chosen = choosePrinter ? choosePrinter(printer) : runPrintDialog(printer, this);
    if (!chosen)
        return;
    if (!printer.isValid()) {
        m_prompter.show(PromptIcon::Warning, msg::kPrinterNotFound);
        return;
    }
    PrintJob job = screenPrintJob(printer, m_prompter);
    QPainter *painter = job.nextPage();
    if (!painter) {
        // If the job has already explained the failure, no second message is shown. Otherwise the
        // message names the output file, or the printer when there is no file.
        if (!job.toldWhy()) {
            const QString target = printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
            m_prompter.show(PromptIcon::Warning,
                            formatText(msg::kPrintNotStarted, pathForMessage(target.toStdString()).c_str()));
        }
        return;
    }
    OnPrint(*painter, QRect(0, 0, printer.width(), printer.height()));
    job.finish();
}

void CVDTrDlg::OnPrintPreview()
{
    // A second request brings the open preview to the front instead of opening another one.
    if (m_preview) {
        m_preview->raise();
        m_preview->activateWindow();
        return;
    }
    // The main window hides while the preview is open, and the finished handler shows and
    // activates it again.
    hide();
    m_previewPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    m_preview = new QPrintPreviewDialog(m_previewPrinter.get());
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview->setWindowTitle(text(msg::kPreviewTitle));
    // The preview's own print button paints here too, on a printer or into a PDF file.
    connect(m_preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *printer) {
        PrintJob job = screenPrintJob(*printer, m_prompter);
        if (QPainter *painter = job.nextPage()) {
            OnPrint(*painter, QRect(0, 0, printer->width(), printer->height()));
            job.finish();
        }
    });
    connect(m_preview, &QDialog::finished, this, [this] {
        show();
        activateWindow();
    });
    m_preview->showMaximized();
}

void CVDTrDlg::OnAbout()
{
    m_prompter.ask({PromptIcon::Information, PromptButtons::Ok,
                    std::string(msg::kProgramName) + " " + msg::kVersionText, msg::kAboutVdtr});
}

void CVDTrDlg::OnHelp()
{
    const std::string folder = helpFolder.empty() ? currentFolder() : helpFolder;
    // openHelpFile, when set, replaces opening the file with the desktop's handler. The folder
    // defaults to the current folder.
    const auto open = openHelpFile ? openHelpFile : [](const std::string &path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
    };
    OpenRemoteHelp(folder, open, m_prompter);
}

void CVDTrDlg::OnDownloadToFile()
{
    // Clicking an armed Download disarms it, clears the status message and restores the normal
    // title.
    if (m_download->armed()) {
        m_download->SetArmed(false);
        m_statusBar->clearMessage();
        updateTitle();
        updateCommands();
        return;
    }
    // When the file dialog is not to be shown, Download arms with the current path.
    if (!ShowFileDownloadDialog(m_profile)) {
        m_download->SetArmed(true);
        // A file already started goes on; another is checked against the analyzer first.
        if (!m_download->started())
            m_download->CheckAndStart(m_download->path());
        updateCommands();
        return;
    }
    CFileDownloadDlg dialog(m_download->path(), m_profile, m_vdtProfile, *fileChooser, this);
    // Cancelling leaves the download disarmed; updateCommands removes the check mark Qt set on the
    // click.
    if (dialog.exec() != QDialog::Accepted) {
        updateCommands();
        return;
    }
    m_download->SetSaveToCsv(SaveToCsv(m_profile));
    m_download->SetArmed(true);
    // The CSV choice is read again from the profile after the dialog. The chosen file is then
    // checked and started, and the window names it.
    m_download->CheckAndStart(dialog.path());
    showDownloadFile(dialog.path());
    updateCommands();
}

void CVDTrDlg::showDownloadFile(const std::string &path)
{
    m_statusBar->showMessage(toQString(msg::kDownloadTo + pathForMessage(path)));
    setWindowTitle(toQString(RemoteTitle(nullptr, {}) + " - " + pathForMessage(path)));
}

void CVDTrDlg::OnChangeDownloadFile()
{
    CFileDownloadDlg dialog(m_download->path(), m_profile, m_vdtProfile, *fileChooser, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_download->SetSaveToCsv(SaveToCsv(m_profile));
    // The new file is checked and started whether the download is armed or not.
    m_download->CheckAndStart(dialog.path());
    // An armed download now writes to the new file: the window says so, as Download does.
    if (m_download->armed())
        showDownloadFile(dialog.path());
    updateCommands();
}

void CVDTrDlg::onDownloadDisarmed()
{
    m_statusBar->clearMessage();
    updateTitle();
    updateCommands();
}

void CVDTrDlg::OnBarcode()
{
    // Does nothing when the analyzer offers no barcode input, even if the action is triggered some
    // other way.
    if (!m_barcode)
        return;
    CBarcodeDlg::Open(this, m_prompter, *fileChooser, [this](const std::string &text) { return SetRemoteText(text); });
}

bool CVDTrDlg::SetRemoteText(const std::string &text)
{
    // Text goes to the state only while connected; otherwise the result is false.
    return m_link->IsConnected() && m_link->state().SetRemoteText(text);
}
