// The analyzer's screen in remote operation: the menu the remote control drives, the
// frames that carry it, the status bits, and the faults the screen stream can carry.

#include "sim_client.h"

#include "analyzer_sim/sim_remote_faults.h"
#include "analyzer_sim/sim_remote_screen.h"
#include "analyzer_sim/sim_responder.h"

#include <gtest/gtest.h>

namespace {

// Expands the run-length screen code. A byte 0xAA followed by a signed big-endian 16-bit count and
// a value becomes count copies of the value, so AA 00 03 FF gives FF FF FF. Any other byte is
// copied as it is, and an 0xAA in the last three bytes is copied too. Zero or negative counts add
// nothing. Output stops at kScreenImageSize, and short output is padded with zeros.
std::vector<std::uint8_t> decode(std::span<const std::uint8_t> code)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < code.size() && out.size() < kScreenImageSize;) {
        if (code[i] == 0xAA && i + 3 < code.size()) {
            const auto count = std::int16_t(code[i + 1] << 8 | code[i + 2]);
            for (int n = 0; n < count && out.size() < kScreenImageSize; ++n)
                out.push_back(code[i + 3]);
            i += 4;
        } else {
            out.push_back(code[i++]);
        }
    }
    out.resize(kScreenImageSize, 0);
    return out;
}

std::vector<std::uint8_t> imageOf(const std::vector<std::uint8_t> &frame)
{
    // Plain frames carry the raw image from byte 15. Compressed frames carry code from byte 14 up
    // to the last three bytes, which is 17 bytes of framing in all.
    if (frame[0] == kScreenPlain)
        return {frame.begin() + 15, frame.begin() + 15 + std::ptrdiff_t(kScreenImageSize)};
    return decode(std::span(frame).subspan(14, frame.size() - 17));
}

// A state frame's parameters (bytes 6..71): changed keys, touch, typed keys.
std::vector<std::uint8_t> stateParams(std::uint16_t keys, int touchX = -1, int touchY = -1, const std::string &typed = {})
{
    // Frame offset k lives at params[k - 6]. The key byte is at 10, and touch X and Y are
    // little-endian at 18 to 21. The flags word is at 26 and 27, the typed count at 38 and the
    // text from 39. A touch adds 0x0800 to the flags.
    std::vector<std::uint8_t> params(66, 0);
    params[10 - 6] = std::uint8_t(keys);
    std::uint16_t flags = 0x0091;
    if (touchX >= 0) {
        params[18 - 6] = std::uint8_t(touchX);
        params[19 - 6] = std::uint8_t(touchX >> 8);
        params[20 - 6] = std::uint8_t(touchY);
        params[21 - 6] = std::uint8_t(touchY >> 8);
        flags |= 0x0800;
    }
    params[26 - 6] = std::uint8_t(flags);
    params[27 - 6] = std::uint8_t(flags >> 8);
    if (!typed.empty()) {
        params[38 - 6] = std::uint8_t(typed.size());
        std::copy(typed.begin(), typed.end(), params.begin() + (39 - 6));
    }
    return params;
}

struct Remote {
    // The comma expression calls start() before SimClient is built from sim. This works only
    // because sim is declared above client and so is constructed first. The scenario is
    // dereferenced unchecked, so it must parse.
    explicit Remote(const std::string &scenario = "{}") : sim(*parseScenario(scenario, nullptr)), client((start(), sim))
    {
        // Entering remote operation answers with three frames, the third of them a screen, which
        // the tests read as first[2].
        first = send(R_REMOTE_CONTROL, {'%'});
    }
    void start() { sim.start(nullptr); }
    std::vector<std::vector<std::uint8_t>> send(std::uint8_t command, const std::vector<std::uint8_t> &params)
    {
        return splitFrames(client.exchange(requestFrame(command, params)));
    }
    // The screen a state frame brought, if it brought one.
    std::vector<std::uint8_t> screenAfter(const std::vector<std::uint8_t> &params)
    {
        const auto frames = send(R_REMOTE_STATE, params);
        // A state reply that brings a screen comes as two frames with the screen second; a lone
        // frame means no screen was sent.
        return frames.size() == 2 ? frames[1] : std::vector<std::uint8_t>{};
    }
    std::vector<std::string> lines() { return sim.withState([](SimState &s) { return remoteScreenLines(s); }); }
    AnalyzerSim sim;
    SimClient client;
    std::vector<std::vector<std::uint8_t>> first;
};

} // namespace

