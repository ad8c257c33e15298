// The remote control's program ended by a signal while Space is held on its window (a
// logout's SIGTERM, a closed terminal's SIGHUP, Ctrl+C's SIGINT, Ctrl+\'s SIGQUIT): it ends
// as Exit ends it. A fatal error's SIGABRT (abort()) still ends it at once, by that signal,
// but not before the analyzer got the stop and the release.
// The program itself runs against the simulated analyzer on a pseudo-terminal, on an X
// server of the test's own, and the analyzer tells what it got and in which order.

#include "support/child_program.h"
#include "support/ui/window_system_input.h"
#include "vdtr/ui/remote_rig.h"

#include <QtTest>

#include <csignal>
#include <cstring>

class EndingBySignalTest : public QObject {
    Q_OBJECT

private slots:
    void aSignalStopsReleasesAndEndsTheProgram()
    {
        const struct {
            int signal;
            int status;
        } ends[] = {{SIGTERM, 0}, {SIGHUP, 0}, {SIGINT, 0}, {SIGQUIT, 0}, {SIGABRT, 128 + SIGABRT}};
        for (const auto [signal, expectedStatus] : ends) {
            const QByteArray what(strsignal(signal));
            AnalyzerSim sim(*parseScenario(kRefusingScenario, nullptr));
            QVERIFY2(sim.start(nullptr), what);
            ChildProgram vdtr(VDTR_PROGRAM, {"--port", sim.devicePath()});
            QVERIFY2(vdtr.started(), what);
            QTRY_VERIFY2_WITH_TIMEOUT(sim.withState([](SimState &s) { return s.remote.remoteOn; }), what, kWaitMs);

            // Space goes down on the program's window, as a user's keyboard gives it.
            const auto shownWindow = [&] {
                return desktopToolOutput(QStringLiteral("xdotool"),
                                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                          QString::number(vdtr.pid())})
                    .section(QLatin1Char('\n'), 0, 0);
            };
            QTRY_VERIFY2_WITH_TIMEOUT(!shownWindow().isEmpty(), what, kWaitMs);
            const QString window = shownWindow();
            QVERIFY2(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}), what);
            QVERIFY2(keyDown("space"), what);
            QTRY_VERIFY2_WITH_TIMEOUT(sim.withState([](SimState &s) { return s.remote.measuring; }), what, kWaitMs);
            QVERIFY2(sim.waitForRequests(framesTakenBy(sim).size(), kWaitMs), what);
            const std::size_t mark = sim.log().size();

            const int status = vdtr.end(signal);
            QVERIFY2(status == expectedStatus, what + " ended the program with status " + QByteArray::number(status));
            QVERIFY2(keyUp("space"), what);
            QVERIFY2(sim.waitForRequests(framesTakenBy(sim).size(), kWaitMs), what);
            QVERIFY2((framesTakenBy(sim, mark) == std::vector{kStopTaken, kReleaseTaken}), what);
        }
    }
};

QTEST_MAIN(EndingBySignalTest)
#include "ending_by_signal_test.moc"
