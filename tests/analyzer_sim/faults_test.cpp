// Injected faults, each over the real pseudo-terminal, and the frame log that records them.

#include "sim_client.h"

#include "analyzer_sim/sim_frame.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>


namespace {

struct Rig {
    // The comma operator runs start() after sim is built and before client is constructed from it,
    // so the client always attaches to a running simulator. An ASSERT failure inside start()
    // returns only from start(), and construction goes on.
    Rig() : sim(*parseScenario("{}", nullptr)), client((start(), sim)) {}
    void start()
    {
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
    }
    std::vector<std::uint8_t> status() { return client.exchange(requestFrame(R_CONNECTION_STATUS)); }
    AnalyzerSim sim;
    SimClient client;
};

// 10 bytes is the shortest reply frame. The stored checksum is the 16-bit word just before the end
// byte.
bool checksumMatches(const std::vector<std::uint8_t> &frame)
{
    return frame.size() >= 10 && frameChecksum(frame) == u16At(frame, frame.size() - 3);
}

} // namespace

TEST(SimFaults, EachKindDisturbsOnlyWhatItNames)
{
    struct Case {
        SimFault fault;
        std::size_t size;                  // bytes that arrive
        bool checksumGood;
        std::uint8_t first;                // byte 0
        std::uint32_t lengthField;
        std::uint8_t last;
        std::uint8_t sequence = 1; // byte 5; the request's is 1
    };
    // SimFault fields are filled in brace order: kind, times, delay in ms, command, value, then a
    // count of the command's frames to let pass. With command left 0, each fault here meets the
    // status request. Defaults are shown by the bare entries: Truncated cuts the reply to 9 bytes,
    // Padded adds one zero byte, BadLength claims 19, and OtherSequence answers 2 to a request
    // carrying 1.
    const Case cases[] = {
        {{SimFaultKind::NoReply}, 0, false, 0, 0, 0},
        {{SimFaultKind::BadChecksum}, 18, false, R_CONNECTION_STATUS, 18, R_END_COMMAND},
        {{SimFaultKind::BadEndByte}, 18, true, R_CONNECTION_STATUS, 18, 0x93},
        {{SimFaultKind::BadEndByte, 1, 0, 0, 0x00}, 18, true, R_CONNECTION_STATUS, 18, 0x93},
        {{SimFaultKind::Fail}, 10, true, R_CONNECTION_STATUS, 10, R_END_COMMAND},
        {{SimFaultKind::WrongEcho}, 18, true, 0xA1, 18, R_END_COMMAND},
        {{SimFaultKind::WrongEcho, 1, 0, 0, R_READ_MEMORY}, 18, true, R_READ_MEMORY, 18, R_END_COMMAND},
        {{SimFaultKind::OtherSequence}, 18, true, R_CONNECTION_STATUS, 18, R_END_COMMAND, 2},
        {{SimFaultKind::OtherSequence, 1, 0, 0, 0x40}, 18, true, R_CONNECTION_STATUS, 18, R_END_COMMAND, 0x40},
        {{SimFaultKind::Truncated}, 9, false, R_CONNECTION_STATUS, 18, 0x00},
        {{SimFaultKind::Truncated, 1, 0, 0, 17}, 17, false, R_CONNECTION_STATUS, 18, 0x01},
        {{SimFaultKind::BadLength}, 18, true, R_CONNECTION_STATUS, 19, R_END_COMMAND},
        {{SimFaultKind::BadLength, 1, 0, 0, 200000}, 18, true, R_CONNECTION_STATUS, 200000, R_END_COMMAND},
        {{SimFaultKind::FailStatus}, 18, true, R_CONNECTION_STATUS, 18, R_END_COMMAND},
        {{SimFaultKind::Padded}, 19, false, R_CONNECTION_STATUS, 18, 0x00},
        {{SimFaultKind::Padded, 1, 0, 0, 3}, 21, false, R_CONNECTION_STATUS, 18, 0x00},
        {{SimFaultKind::Stalled, 1, 30, 0, 5}, 18, true, R_CONNECTION_STATUS, 18, R_END_COMMAND},
    };
    // One simulator serves every case. That works only because each fault is used up by a single
    // reply, as the clean-answer check after each case confirms.
    Rig rig;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "fault " << int(c.fault.kind) << " value " << c.fault.value);
        rig.sim.injectFault(c.fault);
        const auto reply = rig.status();
        ASSERT_EQ(reply.size(), c.size);
        // A missing reply has no bytes left to check.
        if (c.size == 0)
            continue;
        EXPECT_EQ(checksumMatches(reply), c.checksumGood);
        EXPECT_EQ(reply[0], c.first);
        // The length field is only checked when its bytes are present, and byte 5 only when the
        // frame reaches it.
        if (c.size >= 5) {
            EXPECT_EQ(u32At(reply, 1), c.lengthField);
        }
        EXPECT_EQ(reply.back(), c.last);
        if (c.size > 5) {
            EXPECT_EQ(reply[5], c.sequence);
        }
        if (c.fault.kind == SimFaultKind::Fail || c.fault.kind == SimFaultKind::FailStatus) {
            EXPECT_EQ(reply[6], R_FAIL);
        }

        // The fault is used up: the next request is answered cleanly.
        const auto clean = splitReply(rig.status());
        EXPECT_TRUE(clean.wellFormed);
        EXPECT_EQ(clean.status, R_SUCCESS);
    }
}

