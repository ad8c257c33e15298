/*
 * Checks the link's frame layer in three parts: how CRemoteCommand::BuildFrame lays out each
 * request and moves the shared sequence counter, how decodeFrame judges raw bytes, and how
 * parseReply fills a CRemoteCommand from a reply. Requests are built through the object's fields,
 * then checked against a golden byte string or decoded again. Replies are made with encodeReply
 * and parsed into one reply object per fixture. The sequence counter is global, so tests that
 * compare sequence values set it first with setSequenceCounter.
 */
#include "common/scripted_prompter.h"
#include "link/analyzer_memory.h"
#include "link/frame.h"
#include "link/remote_command.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Copies a span into a vector so gtest can compare and print it.
Bytes bytesOf(std::span<const std::uint8_t> s)
{
    return Bytes(s.begin(), s.end());
}

// Little-endian: u32le(0x12345) gives 45 23 01 00, and the golden frame's size 8 appears as 08 00
// 00 00.
Bytes u32le(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// Joins the parts in order, so frame bodies can be written as address, count and data pieces.
Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

// Reading the golden bytes: 82 is the command, 11 00 00 00 the length 17, 00 the sequence, 00 00
// F6 00 the address, 08 00 00 00 the size, 23 02 the checksum in little-endian and 92 the end
// byte. The counter starts at 0xFF, so the build wraps it and the sequence byte comes out 00.
TEST(Frame, GoldenReadMemoryFrameComesOutByteForByte)
{
    ScriptedPrompter prompter;
    setSequenceCounter(0xFF);
    auto command = std::make_unique<CRemoteCommand>();
    command->m_cCommand = R_READ_MEMORY;
    command->m_nAddress = kFirmwareTagAddress;
    command->m_nDataSize = 8;
    ASSERT_EQ(command->BuildFrame(prompter), 1);
    EXPECT_EQ(bytesOf(command->frame()), (Bytes{0x82, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF6, 0x00, 0x08,
                                                0x00, 0x00, 0x00, 0x23, 0x02, 0x92}));
    EXPECT_EQ(currentSequence(), 0x00);
    EXPECT_EQ(command->ComputeChecksum(), 0x0223);
    EXPECT_TRUE(prompter.prompts().empty());
}

// At kMaxDataSize the frame is 17 bytes longer than the data: 9 of framing plus 8 for address and
// count. The counter goes from 7 to 8. One byte more is refused before the counter moves, the
// frame length drops to 0 and the prompt quotes the limit and the requested size.
TEST(Frame, DataSizeLimitIsCheckedBeforeTheCounterMoves)
{
    ScriptedPrompter prompter;
    setSequenceCounter(7);
    auto command = std::make_unique<CRemoteCommand>();
    command->m_cCommand = R_WRITE_MEMORY;
    command->m_nDataSize = kMaxDataSize;
    ASSERT_EQ(command->BuildFrame(prompter), 1);
    EXPECT_EQ(command->m_nFrameLength, kMaxDataSize + 17);
    EXPECT_EQ(decodeFrame(command->frame()).check, FrameCheck::Ok);
    EXPECT_EQ(currentSequence(), 8);

    command->m_nDataSize = kMaxDataSize + 1;
    EXPECT_EQ(command->BuildFrame(prompter), 0);
    EXPECT_EQ(command->m_nFrameLength, 0u);
    EXPECT_EQ(currentSequence(), 8);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{
                                    "The requested date size is not allowed.\nLimit = 100000, Requested =  100001"});
}

