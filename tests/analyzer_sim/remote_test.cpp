// Remote operation as the remote-control program drives it: the '%' handshake with the
// analyzer's information and screen, state frames, measurements that send readings.

#include "sim_client.h"

#include "analyzer_sim/sim_frame.h"
#include "analyzer_sim/sim_responder.h"

#include <gtest/gtest.h>

namespace {

// Expands the screen code: a 0xAA byte with at least three bytes after it starts a run, made of a
// big-endian 16-bit count and then the byte to repeat, so AA 00 03 07 gives 07 07 07. Every other
// byte is copied as it is, including a 0xAA that is too close to the end to start a run.
std::vector<std::uint8_t> decodeScreen(std::span<const std::uint8_t> code)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < code.size();) {
        if (code[i] == 0xAA && i + 3 < code.size()) {
            out.insert(out.end(), std::size_t(code[i + 1] << 8 | code[i + 2]), code[i + 3]);
            i += 4;
        } else {
            out.push_back(code[i++]);
        }
    }
    return out;
}

struct RemoteRig {
    // Members are built in declaration order, so sim exists first, and the comma expression runs
    // start() before SimClient opens the device. The scenario text has to parse, because its
    // result is dereferenced.
    explicit RemoteRig(const std::string &scenario) : sim(*parseScenario(scenario, nullptr)), client((start(), sim)) {}
    void start()
    {
        std::string error;
        // ASSERT_TRUE here only leaves start(), so a failed start is reported with the simulator's
        // message and the constructor still goes on to build the client.
        ASSERT_TRUE(sim.start(&error)) << error;
    }
    std::vector<std::vector<std::uint8_t>> send(std::uint8_t command, std::vector<std::uint8_t> params)
    {
        // exchange waits until the simulator has counted this request, so the split frames hold
        // the reply and every frame written after it for the same request.
        return splitFrames(client.exchange(requestFrame(command, params)));
    }
    AnalyzerSim sim;
    SimClient client;
};

std::vector<std::uint8_t> stateFrame(std::uint16_t keys, std::uint16_t touchX, std::uint16_t touchY, bool touch,
                                     const std::string &typed)
{
    // 75 - 9 leaves 66 bytes, which the simulator sees at frame offsets 6 to 71, so each write
    // below subtracts 6 from a frame offset.
    std::vector<std::uint8_t> params(75 - 9, 0);   // frame bytes 6..71
    auto put16 = [&](std::size_t frameOffset, std::uint16_t v) {
        params[frameOffset - 6] = std::uint8_t(v);
        params[frameOffset - 5] = std::uint8_t(v >> 8);
    };
    put16(10, keys);
    put16(18, touchX);
    put16(20, touchY);
    put16(26, std::uint16_t(0x0091 | (touch ? 0x0800 : 0)));
    // The typed bytes start at frame offset 38, which is params[32], so they must fit in the 34
    // bytes that are left.
    std::copy(typed.begin(), typed.end(), params.begin() + (38 - 6));
    return params;
}

} // namespace

TEST(SimRemote, HandshakeSendsInformationAndScreen)
{
    RemoteRig rig(R"({"generation": "4.0", "serialNumber": "XR-42", "remote": {"screenStatus": 4608}})");
    std::vector<std::uint8_t> image(kScreenImageSize, 0);
    // 0xAA is the run marker of the screen code, so a literal 0xAA at byte 5 only comes back
    // through decodeScreen if the simulator writes it as a run.
    image[5] = 0xAA;
    image[6] = 0x81;
    rig.sim.withState([&](SimState &s) { s.remote.screen = image; });

    const auto frames = rig.send(R_REMOTE_CONTROL, {'%'});
    ASSERT_EQ(frames.size(), 3u);
    // Ten bytes is a reply with an empty payload: seven head bytes, then the checksum and the end
    // byte.
    EXPECT_EQ(frames[0].size(), 10u);
    EXPECT_EQ(splitReply(frames[0]).status, R_SUCCESS);

    const auto info = splitReply(frames[1]);
    ASSERT_TRUE(info.wellFormed);
    EXPECT_EQ(info.command, R_ANALYZER_INFO);
    EXPECT_EQ(u16At(info.payload, 2), 0x2211) << "a 4.0 analyzer announces the 100-byte block";
    EXPECT_STREQ(reinterpret_cast<const char *>(&info.payload[4]), "XR-42");
    EXPECT_EQ(info.payload.size(), 4u + 100 + 15 + 16);

    const auto &screen = frames[2];
    EXPECT_TRUE(splitReply(screen).wellFormed);
    EXPECT_EQ(screen[0], kScreenCompressed);
    EXPECT_EQ(u32At(screen, 6), kScreenAddress);
    EXPECT_EQ(u16At(screen, 12), 4608);
    // The code runs from byte 14 to just before the three trailing checksum and end bytes, hence
    // the 14 + 3 = 17 taken from the size.
    EXPECT_EQ(decodeScreen(std::span(screen).subspan(14, screen.size() - 17)), image);

    EXPECT_TRUE(rig.sim.withState([](SimState &s) { return s.remote.remoteOn; }));
    // Asking again while on sends no second information frame.
    EXPECT_EQ(rig.send(R_REMOTE_CONTROL, {'%'}).size(), 1u);
    EXPECT_EQ(splitReply(rig.send(R_REMOTE_CONTROL, {'0'})[0]).status, R_SUCCESS);
    EXPECT_FALSE(rig.sim.withState([](SimState &s) { return s.remote.remoteOn; }));
}

