// The remote control's window against the simulated analyzer, under the offscreen platform,
// with real clicks and key presses.

#include "analyzer_sim/sim_remote_screen.h"
#include "common/ui/message_box_prompter.h"
#include "link/ui/tv_mode_dlg.h"
#include "support/temp_dir.h"
#include "support/ui/full_disk_printout.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "vdtr/ui/batch_dlg.h"
#include "vdtr/ui/image_button.h"
#include "vdtr/ui/key_button.h"
#include "vdtr/ui/remote_rig.h"
#include "vdtr/ui/screen_wnd.h"
#include "vdtr/ui/vdtr_dlg.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

namespace {

// A key event as the window system delivers it, with its time stamp in milliseconds.
void sendKey(QWidget *to, QEvent::Type type, Qt::Key key, const QString &text, quint64 timestamp,
             bool autoRepeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, text, autoRepeat);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(to, &event);
}

// Space held on the window starts a measurement on the analyzer, and its release stops it:
// the window's keys count there.
template <typename Rig> bool spaceMeasuresAndStops(Rig &rig)
{
    QWidget *screen = rig.dialog->firstScreen();
    const auto measuring = [&] { return rig.state([](SimState &s) { return s.remote.measuring; }); };
    sendKey(screen, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), 1000);
    if (!QTest::qWaitFor(measuring, kWaitMs))
        return false;
    sendKey(screen, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), 1100);
    return QTest::qWaitFor([&] { return !measuring(); }, kWaitMs);
}

// A key event that names the key's place on the keyboard (its scan code) as X gives it.
void sendPlacedKey(QWidget *to, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, quint32 scanCode,
                   const QString &text, quint64 timestamp)
{
    QKeyEvent event(type, key, modifiers, scanCode, 0, 0, text);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(to, &event);
}

// A key pressed and held as X repeats it: the press, then a release and a press with the
// same time stamp for every repeat, only some of them flagged as repeats.
void pressAndHoldKey(QWidget *to, Qt::Key key, const QString &text, quint64 from)
{
    sendKey(to, QEvent::KeyPress, key, text, from);
    for (int i = 0; i < 6; ++i) {
        const quint64 at = from + 500 + 33 * quint64(i);
        sendKey(to, QEvent::KeyRelease, key, text, at, i % 2 == 1);
        sendKey(to, QEvent::KeyPress, key, text, at, i % 2 == 1);
    }
}

void holdKey(QWidget *to, Qt::Key key, const QString &text, quint64 from)
{
    pressAndHoldKey(to, key, text, from);
    sendKey(to, QEvent::KeyRelease, key, text, from + 1500);
}

// The repeats of a key pressed earlier, as X sends them to whichever window has the
// keyboard now: release and press pairs, the first of them flagged as repeats.
void repeatHeldKey(QWidget *to, Qt::Key key, const QString &text, quint64 from)
{
    for (int i = 0; i < 4; ++i) {
        const quint64 at = from + 33 * quint64(i);
        sendKey(to, QEvent::KeyRelease, key, text, at, i % 2 == 0);
        sendKey(to, QEvent::KeyPress, key, text, at, i % 2 == 0);
    }
}

// Somewhere the keyboard goes while the window stays open: `away` is called with the
// widget that gets the keys then, and the keyboard comes back after it.
using Away = std::function<void(QWidget *)>;
struct KeyboardRoute {
    const char *what;
    std::function<void(Rig &, const Away &)> awayAndBack;
};

void activate(QWidget *window)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// Closes the pop-up menu that has the keyboard with Escape, as the user does. The window
// system's word that the menu has the keyboard is waited for while the menu is open: taken
// after it closed, it would take the keyboard from the window then.
void awayInPopupMenu(const Away &away)
{
    QTRY_VERIFY(QApplication::activePopupWidget());
    QWidget *menu = QApplication::activePopupWidget();
    QTRY_VERIFY(QGuiApplication::focusWindow() == menu->windowHandle());
    away(menu);
    QTest::keyClick(menu, Qt::Key_Escape);
}

// Picks `action` as the user does: a click on its menu's title in the window's menu bar,
// then one on the action in the menu that opens. False when no menu of the bar holds it.
bool chooseFromMenuBar(QWidget *window, QAction *action)
{
    auto *bar = window->findChild<QMenuBar *>();
    if (!bar)
        return false;
    for (QAction *title : bar->actions()) {
        if (!title->menu() || !title->menu()->actions().contains(action))
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
        QMenu *menu = title->menu();
        if (!QTest::qWaitForWindowExposed(menu))
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return true;
    }
    return false;
}

const KeyboardRoute kKeyboardRoutes[] = {
    {"another program's window",
     [](Rig &rig, const Away &away) {
         QWidget other;
         other.show();
         activate(&other);
         away(&other);
         activate(rig.dialog.get());
     }},
    {"a dialog of its own",
     [](Rig &rig, const Away &away) {
         whenModal<CBatchDlg>([&](CBatchDlg *batch) {
             away(batch->focusWidget() ? batch->focusWidget() : batch);
             QTest::keyClick(batch, Qt::Key_Escape);
         });
         rig.clickTool(CVDTrDlg::Command::StartBatch);
         activate(rig.dialog.get());
     }},
    // Pop-up menus take the keyboard while the window stays the active one.
    {"the File menu, opened with the mouse",
     [](Rig &rig, const Away &away) {
         auto *bar = rig.dialog->findChild<QMenuBar *>();
         QVERIFY(bar);
         QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().first()).center());
         awayInPopupMenu(away);
         QTRY_VERIFY(!QApplication::activePopupWidget());
         QVERIFY(rig.dialog->isActiveWindow());
     }},
    {"the tool bar's menu",
     [](Rig &rig, const Away &away) {
         QTimer::singleShot(0, [away] { awayInPopupMenu(away); });
         QWidget *bar = rig.dialog->toolBar();
         const QPoint at(bar->width() - 5, bar->height() / 2);
         QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
         QApplication::sendEvent(bar, &event);
         QVERIFY(rig.dialog->isActiveWindow());
     }},
    // A grab shows only in where the keys go.
    {"a keyboard grab",
     [](Rig &rig, const Away &away) {
         QWidget grabber;
         grabber.grabKeyboard();
         QVERIFY(rig.dialog->isActiveWindow());
         away(&grabber);
         grabber.releaseKeyboard();
     }},
};

} // namespace

