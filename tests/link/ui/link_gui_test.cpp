/*
 * Tests the Qt glue around CSerialPort. Relays carry reports and replies from the port's threads
 * to the GUI thread. The GUI's events keep running while a send waits, so real modal boxes and
 * timers work inside the wait. The last test loses the analyzer while a retry question is open.
 * SilentPeer gives a pseudo-terminal whose far end never answers unless the test writes to it, and
 * AnalyzerSim plays a full analyzer for the loss cases.
 */
#include "analyzer_sim/analyzer_sim.h"
#include "common/scripted_prompter.h"
#include "common/ui/message_box_prompter.h"
#include "link/command_codes.h"
#include "link/messages.h"
#include "link/send_and_wait.h"
#include "link/ui/link_gui.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "support/ui/message_boxes.h"

#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

// The far end of a pseudo-terminal that never answers.
struct SilentPeer {
    int master = -1;
    std::string slave;
    SilentPeer()
    {
        // The master is non-blocking and put in raw mode so that frames written by hand reach the
        // port byte for byte.
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::grantpt(master);
        ::unlockpt(master);
        termios tio{};
        ::tcgetattr(master, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(master, TCSANOW, &tio);
        // ptsname returns static storage, so the name is copied into the string straight away.
        slave = ::ptsname(master);
    }
    ~SilentPeer() { close(); }
    void close()
    {
        // Resetting to -1 lets close() run again and again, including from the destructor after an
        // explicit close.
        if (master >= 0)
            ::close(master);
        master = -1;
    }
};

} // namespace

class LinkGuiTest : public QObject {
    Q_OBJECT
private slots:
    void reportsOfThePortThreadsArriveOnTheGuiThread()
    {
        SilentPeer peer;
        ScriptedPrompter prompter;
        CSerialPort port;
        port.SetPortName(peer.slave);
        // Open reports success as 1.
        QCOMPARE(port.Open(prompter), 1);
        std::vector<SerialReport> handled;
        QThread *handledOn = nullptr;
        {
            // The relay lives only inside this block. QTRY_COMPARE processes events while it
            // polls, which lets the report the port queued run the handler on the GUI thread.
            SerialReportRelay relay(port, [&](const SerialReport &report) {
                handled.push_back(report);
                handledOn = QThread::currentThread();
            });
            // Closing the master makes the port's wait fail, and that failure becomes the single
            // report checked below.
            peer.close();
            QTRY_COMPARE(handled.size(), std::size_t(1));
        }
        QCOMPARE(handledOn, QCoreApplication::instance()->thread());
        QCOMPARE(handled[0].text, std::string("WaitCommEvent Failed: Error Code = 5\nThe device is no longer there: "
                                              "its cable may have been unplugged or the analyzer switched off."));
        QCOMPARE(port.Close(prompter), 1);
    }

    void repliesAreAnnouncedOnTheGuiThreadAndTakenOnce()
    {
        SilentPeer peer;
        ScriptedPrompter prompter;
        CSerialPort port;
        port.SetPortName(peer.slave);
        QCOMPARE(port.Open(prompter), 1);
        int announced = 0;
        QThread *announcedOn = nullptr;
        SerialReplyRelay relay(port);
        connect(&relay, &SerialReplyRelay::replyReady, [&] {
            ++announced;
            announcedOn = QThread::currentThread();
        });
        auto command = std::make_unique<CRemoteCommand>();
        command->m_cCommand = R_CONNECTION_STATUS;
        command->BuildFrame(prompter);
        port.SendCommand(*command, prompter);
        // The reply echoes the command and carries currentSequence(), matching the frame just
        // sent, followed by eight zero bytes.
        const auto reply = encodeReply(R_CONNECTION_STATUS, currentSequence(), R_SUCCESS, std::vector<std::uint8_t>(8, 0));
        QCOMPARE(::write(peer.master, reply.data(), reply.size()), ssize_t(reply.size()));
        QTRY_COMPARE(announced, 1);
        QCOMPARE(announcedOn, QCoreApplication::instance()->thread());
        ReplySummary summary;
        // The first take returns the reply, and a second take finds nothing.
        QVERIFY(port.takeReply(summary));
        QCOMPARE(summary.echo, R_CONNECTION_STATUS);
        QCOMPARE(summary.sequence, currentSequence());
        QVERIFY(!port.takeReply(summary));
        QCOMPARE(port.Close(prompter), 1);
    }

