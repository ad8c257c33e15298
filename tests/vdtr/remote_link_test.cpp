// The remote link end to end against the simulated analyzer on a pseudo-terminal: the
// handshake, screens, keys, touches, typed text, measurements and batches, every fault
// the analyzer's stream can carry, and what a program that fails still sends.

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/sim_remote_screen.h"
#include "analyzer_sim/sim_responder.h"
#include "common/scripted_prompter.h"
#include "support/child_program.h"
#include "vdtr/remote_link.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/resource.h>

namespace {

// Everything the link reports, from its receive thread, for the test thread to wait on.
class Recorder : public RemoteEvents {
public:
    void RemoteAccepted() override { add([&] { ++accepted; }); }
    void LayoutChanged(bool landscape) override { add([&] { layouts.push_back(landscape); }); }
    void TextEntryChanged(bool on) override { add([&] { textEntry.push_back(on); }); }
    void BarcodeAvailable(bool on) override { add([&] { barcode.push_back(on); }); }
    void BlinkChanged(bool on) override { add([&] { blink.push_back(on); }); }
    void ScreenChanged(const DisplayImage &image, std::uint16_t mode) override
    {
        add([&] {
            screens.push_back(image);
            modes.push_back(mode);
        });
    }
    void AnalyzerInfoArrived(const RemoteAnalyzerInfo &i) override { add([&] { info.push_back(i); }); }
    void ReadingArrived(std::span<const std::uint8_t> record) override
    {
        add([&] { readings.emplace_back(record.begin(), record.end()); });
    }
    void ReceiverEnded() override { add([&] { ++ended; }); }
    void FrameRefused(std::uint8_t type) override { add([&] { refused.push_back(type); }); }

    // Waits until `done` holds (checked under the lock); false after the limit, which only
    // a broken link reaches.
    bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, done);
    }
    template <class F>
    auto read(F f)
    {
        std::lock_guard lock(mutex);
        return f();
    }

    std::mutex mutex;
    std::condition_variable changed;
    int accepted = 0;
    int ended = 0;
    std::vector<bool> layouts, textEntry, barcode, blink;
    std::vector<DisplayImage> screens;
    std::vector<std::uint16_t> modes;
    std::vector<RemoteAnalyzerInfo> info;
    std::vector<std::vector<std::uint8_t>> readings;
    std::vector<std::uint8_t> refused;

private:
    void add(const std::function<void()> &change)
    {
        {
            std::lock_guard lock(mutex);
            change();
        }
        changed.notify_all();
    }
};

// The display image the remote control makes of the simulator's portrait screen now.
DisplayImage expectedDisplay(AnalyzerSim &sim)
{
    const auto image = sim.withState([](SimState &s) { return remoteScreenImage(s); });
    DisplayImage display{};
    for (std::size_t r = 0; r < 320; ++r) {
        for (std::size_t k = 0; k < 30; ++k)
            display[r * 30 + k] = std::uint8_t(~image[r * 32 + k]);
    }
    return display;
}

struct LinkRig : ::testing::Test {
    AnalyzerSim sim{*parseScenario(R"({"serialNumber": "XR-5021", "readings": [
        {"id": 1, "number": 11, "mode": 13}, {"id": 2, "number": 12, "mode": 13}]})",
                                   nullptr)};
    ScriptedPrompter prompter;
    Recorder events;
    std::unique_ptr<CRemoteLink> link;
    // The link's time-outs, scaled before its sender and receiver start: they read it.
    double timeoutScale = 1.0;

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        link = std::make_unique<CRemoteLink>(prompter, events);
        link->port().timing().timeoutScale = timeoutScale;
        ASSERT_TRUE(link->StartSender());
        ASSERT_EQ(link->Connect(sim.devicePath(), "115200"), CRemoteLink::ConnectResult::Connected);
        link->SendRemoteRequest();
        ASSERT_TRUE(events.waitFor([&] { return events.accepted == 1 && events.screens.size() == 1; }));
        // The analyzer counts a request once all it sent for it is on the line, which can be
        // after the link has taken it: a test's count of requests starts from this one.
        ASSERT_TRUE(sim.waitForRequests(1, 10000));
    }
    void TearDown() override
    {
        link.reset();
        EXPECT_TRUE(prompter.prompts().empty()) << prompter.texts().front();
    }

    std::size_t screenCount() { return events.read([&] { return events.screens.size(); }); }
    bool waitForScreens(std::size_t count)
    {
        return events.waitFor([&] { return events.screens.size() >= count; });
    }
    DisplayImage lastScreen() { return events.read([&] { return events.screens.back(); }); }
};

