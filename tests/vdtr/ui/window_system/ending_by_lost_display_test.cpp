// The remote control's program losing its display while Space is held on its window: the
// window's connection cut by the X server (xkill), or the X server itself gone (a logout's
// display manager, a crash, a forwarded display dropped). Qt then ends the program through
// exit(), past its event loop; the analyzer still gets the stop, then the release, and
// nothing after them. The program itself runs against the simulated analyzer on a
// pseudo-terminal, and the analyzer tells what it got and in which order.

#include "support/child_program.h"
#include "support/ui/window_system_input.h"
#include "vdtr/ui/remote_rig.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A desktop tool run on `display`: true when it ended with 0, its standard output in `output`.
bool runOn(const QString &display, const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(kWaitMs) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(tool.readAllStandardOutput());
    return true;
}

bool xdotoolOn(const QString &display, const QStringList &arguments)
{
    return runOn(display, QStringLiteral("xdotool"), arguments);
}

// An X server for the program alone, which the test can take away while its own display
// stays.
class ProgramsOwnXServer {
public:
    ProgramsOwnXServer()
    {
        // Xvfb writes the number of its display once it takes clients.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray number;
        while (m_server.waitForReadyRead(30000)) {
            number += m_server.readAllStandardOutput();
            if (number.contains('\n')) {
                m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
                return;
            }
        }
    }
    ~ProgramsOwnXServer() { stop(); }
    ProgramsOwnXServer(const ProgramsOwnXServer &) = delete;
    ProgramsOwnXServer &operator=(const ProgramsOwnXServer &) = delete;

    // Empty when the server did not start.
    const QString &display() const { return m_display; }
    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        m_server.waitForFinished(kWaitMs);
    }

private:
    QProcess m_server;
    QString m_display;
};

// The program started on `display` with the analyzer's device for its port.
std::unique_ptr<ChildProgram> startRemoteControl(const QString &display, const AnalyzerSim &sim)
{
    const QByteArray own = qgetenv("DISPLAY");
    qputenv("DISPLAY", display.toLocal8Bit());
    auto program = std::make_unique<ChildProgram>(VDTR_PROGRAM, std::vector<std::string>{"--port", sim.devicePath()});
    qputenv("DISPLAY", own);
    return program;
}

} // namespace

class EndingByLostDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void theDisplayGoneTheAnalyzerIsStoppedAndReleased()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xkill")).isEmpty())
            QSKIP("xkill, which cuts a window's client off the X server, is not installed "
                  "(scripts/install-deps installs x11-utils)");
        const QString ownDisplay = QString::fromLocal8Bit(qgetenv("DISPLAY"));
        const struct {
            const char *what;
            bool ownServer;   // the program on an X server of its own, which goes; else xkill
        } ways[] = {
            {"the window's connection cut (xkill)", false},
            {"the X server gone", true},
        };
        for (const auto &way : ways) {
            const QByteArray what(way.what);
            std::unique_ptr<ProgramsOwnXServer> server;
            QString display = ownDisplay;
            if (way.ownServer) {
                server = std::make_unique<ProgramsOwnXServer>();
                QVERIFY2(!server->display().isEmpty(), what + ": Xvfb gave no display");
                display = server->display();
            }
            AnalyzerSim sim(*parseScenario(kRefusingScenario, nullptr));
            QVERIFY2(sim.start(nullptr), what);
            const auto vdtr = startRemoteControl(display, sim);
            QVERIFY2(vdtr->started(), what);
            QTRY_VERIFY2_WITH_TIMEOUT(sim.withState([](SimState &s) { return s.remote.remoteOn; }), what, kWaitMs);

            // Space goes down on the program's window, as a user's keyboard gives it.
            const auto shownWindow = [&] {
                QString found;
                runOn(display, QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                       QString::number(vdtr->pid())},
                      &found);
                return found.section(QLatin1Char('\n'), 0, 0);
            };
            QTRY_VERIFY2_WITH_TIMEOUT(!shownWindow().isEmpty(), what, kWaitMs);
            const QString window = shownWindow();
            QVERIFY2(xdotoolOn(display, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}), what);
            QVERIFY2(xdotoolOn(display, {QStringLiteral("keydown"), QStringLiteral("space")}), what);
            QTRY_VERIFY2_WITH_TIMEOUT(sim.withState([](SimState &s) { return s.remote.measuring; }), what, kWaitMs);
            QVERIFY2(sim.waitForRequests(framesTakenBy(sim).size(), kWaitMs), what);
            const std::size_t mark = sim.log().size();

            if (way.ownServer)
                server->stop();
            else
                QVERIFY2(runDesktopTool(QStringLiteral("xkill"), {QStringLiteral("-id"), window}), what);
            QTRY_VERIFY2_WITH_TIMEOUT(vdtr->ended(), what, kWaitMs);
            if (!way.ownServer)
                QVERIFY2(keyUp("space"), what);
            QVERIFY2(sim.waitForRequests(framesTakenBy(sim).size(), kWaitMs), what);
            QVERIFY2((framesTakenBy(sim, mark) == std::vector{kStopTaken, kReleaseTaken}),
                     what + ": the program ended with status " + QByteArray::number(vdtr->end()));
        }
    }
};

QTEST_MAIN(EndingByLostDisplayTest)
#include "ending_by_lost_display_test.moc"
