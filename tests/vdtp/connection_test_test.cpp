// The programmer's port and connection test: what the Test button says for each reply, the
// silent check before an upload, and the replies the programmer's port never takes.

#include "vdtp/connection_test.h"

#include "common/scripted_prompter.h"
#include "vdtp/programmer_port.h"

#include "event_loop.h"
#include "link/pty_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using Bytes = std::vector<std::uint8_t>;

namespace {

// The programmer's port on the near end of a pseudo-terminal whose far end is the test.
struct PeerRig {
    PeerRig()
    {
        port.setPortName(peer.slavePath());
        EXPECT_EQ(port.port().Open(prompter), 1);
    }

    // Runs one test or check, answering its frame with `reply` (built for the frame's
    // sequence byte), and returns what `done` was told.
    std::optional<bool> run(CConnectionTest::Mode mode, const std::function<Bytes(std::uint8_t sequence)> &reply)
    {
        std::optional<bool> outcome;
        test.Start(mode, [&](bool ok) { outcome = ok; });
        if (outcome)
            return outcome;
        const auto frame = peer.readFrame();
        EXPECT_TRUE(frame);
        if (!frame)
            return outcome;
        EXPECT_EQ(*frame, encodeFrame(R_CONNECTION_STATUS, (*frame)[5], {}));
        if (reply)
            peer.write(reply((*frame)[5]));
        while (!outcome && loop.dispatchNext(test)) {
        }
        return outcome;
    }

    PtyPeer peer;
    ScriptedPrompter prompter;
    CProgrammerPort port;
    TestEventLoop loop{port.port()};
    CConnectionTest test{port, prompter, loop};
};

Bytes statusReply(std::uint8_t sequence, std::uint8_t status, std::uint32_t part)
{
    return encodeReply(R_CONNECTION_STATUS, sequence, status,
                       Bytes{std::uint8_t(part), std::uint8_t(part >> 8), std::uint8_t(part >> 16),
                             std::uint8_t(part >> 24), 0, 0, 0, 0});
}

} // namespace

TEST(ConnectionTest, TheTestNamesThePartAndItsResult)
{
    struct Case {
        const char *what;
        std::function<Bytes(std::uint8_t)> reply;
        std::string text;
        std::string caption;
    };
    const Case cases[] = {
        {"TIX ready", [](std::uint8_t s) { return statusReply(s, R_SUCCESS, 1); },
         "TIX successfully communicating\r\nResult: SUCCESS", "Remote Device Status"},
        {"SH4 ready", [](std::uint8_t s) { return statusReply(s, R_SUCCESS, 0); },
         "SH4 successfully communicating\r\nResult: SUCCESS", "Remote Device Status"},
        {"R_FAIL still names the part", [](std::uint8_t s) { return statusReply(s, R_FAIL, 0x100); },
         "TIX successfully communicating\r\nResult: FAIL", "Remote Device Status"},
        {"a bare R_FAIL reply has no part value", [](std::uint8_t s) { return encodeReply(R_CONNECTION_STATUS, s, R_FAIL, {}); },
         "SH4 successfully communicating\r\nResult: FAIL", "Remote Device Status"},
        {"any other status", [](std::uint8_t s) { return statusReply(s, 0x55, 1); },
         "TIX successfully communicating\r\nResult: NULL", "Remote Device Status"},
        {"another sequence byte than the frame's",
         [](std::uint8_t s) { return statusReply(std::uint8_t(s + 0x40), R_SUCCESS, 1); },
         "TIX successfully communicating\r\nResult: SUCCESS", "Remote Device Status"},
        {"bad checksum",
         [](std::uint8_t s) {
             auto r = statusReply(s, R_SUCCESS, 1);
             r[r.size() - 3] ^= 1;
             return r;
         },
         "Invalid Checksum recieved", "CheckSum Error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A port opened anew: nothing is known yet of whether the analyzer echoes.
        PeerRig rig;
        const auto outcome = rig.run(CConnectionTest::Mode::Test, c.reply);
        ASSERT_TRUE(outcome);
        ASSERT_EQ(rig.prompter.prompts().size(), 1u);
        EXPECT_EQ(rig.prompter.prompts()[0].text, c.text);
        EXPECT_EQ(rig.prompter.prompts()[0].caption, c.caption);
    }
}

TEST(ConnectionTest, RepliesTheProgrammerDoesNotTakeRunIntoTheTimeOut)
{
    struct Case {
        const char *what;
        std::function<Bytes(std::uint8_t)> reply;
    };
    const Case cases[] = {
        {"no reply", nullptr},
        {"another command's reply", [](std::uint8_t s) { return encodeReply(R_READ_MEMORY, s, R_SUCCESS, Bytes(8, 0)); }},
        {"a head of length 5", [](std::uint8_t) { return Bytes{R_CONNECTION_STATUS, 5, 0, 0, 0}; }},
        {"a reply cut short",
         [](std::uint8_t s) {
             auto r = statusReply(s, R_SUCCESS, 1);
             r.resize(12);
             return r;
         }},
        {"longer than any reply", [](std::uint8_t s) { return encodeReply(R_CONNECTION_STATUS, s, R_SUCCESS, Bytes(34050, 0)); }},
    };
    PeerRig rig;
    rig.port.port().timing().timeoutScale = 0.1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        rig.prompter.clear();
        const auto outcome = rig.run(CConnectionTest::Mode::Test, c.reply);
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(*outcome);
        EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"Hardware not responding"});
    }
    // The port takes the next good reply all the same.
    rig.port.port().timing().timeoutScale = 1.0;
    rig.prompter.clear();
    rig.run(CConnectionTest::Mode::Test, [](std::uint8_t s) { return statusReply(s, R_SUCCESS, 0); });
    EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"SH4 successfully communicating\r\nResult: SUCCESS"});
}