class VdtrDlgTest : public QObject {
    Q_OBJECT
private slots:
    void withoutStoredSettingsTheSettingsDialogComesFirst()
    {
        {
            Rig rig;
            QTimer::singleShot(0, [] {
                auto *settings = qobject_cast<CTVModeDlg *>(QApplication::activeModalWidget());
                QVERIFY(settings);
                QCOMPARE(settings->windowTitle(), QStringLiteral("Settings"));
                QTest::keyClick(settings, Qt::Key_Escape);
            });
            QVERIFY(!rig.dialog->OnInitDialog());
        }
        Rig rig;
        const std::string device = rig.sim.devicePath();
        QTimer::singleShot(0, [device] {
            auto *settings = qobject_cast<CTVModeDlg *>(QApplication::activeModalWidget());
            QVERIFY(settings);
            settings->portCombo()->setEditText(QString::fromStdString(device));
            settings->baudCombo()->setCurrentIndex(1);
            QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
        });
        QVERIFY(rig.dialog->OnInitDialog());
        QCOMPARE(rig.dialog->portName(), device);
        QCOMPARE(rig.profile.getString("Com Port Settings", "Baud Rate", ""), std::string("38400"));
        rig.dialog->show();
        QVERIFY(QTest::qWaitFor([&] { return rig.dialog->remoteAccepted(); }, kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(rig.dialog->windowTitle(),
                                  QString::fromStdString("VDTr v5.0 - XR-5021 , " + device), kWaitMs);
    }

    void theAnalyzersScreenIsMirroredUpright()
    {
        Rig rig;
        QVERIFY(rig.start());
        QCOMPARE(rig.dialog->firstScreen()->size(), QSize(240, 320));
        QTRY_VERIFY_WITH_TIMEOUT(rig.mirrors(rig.dialog->firstScreen()), kWaitMs);
        QVERIFY(!rig.dialog->action(CVDTrDlg::Command::Settings)->isEnabled());
        QVERIFY(!rig.dialog->action(CVDTrDlg::Command::Connect)->isEnabled());
        QVERIFY(rig.dialog->action(CVDTrDlg::Command::Download)->isEnabled());
        QVERIFY(rig.prompter.prompts().empty());
    }

    void keyButtonsAndThePcKeyboardDriveTheAnalyzer()
    {
        Rig rig;
        QVERIFY(rig.start());
        QTest::mouseClick(rig.dialog->portraitKey(SkinKey::Down), Qt::LeftButton);
        QVERIFY(rig.waitForLine(2, "> TEXT ENTRY"));
        QTest::keyClick(rig.dialog->firstScreen(), Qt::Key_Down);
        QVERIFY(rig.waitForLine(3, "> DATA FIELDS"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.mirrors(rig.dialog->firstScreen()), kWaitMs);

        // Enter and Escape go to the analyzer and never close the window.
        QVERIFY(!rig.dialog->barcodeAvailable());
        QTest::keyClick(rig.dialog->firstScreen(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->barcodeAvailable(), kWaitMs);
        QTest::keyClick(rig.dialog.get(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->barcodeAvailable(), kWaitMs);
        QVERIFY(rig.dialog->isVisible());
        QCOMPARE(rig.dialog->result(), 0);
        QCOMPARE(rig.state([](SimState &s) { return s.remote.keysPressed; }), kKeyDown | kKeyEnter | kKeyEscape);
    }

    void inTextEntryThePcKeysType()
    {
        Rig rig;
        QVERIFY(rig.start());
        QTest::keyClick(rig.dialog->firstScreen(), Qt::Key_Down);
        QVERIFY(rig.waitForLine(2, "> TEXT ENTRY"));
        QTest::keyClick(rig.dialog->firstScreen(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->textEntry(), kWaitMs);
        // Shift goes as a key of its own; characters are the keys' unshifted ones.
        QTest::keyClick(rig.dialog->firstScreen(), Qt::Key_Shift);
        QTest::keyClicks(rig.dialog->firstScreen(), QStringLiteral("h!"));
        QTest::keyClick(rig.dialog->firstScreen(), Qt::Key_Shift);
        QTest::keyClicks(rig.dialog->firstScreen(), QStringLiteral("eat x"));
        QTest::keyClick(rig.dialog->firstScreen(), Qt::Key_Backspace);
        QVERIFY(rig.waitForLine(1, "[H1eat _]"));
        QTest::keyClick(rig.dialog->firstScreen(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->textEntry(), kWaitMs);
        QCOMPARE(rig.state([](SimState &s) { return s.remote.lastEntry; }), std::string("H1eat "));
        // Space typed; it did not measure.
        QCOMPARE(rig.requestsOf(R_START_MEASUREMENT), 0);
    }

    void aHeldKeyIsOnePressAndOneRelease()
    {
        Rig rig;
        QVERIFY(rig.start());
        QWidget *screen = rig.dialog->firstScreen();
        pressAndHoldKey(screen, Qt::Key_Space, QStringLiteral(" "), 1000);
        QTRY_VERIFY_WITH_TIMEOUT(rig.state([](SimState &s) { return s.remote.measuring; }), kWaitMs);
        QCOMPARE(rig.state([](SimState &s) { return s.remote.lastStartParameter; }), std::uint8_t(6));
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->blinking(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->indicator(SkinIndicator::PortraitLeft)->isVisible(), kWaitMs);
        QVERIFY(!rig.dialog->indicator(SkinIndicator::SecondLeft)->isVisible());
        sendKey(screen, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), 2500);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state([](SimState &s) { return s.remote.measuring; }), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->blinking(), kWaitMs);
        QVERIFY(!rig.dialog->indicator(SkinIndicator::PortraitLeft)->isVisible());
        QCOMPARE(rig.requestsOf(R_START_MEASUREMENT), 1);
        QCOMPARE(rig.requestsOf(R_STOP_MEASUREMENT), 1);

        // In text entry a held letter types once, and a letter typed twice twice.
        QTest::keyClick(screen, Qt::Key_Down);
        QVERIFY(rig.waitForLine(2, "> TEXT ENTRY"));
        QTest::keyClick(screen, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->textEntry(), kWaitMs);
        holdKey(screen, Qt::Key_X, QStringLiteral("x"), 3000);
        holdKey(screen, Qt::Key_Y, QStringLiteral("y"), 5000);
        holdKey(screen, Qt::Key_Y, QStringLiteral("y"), 7000);
        QVERIFY(rig.waitForLine(1, "[xyy_]"));
        QCOMPARE(rig.state([](SimState &s) { return s.remote.typed; }), std::string("XYY"));
    }

    // A key the window took as pressed is let go whatever modifiers are down by then: Space
    // stops its measurement and an arrow goes to the analyzer, and the next tap of Space
    // starts and stops one again.
    void theReleaseOfATakenKeyActsWhateverModifiersAreDown()
    {
        Rig rig;
        QVERIFY(rig.start());
        QWidget *screen = rig.dialog->firstScreen();
        const auto measuring = [&] { return rig.state([](SimState &s) { return s.remote.measuring; }); };
        const auto selected = [&] { return rig.state([](SimState &s) { return s.remote.selected; }); };
        const auto tapSpace = [&](const QByteArray &what) {
            QTest::keyPress(screen, Qt::Key_Space);
            QTRY_VERIFY2_WITH_TIMEOUT(measuring(), what, kWaitMs);
            QTest::keyRelease(screen, Qt::Key_Space);
            QTRY_VERIFY2_WITH_TIMEOUT(!measuring(), what, kWaitMs);
        };
        const struct {
            const char *what;
            std::vector<Qt::Key> modifierKeys;   // pressed in this order while the key is held
            Qt::KeyboardModifiers modifiers;     // down when the key is let go
        } cases[] = {
            {"Alt", {Qt::Key_Alt}, Qt::AltModifier},
            {"AltGr", {Qt::Key_AltGr}, Qt::GroupSwitchModifier},
            {"Ctrl", {Qt::Key_Control}, Qt::ControlModifier},
            {"Shift", {Qt::Key_Shift}, Qt::ShiftModifier},
            {"Super", {Qt::Key_Super_L}, Qt::MetaModifier},
            {"Ctrl and Alt", {Qt::Key_Control, Qt::Key_Alt}, Qt::ControlModifier | Qt::AltModifier},
        };
        for (const auto &c : cases) {
            const QByteArray what(c.what);
            const int starts = rig.requestsOf(R_START_MEASUREMENT);
            const int stops = rig.requestsOf(R_STOP_MEASUREMENT);
            // QTest::keyRelease lets go of the modifiers after the key. (QTest has no text
            // for AltGr or Super, so the modifiers' presses are made here.)
            const auto pressModifiers = [&] {
                for (const Qt::Key modifier : c.modifierKeys)
                    sendKey(screen, QEvent::KeyPress, modifier, {}, 0);
            };
            QTest::keyPress(screen, Qt::Key_Space);
            QTRY_VERIFY2_WITH_TIMEOUT(measuring(), what, kWaitMs);
            pressModifiers();
            QTest::keyRelease(screen, Qt::Key_Space, c.modifiers);
            QTRY_VERIFY2_WITH_TIMEOUT(!measuring(), what, kWaitMs);

            const int oneUp = (selected() + 4) % 5;
            QTest::keyPress(screen, Qt::Key_Up);
            pressModifiers();
            QTest::keyRelease(screen, Qt::Key_Up, c.modifiers);
            QTRY_VERIFY2_WITH_TIMEOUT(selected() == oneUp, what, kWaitMs);

            tapSpace(what);
            QVERIFY2(rig.requestsOf(R_START_MEASUREMENT) == starts + 2, what);
            QVERIFY2(rig.requestsOf(R_STOP_MEASUREMENT) == stops + 2, what);
        }

        // A modifier can change the symbol of a key; its place on the keyboard stays.
        // AltGr makes Space a no-break space on many layouts.
        constexpr quint32 kSpaceScanCode = 65;
        constexpr quint32 kAltGrScanCode = 108;
        sendPlacedKey(screen, QEvent::KeyPress, Qt::Key_Space, {}, kSpaceScanCode, QStringLiteral(" "), 90000);
        QTRY_VERIFY_WITH_TIMEOUT(measuring(), kWaitMs);
        sendPlacedKey(screen, QEvent::KeyPress, Qt::Key_AltGr, {}, kAltGrScanCode, {}, 90100);
        sendPlacedKey(screen, QEvent::KeyRelease, Qt::Key_nobreakspace, Qt::GroupSwitchModifier, kSpaceScanCode,
                      QString(QChar(0xA0)), 90200);
        sendPlacedKey(screen, QEvent::KeyRelease, Qt::Key_AltGr, Qt::GroupSwitchModifier, kAltGrScanCode, {}, 90300);
        QTRY_VERIFY_WITH_TIMEOUT(!measuring(), kWaitMs);
        tapSpace("after AltGr");
        QVERIFY(rig.prompter.prompts().empty());
    }

    // Keys held when the window loses the keyboard have their releases go elsewhere: the
    // window lets them go itself, and a measurement that Space started stops.
    void keysHeldWhenTheKeyboardGoesAreReleased()
    {
        Rig rig;
        QVERIFY(rig.start());
        QWidget *screen = rig.dialog->firstScreen();
        const auto measuring = [&] { return rig.state([](SimState &s) { return s.remote.measuring; }); };
        const auto keysPressed = [&] { return rig.state([](SimState &s) { return s.remote.keysPressed; }); };

        // Another program's window takes the keyboard.
        rig.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.dialog.get()));
        QTest::keyPress(screen, Qt::Key_Space);
        QTest::keyPress(screen, Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(measuring(), kWaitMs);
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY_WITH_TIMEOUT(!measuring(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(keysPressed() & kKeyUp, int(kKeyUp), kWaitMs);
        QTest::keyRelease(&other, Qt::Key_Space);
        QTest::keyRelease(&other, Qt::Key_Up);
        QCOMPARE(rig.requestsOf(R_START_MEASUREMENT), 1);
        QCOMPARE(rig.requestsOf(R_STOP_MEASUREMENT), 1);

        // Back in the window, the next tap of Space measures again and stops.
        rig.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.dialog.get()));
        QTest::keyPress(screen, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(measuring(), kWaitMs);
        QTest::keyRelease(screen, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!measuring(), kWaitMs);
        QCOMPARE(rig.requestsOf(R_START_MEASUREMENT), 2);

        // A box of the window's own takes the keyboard: the measurement stops while it shows.
        QTest::keyPress(screen, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(measuring(), kWaitMs);
        bool stoppedUnderTheBox = false;
        whenModal<CBatchDlg>([&](CBatchDlg *batch) {
            stoppedUnderTheBox = QTest::qWaitFor([&] { return !measuring(); }, kWaitMs);
            QTest::keyClick(batch, Qt::Key_Escape);
        });
        rig.clickTool(CVDTrDlg::Command::StartBatch);
        QVERIFY(stoppedUnderTheBox);
        QCOMPARE(rig.requestsOf(R_START_MEASUREMENT), 3);
        QCOMPARE(rig.requestsOf(R_STOP_MEASUREMENT), 3);
        QCOMPARE(rig.requestsOf(R_START_BATCH), 0);
    }

    // Wherever the keyboard goes, the keys held go up on the wire at once and the window
    // starts afresh: a key still held when the keyboard comes back sends nothing more, and
    // the next press of a key is a new press, also the one the toolkit flags as a repeat
    // because the key's release went elsewhere.
    void everyLossOfTheKeyboardReleasesTheKeysAndTheNextPressIsNew()
    {
        Rig rig;
        QVERIFY(rig.start());
        QWidget *screen = rig.dialog->firstScreen();
        const auto measuring = [&] { return rig.state([](SimState &s) { return s.remote.measuring; }); };
        const auto selected = [&] { return rig.state([](SimState &s) { return s.remote.selected; }); };
        quint64 t = 1000;
        for (const KeyboardRoute &route : kKeyboardRoutes) {
            const QByteArray what(route.what);
            activate(rig.dialog.get());
            const int starts = rig.requestsOf(R_START_MEASUREMENT);
            const int stops = rig.requestsOf(R_STOP_MEASUREMENT);
            const int oneUp = (selected() + 4) % 5;

            sendKey(screen, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), t);
            QTRY_VERIFY2_WITH_TIMEOUT(measuring(), what, kWaitMs);
            sendKey(screen, QEvent::KeyPress, Qt::Key_Up, {}, t + 100);
            bool releasedWhileAway = false;
            route.awayAndBack(rig, [&](QWidget *away) {
                repeatHeldKey(away, Qt::Key_Up, {}, t + 600);
                releasedWhileAway = QTest::qWaitFor([&] { return !measuring() && selected() == oneUp; }, kWaitMs);
                sendKey(away, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), t + 700);
            });
            QVERIFY2(releasedWhileAway, what);

            // Up is still held back in the window, then let go.
            repeatHeldKey(screen, Qt::Key_Up, {}, t + 1000);
            sendKey(screen, QEvent::KeyRelease, Qt::Key_Up, {}, t + 1200);
            QTest::qWait(300);
            QVERIFY2(selected() == oneUp, what);
            QVERIFY2(rig.requestsOf(R_STOP_MEASUREMENT) == stops + 1, what);

            sendKey(screen, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), t + 2000, true);
            QTRY_VERIFY2_WITH_TIMEOUT(measuring(), what, kWaitMs);
            sendKey(screen, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), t + 2080);
            QTRY_VERIFY2_WITH_TIMEOUT(!measuring(), what, kWaitMs);
            QVERIFY2(rig.requestsOf(R_START_MEASUREMENT) == starts + 2, what);
            QVERIFY2(rig.requestsOf(R_STOP_MEASUREMENT) == stops + 2, what);
            t += 10000;
        }
        QVERIFY(rig.prompter.prompts().empty());
    }

    // A box that comes up while a key is held is not answered by that key's repeats or its
    // release; a press of the key in the box answers it.
    void aKeyHeldBeforeABoxCameDoesNotAnswerIt()
    {
        Rig rig;
        MessageBoxPrompter boxes;
        rig.makeDialog(&boxes);
        QVERIFY(rig.start());
        sendKey(rig.dialog->firstScreen(), QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"), 1000);

        QString shown;
        bool answeredByTheHeldKey = true;
        bool answeredAnew = false;
        bool done = false;
        whenModal<QMessageBox>([&](QMessageBox *box) {
            shown = box->text();
            QPointer<QMessageBox> open(box);
            QWidget *to = box->focusWidget() ? box->focusWidget() : box;
            const auto up = [&] { return open && open->isVisible(); };
            for (int i = 0; i < 10 && up(); ++i) {
                const quint64 at = 1500 + 33 * quint64(i);
                sendKey(to, QEvent::KeyRelease, Qt::Key_Return, QStringLiteral("\r"), at, i % 2 == 0);
                sendKey(to, QEvent::KeyPress, Qt::Key_Return, QStringLiteral("\r"), at, i % 2 == 0);
                QTest::qWait(33);
            }
            if (up())
                sendKey(to, QEvent::KeyRelease, Qt::Key_Return, QStringLiteral("\r"), 1900);
            answeredByTheHeldKey = !up();
            if (up())
                QTest::keyClick(to, Qt::Key_Return);
            answeredAnew = !up();
            done = true;
        });
        rig.sim.stop();
        QTRY_VERIFY_WITH_TIMEOUT(done, kWaitMs);
        QVERIFY2(shown.startsWith(QStringLiteral("While WaitCommEvent, close the application")), qPrintable(shown));
        QVERIFY(!answeredByTheHeldKey);
        QVERIFY(answeredAnew);
    }

    // A measurement that may still run when the line goes (Space held, or Start pressed)
    // never got the stop its key's release or Stop sent meanwhile: Connect sends it before
    // it ends remote operation and asks for it again. Disconnect with Space held lets the
    // key go on the analyzer first, as its release cannot reach it afterwards.
    void aMeasurementTheAnalyzerMayStillRunIsStoppedOnTheWayOut()
    {
        struct Route {
            const char *what;
            bool lineLost;   // else Disconnect
            bool spaceBar;   // else Start
        };
        const Route routes[] = {
            {"Space held when the line goes, let go while it is down", true, true},
            {"Start pressed when the line goes", true, false},
            {"Space held at Disconnect", false, true},
        };
        for (const Route &route : routes) {
            const QByteArray what(route.what);
            TempDir links;
            SimOptions options;
            options.linkPath = links.file("analyzer").string();
            Rig rig(kScenario, options);
            QVERIFY2(rig.start(), what);
            QWidget *screen = rig.dialog->firstScreen();
            const auto measuring = [&] { return rig.state([](SimState &s) { return s.remote.measuring; }); };
            std::size_t mark = 0;
            const auto setMark = [&] { mark = rig.logMark(); };
            const auto taken = [&] { return rig.framesTaken(mark); };
            const auto stop = kStopTaken;
            const auto release = kReleaseTaken;
            const auto request = kRequestTaken;

            if (route.spaceBar)
                sendKey(screen, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), 1000);
            else
                rig.clickTool(CVDTrDlg::Command::StartMeasurement);
            QTRY_VERIFY2_WITH_TIMEOUT(measuring(), what, kWaitMs);
            setMark();
            if (route.lineLost) {
                rig.sim.stop();
                QTRY_VERIFY2_WITH_TIMEOUT(rig.dialog->action(CVDTrDlg::Command::Connect)->isEnabled(), what, kWaitMs);
                QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.prompts().size(), std::size_t(1), kWaitMs);
                rig.prompter.clear();
            } else {
                rig.clickTool(CVDTrDlg::Command::Disconnect);
                QVERIFY2(rig.dialog->action(CVDTrDlg::Command::Connect)->isEnabled(), what);
                QTRY_VERIFY2_WITH_TIMEOUT(taken().size() >= 2, what, kWaitMs);
                QVERIFY2((taken() == std::vector{stop, release}), what);
                // The analyzer's answer to the release is out before Connect opens the port
                // again, as it is long before a user can click: a busy machine must not make
                // it pass for the acceptance of the next request.
                QVERIFY2(rig.sim.waitForRequests(rig.framesTaken().size(), kWaitMs), what);
            }
            if (route.spaceBar) {
                sendKey(screen, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), 2000);
                QTRY_VERIFY2_WITH_TIMEOUT(!rig.dialog->spaceBarMeasuring(), what, kWaitMs);
            }
            if (route.lineLost)
                QVERIFY2(rig.sim.start(nullptr), what);
            setMark();
            rig.clickTool(CVDTrDlg::Command::Connect);
            QTRY_VERIFY2_WITH_TIMEOUT(rig.dialog->remoteAccepted(), what, kWaitMs);
            const auto requested = [&] {
                const auto frames = taken();
                return std::find(frames.begin(), frames.end(), request) != frames.end();
            };
            QTRY_VERIFY2_WITH_TIMEOUT(requested(), what, kWaitMs);
            const auto expected = route.lineLost ? std::vector{stop, release, request} : std::vector{request};
            QVERIFY2(taken() == expected, what);
            QVERIFY2(!measuring(), what);

            // The next tap measures and stops.
            sendKey(screen, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), 3000);
            QTRY_VERIFY2_WITH_TIMEOUT(measuring(), what, kWaitMs);
            sendKey(screen, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), 3100);
            QTRY_VERIFY2_WITH_TIMEOUT(!measuring(), what, kWaitMs);
            QVERIFY2(rig.prompter.prompts().empty(), what);
        }
    }

    // Every way out of the program lets the analyzer go as Exit does: a measurement that
    // Space or Start started is stopped before remote operation ends (after the release
    // the analyzer refuses the stop), nothing follows the release, and the port closes.
    // The close box's (or the window system's) close comes while the window still has the
    // keyboard, Space still down.
    void everyWayOutStopsTheMeasurementBeforeTheRelease()
    {
        const struct {
            const char *what;
            std::function<void(CVDTrDlg &)> leave;
        } ways[] = {
            {"File > Exit", [](CVDTrDlg &d) { QVERIFY(chooseFromMenuBar(&d, d.action(CVDTrDlg::Command::Exit))); }},
            {"the window's close", [](CVDTrDlg &d) { QVERIFY(d.close()); }},
        };
        for (const auto &way : ways) {
            for (const bool spaceBar : {true, false}) {
                const QByteArray what = QByteArray(way.what) + (spaceBar ? ", Space held" : ", Start pressed");
                Rig rig(kRefusingScenario);
                QVERIFY2(rig.start(), what);
                activate(rig.dialog.get());
                if (spaceBar)
                    sendKey(rig.dialog->firstScreen(), QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), 1000);
                else
                    rig.clickTool(CVDTrDlg::Command::StartMeasurement);
                QTRY_VERIFY2_WITH_TIMEOUT(rig.state([](SimState &s) { return s.remote.measuring; }), what, kWaitMs);
                QVERIFY2(rig.sim.waitForRequests(rig.framesTaken().size(), kWaitMs), what);
                const std::size_t mark = rig.logMark();

                way.leave(*rig.dialog);
                QVERIFY2(!rig.dialog->isVisible(), what);
                QVERIFY2(!rig.dialog->link().IsConnected(), what);
                QTRY_VERIFY2_WITH_TIMEOUT(rig.framesTaken(mark).size() >= 2, what, kWaitMs);
                QVERIFY2(rig.sim.waitForRequests(rig.framesTaken().size(), kWaitMs), what);
                QVERIFY2((rig.framesTaken(mark) == std::vector{kStopTaken, kReleaseTaken}), what);
                QVERIFY2(rig.prompter.prompts().empty(), what);
            }
        }
    }

    // The analyzer answers Disconnect's release only once Connect has opened the port
    // again, or only after the new connection's first request has gone out: that answer
    // does not pass for the acceptance of remote operation, however late it comes. The analyzer
    // drops that first request; the window asks again, the analyzer accepts, takes the keys
    // again and nothing is refused.
    void aLateAnswerToTheReleaseDoesNotPassForTheAcceptance()
    {
        for (const int lateMs : {300, 1200}) {
            const QByteArray what = "the release answered " + QByteArray::number(lateMs) + " ms late";
            Rig rig(kRefusingScenario);
            QVERIFY2(rig.start(), what);
            rig.sim.injectFault(remoteControlFault(SimFaultKind::LateReply, '0', 1, lateMs));
            rig.sim.injectFault(remoteControlFault(SimFaultKind::NoReply, '%'));
            const std::size_t mark = rig.logMark();
            rig.clickTool(CVDTrDlg::Command::Disconnect);
            // Connect once the analyzer has the release, while it holds back its answer.
            QTRY_VERIFY2_WITH_TIMEOUT(rig.framesTaken(mark) == std::vector{kReleaseTaken}, what, kWaitMs);
            rig.clickTool(CVDTrDlg::Command::Connect);
            QTRY_VERIFY2_WITH_TIMEOUT(rig.dialog->remoteAccepted(), what, kWaitMs);
            QVERIFY2(rig.state([](SimState &s) { return s.remote.remoteOn; }), what);
            QVERIFY2((rig.framesTaken(mark) == std::vector{kReleaseTaken, kRequestTaken, kRequestTaken}), what);

            QVERIFY2(spaceMeasuresAndStops(rig), what);
            QVERIFY2(rig.prompter.prompts().empty(), what);
        }
    }

    // An analyzer slow to enter remote operation, or an answer queued behind a screen on a
    // slow line, answers each request late: the answer accepts remote operation however
    // late it comes, and the keys count from then on.
    void aLateAnswerToTheRequestAcceptsRemoteOperation()
    {
        for (const int lateMs : {600, 1500, 3000}) {
            const QByteArray what = "every request answered " + QByteArray::number(lateMs) + " ms late";
            Rig rig(kRefusingScenario);
            rig.sim.setReplyDelay(R_REMOTE_CONTROL, lateMs);
            QVERIFY2(rig.start(false), what);
            QTRY_VERIFY2_WITH_TIMEOUT(rig.dialog->remoteAccepted(), what, kWaitMs);
            QVERIFY2(rig.state([](SimState &s) { return s.remote.remoteOn; }), what);

            // The requests still queued at the analyzer go through quickly now.
            rig.sim.setReplyDelay(R_REMOTE_CONTROL, 0);
            QVERIFY2(spaceMeasuresAndStops(rig), what);
            QVERIFY2(rig.prompter.prompts().empty(), what);
        }
    }

    // Disconnect and Connect again while the analyzer still works on the last request: its
    // answer comes on the new connection, followed by the release's, and accepts nothing.
    // The new connection asks on until the analyzer accepts it, and the keys then count.
    void anAnswerToTheLastConnectionDoesNotAcceptTheNext()
    {
        Rig rig(kRefusingScenario);
        rig.sim.injectFault(remoteControlFault(SimFaultKind::LateReply, '%', 1, 300));
        QVERIFY(rig.start(false));
        QTRY_VERIFY_WITH_TIMEOUT(rig.framesTaken() == std::vector{kRequestTaken}, kWaitMs);
        rig.clickTool(CVDTrDlg::Command::Disconnect);
        rig.clickTool(CVDTrDlg::Command::Connect);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->remoteAccepted(), kWaitMs);
        QVERIFY(rig.state([](SimState &s) { return s.remote.remoteOn; }));

        QVERIFY(spaceMeasuresAndStops(rig));
        QVERIFY(rig.prompter.prompts().empty());
    }

    // Connect after a lost line sends the release the analyzer missed and asks at once; an
    // analyzer that never answers the release accepts on that first request's answer, which
    // the window takes as such: no second request goes out.
    void connectAfterALostLineIsAcceptedOnItsFirstRequest()
    {
        TempDir links;
        SimOptions options;
        options.linkPath = links.file("analyzer").string();
        Rig rig(kScenario, options);
        QVERIFY(rig.start());
        rig.sim.stop();
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->action(CVDTrDlg::Command::Connect)->isEnabled(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.prompts().size(), std::size_t(1), kWaitMs);
        rig.prompter.clear();
        QVERIFY(rig.sim.start(nullptr));
        rig.sim.injectFault(remoteControlFault(SimFaultKind::NoReply, '0', 1000));
        const std::size_t mark = rig.logMark();

        rig.clickTool(CVDTrDlg::Command::Connect);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->remoteAccepted(), kWaitMs);
        QVERIFY(rig.sim.waitForRequests(rig.framesTaken().size(), kWaitMs));
        QCOMPARE(rig.framesTaken(mark), (std::vector{kReleaseTaken, kRequestTaken}));
        QVERIFY(rig.prompter.prompts().empty());
    }

    // An analyzer that answered no request for minutes (switched off, a wrong baud rate)
    // and answers at once after Disconnect and Connect, or after a lost line and Connect
    // (all but the release sent first, as some never answer it), is accepted on the answer
    // to the first request: the requests it left unanswered, one of every sequence byte,
    // stand in no answer's way, and the keys count at once. The silence is 300 requests
    // sent as the window's timer sends them, none answered.
    void aConnectionAfterALongSilenceIsAcceptedAtOnce()
    {
        for (const bool lineLost : {false, true}) {
            const QByteArray what = lineLost ? "a lost line" : "Disconnect";
            TempDir links;
            SimOptions options;
            options.linkPath = links.file("analyzer").string();
            Rig rig(kRefusingScenario, options);
            rig.sim.injectFault(remoteControlFault(SimFaultKind::NoReply, '%', 100000));
            QVERIFY2(rig.start(false), what);
            for (int i = 0; i < 300; ++i)
                rig.dialog->link().SendRemoteRequest();
            QVERIFY2(rig.sim.waitForRequests(300, kWaitMs), what);

            if (lineLost) {
                rig.sim.stop();
                QTRY_VERIFY2_WITH_TIMEOUT(rig.dialog->action(CVDTrDlg::Command::Connect)->isEnabled(), what, kWaitMs);
                QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.prompts().size(), std::size_t(1), kWaitMs);
                rig.prompter.clear();
                rig.sim.clearFaults();
                rig.sim.injectFault(remoteControlFault(SimFaultKind::NoReply, '0'));
                QVERIFY2(rig.sim.start(nullptr), what);
            } else {
                rig.clickTool(CVDTrDlg::Command::Disconnect);
                // The release goes out last: once the analyzer has it, it has every request.
                QTRY_VERIFY2_WITH_TIMEOUT(rig.framesTaken().back() == kReleaseTaken, what, kWaitMs);
                QVERIFY2(rig.sim.waitForRequests(rig.framesTaken().size(), kWaitMs), what);
                rig.sim.clearFaults();
            }
            QVERIFY2(!rig.dialog->remoteAccepted(), what);
            const std::size_t mark = rig.logMark();
            rig.clickTool(CVDTrDlg::Command::Connect);
            QTRY_VERIFY2_WITH_TIMEOUT(rig.dialog->remoteAccepted(), what, kWaitMs);
            QVERIFY2(rig.sim.waitForRequests(rig.framesTaken().size(), kWaitMs), what);
            const auto atConnect = lineLost ? std::vector{kReleaseTaken, kRequestTaken} : std::vector{kRequestTaken};
            QVERIFY2(rig.framesTaken(mark) == atConnect, what);

            QVERIFY2(spaceMeasuresAndStops(rig), what);
            QVERIFY2(rig.prompter.prompts().empty(), what);
        }
    }

    // Input the analyzer refuses (it left remote operation without a word: its own keys, a
    // release from elsewhere) is said, once, until the analyzer accepts remote operation
    // again: the keys and stops sent meanwhile are refused as well.
    void inputTheAnalyzerRefusesIsSaidOnce()
    {
        Rig rig(kRefusingScenario);
        QVERIFY(rig.start());
        const auto leaveRemoteOperation = [&] { rig.state([](SimState &s) { return s.remote.remoteOn = false; }); };
        const std::string refusedStart = "The analyzer refused the start of a measurement.\nIt may no longer be under "
                                         "remote control: press Disconnect, then Connect, to take control of it again.";
        leaveRemoteOperation();
        QWidget *screen = rig.dialog->firstScreen();
        sendKey(screen, QEvent::KeyPress, Qt::Key_Space, QStringLiteral(" "), 1000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.texts(), std::vector{refusedStart}, kWaitMs);
        sendKey(screen, QEvent::KeyRelease, Qt::Key_Space, QStringLiteral(" "), 1100);
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsOf(R_STOP_MEASUREMENT), 1, kWaitMs);
        QTest::mouseClick(rig.dialog->portraitKey(SkinKey::Up), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.requestsOf(R_REMOTE_STATE), 1, kWaitMs);
        QVERIFY(rig.sim.waitForRequests(rig.framesTaken().size(), kWaitMs));
        // A screen sent after the refusals shows once the window has dealt with them.
        rig.sim.sendUnsolicited(rig.state([](SimState &s) {
            s.remote.screenStatus = kStatusBarcode;
            return nextScreenFrame(s);
        }));
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->barcodeAvailable(), kWaitMs);
        QCOMPARE(rig.prompter.texts(), std::vector{refusedStart});

        // Taken back into remote operation, the next refusal is said again.
        rig.clickTool(CVDTrDlg::Command::Disconnect);
        rig.clickTool(CVDTrDlg::Command::Connect);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->remoteAccepted(), kWaitMs);
        leaveRemoteOperation();
        rig.clickTool(CVDTrDlg::Command::StartMeasurement);
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.texts().size(), std::size_t(2), kWaitMs);
        QVERIFY2(rig.prompter.texts()[1] == refusedStart, rig.prompter.texts()[1].c_str());
    }

    void touchesCountOnlyOnceTheAnalyzerAccepted()
    {
        {
            Rig refusing(R"({"remote": {"acceptRemote": false}})");
            QVERIFY(refusing.start(false));
            QTRY_VERIFY_WITH_TIMEOUT(refusing.requestsOf(R_REMOTE_CONTROL) >= 1, kWaitMs);
            QTest::mouseClick(refusing.dialog->firstScreen(), Qt::LeftButton, {}, QPoint(100, 100));
            QVERIFY(!refusing.dialog->remoteAccepted());
            QVERIFY(!refusing.dialog->link().state().armed());
            QVERIFY(refusing.dialog->remoteControlTimerActive()); // it goes on asking
        }
        Rig rig;
        QVERIFY(rig.start());
        QTest::mouseClick(rig.dialog->firstScreen(), Qt::LeftButton, {}, QPoint(239, 319));
        QTRY_COMPARE_WITH_TIMEOUT(rig.state([](SimState &s) { return s.remote.touches; }), 1u, kWaitMs);
        QCOMPARE(rig.state([](SimState &s) { return s.remote.touchX; }), std::uint16_t(239));
        QCOMPARE(rig.state([](SimState &s) { return s.remote.touchY; }), std::uint16_t(319));
        QCOMPARE(rig.dialog->firstScreen()->caret(), QPoint(239, 319));
        // A touch on the third entry opens it.
        QTest::mouseClick(rig.dialog->firstScreen(), Qt::LeftButton, {}, QPoint(60, 36 + 2 * 28 + 4));
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->barcodeAvailable(), kWaitMs);
    }

    void maximizedTheSecondSkinShowsAndTurnsWithTheScreen()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.dialog->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->secondSkin(), kWaitMs);
        QVERIFY(rig.dialog->secondScreen()->isVisible());
        QVERIFY(rig.dialog->startButton()->isVisible());
        QVERIFY(rig.dialog->secondSkinKey(SkinKey::Enter)->isVisible());
        QVERIFY(!rig.dialog->portraitKey(SkinKey::Enter)->isVisible());
        QCOMPARE(rig.dialog->firstScreen()->size(), QSize(118, 158));
        QVERIFY(rig.dialog->secondScreen()->height() > rig.dialog->secondScreen()->width());

        // Rotate Screen: the large window takes the landscape shape.
        // (Two clicks within one period of the sender would be one change of the key.)
        QTest::mouseClick(rig.dialog->secondSkinKey(SkinKey::Up), Qt::LeftButton);
        QVERIFY(rig.waitForLine(5, "> ABOUT"));
        QTest::mouseClick(rig.dialog->secondSkinKey(SkinKey::Up), Qt::LeftButton);
        QVERIFY(rig.waitForLine(4, "> ROTATE SCREEN"));
        QTest::mouseClick(rig.dialog->secondSkinKey(SkinKey::Enter), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->landscape(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(rig.dialog->displayMode(), kDisplayLandscape, kWaitMs);
        QVERIFY(rig.dialog->secondScreen()->width() > rig.dialog->secondScreen()->height());
        // The landscape screen stretched over the large window, upright.
        const SimCanvas canvas = rig.state([](SimState &s) { return renderRemoteCanvas(s); });
        const QImage shown = rig.dialog->secondScreen()->grab().toImage().scaled(canvas.width, canvas.height);
        int agree = 0;
        for (int y = 2; y < canvas.height; y += 5) {
            for (int x = 2; x < canvas.width; x += 5)
                agree += (qGray(shown.pixel(x, y)) < 128) == canvas.dark(x, y);
        }
        QVERIFY(agree > 0.95 * (canvas.width / 5) * (canvas.height / 5));

        QTest::mouseClick(rig.dialog->startButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(rig.state([](SimState &s) { return s.remote.measuring; }), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->indicator(SkinIndicator::SecondBottom)->isVisible(), kWaitMs);

        rig.dialog->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->secondSkin(), kWaitMs);
        QVERIFY(!rig.dialog->startButton()->isVisible());
        QVERIFY(!rig.dialog->secondScreen()->isVisible());
        QVERIFY(rig.dialog->portraitKey(SkinKey::Enter)->isVisible());
        QCOMPARE(rig.dialog->firstScreen()->size(), QSize(240, 320));
    }

    void disconnectAndSettingsThenConnectAgain()
    {
        Rig rig;
        QVERIFY(rig.start());
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->windowTitle().contains(QStringLiteral("XR-5021")), kWaitMs);
        rig.clickTool(CVDTrDlg::Command::Disconnect);
        QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("VDTr v5.0"));
        QVERIFY(rig.dialog->action(CVDTrDlg::Command::Settings)->isEnabled());
        QVERIFY(rig.dialog->action(CVDTrDlg::Command::Connect)->isEnabled());
        QVERIFY(!rig.dialog->remoteAccepted());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state([](SimState &s) { return s.remote.remoteOn; }), kWaitMs);

        // A port that does not open: the serial class says so and the window stays unconnected.
        QTimer::singleShot(0, [] {
            auto *settings = qobject_cast<CTVModeDlg *>(QApplication::activeModalWidget());
            QVERIFY(settings);
            settings->portCombo()->setEditText(QStringLiteral("/dev/no-such-analyzer"));
            QTest::mouseClick(settings->okButton(), Qt::LeftButton);
        });
        rig.clickTool(CVDTrDlg::Command::Settings);
        QCOMPARE(rig.dialog->portName(), std::string("/dev/no-such-analyzer"));
        rig.clickTool(CVDTrDlg::Command::Connect);
        QCOMPARE(rig.prompter.texts(), std::vector<std::string>{"Unable to open /dev/no-such-analyzer\nError Code: 2\n"
                                                                "There is no device of this name: check the port's "
                                                                "name and that the analyzer's cable is plugged in."});
        QVERIFY(rig.dialog->action(CVDTrDlg::Command::Connect)->isEnabled());
        QVERIFY(!rig.dialog->remoteControlTimerActive());
        rig.prompter.clear();

        const std::string device = rig.sim.devicePath();
        QTimer::singleShot(0, [device] {
            auto *settings = qobject_cast<CTVModeDlg *>(QApplication::activeModalWidget());
            QVERIFY(settings);
            settings->portCombo()->setEditText(QString::fromStdString(device));
            QTest::mouseClick(settings->okButton(), Qt::LeftButton);
        });
        rig.clickTool(CVDTrDlg::Command::Settings);
        rig.clickTool(CVDTrDlg::Command::Connect);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->remoteAccepted(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(rig.state([](SimState &s) { return s.remote.remoteOn; }), kWaitMs);
    }

    void aBatchTakesItsValuesFromTheDialogAndTheHiddenDelayFromTheProfile()
    {
        Rig rig;
        rig.profile.setInt("Batch Reading", "BatchDelay", 9);
        QVERIFY(rig.start());
        QTimer::singleShot(0, [] {
            auto *batch = qobject_cast<CBatchDlg *>(QApplication::activeModalWidget());
            QVERIFY(batch);
            QCOMPARE(batch->windowTitle(), QStringLiteral("Batch Readings"));
            QVERIFY(!batch->delayBox()->isVisible());
            batch->readingsBox()->setValue(2);
            batch->durationBox()->setValue(5);
            QTest::keyClick(batch, Qt::Key_Return);
        });
        rig.clickTool(CVDTrDlg::Command::StartBatch);
        QTRY_COMPARE_WITH_TIMEOUT(rig.state([](SimState &s) { return s.remote.batchCount; }), std::uint16_t(2), kWaitMs);
        QCOMPARE(rig.state([](SimState &s) { return s.remote.batchDuration; }), std::uint16_t(5));
        QCOMPARE(rig.state([](SimState &s) { return s.remote.batchDelay; }), std::uint16_t(9));
        QCOMPARE(rig.profile.getInt("Batch Reading", "RxCount", 0), 2);

        // Cancel sends nothing.
        const int batches = rig.requestsOf(R_START_BATCH);
        QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
        rig.clickTool(CVDTrDlg::Command::StartBatch);
        QCOMPARE(rig.requestsOf(R_START_BATCH), batches);
    }

    void printScreenAndPreview()
    {
        Rig rig;
        QVERIFY(rig.start());
        QTRY_VERIFY_WITH_TIMEOUT(rig.mirrors(rig.dialog->firstScreen()), kWaitMs);

        // The picture: 3 by 4 at the top left of the page, the screen as the window shows it.
        QImage page(600, 1000, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            rig.dialog->OnPrint(painter, page.rect());
        }
        const QImage shown = rig.dialog->firstScreen()->grab().toImage();
        const QImage printed = page.copy(0, 0, 600, 800).scaled(240, 320);
        int agree = 0;
        for (int y = 0; y < 320; ++y) {
            for (int x = 0; x < 240; ++x)
                agree += (qGray(printed.pixel(x, y)) < 128) == (qGray(shown.pixel(x, y)) < 128);
        }
        QVERIFY(agree > 0.97 * 240 * 320);
        QCOMPARE(qGray(page.pixel(300, 900)), 255); // nothing below the picture

        // The print dialog offers a PDF file as the preview's does, printers or none.
        TempDir dir;
        const QString pdf = QString::fromStdString(dir.file("screen.pdf").string());
        const auto printTo = [&](const QString &file, bool print) {
            bool offered = false;
            QTimer::singleShot(0, [&offered, file, print] {
                auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
                const int pdfEntry = printers ? printers->findText(QStringLiteral("Print to File (PDF)")) : -1;
                if (pdfEntry < 0 || !name) {
                    dialog->reject();
                    return;
                }
                offered = true;
                printers->setCurrentIndex(pdfEntry);
                name->setText(file);
                QTest::keyClick(dialog, print ? Qt::Key_Return : Qt::Key_Escape);
            });
            rig.dialog->OnPrintScreen();
            return offered;
        };
        QVERIFY2(printTo(pdf, true), "the print dialog offers no PDF file");
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished());
        QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\\n")));
        QVERIFY(rig.prompter.prompts().empty());
        QFile::remove(pdf);
        QVERIFY(printTo(pdf, false));
        QVERIFY(!QFile::exists(pdf)); // a cancelled print dialog prints nothing
        QVERIFY(rig.prompter.prompts().empty());

        // Printing that cannot start says so, and why.
        const std::string nowhere = dir.file("no-such-folder/screen.pdf").string();
        rig.dialog->choosePrinter = [&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(nowhere));
            return true;
        };
        rig.dialog->OnPrintScreen();
        QCOMPARE(rig.prompter.texts(), std::vector<std::string>{"The screen could not be printed on " + nowhere
                                                                + ".\nNo such file or directory"});
        rig.prompter.clear();

        rig.dialog->OnPrintPreview();
        QPointer<QPrintPreviewDialog> preview = rig.dialog->preview();
        QVERIFY(preview);
        QVERIFY(!rig.dialog->isVisible());
        QCOMPARE(preview->windowTitle(), QStringLiteral("TavloSimulation Print Preview"));
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        rig.dialog->OnPrintPreview();
        // A second preview only brings the first forward.
        QCOMPARE(rig.dialog->preview(), preview.data());
        preview->close();
        QTRY_VERIFY_WITH_TIMEOUT(preview.isNull(), kWaitMs);
        QVERIFY(rig.dialog->isVisible());
        QCOMPARE(rig.dialog->result(), 0);
    }

    // Print Screen, and the preview's own print, into a PDF that the disk cannot take keep
    // the earlier PDF and say why.
    void aScreenPrintoutTheDiskCannotTakeKeepsTheEarlierPdf()
    {
        Rig rig;
        QVERIFY(rig.start());
        QTRY_VERIFY_WITH_TIMEOUT(rig.mirrors(rig.dialog->firstScreen()), kWaitMs);
        FullDiskPrintout out(rig.dir.file("disk"));
        if (!out.mounted())
            QSKIP(out.whyNot().c_str());
        rig.dialog->choosePrinter = [&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(out.pdf());
            return true;
        };
        const std::vector<std::string> noSpace{"The screen could not be printed on " + out.path().string()
                                               + ".\nNo space left on device"};
        rig.dialog->action(CVDTrDlg::Command::PrintScreen)->trigger();
        QVERIFY(out.keepEarlierAndFill());
        rig.dialog->action(CVDTrDlg::Command::PrintScreen)->trigger();
        QCOMPARE(rig.prompter.texts(), noSpace);
        QVERIFY2(out.earlierKept(), qPrintable(out.failure()));

        rig.prompter.clear();
        QVERIFY(out.keepEarlierAndFill());
        rig.dialog->action(CVDTrDlg::Command::PrintPreview)->trigger();
        QPointer<QPrintPreviewDialog> preview = rig.dialog->preview();
        QVERIFY(preview);
        preview->printer()->setOutputFormat(QPrinter::PdfFormat);
        preview->printer()->setOutputFileName(out.pdf());
        // What its print button does once the PDF file is chosen.
        preview->findChild<QPrintPreviewWidget *>()->print();
        QCOMPARE(rig.prompter.texts(), noSpace);
        QVERIFY2(out.earlierKept(), qPrintable(out.failure()));
        preview->close();
        QTRY_VERIFY_WITH_TIMEOUT(preview.isNull(), kWaitMs);
    }

    void helpAboutAndAHungUpAnalyzer()
    {
        Rig rig;
        QVERIFY(rig.start());
        TempDir dir;
        rig.dialog->helpFolder = dir.path().string();
        rig.dialog->openHelpFile = [](const std::string &) { return true; };
        QVERIFY(chooseFromMenuBar(rig.dialog.get(), rig.dialog->action(CVDTrDlg::Command::Help)));
        rig.dialog->action(CVDTrDlg::Command::About)->trigger();
        QCOMPARE(rig.prompter.texts(),
                 (std::vector<std::string>{
                     "Help file not found.\n\nPlease make sure the help file VDTBook.pdf is in the\nfolder '" +
                         dir.path().string() + "'",
                     "VDTr v5.0"}));
        QCOMPARE(rig.prompter.prompts()[1].caption, std::string("About VDTr"));
        rig.prompter.clear();

        // Started in a folder that was removed since: the message names it and says so.
        const std::filesystem::path removed = std::filesystem::canonical(dir.path()) / "removed";
        std::filesystem::create_directory(removed);
        const std::filesystem::path startedIn = std::filesystem::current_path();
        std::filesystem::current_path(removed);
        std::filesystem::remove(removed);
        rig.dialog->helpFolder.clear();
        QVERIFY(chooseFromMenuBar(rig.dialog.get(), rig.dialog->action(CVDTrDlg::Command::Help)));
        std::filesystem::current_path(startedIn);
        QCOMPARE(rig.prompter.texts(),
                 std::vector<std::string>{"Help file path not found.\n\nThe help file VDTBook.pdf is looked for in the "
                                          "folder\nthe program was started in, which no longer exists:\n'" +
                                          removed.string() + "'"});
        rig.prompter.clear();

        rig.sim.stop();
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->action(CVDTrDlg::Command::Connect)->isEnabled(), kWaitMs);
        QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("VDTr v5.0"));
        QVERIFY(!rig.dialog->link().IsConnected());
        QVERIFY(rig.dialog->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.prompts().size(), std::size_t(1), kWaitMs);
        const QString lost = QString::fromStdString(rig.prompter.texts()[0]);
        QVERIFY(lost.startsWith(QStringLiteral("While WaitCommEvent, close the application\nError Code: ")));
        // Connect works again once the analyzer is back, and the message says so.
        QVERIFY2(lost.endsWith(QStringLiteral("\nClosing the application is not needed: once the analyzer is back, "
                                              "press Connect.")),
                 qPrintable(lost));
    }

    void closingReleasesTheAnalyzerAndKeepsTheDownloadButtonsState()
    {
        Rig rig;
        rig.profile.setInt("General", "DownloadBtnState", 1);
        rig.makeDialog();
        QVERIFY(rig.start());
        QVERIFY(rig.dialog->action(CVDTrDlg::Command::Download)->isChecked());
        const int releases = rig.requestsOf(R_REMOTE_CONTROL);
        rig.dialog->action(CVDTrDlg::Command::Exit)->trigger();
        QVERIFY(!rig.dialog->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state([](SimState &s) { return s.remote.remoteOn; }), kWaitMs);
        QVERIFY(rig.requestsOf(R_REMOTE_CONTROL) > releases);
        rig.dialog.reset();
        QCOMPARE(rig.profile.getInt("General", "DownloadBtnState", 0), 1);
    }
};

VDT_GUI_TEST_MAIN(VdtrDlgTest)
#include "vdtr_dlg_test.moc"
