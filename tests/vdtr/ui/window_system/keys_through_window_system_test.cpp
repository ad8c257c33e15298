// The remote control's keys pressed and let go through a real X server (no window manager),
// as a user's keyboard gives them to the window: the server's own modifier state, time
// stamps and repeats, not events made up by the test.

#include "support/ui/window_system_input.h"
#include "vdtr/ui/remote_rig.h"

#include <QtTest>

class KeysThroughWindowSystemTest : public QObject {
    Q_OBJECT

private slots:
    // A key the window took as pressed is let go on the analyzer whatever modifier came down
    // while it was held: Space stops its measurement, an arrow moves the selection once, and
    // a tap of Space then starts and stops a measurement again.
    void theReleaseOfATakenKeyActsWhateverModifiersAreDown()
    {
        Rig rig;
        QVERIFY(rig.start());
        rig.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.dialog.get()));
        const auto measuring = [&] { return rig.state([](SimState &s) { return s.remote.measuring; }); };
        const auto selected = [&] { return rig.state([](SimState &s) { return s.remote.selected; }); };

        const struct {
            const char *what;
            const char *modifier;   // its X key name
        } cases[] = {
            {"Alt", "Alt_L"},
            {"Ctrl", "Control_L"},
            {"Shift", "Shift_L"},
            {"Super", "Super_L"},
        };
        for (const auto &c : cases) {
            const QByteArray what(c.what);
            const int starts = rig.requestsOf(R_START_MEASUREMENT);
            const int stops = rig.requestsOf(R_STOP_MEASUREMENT);

            QVERIFY2(keyDown("space"), what);
            QTRY_VERIFY2_WITH_TIMEOUT(measuring(), what, kWaitMs);
            QVERIFY2(keyDown(c.modifier), what);
            QVERIFY2(keyUp("space"), what);
            QTRY_VERIFY2_WITH_TIMEOUT(!measuring(), what, kWaitMs);
            QVERIFY2(keyUp(c.modifier), what);

            const int oneUp = (selected() + 4) % 5;
            QVERIFY2(keyDown("Up"), what);
            QVERIFY2(keyDown(c.modifier), what);
            QVERIFY2(keyUp("Up"), what);
            QVERIFY2(keyUp(c.modifier), what);
            QTRY_VERIFY2_WITH_TIMEOUT(selected() == oneUp, what, kWaitMs);

            QVERIFY2(keyDown("space"), what);
            QTRY_VERIFY2_WITH_TIMEOUT(measuring(), what, kWaitMs);
            QVERIFY2(keyUp("space"), what);
            QTRY_VERIFY2_WITH_TIMEOUT(!measuring(), what, kWaitMs);
            QCOMPARE(rig.requestsOf(R_START_MEASUREMENT), starts + 2);
            QCOMPARE(rig.requestsOf(R_STOP_MEASUREMENT), stops + 2);
        }
        QVERIFY(rig.prompter.prompts().empty());
    }
};

QTEST_MAIN(KeysThroughWindowSystemTest)
#include "keys_through_window_system_test.moc"