TEST(ConnectionTest, AReplyInOrOnItsWayWhenTheTimeRunsOutIsHeard)
{
    // On a busy machine the end of the wait can be handed on before the reply's notice, or
    // while the reply's bytes are still coming in: the analyzer answered in time all the same.
    struct Case {
        const char *what;
        std::size_t before; // bytes of the reply on the line when the time runs out
    };
    const Case cases[] = {{"in, its notice not yet handed on", 18}, {"half of it in", 9}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PeerRig rig;
        // No pause of this test comes near the line's quiet gap.
        ASSERT_EQ(rig.port.port().Close(rig.prompter), 1);
        rig.port.port().timing().quietGapMs = 5000;
        ASSERT_EQ(rig.port.port().Open(rig.prompter), 1);
        std::optional<bool> outcome;
        rig.test.Start(CConnectionTest::Mode::Test, [&](bool ok) { outcome = ok; });
        const auto frame = rig.peer.readFrame();
        ASSERT_TRUE(frame);
        const Bytes reply = statusReply((*frame)[5], R_SUCCESS, 0);
        ASSERT_EQ(reply.size(), 18u);
        rig.peer.write(Bytes(reply.begin(), reply.begin() + std::ptrdiff_t(c.before)));
        if (c.before == reply.size())
            ASSERT_TRUE(rig.loop.timeOutBeforeTheReply(rig.test));
        else
            ASSERT_TRUE(rig.loop.timeOutWhileReceiving(rig.test));
        rig.peer.write(Bytes(reply.begin() + std::ptrdiff_t(c.before), reply.end()));
        while (!outcome && rig.loop.dispatchNext(rig.test)) {
        }
        EXPECT_EQ(outcome, true);
        EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"SH4 successfully communicating\r\nResult: SUCCESS"});
    }
}

TEST(ConnectionTest, AFrameThatWentOutLateHasTheAnalyzersWholeTime)
{
    // A busy machine may run the port's writer late: the frame goes out when the wait has
    // all but run out, or after it. The analyzer's time counts from the frame out. The line
    // is held here by stopping its output, as a writer not yet run holds the frame.
    struct Case {
        const char *what;
        bool outWhenTheTimeRunsOut;
    };
    const Case cases[] = {{"still going out when the time runs out", false}, {"out long after the send", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PeerRig rig;
        // The line is opened before the port takes it for itself.
        ASSERT_EQ(rig.port.port().Close(rig.prompter), 1);
        const int line = ::open(rig.peer.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(line, 0);
        ASSERT_EQ(rig.port.port().Open(rig.prompter), 1);
        // The time left after the frame is out is far more than the answer takes.
        rig.port.port().timing().timeoutScale = 5.0;
        ASSERT_EQ(::tcflow(line, TCOOFF), 0);
        std::optional<bool> outcome;
        rig.test.Start(CConnectionTest::Mode::Test, [&](bool ok) { outcome = ok; });
        std::optional<Bytes> frame;
        if (c.outWhenTheTimeRunsOut) {
            // Held for several of the line's quiet gaps: out late by any measure.
            std::this_thread::sleep_for(std::chrono::milliseconds(4 * rig.port.port().timing().quietGapMs));
            ASSERT_EQ(::tcflow(line, TCOON), 0);
            frame = rig.peer.readFrame();
            rig.loop.timeOutNow(rig.test);
        } else {
            rig.loop.timeOutNow(rig.test);
            ASSERT_EQ(::tcflow(line, TCOON), 0);
            frame = rig.peer.readFrame();
        }
        EXPECT_FALSE(outcome) << "the analyzer's time had not run out";
        ASSERT_TRUE(frame);
        rig.peer.write(statusReply((*frame)[5], R_SUCCESS, 0));
        while (!outcome && rig.loop.dispatchNext(rig.test)) {
        }
        EXPECT_EQ(outcome, true);
        EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"SH4 successfully communicating\r\nResult: SUCCESS"});
        ::close(line);
    }
}