TEST(SimRemoteScreen, KeysMoveThroughTheMenuAndEachChangeSendsTheScreen)
{
    Remote r;
    ASSERT_EQ(r.first.size(), 3u);
    EXPECT_EQ(r.lines()[1], "> MEASURE");

    auto screen = r.screenAfter(stateParams(0x08));   // Down
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(r.lines()[2], "> TEXT ENTRY");
    EXPECT_TRUE(r.screenAfter(stateParams(0)).empty()) << "nothing changed, no screen";

    screen = r.screenAfter(stateParams(0x01));   // Enter: the text-entry page
    ASSERT_FALSE(screen.empty());
    // The screen frame's status word sits at byte 12.
    EXPECT_EQ(u16At(screen, 12), kSimStatusTextEntry);
    screen = r.screenAfter(stateParams(0, -1, -1, "HE\x10" "AT"));
    EXPECT_EQ(r.lines()[1], "[heAT_]") << "Shift (16) toggles capitals";
    screen = r.screenAfter(stateParams(0, -1, -1, "\x08\x0D"));   // Backspace, then Enter
    EXPECT_EQ(u16At(screen, 12), 0);
    // Backspace removed the T, and Enter stored the rest as the last entry and left the page,
    // which clears the status word.
    EXPECT_EQ(r.sim.withState([](SimState &s) { return s.remote.lastEntry; }), "heA");

    r.screenAfter(stateParams(0x04));   // Up: back to Measure
    r.screenAfter(stateParams(0x04));   // Up wraps to About
    EXPECT_EQ(r.lines()[5], "> ABOUT");
}

TEST(SimRemoteScreen, TouchOpensTheEntryUnderItAndRotateTurnsTheScreen)
{
    Remote r;
    // Data Fields is the third entry: lines start at 36 and are 28 dots apart.
    auto screen = r.screenAfter(stateParams(0, 120, 36 + 2 * 28 + 4));
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(u16At(screen, 12), kSimStatusBarcode);
    screen = r.screenAfter(stateParams(0, 120, 5));   // the title bar: back to the menu
    EXPECT_EQ(u16At(screen, 12), 0);

    // Both bits in one frame: Down is applied before Enter, so the selection moves from Data
    // Fields to Rotate Screen and then opens it.
    screen = r.screenAfter(stateParams(0x08 | 0x01));   // Down to Rotate Screen, and Enter
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(u16At(screen, 12), kSimStatusLandscape);
    // The landscape image: 240 rows of 40 bytes, turned; the title bar fills the bottom rows.
    const auto image = imageOf(screen);
    // Byte 20 of the last of 240 rows of 40 bytes; 0xFF means all eight dots are dark, which is
    // the title bar turned to the bottom.
    EXPECT_EQ(image[239 * 40 + 20], 0xFF);
    // 240 rows of 40 bytes end at byte 9599, so byte 9600 is the first past the landscape image.
    EXPECT_EQ(image[9600], 0) << "nothing beyond the landscape image";
}

