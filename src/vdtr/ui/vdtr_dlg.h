#pragma once
// The remote control's main window: a picture of the analyzer (the portrait skin, or the
// second skin while maximized) with its screen mirrored live and its keys, a tool bar
// (Start, Stop, Batch, Connect, Disconnect, Download, Settings, and Barcode, which opens a
// data-field editor while the analyzer offers one), a status bar and the File and Help
// menus. It owns the link to the analyzer and the download to a reading file; the link's
// receive thread reaches the window only through queued calls on the GUI thread, and hands
// readings straight to the download's worker. Every key of the PC keyboard pressed in the
// window goes to the analyzer (Alt keeps the menus).

#include "vdtr/analyzer_identity.h"
#include "vdtr/held_key_guard.h"
#include "vdtr/key_repeat_filter.h"
#include "vdtr/keyboard_map.h"
#include "vdtr/remote_download.h"
#include "vdtr/remote_link.h"
#include "vdtr/screen_geometry.h"
#include "vdtr/screen_image.h"
#include "vdtr/skin_layout.h"

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CImageButton;
class CKeyButton;
class FileChooser;
class CScreenWnd;
class GuiThreadPrompter;
class Profile;
class Prompter;
class QAction;
class QLabel;
class QPainter;
class QPrinter;
class QStatusBar;
class QToolBar;

class CVDTrDlg : public QDialog {
    Q_OBJECT
public:
    enum class Command {
        StartMeasurement,
        StopMeasurement,
        StartBatch,
        Connect,
        Disconnect,
        Download,
        Settings,
        ChangeVdtFile,
        PrintScreen,
        PrintPreview,
        Exit,
        Help,
        About,
        Barcode,
    };

    // `profile` is the remote control's own; `vdtProfile` VDT's, whose download folder and
    // last download file the two programs share.
    CVDTrDlg(Profile &profile, Profile &vdtProfile, Prompter &prompter, QWidget *parent = nullptr);
    ~CVDTrDlg() override;

    // Start-up: the state sender, the stored port (or the settings dialog when there is
    // none; `portForThisRun` stands in for the stored one without storing it), the
    // connection, the title. False when the program ends at once: the settings dialog was
    // closed without a choice, or no thread could be made.
    bool OnInitDialog(const std::string &portForThisRun = {});

    // What tests and the application may replace: the system's serial ports, the print
    // dialog, the folder of the help book and the desktop's viewer.
    std::function<std::vector<std::string>()> listPorts;
    std::function<bool(QPrinter &)> choosePrinter;
    std::string helpFolder;
    std::function<bool(const std::string &)> openHelpFile;
    // The file dialogs ("File Dialog"'s "...", the data-field editor's file).
    FileChooser *fileChooser = nullptr;
    // Where a running VDT hears of a download's start.
    QString vdtServerName;

    CRemoteLink &link() { return *m_link; }
    CRemoteDownload &download() { return *m_download; }
    QAction *action(Command command) const;
    QToolBar *toolBar() const { return m_toolBar; }
    QStatusBar *statusBar() const { return m_statusBar; }
    CScreenWnd *firstScreen() const { return m_firstScreen; }
    CScreenWnd *secondScreen() const { return m_secondScreen; }
    CKeyButton *portraitKey(SkinKey key) const { return m_portraitKeys[std::size_t(key)]; }
    CKeyButton *secondSkinKey(SkinKey key) const { return m_secondKeys[std::size_t(key)]; }
    QLabel *indicator(SkinIndicator which) const { return m_indicators[std::size_t(which)]; }
    CImageButton *startButton() const { return m_imageButtons[0]; }
    CImageButton *stopButton() const { return m_imageButtons[1]; }
    CImageButton *batchButton() const { return m_imageButtons[2]; }
    QPrintPreviewDialog *preview() const { return m_preview; }

    std::string portName() const { return m_portName; }
    std::string baudRate() const { return m_baudRate; }
    bool secondSkin() const { return m_secondSkin; }
    bool landscape() const { return m_landscape; }
    bool textEntry() const { return m_textEntry; }
    // A measurement runs that the space bar started: its key has not been let go.
    bool spaceBarMeasuring() const { return m_keyboard.spaceBarMeasuring(); }
    bool remoteAccepted() const { return m_remoteAccepted; }
    bool barcodeAvailable() const { return m_barcode; }
    bool blinking() const { return m_blinkTimer.isActive(); }
    bool remoteControlTimerActive() const { return m_remoteTimer.isActive(); }
    const std::optional<RemoteAnalyzerInfo> &analyzerInfo() const { return m_analyzerInfo; }
    std::uint16_t displayMode() const { return m_displayMode; }

    void OnStartMeasurement();
    void OnStopMeasurement();
    void OnStartBatch();
    void OnConnect();
    void OnDisconnect();
    void OnSettings();
    void OnPrintScreen();
    void OnPrintPreview();
    void OnAbout();
    void OnHelp();
    void OnDownloadToFile();
    void OnChangeDownloadFile();
    void OnBarcode();
    // Every way out of the program ends here (Exit, the close box, the window system's
    // close, a signal): keys still held are let go on the analyzer, a measurement that may
    // still run is stopped, remote operation ends and the port closes, before the window
    // goes.
    void done(int result) override;
    // SIGTERM, SIGHUP, SIGINT or SIGQUIT: the program ends as Exit ends it, but asks
    // nothing and leaves every dialog it shows. Once the analyzer is let go, each open
    // data-field editor keeps its unsaved changes in a new file beside its own and closes.
    void EndBySignal();
    // The data-field editor's Upload: the text goes to the analyzer as if typed. False
    // while unconnected or for a text of 30 characters or more.
    bool SetRemoteText(const std::string &text);
    // The printed screen on a page of `page`'s size: 3 by 4 in the top left, as the windows
    // draw it; nothing before a screen has come.
    void OnPrint(QPainter &painter, const QRect &page);

