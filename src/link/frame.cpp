/*
 * Builds frames in a caller's buffer or a new vector and checks received ones. encodeFrame and
 * encodeReply size a vector and hand it to encodeFrameInto, which places the body and leaves head
 * and trailer to sealFrame. decodeFrame tells a stream reader whether to wait, drop or accept.
 */
#include "link/frame.h"

#include "common/byte_reader.h"

#include <cstring>

std::uint16_t frameChecksum(std::span<const std::uint8_t> frame)
{
    if (frame.size() < kFrameTrailerSize)
        return 0;
    unsigned sum = 0;
    // For a 9-byte frame this adds bytes 0 to 5 and skips the checksum bytes 6 and 7; the end byte
    // 8 is added next.
    for (std::size_t i = 0; i + kFrameTrailerSize < frame.size(); ++i)
        sum += frame[i];
    sum += frame.back();
    return static_cast<std::uint16_t>(sum);
}

std::size_t sealFrame(std::span<std::uint8_t> out, std::uint8_t command, std::uint8_t sequence,
                      std::size_t bodySize)
{
    // The body may hold at most kMaxFrameLength minus 9, that is 100010 bytes; testing that first
    // also keeps the sum in the second test from wrapping.
    if (bodySize > kMaxFrameLength - kMinFrameLength || kMinFrameLength + bodySize > out.size())
        return 0;
    const std::size_t length = kMinFrameLength + bodySize;
    out[0] = command;
    out[1] = static_cast<std::uint8_t>(length);
    out[2] = static_cast<std::uint8_t>(length >> 8);
    out[3] = static_cast<std::uint8_t>(length >> 16);
    out[4] = static_cast<std::uint8_t>(length >> 24);
    out[kFrameSequenceOffset] = sequence;
    out[length - 1] = kFrameEnd;
    // The end byte is written first because the checksum covers it.
    const std::uint16_t checksum = frameChecksum(out.first(length));
    out[length - 3] = static_cast<std::uint8_t>(checksum);
    out[length - 2] = static_cast<std::uint8_t>(checksum >> 8);
    return length;
}

std::size_t encodeFrameInto(std::span<std::uint8_t> out, std::uint8_t command, std::uint8_t sequence,
                            std::span<const std::uint8_t> body)
{
    if (body.size() > kMaxFrameLength - kMinFrameLength || kMinFrameLength + body.size() > out.size())
        return 0;
    // memmove, because the body may already lie inside out and overlap its destination.
    if (!body.empty())
        std::memmove(out.data() + kFrameBodyOffset, body.data(), body.size());
    return sealFrame(out, command, sequence, body.size());
}

std::vector<std::uint8_t> encodeFrame(std::uint8_t command, std::uint8_t sequence,
                                      std::span<const std::uint8_t> body)
{
    if (body.size() > kMaxFrameLength - kMinFrameLength)
        return {};
    std::vector<std::uint8_t> frame(kMinFrameLength + body.size());
    // The size was checked above and the vector fits exactly, so the returned length is not
    // needed.
    encodeFrameInto(frame, command, sequence, body);
    return frame;
}

std::vector<std::uint8_t> encodeReply(std::uint8_t command, std::uint8_t sequence, std::uint8_t status,
                                      std::span<const std::uint8_t> payload)
{
    std::vector<std::uint8_t> body;
    body.reserve(1 + payload.size());
    body.push_back(status);
    body.insert(body.end(), payload.begin(), payload.end());
    return encodeFrame(command, sequence, body);
}

DecodedFrame decodeFrame(std::span<const std::uint8_t> bytes, std::size_t minLength)
{
    DecodedFrame result;
    if (bytes.size() < kFrameHeadSize)
        return result;
    ByteReader head(bytes.first(kFrameHeadSize));
    result.command = head.u8();
    const std::uint32_t length = head.u32();
    // A bad length is rejected from the head alone, so the reader never waits for the bytes it
    // promises; a length field of 0 or 200000 fails here.
    if (length < minLength || length < kMinFrameLength || length > kMaxFrameLength) {
        result.check = FrameCheck::BadLength;
        return result;
    }
    result.length = length;
    // Check stays Incomplete; length tells the reader how many bytes to gather.
    if (bytes.size() < length)
        return result;

    const auto frame = bytes.first(length);
    result.sequence = frame[kFrameSequenceOffset];
    result.receivedChecksum = static_cast<std::uint16_t>(frame[length - 3] | (frame[length - 2] << 8));
    // For BadEnd the sequence and received checksum are already filled in, and body stays empty.
    if (frame[length - 1] != kFrameEnd) {
        result.check = FrameCheck::BadEnd;
        return result;
    }
    result.computedChecksum = frameChecksum(frame);
    result.body = frame.subspan(kFrameBodyOffset, length - kMinFrameLength);
    result.check = result.computedChecksum == result.receivedChecksum ? FrameCheck::Ok : FrameCheck::BadChecksum;
    return result;
}