TEST(SimFaults, FailsCountDownAndLeaveTheStateAlone)
{
    Rig rig;
    // Two refusals are queued for R_REPROGRAM only, so the status request sent first must pass
    // untouched.
    rig.sim.injectFault({SimFaultKind::Fail, 2, 0, R_REPROGRAM});
    std::vector<std::uint8_t> head = {'C', 'R', 'A', 'B'};
    const auto erase = requestFrame(R_REPROGRAM, concat({{R_REPROGRAM_ERASE}, le32(0x460000), head}));
    // Another command passes untouched while the fault waits for its own.
    EXPECT_EQ(splitReply(rig.status()).status, R_SUCCESS);
    EXPECT_EQ(splitReply(rig.client.exchange(erase)).status, R_FAIL);
    EXPECT_EQ(rig.sim.withState([](SimState &s) { return s.findAreaByType(5)->bytes[0]; }), 0xFF)
        << "a refused erase erases nothing";
    EXPECT_EQ(splitReply(rig.client.exchange(erase)).status, R_FAIL);
    EXPECT_EQ(rig.sim.pendingFaults(), 0u);
    EXPECT_EQ(splitReply(rig.client.exchange(erase)).status, R_SUCCESS);
    // The third erase succeeds and stores the head's first byte, 'C', where the area was 0xFF.
    EXPECT_EQ(rig.sim.withState([](SimState &s) { return s.findAreaByType(5)->bytes[0]; }), 'C');
}