// A lost reply is given up on soon, yet not so soon that a loaded machine's analyzer
// misses the time-out of the frame after it too.
struct ShortTimeOutRig : LinkRig {
    ShortTimeOutRig() { timeoutScale = 0.25; }
};

// Long enough for a frame split by the simulator's pause to be waited for.
struct FaultRig : LinkRig {
    FaultRig() { timeoutScale = 0.2; }
};

} // namespace

TEST_F(LinkRig, HandshakeBringsTheAnalyzerItsScreenAndItsStatus)
{
    events.read([&] {
        ASSERT_EQ(events.info.size(), 1u);
        EXPECT_EQ(AnalyzerNameOf(events.info[0]), "XR-5021");
        EXPECT_EQ(events.info[0].blockSize, 300u);
        EXPECT_EQ(events.layouts, std::vector<bool>{false});
        EXPECT_EQ(events.textEntry, std::vector<bool>{false});
        EXPECT_TRUE(events.barcode.empty());
        EXPECT_EQ(events.modes[0], kDisplayPortrait);
    });
    EXPECT_EQ(lastScreen(), expectedDisplay(sim));
    EXPECT_TRUE(sim.withState([](SimState &s) { return s.remote.remoteOn; }));
}

TEST_F(LinkRig, KeysTouchesAndTypedTextReachTheAnalyzerAndItsScreenFollows)
{
    link->state().SetKeyState(kKeyDown, 0);
    link->state().ArmRemoteState();
    ASSERT_TRUE(waitForScreens(2));
    EXPECT_EQ(sim.withState([](SimState &s) { return remoteScreenLines(s)[2]; }), "> TEXT ENTRY");
    EXPECT_EQ(lastScreen(), expectedDisplay(sim));

    // Enter opens the text-entry page: its status bit switches the PC's keys to typing.
    link->state().SetKeyState(kKeyEnter, 0);
    link->state().ArmRemoteState();
    ASSERT_TRUE(events.waitFor([&] { return events.textEntry.size() == 2; }));
    for (const char c : std::string("AB"))
        link->state().AddTypedKey(std::uint8_t(c));
    link->state().ArmRemoteState();
    ASSERT_TRUE(waitForScreens(4));
    EXPECT_EQ(sim.withState([](SimState &s) { return s.remote.entry; }), "ab");
    ASSERT_TRUE(link->state().SetRemoteText("Heat 7"));
    ASSERT_TRUE(waitForScreens(5));
    EXPECT_EQ(sim.withState([](SimState &s) { return s.remote.typed; }), "ABHeat 7");

    // A touch on the title bar leaves the page.
    link->state().SetTouch(100, 4, kTouchWaiting);
    link->state().ArmRemoteState();
    ASSERT_TRUE(events.waitFor([&] { return events.textEntry.size() == 3; }));
    sim.withState([](SimState &s) {
        EXPECT_EQ(s.remote.touchX, 100);
        EXPECT_EQ(s.remote.touchY, 4);
        EXPECT_EQ(s.remote.keysPressed, kKeyDown | kKeyEnter);
    });
    EXPECT_FALSE(events.read([&] { return events.textEntry.back(); }));
}

TEST_F(LinkRig, MeasurementsAndBatchesBringReadingsAndBlink)
{
    link->SendStartMeasurement(kStartFromButton);
    ASSERT_TRUE(events.waitFor([&] { return events.readings.size() == 1 && events.blink.size() == 1; }));
    const auto record = events.read([&] { return events.readings[0]; });
    ASSERT_GE(record.size(), 44u) << "a reading body";
    EXPECT_EQ(record[0] | record[1] << 8 | record[2] << 16 | std::uint32_t(record[3]) << 24, record.size());
    EXPECT_EQ(record[4], 11) << "its reading number";
    EXPECT_TRUE(events.read([&] { return events.blink[0]; }));
    EXPECT_EQ(sim.withState([](SimState &s) { return s.remote.lastStartParameter; }), 5);

    link->SendStopMeasurement();
    ASSERT_TRUE(events.waitFor([&] { return events.blink.size() == 2; }));
    EXPECT_FALSE(events.read([&] { return events.blink[1]; }));

    link->SendStartBatch({3, 10, 7});
    ASSERT_TRUE(events.waitFor([&] { return events.readings.size() == 4; }));
    sim.withState([](SimState &s) {
        EXPECT_EQ(s.remote.batchCount, 3);
        EXPECT_EQ(s.remote.batchDuration, 10);
        EXPECT_EQ(s.remote.batchDelay, 7);
    });
}