    void aModalPromptInsideTheWaitWorksAndTheGuiKeepsRunning()
    {
        SilentPeer peer;
        MessageBoxPrompter prompter;
        CSerialPort port;
        port.SetPortName(peer.slave);
        QCOMPARE(port.Open(prompter), 1);
        // Pumping GUI events during the wait is what lets the timers below fire while the send is
        // still waiting.
        port.setPump(pumpGuiEvents);
        port.timing().timeoutScale = 0.02;

        // The GUI's timers run while the link waits ...
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        // ... and the time-out's Retry/Cancel box is a real modal box answered by the user.
        QStringList texts;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            // The first "not ready" box is answered Retry and the second Cancel, so the send ends
            // as SEND_CANCELLED after exactly two boxes.
            box->button(texts.size() == 1 ? QMessageBox::Retry : QMessageBox::Cancel)->click();
        });
        answer.start(20);

        auto command = std::make_unique<CRemoteCommand>();
        command->m_cCommand = R_CONNECTION_STATUS;
        command->BuildFrame(prompter);
        QCOMPARE(SendRemoteCommand(port, *command, prompter), SEND_CANCELLED);
        QCOMPARE(texts, QStringList({"Hardware not ready", "Hardware not ready"}));
        // At least one tick proves the GUI's timers ran during the wait.
        QVERIFY(ticks > 0);
        QCOMPARE(port.Close(prompter), 1);
    }

    // A retry question is open when the analyzer goes away: the port's report of the loss
    // closes it as Cancel before the loss box opens, so that box is the last one shown and
    // nothing offers to retry on a device just said to be gone; the exchange ends there.
    void aQuestionOpenWhenTheAnalyzerIsLostClosesAsCancelAndTheLossIsTheLastWord()
    {
        struct Case {
            QString question;
            SimFaultKind fault;
            double timeoutScale;
        };
        const std::vector<Case> cases = {
            {QStringLiteral("Hardware not ready"), SimFaultKind::NoReply, 0.02},
            {QStringLiteral("Command Failed 1 times\n Do you want to resend again...   \n\nCancel will Abort"),
             SimFaultKind::Fail, 1.0},
        };
        for (const Case &c : cases) {
            // Logs which case is running, so a failure can be traced to its question.
            qInfo() << c.question;
            AnalyzerSim sim(defaultScenario(AnalyzerGeneration::V5_0));
            std::string error;
            QVERIFY2(sim.start(&error), error.c_str());
            NotingMessageBoxes boxes;
            CSerialPort port;
            port.SetPortName(sim.devicePath());
            QCOMPARE(port.Open(boxes), 1);
            port.setPump(pumpGuiEvents);
            port.timing().timeoutScale = c.timeoutScale;
            // The relay shows each port report as an error box in the same box recorder, so the
            // loss box can be counted alongside the question.
            SerialReportRelay relay(port, [&](const SerialReport &report) { boxes.show(PromptIcon::Error, report.text); });
            sim.injectFault({c.fault, 1, 0, R_CONNECTION_STATUS});

            // With the question up the analyzer goes; the user answers the loss box with OK.
            LossOverQuestion seen;
            // When the question box is up, this stops the simulator and records what was asked and
            // which boxes appeared beside or after the loss box.
            loseWhenAQuestionIsUp([&] { sim.stop(); }, seen, 20000);

            auto command = std::make_unique<CRemoteCommand>();
            command->m_cCommand = R_CONNECTION_STATUS;
            command->BuildFrame(boxes);
            std::atomic<bool> cancel{false};
            SendAndWaitOptions options;
            // With a failure limit of 1, the question is raised after the first failure.
            options.failureLimit = 1;
            SendStop stopped = SendStop::None;
            const int sent = SendAndWaitLoop(port, *command, cancel, options, boxes, nullptr, &stopped);
            QCOMPARE(seen.asked, c.question);
            QCOMPARE(seen.besideTheLoss, QStringList());
            QCOMPARE(seen.afterTheLoss, QStringList());
            QCOMPARE(sent, SEND_ABORTED);
            // Exactly two boxes open, the question and then the loss box. The question is closed
            // as Cancel, and the loop stops with DeviceGone and no boxes left visible.
            QCOMPARE(boxes.opened.size(), qsizetype(2));
            QVERIFY(boxes.opened.back().endsWith(QLatin1String(msg::kReasonDeviceGone)));
            QCOMPARE(boxes.answers[c.question], PromptAnswer::Cancel);
            QCOMPARE(stopped, SendStop::DeviceGone);
            QVERIFY(visibleBoxes().isEmpty());
        }
    }
};

VDT_GUI_TEST_MAIN(LinkGuiTest)
#include "link_gui_test.moc"
