#pragma once
// The remote control's frames on the wire, both ways: the short frames it sends (start and
// stop of a measurement, a batch, the remote-control request and release) and the bounds
// every frame the analyzer sends must keep before anything of it is read.
//
//   to the analyzer                        from the analyzer
//   0xB2 start measurement   10 bytes      0xB3 reply to a state frame     76 bytes
//   0xA6 stop measurement     9 bytes      0xA6/0xA8/0xB2/0xB4 replies     10 bytes
//   0xB4 start batch         19 bytes      0x81 compressed screen     18..10257 bytes
//   0xA8 remote control      10 bytes      0x82 plain screen              10258 bytes
//   0xB3 remote state        75 bytes      0x94 one reading           54..15246 bytes
//                                          0xB7 analyzer information   145 or 345 bytes

#include "link/command_codes.h"

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kFrameHead = 6;            // type, length, sequence or flags
inline constexpr std::size_t kStateFrameSize = 75;
inline constexpr std::size_t kStateReplySize = 76;
inline constexpr std::size_t kShortReplySize = 10;
// A compressed screen: head, address, 2 bytes, status word, at least one code byte, trailer.
inline constexpr std::size_t kMinCompressedScreen = 18;
// Its code never needs more room than the image itself.
inline constexpr std::size_t kMaxCompressedScreen = 14 + 10240 + 3;
inline constexpr std::size_t kPlainScreenSize = 10258;
// A reading: head, status byte, at least a body's 44-byte header, trailer.
inline constexpr std::size_t kMinReadingFrame = 7 + 44 + 3;
inline constexpr std::size_t kMaxReadingFrame = 15246;
// The information frame: 100-byte block from analyzers that send the version code 0x2211,
// 300 bytes from the others; then 15 bytes of version text and 16 more.
inline constexpr std::uint16_t kShortInfoCode = 0x2211;
inline constexpr std::size_t kShortInfoFrame = 11 + 100 + 15 + 16 + 3;
inline constexpr std::size_t kLongInfoFrame = 11 + 300 + 15 + 16 + 3;
// The largest frame the receiver takes at all.
inline constexpr std::size_t kMaxReceivedFrame = kMaxReadingFrame;

// Start-measurement parameters: the Start button and command, and the space bar.
inline constexpr std::uint8_t kStartFromButton = 5;
inline constexpr std::uint8_t kStartFromSpaceBar = 6;
// What an R_REMOTE_CONTROL frame asks for: remote operation, and its end.
inline constexpr std::uint8_t kRemoteRequest = '%';
inline constexpr std::uint8_t kRemoteRelease = '0';

std::array<std::uint8_t, 10> BuildStartMeasurement(std::uint8_t sequence, std::uint8_t parameter);
std::array<std::uint8_t, 9> BuildStopMeasurement(std::uint8_t sequence);
std::array<std::uint8_t, 19> BuildStartBatch(std::uint8_t sequence, std::uint16_t readings, std::uint16_t duration,
                                             std::uint16_t delay);
std::array<std::uint8_t, 10> BuildRemoteControl(std::uint8_t sequence, std::uint8_t what);

// The frame types the analyzer sends.
bool isReceivedType(std::uint8_t type);
// The head's length within its type's bounds (replies exactly their size, screens and
// readings within their limits, the information frame one of its two sizes).
bool isAllowedLength(std::uint8_t type, std::uint32_t length);
