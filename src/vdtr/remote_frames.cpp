/*
 * Builds the fixed-size frames the remote control writes and judges the head of every frame the
 * analyzer sends. Each builder lays out its body bytes and hands them, with the command and
 * sequence byte, to the link's frame encoder, which fills an array sized for that command. The two
 * checks work together: a type must first be one the analyzer sends, then its length must fit that
 * type's bounds.
 */
#include "vdtr/remote_frames.h"

#include "link/command_codes.h"
#include "link/frame.h"

#include <span>

namespace {

// N is always the body's size plus 9, as each builder passes it: 10 for a one-byte body, 9 for
// none, 19 for the batch's ten bytes.
template <std::size_t N>
std::array<std::uint8_t, N> seal(std::uint8_t command, std::uint8_t sequence, std::span<const std::uint8_t> body)
{
    std::array<std::uint8_t, N> frame{};
    encodeFrameInto(frame, command, sequence, body);
    return frame;
}

} // namespace

std::array<std::uint8_t, 10> BuildStartMeasurement(std::uint8_t sequence, std::uint8_t parameter)
{
    const std::uint8_t body[] = {parameter};
    return seal<10>(R_START_MEASUREMENT, sequence, body);
}

std::array<std::uint8_t, 9> BuildStopMeasurement(std::uint8_t sequence)
{
    return seal<9>(R_STOP_MEASUREMENT, sequence, {});
}

std::array<std::uint8_t, 19> BuildStartBatch(std::uint8_t sequence, std::uint16_t readings, std::uint16_t duration,
                                             std::uint16_t delay)
{
    // Each value goes low byte first: 300 readings (0x012C) become 0x2C, 0x01; the last four body
    // bytes stay zero.
    const std::uint8_t body[10] = {std::uint8_t(readings), std::uint8_t(readings >> 8), std::uint8_t(duration),
                                   std::uint8_t(duration >> 8), std::uint8_t(delay), std::uint8_t(delay >> 8),
                                   0, 0, 0, 0};
    return seal<19>(R_START_BATCH, sequence, body);
}

std::array<std::uint8_t, 10> BuildRemoteControl(std::uint8_t sequence, std::uint8_t what)
{
    const std::uint8_t body[] = {what};
    return seal<10>(R_REMOTE_CONTROL, sequence, body);
}

bool isReceivedType(std::uint8_t type)
{
    switch (type) {
    case kScreenCompressed:
    case kScreenPlain:
    case R_READ_STRUCTURE:
    case R_STOP_MEASUREMENT:
    case R_REMOTE_CONTROL:
    case R_START_MEASUREMENT:
    case R_REMOTE_STATE:
    case R_START_BATCH:
    case R_ANALYZER_INFO:
        return true;
    default:
        return false;
    }
}

// A type not listed returns false, so an unknown type fails here as well as in isReceivedType.
bool isAllowedLength(std::uint8_t type, std::uint32_t length)
{
    switch (type) {
    case R_REMOTE_STATE:
        // Its refusal may carry the status alone, as the other replies do.
        return length == kStateReplySize || length == kShortReplySize;
    case R_STOP_MEASUREMENT:
    case R_REMOTE_CONTROL:
    case R_START_MEASUREMENT:
    case R_START_BATCH:
        return length == kShortReplySize;
    case kScreenCompressed:
        // A 17-byte frame is refused, and so is a 10258-byte one, which only the plain screen's
        // type may have.
        return length >= kMinCompressedScreen && length <= kMaxCompressedScreen;
    case kScreenPlain:
        return length == kPlainScreenSize;
    case R_READ_STRUCTURE:
        return length >= kMinReadingFrame && length <= kMaxReadingFrame;
    case R_ANALYZER_INFO:
        // Only the length is checked: a 145-byte frame passes here whatever version code its block
        // carries.
        return length == kShortInfoFrame || length == kLongInfoFrame;
    default:
        return false;
    }
}
