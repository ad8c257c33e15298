/*
 * Builds good and deliberately faulty frames of the analyzer's remote protocol from the simulator
 * state. buildRemoteFrame chooses a builder for each frame type. buildRemoteFault starts from that
 * good frame and then alters it for the chosen fault, either resealing it with resealFrame or
 * building a new frame in its place. boundsOf gives each type's shortest and longest frame, which
 * the two length faults step one byte past. The result is a list of pieces and a pause, so Split
 * and Truncated can hand over parts of a single frame.
 */
#include "analyzer_sim/sim_remote_faults.h"

#include "analyzer_sim/sim_frame.h"
#include "analyzer_sim/sim_remote_screen.h"
#include "analyzer_sim/sim_responder.h"
#include "common/byte_writer.h"

namespace {

constexpr std::uint8_t kUnknownType = 0x99;
constexpr int kSplitPauseMs = 150;

// Shortest and longest whole-frame length in bytes for one frame type.
struct Bounds {
    std::size_t shortest;
    std::size_t longest;
};

Bounds boundsOf(std::uint8_t type)
{
    switch (type) {
    case R_REMOTE_STATE:
        return {kRemoteStateReply, kRemoteStateReply};
    case kScreenCompressed:
        return {18, 14 + kScreenImageSize + 3};
    case kScreenPlain:
        return {15 + kScreenImageSize + 3, 15 + kScreenImageSize + 3};
    case R_READ_STRUCTURE:
        return {58, 15246};
    case R_ANALYZER_INFO:
        return {145, 345};
    // Any type not listed is taken as a frame of exactly 10 bytes.
    default:
        return {10, 10};
    }
}

// The status bits derived from the page, combined with the bits the scenario sets in screenStatus.
std::uint16_t statusOf(const SimState &state)
{
    return std::uint16_t(remoteScreenStatus(state.remote) | state.remote.screenStatus);
}

// A screen image given by the scenario is used in place of the rendered one.
std::vector<std::uint8_t> screenImage(const SimState &state)
{
    return state.remote.screen.empty() ? remoteScreenImage(state) : state.remote.screen;
}

// A compressed screen frame whose code goes in unchanged after the address, a zero word and the
// status, so a fault can supply code the encoder would never produce.
std::vector<std::uint8_t> compressedWithCode(const SimState &state, std::uint32_t address,
                                             const std::vector<std::uint8_t> &code)
{
    ByteWriter w;
    w.u32(address);
    w.u16(0);
    w.u16(statusOf(state));
    w.bytes(code);
    return encodeFrame(kScreenCompressed, state.remote.displayFlags, w.bytes());
}

// A zero-filled frame of exactly length bytes, sealed with the given type; length must be at least
// kMinFrameLength.
std::vector<std::uint8_t> frameOfLength(std::uint8_t type, std::size_t length)
{
    std::vector<std::uint8_t> body(length - kMinFrameLength, 0);
    std::vector<std::uint8_t> frame(length, 0);
    sealFrame(frame, type, 0, body.size());
    return frame;
}

std::vector<std::uint8_t> firstHalf(const std::vector<std::uint8_t> &frame)
{
    // The first size/2 bytes, rounded down: a 15-byte frame splits into 7 and 8.
    return {frame.begin(), frame.begin() + std::ptrdiff_t(frame.size() / 2)};
}

} // namespace

std::vector<std::uint8_t> buildRemoteFrame(std::uint8_t type, const SimState &state)
{
    switch (type) {
    case kScreenCompressed:
        return buildScreenFrame(screenImage(state), statusOf(state), state.remote.displayFlags);
    case kScreenPlain:
        return buildPlainScreenFrame(screenImage(state));
    case R_REMOTE_STATE:
        return encodeReply(R_REMOTE_STATE, 0, R_SUCCESS,
                           std::vector<std::uint8_t>(kRemoteStateReply - kMinReplyLength, 0));
    case R_ANALYZER_INFO:
        return buildAnalyzerInfoFrame(state, 0);
    case R_READ_STRUCTURE:
        // With no readings, the frame is a zero-body frame of the type's shortest length.
        if (!state.readings.empty())
            return buildReadingFrame(state.readings.front(), 0);
        return frameOfLength(R_READ_STRUCTURE, boundsOf(R_READ_STRUCTURE).shortest);
    default:
        return buildStatusReply(type, 0, R_SUCCESS);
    }
}

SimFaultFrames buildRemoteFault(SimRemoteFault fault, std::uint8_t type, const SimState &state)
{
    SimFaultFrames out;
    std::vector<std::uint8_t> frame = buildRemoteFrame(type, state);
    switch (fault) {
    case SimRemoteFault::BadChecksum:
        // The one fault that is not resealed after the change.
        frame[frame.size() - 3] ^= 0x01;
        break;
    case SimRemoteFault::BadEndByte:
        frame.back() = R_END_COMMAND + 1;
        // Resealed after the end byte is changed, so the end byte is the only fault in the frame.
        resealFrame(frame);
        break;
    case SimRemoteFault::UnknownType:
        frame = buildStatusReply(kUnknownType, 0, R_SUCCESS);
        break;
    case SimRemoteFault::LengthBelow:
        frame = frameOfLength(type, boundsOf(type).shortest - 1);
        break;
    case SimRemoteFault::LengthAbove:
        frame = frameOfLength(type, boundsOf(type).longest + 1);
        break;
    case SimRemoteFault::OtherAddress:
        if (type == kScreenPlain) {
            // A plain screen gets the byte at offset 7 raised by one and is resealed; any other
            // type becomes a compressed screen at the next address.
            frame[7] += 1;
            resealFrame(frame);
        } else {
            frame = compressedWithCode(state, kScreenAddress + 1, encodeScreenImage(screenImage(state)));
        }
        break;
    case SimRemoteFault::Split:
        // Returns early with the two halves and a pause, so the frame is not pushed a third time
        // below.
        out.pieces.push_back(firstHalf(frame));
        out.pieces.emplace_back(frame.begin() + std::ptrdiff_t(frame.size() / 2), frame.end());
        out.pauseMs = kSplitPauseMs;
        return out;
    case SimRemoteFault::Truncated:
        out.pieces.push_back(firstHalf(frame));
        return out;
    case SimRemoteFault::ZeroRuns: {
        // A fixed code prefix goes in front of the image's normal encoding.
        std::vector<std::uint8_t> code{0xAA, 0x00, 0x00, 0x55, 0xAA, 0x80, 0x00, 0x55, 0xAA, 0xFF, 0xFF, 0x55};
        const auto rest = encodeScreenImage(screenImage(state));
        code.insert(code.end(), rest.begin(), rest.end());
        frame = compressedWithCode(state, kScreenAddress, code);
        break;
    }
    case SimRemoteFault::OverfilledRuns: {
        // The first half of the image, then a run far longer than the rest, then more.
        auto image = screenImage(state);
        // Only half the image is encoded; the bytes pushed after it form the run that reaches past
        // the image's end.
        image.resize(kScreenImageSize / 2);
        std::vector<std::uint8_t> code = encodeScreenImage(image);
        for (const std::uint8_t b : {0xAA, 0x7F, 0xFF, 0x00, 0x12, 0x34})
            code.push_back(b);
        frame = compressedWithCode(state, kScreenAddress, code);
        break;
    }
    }
    out.pieces.push_back(std::move(frame));
    return out;
}