TEST(ConnectionTest, ALineThatKeepsBringingRepliesNoFrameOwnsIsGivenUpOn)
{
    // An analyzer that echoes sends replies with another byte than the test's, back to back
    // and without end: each is passed over, and one is always coming in when the time runs
    // out. The wait ends all the same, while they still come.
    PeerRig rig;
    ASSERT_EQ(rig.run(CConnectionTest::Mode::Test, [](std::uint8_t s) { return statusReply(s, R_SUCCESS, 0); }), true);
    rig.prompter.clear();

    std::optional<bool> outcome;
    rig.test.Start(CConnectionTest::Mode::Test, [&](bool ok) { outcome = ok; });
    const auto frame = rig.peer.readFrame();
    ASSERT_TRUE(frame);
    const Bytes stray = statusReply(std::uint8_t((*frame)[5] + 0x40), R_SUCCESS, 0);
    std::atomic<bool> streaming{true};
    std::atomic<bool> streamEnded{false};
    std::thread line([&] {
        // Ten times the wait's time and more.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // A byte a millisecond, as a slow line brings them, each reply's last byte with the
        // next one's first: the port's reader is inside one reply or another all the time.
        rig.peer.write({stray.front()});
        while (streaming && std::chrono::steady_clock::now() < giveUp)
            for (std::size_t i = 1; i < stray.size(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                rig.peer.write(i + 1 < stray.size() ? Bytes{stray[i]} : Bytes{stray[i], stray.front()});
            }
        streamEnded = true;
    });
    while (!outcome && rig.loop.dispatchNext(rig.test)) {
    }
    const bool endedWhileStreaming = !streamEnded;
    streaming = false;
    line.join();
    EXPECT_EQ(outcome, false);
    EXPECT_TRUE(endedWhileStreaming) << "the wait ended only when the replies stopped";
    EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"Hardware not responding"});
}

TEST(ConnectionTest, OnceTheAnalyzerEchoedOnlyAReplyWithTheFramesByteIsItsOwn)
{
    // A reply carried its frame's byte: the analyzer echoes. A late answer to a test given up
    // on, and a reply with a byte no frame carried, are passed over until the port closes.
    PeerRig rig;
    EXPECT_EQ(rig.run(CConnectionTest::Mode::Test, [](std::uint8_t s) { return statusReply(s, R_SUCCESS, 0); }), true);
    rig.port.port().timing().timeoutScale = 0.1;
    std::uint8_t givenUp = 0;
    rig.run(CConnectionTest::Mode::Test, [&](std::uint8_t s) {
        givenUp = s;
        return Bytes{};
    });
    rig.port.port().timing().timeoutScale = 1.0;
    rig.prompter.clear();

    for (const auto mode : {CConnectionTest::Mode::Test, CConnectionTest::Mode::Check}) {
        std::optional<bool> outcome;
        rig.test.Start(mode, [&](bool ok) { outcome = ok; });
        const auto frame = rig.peer.readFrame();
        ASSERT_TRUE(frame);
        for (const std::uint8_t stray : {givenUp, std::uint8_t((*frame)[5] + 0x40)}) {
            rig.peer.write(statusReply(stray, R_SUCCESS, 0));
            ASSERT_TRUE(rig.loop.dispatchNext(rig.test));
            EXPECT_FALSE(outcome);
            EXPECT_TRUE(rig.test.running());
        }
        rig.peer.write(statusReply((*frame)[5], R_SUCCESS, 1));
        ASSERT_TRUE(rig.loop.dispatchNext(rig.test));
        EXPECT_EQ(outcome, true);
    }
    EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"TIX successfully communicating\r\nResult: SUCCESS"});

    // A port opened anew learns again.
    rig.port.Disconnect(rig.prompter);
    rig.port.Connect(rig.prompter);
    rig.prompter.clear();
    EXPECT_EQ(rig.run(CConnectionTest::Mode::Test,
                      [](std::uint8_t s) { return statusReply(std::uint8_t(s + 0x40), R_SUCCESS, 0); }),
              true);
    EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"SH4 successfully communicating\r\nResult: SUCCESS"});
}