TEST_F(LinkRig, DisconnectReleasesTheAnalyzerAndForgetsPendingInput)
{
    const std::size_t before = sim.requestCount();
    link->state().SetKeyState(kKeyUp, 0);
    link->Disconnect();
    ASSERT_TRUE(sim.waitForRequests(before + 1, 10000));
    EXPECT_FALSE(sim.withState([](SimState &s) { return s.remote.remoteOn; }));
    EXPECT_FALSE(link->IsConnected());
    EXPECT_FALSE(link->state().replyPending());
    EXPECT_EQ(link->state().snapshot()[10], 0) << "the record starts clean";
    // Closed: the sender sends nothing and marks nothing pending.
    link->state().SetKeyState(kKeyUp, 0);
    link->state().ArmRemoteState();
    EXPECT_FALSE(link->sender().SendRemoteState());
    EXPECT_FALSE(link->state().replyPending());
}

TEST_F(ShortTimeOutRig, AStateReplyThatNeverComesIsGivenUp)
{
    sim.injectFault({SimFaultKind::NoReply, 1, 0, R_REMOTE_STATE});
    const std::size_t before = sim.withState([](SimState &s) { return s.remote.stateFrames; });
    link->state().SetKeyState(kKeyDown, 0);
    link->state().ArmRemoteState();
    ASSERT_TRUE(sim.waitForRequests(sim.requestCount() + 1, 10000));
    // The lost answer holds the next frame back only for its time-out.
    link->state().SetKeyState(kKeyUp, 0);
    link->state().ArmRemoteState();
    ASSERT_TRUE(waitForScreens(2));
    EXPECT_EQ(sim.withState([](SimState &s) { return s.remote.stateFrames; }), before + 1);
    // The dropped frame's Down never acted; the Up after it did.
    EXPECT_EQ(sim.withState([](SimState &s) { return remoteScreenLines(s)[5]; }), "> ABOUT");
}

TEST_F(FaultRig, EveryFaultIsDroppedAndTheNextGoodScreenShows)
{
    struct Case {
        SimRemoteFault fault;
        std::uint8_t type;
        bool refused;          // the receiver drops it and what waits behind it
        bool showsAScreen;     // it is still a screen, and it shows
    };
    const Case cases[] = {
        {SimRemoteFault::BadChecksum, kScreenCompressed, true, false},
        {SimRemoteFault::BadEndByte, kScreenCompressed, true, false},
        {SimRemoteFault::BadChecksum, R_ANALYZER_INFO, true, false},
        {SimRemoteFault::BadChecksum, R_READ_STRUCTURE, true, false},
        {SimRemoteFault::UnknownType, 0, true, false},
        {SimRemoteFault::LengthBelow, kScreenCompressed, true, false},
        {SimRemoteFault::LengthAbove, kScreenCompressed, true, false},
        {SimRemoteFault::LengthBelow, kScreenPlain, true, false},
        {SimRemoteFault::LengthAbove, R_READ_STRUCTURE, true, false},
        {SimRemoteFault::LengthBelow, R_ANALYZER_INFO, true, false},
        {SimRemoteFault::LengthAbove, R_ANALYZER_INFO, true, false},
        {SimRemoteFault::LengthAbove, R_REMOTE_CONTROL, true, false},
        {SimRemoteFault::LengthBelow, R_REMOTE_STATE, true, false},
        {SimRemoteFault::Truncated, kScreenCompressed, true, false},
        {SimRemoteFault::Truncated, R_READ_STRUCTURE, true, false},
        {SimRemoteFault::Split, R_REMOTE_STATE, true, false},
        {SimRemoteFault::Split, kScreenCompressed, false, true},
        {SimRemoteFault::Split, kScreenPlain, false, true},
        {SimRemoteFault::ZeroRuns, kScreenCompressed, false, true},
        {SimRemoteFault::OverfilledRuns, kScreenCompressed, false, true},
        {SimRemoteFault::OtherAddress, kScreenCompressed, false, false},
        {SimRemoteFault::OtherAddress, kScreenPlain, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "fault " << int(c.fault) << " on 0x" << std::hex << int(c.type));
        const std::size_t refused = events.read([&] { return events.refused.size(); });
        const std::size_t screens = screenCount();
        const std::size_t sent = sim.unsolicitedSent();
        sim.sendRemoteFault(c.fault, c.type);
        ASSERT_TRUE(sim.waitForUnsolicited(sent + 1, 10000));
        if (c.refused) {
            ASSERT_TRUE(events.waitFor([&] { return events.refused.size() > refused; }));
        }
        if (c.showsAScreen) {
            ASSERT_TRUE(waitForScreens(screens + 1));
            EXPECT_EQ(events.read([&] { return events.refused.size(); }), refused);
        }
        // A good screen (another one each time) shows next. What is left of a refused frame
        // may still be on its way and be dropped with the input behind it, so the analyzer
        // goes on sending, as it streams its screen.
        sim.withState([](SimState &s) { s.remote.selected = (s.remote.selected + 1) % 5; });
        const DisplayImage expected = expectedDisplay(sim);
        bool shown = false;
        for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
            const std::size_t now = screenCount();
            sim.sendUnsolicited(sim.withState([](SimState &s) { return nextScreenFrame(s); }));
            shown = events.waitFor([&] { return events.screens.size() > now && events.screens.back() == expected; },
                                   std::chrono::seconds(2));
        }
        EXPECT_TRUE(shown);
        if (!c.refused) {
            EXPECT_EQ(events.read([&] { return events.refused.size(); }), refused);
        }
    }
    EXPECT_EQ(events.read([&] { return events.ended; }), 0);
}