TEST(SimFaults, StrayRepliesAndSlowAnswersComeInTheirOrder)
{
    // What goes out for a request carrying byte 9: a noise reply carries 9 + 0x80.
    struct Frame {
        std::uint8_t sequence;
        std::uint8_t status;
        // A defaulted equality, so that the frame lists can be compared with EXPECT_EQ.
        bool operator==(const Frame &) const = default;
    };
    struct Case {
        const char *what;
        SimFault fault;
        int replyDelayMs;
        std::vector<Frame> frames;
        int atLeastMs;
    };
    // atLeastMs is the sum of the delays involved. For example, "late, twice" takes 30 + 20 = 50
    // ms, and "slow, then noise first" takes a 40 ms reply delay plus 30 ms of fault delay, 70 ms.
    // The "slow" case injects a NoReply with zero times, which is ignored, so only setReplyDelay
    // acts.
    const Case cases[] = {
        {"noise first", {SimFaultKind::NoiseBefore, 1, 30}, 0, {{0x89, R_SUCCESS}, {9, R_SUCCESS}}, 30},
        {"noise in place of the answer", {SimFaultKind::NoiseInPlace, 1, 30}, 0, {{0x89, R_SUCCESS}}, 30},
        {"late, twice", {SimFaultKind::LateTwice, 1, 30, 0, 20}, 0, {{9, R_SUCCESS}, {9, R_SUCCESS}}, 50},
        {"a stray reply, then R_FAIL", {SimFaultKind::StrayBeforeFail, 1, 30}, 0, {{0x89, R_SUCCESS}, {9, R_FAIL}}, 30},
        {"slow", {SimFaultKind::NoReply, 0}, 40, {{9, R_SUCCESS}}, 40},
        {"slow, then noise first", {SimFaultKind::NoiseBefore, 1, 30}, 40, {{0x89, R_SUCCESS}, {9, R_SUCCESS}}, 70},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.sim.injectFault(c.fault);
        rig.sim.setReplyDelay(R_CONNECTION_STATUS, c.replyDelayMs);
        const auto before = std::chrono::steady_clock::now();
        const auto frames = splitFrames(rig.client.exchange(requestFrame(R_CONNECTION_STATUS, {}, 9)));
        EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(c.atLeastMs));
        std::vector<Frame> got;
        for (const auto &frame : frames) {
            const auto reply = splitReply(frame);
            EXPECT_TRUE(reply.wellFormed);
            EXPECT_EQ(reply.command, R_CONNECTION_STATUS);
            // Only the sequence byte and the status are compared, which is what tells a noise
            // reply (0x89) from the answer itself (9).
            got.push_back({frame[5], reply.status});
        }
        EXPECT_EQ(got, c.frames);
    }

    // The dropped and the refused request are not acted on.
    for (const auto kind : {SimFaultKind::NoiseInPlace, SimFaultKind::StrayBeforeFail}) {
        SCOPED_TRACE(int(kind));
        Rig rig;
        // The first frame out is an R_SUCCESS noise reply, yet the untouched 0xFF byte shows the
        // erase was never carried out.
        rig.sim.injectFault({kind, 1, 0, R_REPROGRAM});
        const auto erase =
            requestFrame(R_REPROGRAM, concat({{R_REPROGRAM_ERASE}, le32(0x460000), {'C', 'R', 'A', 'B'}}));
        EXPECT_EQ(splitFrames(rig.client.exchange(erase)).front()[6], R_SUCCESS);
        EXPECT_EQ(rig.sim.withState([](SimState &s) { return s.findAreaByType(5)->bytes[0]; }), 0xFF);
    }
}

TEST(SimFaults, AFaultCanWaitForTheNthFrameOfItsCommand)
{
    Rig rig;
    // The sixth field, 2, lets two status frames pass. The third one fails and the fourth is clean
    // again.
    rig.sim.injectFault({SimFaultKind::Fail, 1, 0, R_CONNECTION_STATUS, 0, 2});
    EXPECT_EQ(splitReply(rig.status()).status, R_SUCCESS);
    EXPECT_EQ(splitReply(rig.status()).status, R_SUCCESS);
    EXPECT_EQ(splitReply(rig.status()).status, R_FAIL);
    EXPECT_EQ(splitReply(rig.status()).status, R_SUCCESS);
}

TEST(SimFaults, FaultsApplyInTheOrderInjected)
{
    Rig rig;
    rig.sim.injectFault({SimFaultKind::BadChecksum});
    rig.sim.injectFault({SimFaultKind::NoReply});
    rig.sim.injectFault({SimFaultKind::Fail, 0});   // no times: ignored
    EXPECT_FALSE(checksumMatches(rig.status()));
    EXPECT_TRUE(rig.status().empty());
    // The 0-times Fail was dropped when injected, so the third request is already answered
    // cleanly.
    EXPECT_EQ(splitReply(rig.status()).status, R_SUCCESS);

    rig.sim.injectFault({SimFaultKind::NoReply, 5});
    // Drops the five pending NoReply faults before any of them is used.
    rig.sim.clearFaults();
    EXPECT_EQ(splitReply(rig.status()).status, R_SUCCESS);
}

