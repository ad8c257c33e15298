#pragma once
// One frame of the wire protocol, encoded and decoded without any I/O, so that the PC side
// and the simulated analyzer share the same code.
//
//   [0] command code   [1..4] total length (u32 LE, the whole frame)   [5] sequence byte
//   [6..]  parameters and data (a reply: [6] status, [7..] payload)
//   [len-3..len-2] checksum (u16 LE)   [len-1] end byte R_END_COMMAND
//
// The checksum is the sum, modulo 65536, of every byte of the frame except the two checksum
// bytes themselves; it covers the end byte, so it is computed once the end byte is in place.

#include "link/command_codes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

inline constexpr std::size_t kFrameHeadSize = 5;        // command byte and length field
inline constexpr std::size_t kFrameSequenceOffset = 5;
inline constexpr std::size_t kFrameBodyOffset = 6;      // first parameter; a reply's status
inline constexpr std::size_t kReplyStatusOffset = 6;
inline constexpr std::size_t kReplyPayloadOffset = 7;
inline constexpr std::size_t kFrameTrailerSize = 3;     // checksum and end byte
inline constexpr std::uint8_t kFrameEnd = R_END_COMMAND;

// A frame without parameters: head, sequence byte, checksum and end byte.
inline constexpr std::size_t kMinFrameLength = kFrameHeadSize + 1 + kFrameTrailerSize;
// A reply carries a status byte as well.
inline constexpr std::size_t kMinReplyLength = kMinFrameLength + 1;
// No frame carries more than this many data bytes.
inline constexpr std::size_t kMaxDataSize = 100000;
// The largest frame the data limit allows: an R_READ_USERMODE reply, whose data follows a
// 16-byte head (status, one byte, address and count), plus checksum and end byte.
inline constexpr std::size_t kMaxFrameLength = 16 + kMaxDataSize + kFrameTrailerSize;

// Checksum of a whole frame as it lies in `frame` (length field ignored; the last three bytes
// are taken as checksum and end byte). Frames shorter than the trailer give 0.
std::uint16_t frameChecksum(std::span<const std::uint8_t> frame);

// The frame for `command` with `body` between the sequence byte and the checksum. The result
// is empty when the frame would exceed kMaxFrameLength.
std::vector<std::uint8_t> encodeFrame(std::uint8_t command, std::uint8_t sequence,
                                      std::span<const std::uint8_t> body);
// The same into a caller's buffer; returns the frame length, or 0 when it does not fit the
// buffer or kMaxFrameLength.
std::size_t encodeFrameInto(std::span<std::uint8_t> out, std::uint8_t command, std::uint8_t sequence,
                            std::span<const std::uint8_t> body);
// Completes a frame whose body already lies at kFrameBodyOffset of `out`: writes the head,
// the sequence byte, the end byte and the checksum. Returns the frame length, or 0 when the
// frame would not fit `out` or kMaxFrameLength.
std::size_t sealFrame(std::span<std::uint8_t> out, std::uint8_t command, std::uint8_t sequence,
                      std::size_t bodySize);
// A reply frame: the status byte, then the payload.
std::vector<std::uint8_t> encodeReply(std::uint8_t command, std::uint8_t sequence, std::uint8_t status,
                                      std::span<const std::uint8_t> payload);

enum class FrameCheck {
    Ok,
    Incomplete,  // more bytes are needed: `length` says how many the frame takes in all
    BadLength,   // the length field is below the minimum or above kMaxFrameLength
    BadEnd,      // the last byte is not the end byte
    BadChecksum, // the checksum does not match
};

struct DecodedFrame {
    FrameCheck check = FrameCheck::Incomplete;
    // Bytes the frame takes: the length field once the head is there (kFrameHeadSize before).
    std::size_t length = kFrameHeadSize;
    std::uint8_t command = 0;
    std::uint8_t sequence = 0;
    std::uint16_t receivedChecksum = 0;
    std::uint16_t computedChecksum = 0;
    // Bytes between the sequence byte and the checksum; set for Ok and BadChecksum.
    std::span<const std::uint8_t> body;
};

// Checks the frame at the start of `bytes` from the outside in: the head is there, the length
// is within [minLength, kMaxFrameLength], the whole frame is there, the end byte, then the
// checksum. Bytes after the frame are ignored, so a stream reader can decode as it gathers.
DecodedFrame decodeFrame(std::span<const std::uint8_t> bytes, std::size_t minLength = kMinFrameLength);