TEST(SimRemoteScreen, TheImageGoesOutTurnedSoTheUserSeesItUpright)
{
    Remote r;
    const auto canvas = r.sim.withState([](SimState &s) { return renderRemoteCanvas(s); });
    const auto image = imageOf(r.first[2]);
    int compared = 0;
    // Every 7th row and 3rd column gives 46 by 80, or 3680 samples.
    for (int y = 0; y < 320; y += 7) {
        for (int x = 0; x < 240; x += 3) {
            // The wire image is the canvas turned half a circle. Canvas point (0, 0) is wire point
            // (239, 319), found in byte 319 * 32 + 29 with mask 0x01, since rows are 32 bytes and
            // the leftmost dot is the high bit.
            const int wx = 239 - x;
            const int wy = 319 - y;
            const bool wire = (image[std::size_t(wy * 32 + wx / 8)] & (0x80 >> (wx % 8))) != 0;
            EXPECT_EQ(wire, canvas.dark(x, y)) << x << "," << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 3000);
    EXPECT_TRUE(canvas.dark(5, 5)) << "the title bar is dark";
}

TEST(SimRemoteScreen, StatusScriptPlainScreensAndRefresh)
{
    Remote scripted(R"({"remote": {"statusScript": [0, 8192, 4096], "screenStatus": 1}})");
    // Each script entry is ORed with screenStatus 1: 0 gives 0x0001, 8192 gives 0x2001 and 4096
    // gives 0x1001. Once the script runs out, its last entry repeats.
    EXPECT_EQ(u16At(scripted.first[2], 12), 0x0001);
    EXPECT_EQ(u16At(scripted.screenAfter(stateParams(0x08)), 12), 0x2001);
    EXPECT_EQ(u16At(scripted.screenAfter(stateParams(0x08)), 12), 0x1001);
    EXPECT_EQ(u16At(scripted.screenAfter(stateParams(0x08)), 12), 0x1001) << "the last entry stays";

    Remote plain(R"({"remote": {"plainScreens": true}})");
    const auto next = plain.screenAfter(stateParams(0x08));
    ASSERT_EQ(next.size(), 10258u);
    EXPECT_EQ(next[0], kScreenPlain);
    // Plain frames keep the screen address at byte 7, while compressed ones keep it at byte 6, as
    // the address checks below show.
    EXPECT_EQ(u32At(next, 7), kScreenAddress);
    EXPECT_TRUE(splitReply(next).wellFormed);
    const auto textEntry = plain.screenAfter(stateParams(0x01));
    EXPECT_EQ(textEntry[0], kScreenCompressed) << "a new status word needs a compressed screen";

    Remote streaming(R"({"remote": {"refreshMs": 20}})");
    const std::size_t sent = streaming.sim.unsolicitedSent();
    // With refreshMs set, the sim sends screens unasked; this waits up to 5000 for three more.
    EXPECT_TRUE(streaming.sim.waitForUnsolicited(sent + 3, 5000));
}

TEST(SimRemoteScreen, FaultsOnTheScreenStream)
{
    SimState state = defaultScenario(AnalyzerGeneration::V5_0).state;
    const auto good = buildRemoteFrame(kScreenCompressed, state);
    ASSERT_TRUE(splitReply(good).wellFormed);
    const auto goodImage = imageOf(good);

    // Builds one fault frame and expects it to arrive in a single piece.
    auto one = [&](SimRemoteFault fault, std::uint8_t type = kScreenCompressed) {
        const auto frames = buildRemoteFault(fault, type, state);
        EXPECT_EQ(frames.pieces.size(), 1u);
        return frames.pieces.front();
    };
    EXPECT_FALSE(splitReply(one(SimRemoteFault::BadChecksum)).wellFormed);
    const auto badEnd = one(SimRemoteFault::BadEndByte);
    EXPECT_EQ(badEnd.back(), 0x93);
    EXPECT_EQ(one(SimRemoteFault::UnknownType)[0], 0x99);
    const struct {
        std::uint8_t type;
        std::size_t below, above;
    } bounds[] = {{0x81, 17, 10258}, {0x82, 10257, 10259}, {0x94, 57, 15247}, {0xB3, 75, 77}, {0xA8, 9, 11}, {0xB7, 144, 346}};
    // For each frame type, the short frame's size and the length field at byte 1 of the long frame
    // must fall on the given bounds. For the plain type these sit one either side of its 10258
    // bytes.
    for (const auto &b : bounds) {
        EXPECT_EQ(one(SimRemoteFault::LengthBelow, b.type).size(), b.below) << int(b.type);
        EXPECT_EQ(u32At(one(SimRemoteFault::LengthAbove, b.type), 1), b.above) << int(b.type);
    }
    EXPECT_EQ(u32At(one(SimRemoteFault::OtherAddress), 6), kScreenAddress + 1);
    EXPECT_EQ(u32At(one(SimRemoteFault::OtherAddress, kScreenPlain), 7), kScreenAddress + 1);
    EXPECT_EQ(imageOf(one(SimRemoteFault::ZeroRuns)), goodImage) << "runs of 0 and negative runs add nothing";
    const auto overfilled = imageOf(one(SimRemoteFault::OverfilledRuns));
    EXPECT_TRUE(std::equal(overfilled.begin(), overfilled.begin() + 5120, goodImage.begin()));
    EXPECT_TRUE(std::all_of(overfilled.begin() + 5120, overfilled.end(), [](std::uint8_t b) { return b == 0; }));

    const auto split = buildRemoteFault(SimRemoteFault::Split, kScreenCompressed, state);
    ASSERT_EQ(split.pieces.size(), 2u);
    EXPECT_GT(split.pauseMs, 100) << "longer than the gap that ends a read";
    // Joined again, the two pieces are exactly the good frame, so the split changes only the
    // timing.
    auto joined = split.pieces[0];
    joined.insert(joined.end(), split.pieces[1].begin(), split.pieces[1].end());
    EXPECT_EQ(joined, good);
    const auto cut = buildRemoteFault(SimRemoteFault::Truncated, R_REMOTE_STATE, state);
    ASSERT_EQ(cut.pieces.size(), 1u);
    EXPECT_EQ(cut.pieces[0].size(), 38u);
}
