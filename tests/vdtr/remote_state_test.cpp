// The remote-state record, its setters and the state sender's pass.

#include "link/frame.h"
#include "vdtr/remote_state.h"

#include <gtest/gtest.h>

namespace {

using Clock = CRemoteState::Clock;
// Reply timeout that every pass() hands to TakeFrameToSend; a pending reply blocks sending for 999
// ms and is given up once 1001 ms have passed.
constexpr auto kTimeout = std::chrono::milliseconds(1000);

// Reads a little-endian 16-bit word, with f[at] as the low byte and f[at + 1] as the high byte:
// f[26] = 0x91 and f[27] = 0x08 give 0x0891.
std::uint16_t at16(const StateFrame &f, std::size_t at)
{
    return std::uint16_t(f[at] | f[at + 1] << 8);
}

// One sender on a clock that moves only by hand: pass() gives TakeFrameToSend a generator that
// returns the current sequence and then steps it, so a test can set the next number before a pass.
struct Sender {
    CRemoteState state;
    std::uint8_t sequence = 0;
    Clock::time_point now = Clock::now();
    std::optional<StateFrame> pass() { return state.TakeFrameToSend([this] { return sequence++; }, now, kTimeout); }
};

} // namespace

// A fresh record has only four non-zero bytes, and it is neither armed nor waiting for a reply.
TEST(RemoteState, StartsAsAnEmptyStateFrame)
{
    CRemoteState state;
    const StateFrame f = state.snapshot();
    StateFrame expected{};
    expected[0] = 0xB3;
    expected[1] = 75;
    expected[26] = 0x91;
    expected[74] = 0x92;
    EXPECT_EQ(f, expected);
    EXPECT_FALSE(state.armed());
    EXPECT_FALSE(state.replyPending());
}

TEST(RemoteState, OneFrameCarriesTheInputGatheredAndComesOutSealed)
{
    Sender s;
    // Without ArmRemoteState nothing goes out, even though no reply is pending.
    EXPECT_FALSE(s.pass()) << "nothing armed, nothing sent";
    // A key clicked twice within one period is one change; a long press sets the state too.
    s.state.SetKeyState(kKeyUp, 0);
    s.state.SetKeyState(kKeyUp, kKeyUp);
    s.state.SetTouch(120, 300, kTouchWaiting);
    s.state.AddTypedKey('A');
    s.state.ArmRemoteState();
    s.sequence = 41;
    const auto frame = s.pass();
    ASSERT_TRUE(frame);
    const StateFrame &f = *frame;
    // The sequence was set to 41 just before the pass, so the generator's value lands in byte 5.
    EXPECT_EQ(f[5], 41);
    EXPECT_EQ(at16(f, 10), kKeyUp);
    EXPECT_EQ(at16(f, 12), 0) << "the key-state word always goes out as 0";
    EXPECT_EQ(at16(f, 18), 120);
    EXPECT_EQ(at16(f, 20), 300);
    // Byte 26 keeps the empty record's 0x91, and byte 27 goes from 0 to 0x08 because input was
    // gathered; once the frame is sent, the record goes back to 0x0091.
    EXPECT_EQ(at16(f, 26), 0x0891);
    EXPECT_EQ(f[38], 1);
    EXPECT_EQ(f[39], 'A');
    // The checksum word at byte 72 is taken over the finished frame, so decodeFrame accepts it.
    EXPECT_EQ(at16(f, 72), frameChecksum(f));
    EXPECT_EQ(decodeFrame(f).check, FrameCheck::Ok);

    // Sent: the record is clear again and a reply is awaited.
    const StateFrame after = s.state.snapshot();
    EXPECT_EQ(at16(after, 10), 0);
    EXPECT_EQ(at16(after, 26), 0x0091);
    EXPECT_EQ(after[38], 0);
    EXPECT_FALSE(s.state.armed());
    EXPECT_TRUE(s.state.replyPending());
}