TEST(SimFaults, LateReplyComesAfterItsDelay)
{
    // A late R_FAIL too: a refusal that comes a moment after the request.
    for (const auto &[kind, status] : {std::pair{SimFaultKind::LateReply, R_SUCCESS}, std::pair{SimFaultKind::Fail, R_FAIL}}) {
        SCOPED_TRACE(int(kind));
        Rig rig;
        // For both kinds the third field is a 40 ms delay applied before the reply goes out.
        rig.sim.injectFault({kind, 1, 40});
        const auto before = std::chrono::steady_clock::now();
        const auto reply = splitReply(rig.status());
        const auto elapsed = std::chrono::steady_clock::now() - before;
        EXPECT_EQ(reply.status, status);
        EXPECT_GE(elapsed, std::chrono::milliseconds(40));
    }
}

TEST(SimFaults, ARepeatedReplyGoesOutAgainAheadOfTheNextOne)
{
    Rig rig;
    rig.sim.injectFault({SimFaultKind::Repeated, 1, 20, R_CONNECTION_STATUS});
    const auto first = rig.client.exchange(requestFrame(R_CONNECTION_STATUS, {}, 7));
    ASSERT_EQ(first.size(), 18u);
    // The next request meets the repeat first, then its own reply.
    const auto next = rig.client.exchange(requestFrame(R_CONNECTION_STATUS, {}, 8));
    // 36 bytes is two 18-byte frames: the repeat of the first reply, followed by this request's
    // own reply carrying sequence 8.
    ASSERT_EQ(next.size(), 36u);
    EXPECT_EQ(std::vector<std::uint8_t>(next.begin(), next.begin() + 18), first);
    EXPECT_EQ(next[18 + 5], 8);
    EXPECT_TRUE(checksumMatches(std::vector<std::uint8_t>(next.begin() + 18, next.end())));
    EXPECT_EQ(rig.status().size(), 18u) << "only once";

    // A reply held until the next request goes out ahead of that request's own, and only then.
    rig.sim.injectFault({SimFaultKind::HeldUntilNext, 1, 20, R_CONNECTION_STATUS});
    // The held reply does not go out on its own, so this exchange returns nothing.
    EXPECT_TRUE(rig.client.exchange(requestFrame(R_CONNECTION_STATUS, {}, 9)).empty());
    const auto both = splitFrames(rig.client.exchange(requestFrame(R_CONNECTION_STATUS, {}, 10)));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0][5], 9);
    EXPECT_EQ(both[1][5], 10);
    EXPECT_EQ(rig.status().size(), 18u) << "only once";
}