    // The effects of the analyzer's screens, on the GUI thread.
    void SetLandscapeLayout();
    void SetPortraitLayout();
    void SetTextEntry(bool textEntry);
    void SetBarcodeAvailable(bool available);
    void SetIndicatorBlink(bool blink);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    class Relay;
    class SkinArea;

    // What every way out does first: the keys held go up, a measurement that may still run
    // stops, remote operation ends and the port closes; no request follows.
    void leaveAnalyzer();
    void buildMenus();
    void buildToolBar();
    void buildSkin();
    void showPortraitSkin();
    void showSecondSkin();
    void placeSecondSkinLayout();
    // Connects to the chosen port; false only when no receive thread could be made (the
    // program ends then). A port that does not open leaves the window unconnected.
    bool connectPort();
    void updateCommands();
    void updateTitle();
    void onKeyButton(CKeyButton *button);
    // A press or release of a PC key that is not a repeat.
    void applyKeyEdge(const std::optional<KeyEdge> &edge);
    void applyKeyAction(const KeyAction &action);
    // The window lost the keyboard: the keys still down go up for the analyzer, since
    // their releases go to the window that has it now (a measurement Space started stops),
    // and the next press of any key is a new press.
    void releaseKeysHeld();
    // The window whose widgets a key event for `receiver` reaches: a keyboard grab's, an
    // open pop-up menu, else the receiver's own.
    QWidget *keyboardOwner(QWidget *receiver) const;
    // The window is active and no pop-up menu or grab elsewhere takes its keys.
    bool holdsKeyboard() const;
    void onTouch(ScreenPoint touch);
    void onBlinkTick();
    void hideIndicators();
    // The port was closed (by Disconnect or because the line failed): the window shows it.
    void onUnconnected();
    // Queued from the receive thread.
    void onRemoteAccepted();
    void onCommandRefused(std::uint8_t command);
    void onScreen(const DisplayImage &image, std::uint16_t mode);
    void onAnalyzerInfo(const RemoteAnalyzerInfo &info);
    void onReceiverEnded();
    void onDownloadDisarmed();
    // "Download to" the file in the status bar, and the file in the title.
    void showDownloadFile(const std::string &path);
    // The window's title without a download's file: the base title, with the analyzer
    // while one is connected.
    std::string connectedTitle() const;

    Profile &m_profile;
    Profile &m_vdtProfile;
    Prompter &m_prompter;
    std::unique_ptr<GuiThreadPrompter> m_portPrompter;
    std::unique_ptr<FileChooser> m_ownFileChooser;
    std::unique_ptr<CRemoteDownload> m_download;
    std::unique_ptr<Relay> m_relay;
    std::unique_ptr<CRemoteLink> m_link;
    CKeyboardMap m_keyboard;
    KeyRepeatFilter m_keyRepeats;
    // Keys for the program's other windows (boxes, dialogs, menus): held ones do nothing.
    HeldKeyGuard m_otherWindowKeys;
    QPointer<QWidget> m_keyboardOwner;
    QTimer m_repeatPressTimer;   // hands over a held release when no repeat's press came
    CKeyboardMap::Clock::time_point m_heldReleaseTime{};

    QToolBar *m_toolBar = nullptr;
    QStatusBar *m_statusBar = nullptr;
    SkinArea *m_skinArea = nullptr;
    std::array<QAction *, 14> m_actions{};
    std::array<CKeyButton *, kSkinKeyCount> m_portraitKeys{};
    std::array<CKeyButton *, kSkinKeyCount> m_secondKeys{};
    std::array<QLabel *, kSkinIndicatorCount> m_indicators{};
    std::array<CImageButton *, 3> m_imageButtons{};
    CScreenWnd *m_firstScreen = nullptr;
    CScreenWnd *m_secondScreen = nullptr;
    QPixmap m_portraitPicture;
    QPixmap m_secondPicture;

    QTimer m_remoteTimer;
    QTimer m_blinkTimer;
    bool m_blinkOn = true;       // the next blink tick shows the indicators

    std::string m_portName;
    std::string m_baudRate;
    bool m_initialised = false;
    bool m_minimized = false;
    bool m_secondSkin = false;
    bool m_landscape = false;
    bool m_textEntry = false;
    bool m_remoteAccepted = false;
    // The analyzer's refusal of input was told since it last accepted remote operation.
    bool m_refusalTold = false;
    bool m_barcode = false;
    std::optional<RemoteAnalyzerInfo> m_analyzerInfo;
    DisplayImage m_display{};
    std::uint16_t m_displayMode = kDisplayPortrait;
    bool m_hasScreen = false;

    std::unique_ptr<QPrinter> m_previewPrinter;
    QPointer<QPrintPreviewDialog> m_preview;
};