TEST(ConnectionTest, AnAnalyzerWhoseRepliesCarryTheByteOfAFrameGivenUpOnIsStillHeard)
{
    // The analyzer puts one fixed byte in every reply, and the test whose frame carried that
    // byte went unanswered: every test after it is heard.
    PeerRig rig;
    rig.port.port().timing().timeoutScale = 0.1;
    std::uint8_t fixed = 0;
    rig.run(CConnectionTest::Mode::Test, [&](std::uint8_t s) {
        fixed = s;
        return Bytes{};
    });
    EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"Hardware not responding"});
    rig.port.port().timing().timeoutScale = 1.0;
    const auto fixedReply = [&](std::uint8_t) { return statusReply(fixed, R_SUCCESS, 1); };
    for (int test = 2; test <= 3; ++test) {
        SCOPED_TRACE(test);
        rig.prompter.clear();
        EXPECT_EQ(rig.run(CConnectionTest::Mode::Test, fixedReply), true);
        EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"TIX successfully communicating\r\nResult: SUCCESS"});
    }

    // A check given up on, then another analyzer on the port whose fixed byte is that
    // check's: its reply may be the late answer, so the check goes once more, and the same
    // byte again is the analyzer's own.
    rig.port.port().timing().timeoutScale = 0.1;
    rig.prompter.clear();
    std::uint8_t checkGivenUp = 0;
    EXPECT_EQ(rig.run(CConnectionTest::Mode::Check, [&](std::uint8_t s) {
        checkGivenUp = s;
        return Bytes{};
    }),
              false);
    rig.port.port().timing().timeoutScale = 1.0;
    ASSERT_EQ(rig.port.Disconnect(rig.prompter), 1);
    ASSERT_EQ(rig.port.Connect(rig.prompter), 1);
    rig.prompter.clear();
    std::optional<bool> outcome;
    rig.test.Start(CConnectionTest::Mode::Check, [&](bool ok) { outcome = ok; });
    for (int frame = 1; frame <= 2; ++frame) {
        SCOPED_TRACE(frame);
        const int waits = rig.loop.timerStarts();
        const auto check = rig.peer.readFrame();
        ASSERT_TRUE(check);
        EXPECT_NE((*check)[5], checkGivenUp);
        rig.peer.write(statusReply(checkGivenUp, R_SUCCESS, 1));
        while (!outcome && rig.loop.timerStarts() == waits && rig.loop.dispatchNext(rig.test)) {
        }
    }
    EXPECT_EQ(outcome, true);
    EXPECT_TRUE(rig.prompter.prompts().empty()) << rig.prompter.texts().front();
}

TEST(ConnectionTest, AStrayReplyBeforeTheChecksOwnDecidesNothing)
{
    // Ahead of the check's own reply comes one with a byte no frame carried (noise), or the
    // late answer to a check given up on, twice. Neither shows an analyzer that does not
    // echo: the check's own reply does show that it echoes, so that a Test after it passes
    // over a reply with another byte.
    struct Case {
        const char *what;
        bool noise; // else the late answer twice
    };
    for (const Case c : {Case{"noise", true}, Case{"a late answer twice", false}}) {
        SCOPED_TRACE(c.what);
        PeerRig rig;
        rig.port.port().timing().timeoutScale = 0.1;
        std::uint8_t givenUp = 0;
        if (!c.noise) {
            rig.run(CConnectionTest::Mode::Check, [&](std::uint8_t s) {
                givenUp = s;
                return Bytes{};
            });
        }
        rig.port.port().timing().timeoutScale = 1.0;
        rig.prompter.clear();
        std::optional<bool> outcome;
        rig.test.Start(CConnectionTest::Mode::Check, [&](bool ok) { outcome = ok; });
        const auto check = rig.peer.readFrame();
        ASSERT_TRUE(check);
        const std::uint8_t own = (*check)[5];
        const std::vector<std::uint8_t> strays =
            c.noise ? std::vector<std::uint8_t>{std::uint8_t(own + 0x80)} : std::vector<std::uint8_t>{givenUp, givenUp};
        for (const std::uint8_t stray : strays) {
            rig.peer.write(statusReply(stray, R_SUCCESS, 1));
            ASSERT_TRUE(rig.loop.dispatchNext(rig.test));
            EXPECT_FALSE(outcome);
        }
        rig.peer.write(statusReply(own, R_SUCCESS, 1));
        ASSERT_TRUE(rig.loop.dispatchNext(rig.test));
        EXPECT_EQ(outcome, true);

        outcome.reset();
        rig.test.Start(CConnectionTest::Mode::Test, [&](bool ok) { outcome = ok; });
        const auto test = rig.peer.readFrame();
        ASSERT_TRUE(test);
        rig.peer.write(statusReply(std::uint8_t((*test)[5] + 0x40), R_SUCCESS, 1));
        ASSERT_TRUE(rig.loop.dispatchNext(rig.test));
        EXPECT_FALSE(outcome) << "passed over: the analyzer echoes";
        rig.peer.write(statusReply((*test)[5], R_SUCCESS, 0));
        ASSERT_TRUE(rig.loop.dispatchNext(rig.test));
        EXPECT_EQ(outcome, true);
        EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"SH4 successfully communicating\r\nResult: SUCCESS"});
    }
}