TEST(RemoteState, InputGathersWhileAReplyIsPendingAndGoesOutTogether)
{
    Sender s;
    s.state.SetKeyState(kKeyEnter, 0);
    s.state.ArmRemoteState();
    ASSERT_TRUE(s.pass());

    s.state.SetKeyState(kKeyLeft, 0);
    s.state.ArmRemoteState();
    s.state.SetTouch(10, 20, kTouchWaiting);
    s.state.AddTypedKey('7');
    s.state.ArmRemoteState();
    // While the first reply is pending the pass gives nothing, even though the record has been
    // armed twice more.
    EXPECT_FALSE(s.pass());
    EXPECT_TRUE(s.state.armed()) << "still waiting to go";

    // With the reply cleared, all three inputs, gathered under two arms, leave in one frame.
    s.state.ClearPending();
    const auto frame = s.pass();
    ASSERT_TRUE(frame);
    EXPECT_EQ(at16(*frame, 10), kKeyLeft);
    EXPECT_EQ(at16(*frame, 18), 10);
    EXPECT_EQ((*frame)[39], '7');
    // The first frame took 0, and the refused pass called no generator, so this frame carries 1.
    EXPECT_EQ((*frame)[5], 1);
}

TEST(RemoteState, AnAnswerThatNeverComesIsGivenUpAfterASecond)
{
    Sender s;
    s.state.ArmRemoteState();
    ASSERT_TRUE(s.pass());
    s.state.SetKeyState(kKeyDown, 0);
    s.state.ArmRemoteState();
    s.now += std::chrono::milliseconds(999);
    // At 999 ms the reply is still awaited and the armed key waits with it.
    EXPECT_FALSE(s.pass());
    // At 1001 ms the timeout has passed, so the pending reply is dropped and the gathered key goes
    // out.
    s.now += std::chrono::milliseconds(2);
    const auto frame = s.pass();
    ASSERT_TRUE(frame);
    EXPECT_EQ(at16(*frame, 10), kKeyDown);
}

TEST(RemoteState, TheTwentyNinthTypedKeyTakesTheFirstPlace)
{
    CRemoteState state;
    // Letters 'a' to 'z', then 'a' and 'b' again, fill bytes 39 to 66 under a count of 28 at byte
    // 38.
    for (int i = 0; i < 28; ++i)
        state.AddTypedKey(std::uint8_t('a' + i % 26));
    EXPECT_EQ(state.snapshot()[38], 28);
    state.AddTypedKey('Z');
    const StateFrame f = state.snapshot();
    // The 29th key starts over: the count drops to 1 and 'Z' overwrites byte 39, while byte 40
    // still holds the 'b' typed when i was 1.
    EXPECT_EQ(f[38], 1);
    EXPECT_EQ(f[39], 'Z');
    EXPECT_EQ(f[40], 'b');
}

TEST(RemoteState, ATextOfTwentyNineCharactersFitsAndThirtyDoNot)
{
    CRemoteState state;
    const std::string fits(29, 'x');
    // The text is written from byte 38, over the typed-key count, and must leave byte 67 zero; 30
    // characters are refused and nothing is changed or armed.
    EXPECT_FALSE(state.SetRemoteText(fits + "y"));
    EXPECT_FALSE(state.armed());
    EXPECT_EQ(state.snapshot()[38], 0);
    EXPECT_TRUE(state.SetRemoteText(fits));
    EXPECT_TRUE(state.armed());
    const StateFrame f = state.snapshot();
    EXPECT_EQ(std::string(f.begin() + 38, f.begin() + 67), fits);
    EXPECT_EQ(f[67], 0);
    // A shorter text later leaves nothing of the longer one behind.
    EXPECT_TRUE(state.SetRemoteText("Heat"));
    // "Heat" fills bytes 38 to 41, and bytes 42 and 43, which held 'x', now read 0.
    EXPECT_EQ(state.snapshot()[42], 0);
    EXPECT_EQ(state.snapshot()[43], 0);
}