TEST(SimRemote, RefusalsAndOlderAnalyzers)
{
    RemoteRig refusing(R"({"remote": {"acceptRemote": false}})");
    const auto frames = refusing.send(R_REMOTE_CONTROL, {'%'});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(splitReply(frames[0]).status, R_FAIL);

    RemoteRig old(R"({"generation": "3.5"})");
    EXPECT_EQ(splitReply(old.send(R_REMOTE_CONTROL, {'%'})[0]).status, R_FAIL);
    EXPECT_EQ(splitReply(old.send(R_REMOTE_CONTROL, {'x'})[0]).status, R_FAIL);
}

TEST(SimRemote, StateFramesAreAnsweredAndCollected)
{
    RemoteRig rig("{}");
    // The text is split into two literals because "\x03abc" would read as one hex escape, so the
    // result is four bytes: 0x03, then "abc". The keys are 0x01 | 0x20 = 0x21.
    auto frames = rig.send(R_REMOTE_STATE, stateFrame(0x01 | 0x20, 0, 0, false, std::string("\x03" "abc", 4)));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), 76u);
    EXPECT_TRUE(splitReply(frames[0]).wellFormed);
    rig.send(R_REMOTE_STATE, stateFrame(0x04, 120, 300, true, "Heat 7"));
    rig.sim.withState([](SimState &s) {
        EXPECT_EQ(s.remote.stateFrames, 2u);
        // Keys are ORed over both frames, 0x21 | 0x04 = 0x25. The touch count and the touch point
        // come only from the second frame, the one with the touch flag set, and the collected text
        // leaves out the leading 0x03 byte.
        EXPECT_EQ(s.remote.keysPressed, 0x25);
        EXPECT_EQ(s.remote.touches, 1u);
        EXPECT_EQ(s.remote.touchX, 120);
        EXPECT_EQ(s.remote.touchY, 300);
        EXPECT_EQ(s.remote.typed, "abcHeat 7");
    });
}

TEST(SimRemote, MeasurementsSendTheNextReadings)
{
    RemoteRig rig(R"({"readings": [
        {"id": 1, "number": 11, "mode": 13, "body": "10 00 00 00 0B 00 00 00 0D 00 00 00 FF FF FF FF"},
        {"id": 2, "number": 12, "mode": 13}]})");
    // Outside remote operation a start only starts.
    EXPECT_EQ(rig.send(R_START_MEASUREMENT, {5}).size(), 1u);
    rig.send(R_REMOTE_CONTROL, {'%'});

    // The reply, the reading, and the screen that now shows the measurement.
    auto frames = rig.send(R_START_MEASUREMENT, {6});
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].size(), 10u);
    EXPECT_EQ(frames[2][0], kScreenCompressed);
    EXPECT_EQ(u16At(frames[2], 12) & 0x2000, 0x2000) << "the indicators blink while it measures";
    const auto reading = splitReply(frames[1]);
    ASSERT_TRUE(reading.wellFormed);
    EXPECT_EQ(reading.command, R_READ_STRUCTURE);
    ASSERT_EQ(reading.payload.size(), 16u) << "the body as stored, without a record head";
    EXPECT_EQ(u32At(reading.payload, 0), 16u);
    EXPECT_EQ(u32At(reading.payload, 4), 11u);

    // Parameter byte 0 is the batch count 3 and byte 2 is the duration 10, as the state checks
    // below confirm.
    frames = rig.send(R_START_BATCH, {3, 0, 10, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0].size(), 10u);
    // The payload starts at frame byte 7, so 7 + 4 reads the number word. After the single start
    // sent 11, the batch goes on with 12 and then wraps back to 11.
    EXPECT_EQ(u16At(frames[1], 7 + 4), 12) << "batches go on in turn";
    EXPECT_EQ(u16At(frames[2], 7 + 4), 11);
    rig.sim.withState([](SimState &s) {
        EXPECT_EQ(s.remote.batchCount, 3);
        EXPECT_EQ(s.remote.batchDuration, 10);
        // Four readings in all: one from the start and three from the batch of 3.
        EXPECT_EQ(s.remote.readingsSent, 4u);
        EXPECT_TRUE(s.remote.measuring);
        EXPECT_EQ(s.remote.lastStartParameter, 6);
    });
    frames = rig.send(R_STOP_MEASUREMENT, {});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(u16At(frames[1], 12) & 0x2000, 0);
    EXPECT_FALSE(rig.sim.withState([](SimState &s) { return s.remote.measuring; }));
}

TEST(SimRemote, FramesCanBeSentUnasked)
{
    RemoteRig rig("{}");
    const auto frame = buildScreenFrame({}, 0x8000, 0x40);
    const std::size_t before = rig.sim.log().size();
    rig.sim.sendUnsolicited(frame);
    // A request count of SIZE_MAX is never reached, so collect returns once frame.size() bytes
    // have arrived or it gives up.
    const auto bytes = rig.client.collect(SIZE_MAX, frame.size());
    EXPECT_EQ(bytes, frame);
    EXPECT_EQ(bytes[5], 0x40);
    const auto log = rig.sim.log();
    ASSERT_GT(log.size(), before);
    EXPECT_EQ(log.back().kind, SimLogEntry::Kind::Unsolicited);
}