// One object is set up once and only m_cCommand changes per row, so each row shows which fields
// that code's layout reads. R_ERASE_BLOCK takes only the low byte 0x45 of m_nArgument, while
// R_READ_STRUCTURE takes all four bytes. R_REPROGRAM takes the sub-command, the address and the
// three data bytes, but no count.
TEST(Frame, EveryCommandOfTheMainProgramHasItsLayout)
{
    struct Case {
        std::uint8_t code;
        Bytes params; // bytes 6 .. length-4
    };
    ScriptedPrompter prompter;
    auto command = std::make_unique<CRemoteCommand>();
    command->m_nAddress = 0x00E60000;
    command->m_nDataSize = 3;
    command->m_nArgument = 0x00012345;
    command->m_cSubCommand = R_REPROGRAM_WRITE;
    command->m_cUserModeId = 40;
    command->m_cAreaType = AREA_USERS;
    command->dataArea()[0] = 0x03;
    command->dataArea()[1] = 0x11;
    command->dataArea()[2] = 0x7F;
    const Case cases[] = {
        {R_WRITE_MEMORY, concat({u32le(0xE60000), u32le(3), {0x03, 0x11, 0x7F}})},
        {R_READ_MEMORY, concat({u32le(0xE60000), u32le(3)})},
        {R_ERASE_BLOCK, {0x45}},
        {R_STRUCT_MEMORY, {}},
        {R_READ_STRUCTURE, u32le(0x12345)},
        {R_REPROGRAM, concat({{R_REPROGRAM_WRITE}, u32le(0xE60000), {0x03, 0x11, 0x7F}})},
        {R_CONNECTION_STATUS, {}},
        {R_COMMAND_A5, {}},
        {R_STOP_MEASUREMENT, {}},
        {R_READ_USERMODE, {40}},
        {R_READING_LIST, {}},
        {R_GET_LIBRARY_ADDRESS, {AREA_USERS}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(commandName(c.code)));
        command->m_cCommand = c.code;
        ASSERT_EQ(command->BuildFrame(prompter), 1);
        const auto decoded = decodeFrame(command->frame());
        ASSERT_EQ(decoded.check, FrameCheck::Ok);
        // The length is the empty-body frame plus the parameters. The sequence equals the counter
        // read after the build, because BuildFrame advances the counter before it writes the byte.
        EXPECT_EQ(decoded.length, kMinFrameLength + c.params.size());
        EXPECT_EQ(decoded.command, c.code);
        EXPECT_EQ(decoded.sequence, currentSequence());
        EXPECT_EQ(bytesOf(decoded.body), c.params);
    }
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST(Frame, CodesWithoutAFrameBuildNothing)
{
    ScriptedPrompter prompter;
    auto command = std::make_unique<CRemoteCommand>();
    // Known to the program but never built: silent. Anything else: the message.
    for (const std::uint8_t code : {R_WRITE_REGISTERS, R_TOUCH_SCREEN, R_BUTTONS, R_WRITE_STRUCTURE}) {
        command->m_cCommand = code;
        EXPECT_EQ(command->BuildFrame(prompter), 1);
        EXPECT_EQ(command->m_nFrameLength, 0u);
    }
    EXPECT_TRUE(prompter.prompts().empty());
    // These five codes each return 1 with a frame length of 0, just like the silent group. Only
    // the five identical prompts set them apart.
    for (const std::uint8_t code : {R_BEGIN_COMMANDS, R_REMOTE_CONTROL, R_ANALYZER_INFO, std::uint8_t{0x10},
                                    std::uint8_t{0xB9}}) {
        command->m_cCommand = code;
        EXPECT_EQ(command->BuildFrame(prompter), 1);
        EXPECT_EQ(command->m_nFrameLength, 0u);
    }
    EXPECT_EQ(prompter.texts(), std::vector<std::string>(5, "Unrecognized command being send!"));
}

// Decode order shown by the cases: too few bytes for the head gives Incomplete with length
// kFrameHeadSize. A declared length below the minimum or above kMaxFrameLength gives BadLength
// before any wait for the body. A short body gives Incomplete with the full declared length. After
// that comes the end-byte check, then the checksum check.
TEST(Frame, DecodeChecksFromTheOutsideIn)
{
    // A reply with a status byte and a four-byte value: 9 framing bytes plus 5 gives 14 bytes.
    const Bytes good = encodeReply(R_CONNECTION_STATUS, 9, R_SUCCESS, u32le(0));
    auto withByte = [&](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    struct Case {
        const char *name;
        Bytes bytes;
        FrameCheck check;
        std::size_t length;
    };
    // Byte 1 is the low byte of the length field, so withByte(1, 8) declares an 8-byte frame, one
    // below the 9-byte minimum. Byte 8 lies inside the value, and size-3 is the low checksum byte.
    const Case cases[] = {
        {"good", good, FrameCheck::Ok, good.size()},
        {"head only partly there", Bytes(good.begin(), good.begin() + 4), FrameCheck::Incomplete, kFrameHeadSize},
        {"body not yet there", Bytes(good.begin(), good.end() - 1), FrameCheck::Incomplete, good.size()},
        {"length below a frame", withByte(1, 8), FrameCheck::BadLength, kFrameHeadSize},
        {"length above the largest frame", concat({{R_READ_MEMORY}, u32le(kMaxFrameLength + 1)}),
         FrameCheck::BadLength, kFrameHeadSize},
        {"no end byte", withByte(good.size() - 1, 0x93), FrameCheck::BadEnd, good.size()},
        {"payload disturbed", withByte(8, 0x11), FrameCheck::BadChecksum, good.size()},
        {"checksum disturbed", withByte(good.size() - 3, 0x00), FrameCheck::BadChecksum, good.size()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto decoded = decodeFrame(c.bytes);
        EXPECT_EQ(decoded.check, c.check);
        EXPECT_EQ(decoded.length, c.length);
    }
    // A reply needs its status byte: a bare 9-byte frame is too short for one.
    EXPECT_EQ(decodeFrame(encodeFrame(R_CONNECTION_STATUS, 1, {}), kMinReplyLength).check, FrameCheck::BadLength);
    // Trailing bytes of the next frame are left alone.
    Bytes two = concat({good, good});
    // Decoding stops at the declared length, so a second frame right behind the first does not
    // change the result.
    EXPECT_EQ(decodeFrame(two).check, FrameCheck::Ok);
}

// The body holds control bytes and 0x92, the end byte, with no escaping. The frame is exactly the
// minimum plus the body, and a body one byte too large for kMaxFrameLength makes encodeFrame
// return an empty vector.
TEST(Frame, ControlBytesPassThroughEncodeAndDecodeUnchanged)
{
    const Bytes raw{0x03, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0x92, 0x00, 0xFF};
    const Bytes frame = encodeFrame(R_WRITE_MEMORY, 0x13, raw);
    ASSERT_EQ(frame.size(), kMinFrameLength + raw.size());
    const auto decoded = decodeFrame(frame);
    ASSERT_EQ(decoded.check, FrameCheck::Ok);
    EXPECT_EQ(decoded.sequence, 0x13);
    EXPECT_EQ(bytesOf(decoded.body), raw);
    EXPECT_TRUE(encodeFrame(R_WRITE_MEMORY, 0, Bytes(kMaxFrameLength - kMinFrameLength + 1)).empty());
}

// --- replies ---

namespace {

// Each test gets a fresh reply object. Several tests first parse a good reply to load known
// values, then check which of them a later reply leaves alone.
struct ReplyFixture : ::testing::Test {
    std::unique_ptr<CRemoteCommand> reply = std::make_unique<CRemoteCommand>();
};

} // namespace

// parseReply reads address and count from the body and copies count bytes into the data area.
// m_nFrameLength records the whole frame size.
TEST_F(ReplyFixture, ReadMemoryReplyFillsTheDataArea)
{
    const Bytes data{'V', 'L', 'A', 'C', '4', '.', '0', '0'};
    const Bytes frame = encodeReply(R_READ_MEMORY, 0, R_SUCCESS, concat({u32le(kFirmwareTagAddress), u32le(8), data}));
    EXPECT_EQ(parseReply(frame, *reply), ReplyKind::Known);
    EXPECT_TRUE(reply->m_bChecksumGood);
    EXPECT_TRUE(reply->m_bReplyIntact);
    EXPECT_EQ(reply->m_cCommand, R_READ_MEMORY);
    EXPECT_EQ(reply->m_nAddress, kFirmwareTagAddress);
    EXPECT_EQ(bytesOf(reply->data()), data);
    EXPECT_EQ(reply->m_nFrameLength, frame.size());
}

// The R_FAIL reply updates status, frame length and checksum fields. The address 0x100 and the
// data AA BB from the earlier success stay as they were.
TEST_F(ReplyFixture, FailedReplyUpdatesOnlyStatusLengthAndChecksum)
{
    parseReply(encodeReply(R_READ_MEMORY, 0, R_SUCCESS, concat({u32le(0x100), u32le(2), {0xAA, 0xBB}})), *reply);
    const Bytes failed = encodeReply(R_READ_MEMORY, 0, R_FAIL, concat({u32le(0x200), u32le(1), {0xCC}}));
    parseReply(failed, *reply);
    EXPECT_EQ(reply->m_cStatus, R_FAIL);
    EXPECT_EQ(reply->m_nFrameLength, failed.size());
    EXPECT_TRUE(reply->m_bChecksumGood);
    EXPECT_EQ(reply->m_wReceivedChecksum, frameChecksum(failed));
    EXPECT_EQ(reply->m_nAddress, 0x100u);
    EXPECT_EQ(bytesOf(reply->data()), (Bytes{0xAA, 0xBB}));
}

// Every frame here has a good checksum but a count or size that does not fit. Each sets
// m_bReplyIntact false and keeps the first reply's address and data. Examples are a count of 50
// with 2 bytes present, kMaxDataSize+1, and a user-mode count of 0xFFFFFFFF.
TEST_F(ReplyFixture, DataCountsThatDoNotFitAreNeverCopied)
{
    parseReply(encodeReply(R_READ_MEMORY, 0, R_SUCCESS, concat({u32le(0x100), u32le(2), {0xAA, 0xBB}})), *reply);
    struct Case {
        const char *name;
        Bytes frame;
    };
    const Case cases[] = {
        {"count past the frame", encodeReply(R_READ_MEMORY, 0, R_SUCCESS, concat({u32le(0x300), u32le(50), {1, 2}}))},
        {"count over the data area",
         encodeReply(R_READ_MEMORY, 0, R_SUCCESS, concat({u32le(0x300), u32le(kMaxDataSize + 1), Bytes(16, 1)}))},
        {"no room for address and count", encodeReply(R_READ_MEMORY, 0, R_SUCCESS, Bytes{1, 2, 3})},
        {"user mode count past the frame",
         encodeReply(R_READ_USERMODE, 0, R_SUCCESS, concat({{39}, u32le(0xEA0000), u32le(0xFFFFFFFF), {9}}))},
        {"connection status without its value", encodeReply(R_CONNECTION_STATUS, 0, R_SUCCESS, Bytes{0, 0})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        parseReply(c.frame, *reply);
        EXPECT_TRUE(reply->m_bChecksumGood);
        EXPECT_FALSE(reply->m_bReplyIntact);
        EXPECT_EQ(reply->m_nAddress, 0x100u);
        EXPECT_EQ(bytesOf(reply->data()), (Bytes{0xAA, 0xBB}));
    }
}

// Wrong end byte, two bytes cut off, one byte extra, or a 9-byte frame with no status byte: each
// clears m_bChecksumGood and leaves m_nDeviceStatus at its preset 5. m_nFrameLength still records
// the bytes received.
TEST_F(ReplyFixture, ShortOrUnterminatedRepliesCountAsBadChecksum)
{
    const Bytes good = encodeReply(R_CONNECTION_STATUS, 0, R_SUCCESS, u32le(0));
    Bytes unterminated = good;
    unterminated.back() = 0x00;
    Bytes truncated(good.begin(), good.end() - 2);
    Bytes longer = good;
    longer.push_back(0x92);
    const Bytes nine = encodeFrame(R_CONNECTION_STATUS, 0, {});
    for (const Bytes *frame : std::initializer_list<const Bytes *>{&unterminated, &truncated, &longer, &nine}) {
        reply->m_nDeviceStatus = 5;
        parseReply(*frame, *reply);
        EXPECT_FALSE(reply->m_bChecksumGood);
        EXPECT_EQ(reply->m_nDeviceStatus, 5u);
        EXPECT_EQ(reply->m_nFrameLength, frame->size());
    }
}

TEST_F(ReplyFixture, FieldsOfTheSmallReplies)
{
    // Only the first four-byte value becomes the device status; the trailing 0xDEAD is ignored.
    parseReply(encodeReply(R_CONNECTION_STATUS, 0, R_SUCCESS, concat({u32le(1), u32le(0xDEAD)})), *reply);
    EXPECT_EQ(reply->m_nDeviceStatus, 1u);

    // The leading byte 0 gives kAreaPresent, and the next four bytes give the address.
    parseReply(encodeReply(R_GET_LIBRARY_ADDRESS, 0, R_SUCCESS, concat({{0}, u32le(0xE60000), u32le(0)})), *reply);
    EXPECT_EQ(reply->m_cAreaStatus, kAreaPresent);
    EXPECT_EQ(reply->m_nAddress, 0xE60000u);
    // The bare 10-byte answer of a 4.0 analyzer reports no area.
    parseReply(encodeReply(R_GET_LIBRARY_ADDRESS, 0, R_SUCCESS, {}), *reply);
    EXPECT_TRUE(reply->m_bReplyIntact);
    EXPECT_EQ(reply->m_cAreaStatus, kAreaNotReported);
    EXPECT_EQ(reply->m_nAddress, 0u);

    const Bytes body{0x10, 0x20, 0x30};
    // A structure reply is not split into fields; its whole body is exposed through payload().
    parseReply(encodeReply(R_READ_STRUCTURE, 0, R_SUCCESS, body), *reply);
    EXPECT_EQ(bytesOf(reply->payload()), body);

    const Bytes mode{1, 2, 3, 4};
    // User-mode layout: mode id 40, then address, count and the count bytes.
    parseReply(encodeReply(R_READ_USERMODE, 0, R_SUCCESS, concat({{40}, u32le(0xEC0000), u32le(4), mode})), *reply);
    EXPECT_EQ(reply->m_nAddress, 0xEC0000u);
    EXPECT_EQ(bytesOf(reply->data()), mode);
}

// A code is reported as UnknownCommand only on a success status. An R_FAIL reply with an
// unexpected code is classed Known, and the status is recorded in both cases.
TEST_F(ReplyFixture, UnexpectedCodesAreReportedButStillJudgedByStatus)
{
    EXPECT_EQ(parseReply(encodeReply(R_ANALYZER_INFO, 0, R_SUCCESS, {}), *reply), ReplyKind::UnknownCommand);
    EXPECT_EQ(reply->m_cStatus, R_SUCCESS);
    EXPECT_EQ(parseReply(encodeReply(0x10, 0, R_SUCCESS, {}), *reply), ReplyKind::UnknownCommand);
    EXPECT_EQ(parseReply(encodeReply(R_READ_REGISTERS, 0, R_SUCCESS, {}), *reply), ReplyKind::UnknownCommand);
    EXPECT_EQ(parseReply(encodeReply(R_ANALYZER_INFO, 0, R_FAIL, {}), *reply), ReplyKind::Known);
    EXPECT_EQ(parseReply(encodeReply(R_WRITE_MEMORY, 0, R_SUCCESS, {}), *reply), ReplyKind::Known);
}