TEST(SimFaults, CopiesAndNoiseGoOutAtTheirTimeWhileTheAnalyzerAnswersOn)
{
    Rig rig;
    // With 3 copies 40 ms apart, each reply goes out once straight away and twice more later. The
    // four later frames are therefore two copies of each reply, and the last of them cannot leave
    // before 80 ms.
    rig.sim.setReplyCopies(3, 40);
    const auto before = std::chrono::steady_clock::now();
    const auto first = rig.client.exchange(requestFrame(R_CONNECTION_STATUS, {}, 7));
    const auto second = rig.client.exchange(requestFrame(R_CONNECTION_STATUS, {}, 8));
    ASSERT_EQ(first.size(), 18u);
    ASSERT_EQ(second.size(), 18u) << "the next request is answered before the copies";
    EXPECT_EQ(second[5], 8);
    const auto copies = splitFrames(rig.client.await(4 * 18, std::chrono::seconds(5)));
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(80));
    ASSERT_EQ(copies.size(), 4u);
    EXPECT_EQ(copies[0], first);
    EXPECT_EQ(std::count(copies.begin(), copies.end(), first), 2);
    EXPECT_EQ(std::count(copies.begin(), copies.end(), second), 2);

    // Noise: a well-formed R_SUCCESS reply of the request's command that answers nothing,
    // after the request's own reply, with the byte given or the request's + 0x80.
    rig.sim.setReplyCopies(1, 0);
    // A value of 0 makes the noise carry the request's sequence plus 0x80, so 9 becomes 0x89. Any
    // other value is used as the sequence byte as given.
    for (const auto &[value, expected] : {std::pair<std::uint32_t, std::uint8_t>{0, 0x89}, {0x42, 0x42}}) {
        rig.sim.injectFault({SimFaultKind::Noise, 1, 30, 0, value});
        const auto own = rig.client.exchange(requestFrame(R_CONNECTION_STATUS, {}, 9));
        ASSERT_EQ(own.size(), 18u);
        EXPECT_EQ(own[5], 9);
        const auto noise = rig.client.await(18, std::chrono::seconds(5));
        ASSERT_EQ(noise.size(), 18u);
        EXPECT_EQ(noise[0], R_CONNECTION_STATUS);
        EXPECT_EQ(noise[5], expected);
        EXPECT_EQ(noise[6], R_SUCCESS);
        EXPECT_TRUE(checksumMatches(noise));
    }
}