TEST(ConnectionTest, TheCheckBeforeAnUploadIsSilentOnAnyReply)
{
    PeerRig rig;
    EXPECT_EQ(rig.run(CConnectionTest::Mode::Check, [](std::uint8_t s) { return statusReply(s, R_FAIL, 1); }), true);
    EXPECT_EQ(rig.run(CConnectionTest::Mode::Check, [](std::uint8_t s) { return statusReply(s, R_SUCCESS, 0); }), true);
    EXPECT_TRUE(rig.prompter.prompts().empty());

    // Another frame built while the check waits: the reply answers something else.
    std::optional<bool> outcome;
    rig.test.Start(CConnectionTest::Mode::Check, [&](bool ok) { outcome = ok; });
    const auto frame = rig.peer.readFrame();
    ASSERT_TRUE(frame);
    CRemoteCommand other;
    other.m_cCommand = R_CONNECTION_STATUS;
    other.BuildFrame(rig.prompter);
    rig.peer.write(statusReply((*frame)[5], R_SUCCESS, 0));
    ASSERT_TRUE(rig.loop.dispatchNext(rig.test));
    EXPECT_EQ(outcome, false);
    EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{"Command ID Mismatch"});
    EXPECT_EQ(rig.prompter.prompts()[0].caption, "Error");
}

TEST(ProgrammerPort, ConnectDisconnectAndAClosedPort)
{
    ScriptedPrompter prompter;
    CProgrammerPort fresh;
    EXPECT_EQ(fresh.portName(), "COM1");
    EXPECT_EQ(fresh.port().devicePath(), "/dev/ttyS0");
    EXPECT_EQ(fresh.port().baudRate(), 115200);
    EXPECT_EQ(fresh.Disconnect(prompter), -1) << "nothing to do";

    PeerRig rig;
    EXPECT_EQ(rig.port.Connect(rig.prompter), 0);
    ASSERT_EQ(rig.prompter.prompts().size(), 1u);
    EXPECT_EQ(rig.prompter.prompts()[0].text, "Serial Port Already Opened");
    EXPECT_EQ(rig.prompter.prompts()[0].caption, "Serial Port Warning");
    EXPECT_EQ(rig.port.Disconnect(rig.prompter), 1);
    EXPECT_FALSE(rig.port.isOpen());

    rig.prompter.clear();
    EXPECT_EQ(rig.run(CConnectionTest::Mode::Test, nullptr), false);
    ASSERT_EQ(rig.prompter.prompts().size(), 1u);
    EXPECT_EQ(rig.prompter.prompts()[0].text, "The Serial Port is not Open.\nPlease Open the Port");
    EXPECT_EQ(rig.prompter.prompts()[0].caption, "Port Settings");
    EXPECT_EQ(rig.port.Connect(rig.prompter), 1);
}

TEST(ProgrammerPort, APortWhoseDeviceWentAwayCountsAsClosedAndConnectsAgain)
{
    PeerRig rig;
    rig.peer.closeMaster();
    ASSERT_TRUE(rig.loop.dispatchNext(rig.test));
    EXPECT_EQ(rig.loop.reportTexts(),
              std::vector<std::string>{"WaitCommEvent failed: Error Code = 5\nThe device is no longer there: its cable "
                                       "may have been unplugged or the analyzer switched off."});
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_EQ(rig.port.Disconnect(rig.prompter), 1) << "let go of, not ignored";
    EXPECT_EQ(rig.port.Disconnect(rig.prompter), -1);

    PtyPeer again;
    rig.port.setPortName(again.slavePath());
    EXPECT_EQ(rig.port.Connect(rig.prompter), 1);
    EXPECT_TRUE(rig.prompter.prompts().empty());
}