TEST_F(LinkRig, AHangUpEndsTheReceiverAndTheLinkCloses)
{
    sim.stop();
    ASSERT_TRUE(events.waitFor([&] { return events.ended == 1; }));
    link->ReceiverEnded();
    EXPECT_FALSE(link->IsConnected());
    // The port's own report of the failed wait, in the remote control's form.
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.texts()[0].rfind("While WaitCommEvent, close the application\nError Code: ", 0), 0u);
    prompter.clear();
}

// The frames the analyzer took, by what they ask for.
std::vector<std::string> requestsIn(const std::vector<SimLogEntry> &log)
{
    std::vector<std::string> asked;
    for (const SimLogEntry &entry : log) {
        if (entry.kind != SimLogEntry::Kind::Request)
            continue;
        switch (entry.command) {
        case R_START_MEASUREMENT:
            asked.push_back("start");
            break;
        case R_STOP_MEASUREMENT:
            asked.push_back("stop");
            break;
        case R_START_BATCH:
            asked.push_back("batch");
            break;
        case R_REMOTE_CONTROL:
            asked.push_back(entry.bytes.at(6) == kRemoteRelease ? "release" : "request");
            break;
        default:
            asked.push_back("other");
            break;
        }
    }
    return asked;
}

// The line fails (the cable pulled) and comes back: Connect sends the stop the analyzer
// missed before it ends remote operation and asks for it again, whenever a measurement may
// still run, and only then.
TEST_F(LinkRig, ConnectAfterALostLineStopsAMeasurementThatMayStillRun)
{
    const struct {
        const char *what;
        std::function<void(CRemoteLink &)> beforeTheLoss;
        std::size_t framesBeforeTheLoss;
        std::function<void(CRemoteLink &)> whileTheLineIsDown;
        std::vector<std::string> atConnect;
    } cases[] = {
        {"nothing measured", [](CRemoteLink &) {}, 0, [](CRemoteLink &) {}, {"release", "request"}},
        {"Start", [](CRemoteLink &l) { l.SendStartMeasurement(kStartFromButton); }, 1, [](CRemoteLink &) {},
         {"stop", "release", "request"}},
        {"the space bar let go while the line is down",
         [](CRemoteLink &l) { l.SendStartMeasurement(kStartFromSpaceBar); }, 1,
         [](CRemoteLink &l) { l.SendStopMeasurement(); }, {"stop", "release", "request"}},
        {"a batch", [](CRemoteLink &l) { l.SendStartBatch({2, 10, 0}); }, 1, [](CRemoteLink &) {},
         {"stop", "release", "request"}},
        {"a measurement stopped before the loss",
         [](CRemoteLink &l) {
             l.SendStartMeasurement(kStartFromButton);
             l.SendStopMeasurement();
         },
         2, [](CRemoteLink &) {}, {"release", "request"}},
        {"a measurement started while the line is down goes nowhere", [](CRemoteLink &) {}, 0,
         [](CRemoteLink &l) { l.SendStartMeasurement(kStartFromButton); }, {"release", "request"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t handled = sim.requestCount();
        c.beforeTheLoss(*link);
        ASSERT_TRUE(sim.waitForRequests(handled + c.framesBeforeTheLoss, 10000));
        const int ended = events.read([&] { return events.ended; });
        sim.stop();
        ASSERT_TRUE(events.waitFor([&] { return events.ended == ended + 1; }));
        link->ReceiverEnded();
        prompter.clear();
        c.whileTheLineIsDown(*link);

        sim.clearLog();
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        const std::size_t before = sim.requestCount();
        ASSERT_EQ(link->Connect(sim.devicePath(), "115200"), CRemoteLink::ConnectResult::Connected);
        ASSERT_TRUE(sim.waitForRequests(before + c.atConnect.size(), 10000));
        EXPECT_EQ(requestsIn(sim.log()), c.atConnect);
        EXPECT_FALSE(sim.withState([](SimState &s) { return s.remote.measuring; }));
    }
}


// The program fails with a measurement running (or none): a crash, a stack that runs out
// (on the main thread, the receive thread or a download's worker), or abort() from a failed check or from
// inside the allocator, whose lock letting go of the port would wait for. The analyzer still gets the stop, with the sequence byte that follows the start's,
// and then the release; and the program ends at once, by its own signal.
TEST(RemoteLinkEnd, AProgramThatFailsStopsTheMeasurementAndReleasesTheAnalyzer)
{
    // Dumps of these deaths are nobody's business.
    const rlimit noCore{0, 0};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
    const struct {
        const char *failure;
        const char *measurement;
        int signal;
        std::vector<std::string> atTheEnd;
    } cases[] = {
        {"segv", "start", SIGSEGV, {"stop", "release"}},
        {"bus", "space", SIGBUS, {"stop", "release"}},
        {"fpe", "batch", SIGFPE, {"stop", "release"}},
        {"ill", "space", SIGILL, {"stop", "release"}},
        {"segv", "none", SIGSEGV, {"release"}},
        {"abort", "start", SIGABRT, {"stop", "release"}},
        {"abort-in-allocator", "space", SIGABRT, {"stop", "release"}},
        {"overflow", "space", SIGSEGV, {"stop", "release"}},
        {"overflow-in-receiver", "space", SIGSEGV, {"stop", "release"}},
        {"overflow-in-download-worker", "batch", SIGSEGV, {"stop", "release"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.failure) + ", " + c.measurement);
        AnalyzerSim sim(*parseScenario(
            R"({"serialNumber": "XR-5021", "remote": {"refuseOutsideRemote": true, "refreshMs": 50}})", nullptr));
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        ChildProgram program(REMOTE_LINK_CRASH, {sim.devicePath(), c.measurement, c.failure});
        ASSERT_TRUE(program.started());
        ASSERT_EQ(program.firstLine(), "ready") << program.allStderr();
        // The request, and the start.
        const std::size_t before = std::string(c.measurement) == "none" ? 1 : 2;
        ASSERT_TRUE(sim.waitForRequests(before, 10000));
        const auto taken = sim.log();
        const std::size_t mark = taken.size();
        const auto lastSent = std::find_if(taken.rbegin(), taken.rend(),
                                           [](const SimLogEntry &e) { return e.kind == SimLogEntry::Kind::Request; });
        ASSERT_NE(lastSent, taken.rend());
        const std::uint8_t startSequence = lastSent->bytes.at(kFrameSequenceOffset);

        ::kill(program.pid(), SIGUSR1);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!program.ended() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(program.ended()) << "the program hangs";
        EXPECT_EQ(program.end(), 128 + c.signal) << program.allStderr();

        ASSERT_TRUE(sim.waitForRequests(before + c.atTheEnd.size(), 10000));
        const auto log = sim.log();
        EXPECT_EQ(requestsIn({log.begin() + std::ptrdiff_t(mark), log.end()}), c.atTheEnd);
        EXPECT_FALSE(sim.withState([](SimState &s) { return s.remote.measuring || s.remote.remoteOn; }));
        if (c.atTheEnd.front() == "stop") {
            const auto stop = std::find_if(log.begin() + std::ptrdiff_t(mark), log.end(),
                                           [](const SimLogEntry &e) { return e.kind == SimLogEntry::Kind::Request; });
            EXPECT_EQ(stop->bytes.at(kFrameSequenceOffset), std::uint8_t(startSequence + 1));
        }
    }
}