TEST(SimFaults, TheSequenceByteFollowsItsMode)
{
    struct Case {
        SimSequenceMode mode;
        std::uint8_t value;
        std::vector<std::uint8_t> bytes; // for requests carrying 10, 11, 11, 200
    };
    // OwnCounter ignores the request and counts up from its start value, wrapping 0xFF to 0x00.
    // FramePlusOne adds one to the request's byte, so 200 gives 201.
    const Case cases[] = {
        {SimSequenceMode::Echo, 0, {10, 11, 11, 200}},
        {SimSequenceMode::Fixed, 0x33, {0x33, 0x33, 0x33, 0x33}},
        {SimSequenceMode::OwnCounter, 0xFE, {0xFE, 0xFF, 0x00, 0x01}},
        {SimSequenceMode::FramePlusOne, 0, {11, 12, 12, 201}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.mode));
        Rig rig;
        rig.sim.setSequenceMode(c.mode, c.value);
        std::vector<std::uint8_t> got;
        for (std::uint8_t request : {10, 11, 11, 200}) {
            const auto reply = rig.client.exchange(requestFrame(R_CONNECTION_STATUS, {}, request));
            ASSERT_TRUE(splitReply(reply).wellFormed);
            got.push_back(reply[5]);
        }
        EXPECT_EQ(got, c.bytes);
    }

    // Random bytes: the same run for the same seed, and not one byte over and over.
    std::vector<std::uint8_t> runs[2];
    for (auto &run : runs) {
        Rig rig;
        // The value 5 serves as the seed, so two simulators given it must produce the same eight
        // bytes.
        rig.sim.setSequenceMode(SimSequenceMode::Random, 5);
        for (int i = 0; i < 8; ++i) {
            const auto reply = rig.client.exchange(requestFrame(R_CONNECTION_STATUS, {}, 10));
            ASSERT_TRUE(splitReply(reply).wellFormed);
            run.push_back(reply[5]);
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_GT(std::set<std::uint8_t>(runs[0].begin(), runs[0].end()).size(), 4u);
}

TEST(SimFaults, StopInterruptsALateReply)
{
    Rig rig;
    // The 60000 ms delay guarantees the reply is still pending when stop() is called.
    rig.sim.injectFault({SimFaultKind::LateReply, 1, 60000});
    rig.client.write(requestFrame(R_CONNECTION_STATUS));
    // Stop once the simulator has begun the delay.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Two log entries mark that the request has been taken in and the delay reached.
    while (rig.sim.log().size() < 2 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    ASSERT_EQ(rig.sim.log().size(), 2u);
    const auto before = std::chrono::steady_clock::now();
    rig.sim.stop();
    // Returning in under five seconds, against a 60-second delay, shows that stop() cuts the wait
    // short rather than sitting it out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(rig.sim.running());
}

TEST(SimLog, EveryFrameInAndOutWithWhatTheAnalyzerMadeOfIt)
{
    TempDir dir;
    SimOptions options;
    options.logPath = dir.file("frames.log").string();
    AnalyzerSim sim(*parseScenario("{}", nullptr), options);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    SimClient client(sim);
    sim.injectFault({SimFaultKind::BadEndByte, 1, 0, R_READ_MEMORY});
    client.exchange(requestFrame(R_READ_MEMORY, concat({le32(kFirmwareTagAddress), le32(4)})));
    client.exchange(requestFrame(R_READING_LIST));
    sim.stop();

    const auto log = sim.log();
    // One request and one reply for each of the two exchanges.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].kind, SimLogEntry::Kind::Request);
    EXPECT_EQ(log[0].command, R_READ_MEMORY);
    // 17 request bytes = a 6-byte head + 8 parameter bytes + 3 trailer bytes. The matching reply
    // is 22 bytes: the 7-byte head, the 8 echoed bytes, 4 data bytes and the 3-byte trailer.
    EXPECT_EQ(log[0].bytes.size(), 17u);
    EXPECT_EQ(log[1].kind, SimLogEntry::Kind::Reply);
    EXPECT_EQ(log[1].bytes.back(), 0x93) << "the log shows the reply as written, fault included";
    EXPECT_NE(log[1].note.find("4 bytes at 0xF60000"), std::string::npos);
    EXPECT_NE(log[1].note.find("fault: bad end byte"), std::string::npos);
    EXPECT_EQ(log[3].command, R_READING_LIST);
    EXPECT_LE(log[0].timeUs, log[1].timeUs);

    std::ifstream in(options.logPath);
    std::stringstream text;
    text << in.rdbuf();
    const std::string file = text.str();
    // Each line of the text log gives the direction, the command byte in hex, the padded command
    // name, the frame length, and after the bar the frame's leading bytes.
    EXPECT_NE(file.find("in  82 R_READ_MEMORY         len 17 | 82 11 00 00 00"), std::string::npos) << file;
    EXPECT_NE(file.find("out 82 R_READ_MEMORY         len 22"), std::string::npos) << file;
    EXPECT_NE(file.find("list of 0 readings"), std::string::npos) << file;
    EXPECT_NE(file.find(" ..."), std::string::npos) << "long frames are cut in the text";

    sim.clearLog();
    EXPECT_TRUE(sim.log().empty());
}

TEST(SimLine, AHeadWhoseRestNeverComesIsDroppedAfterTheQuietGap)
{
    SimOptions options;
    // After 20 ms of quiet, an unfinished frame is given up.
    options.frameGapMs = 20;
    AnalyzerSim sim(*parseScenario("{}", nullptr), options);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    SimClient client(sim);
    // A head announcing 64 bytes, of which 7 come; then the line stays quiet.
    client.write(std::vector<std::uint8_t>{R_READ_MEMORY, 64, 0, 0, 0, 1, 2});
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto skipped = [&] {
        for (const auto &entry : sim.log()) {
            if (entry.kind == SimLogEntry::Kind::Garbage)
                return entry.bytes.size();
        }
        return std::size_t(0);
    };
    while (skipped() == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    EXPECT_EQ(skipped(), 7u);
    // The dropped head must not swallow the next frame, so a fresh request is still answered.
    EXPECT_EQ(splitReply(client.exchange(requestFrame(R_CONNECTION_STATUS))).status, R_SUCCESS);
}
