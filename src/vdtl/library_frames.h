#pragma once
// The four commands the library editor speaks to the analyzer, built and checked without
// any I/O, and where the analyzer keeps each kind of alloy library.
//
//   R_CONNECTION_STATUS    9 bytes   reply 18: [6] status, [15..16] checksum, [17] end
//   R_GET_LIBRARY_ADDRESS 10 bytes   [6] type; reply 19: [6] status, [8..11] base address
//                                    (a 4.0 analyzer, which does not know the command,
//                                    answers with a bare 10-byte frame)
//   R_READ_MEMORY         17 bytes   [6..9] address, [10..13] count; reply count + 18:
//                                    [6] status, [7..10] address, [11..14] count, data
//   R_REPROGRAM       n + 14 bytes   [6] sub-command, [7..10] address, n data bytes;
//                                    reply 10: [6] status
//
// Every frame ends with the checksum (u16 LE, the sum of every other byte, the end byte
// included) and the end byte 0x92.

#include "vdtl/library_records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr std::size_t kConnectionStatusFrameSize = 9;
inline constexpr std::size_t kConnectionStatusReplySize = 18;
inline constexpr std::size_t kLibraryAddressFrameSize = 10;
inline constexpr std::size_t kLibraryAddressReplySize = 19;
// What a 4.0 analyzer answers to the address request.
inline constexpr std::size_t kOldAnalyzerReplySize = 10;
inline constexpr std::size_t kReadMemoryFrameSize = 17;
// A read reply: command, length, sequence and status first; on R_FAIL only the checksum
// and the end byte follow, otherwise address, count, the data, checksum and end byte.
inline constexpr std::size_t kReadReplyHeadSize = 7;
inline constexpr std::size_t kReadReplyFailTail = 3;
inline constexpr std::size_t kReadReplyOverhead = 18;
inline constexpr std::size_t kReadReplyDataOffset = 15;
inline constexpr std::size_t kReprogramOverhead = 14;
inline constexpr std::size_t kReprogramReplySize = 10;

// The last R_REPROGRAM frame as sent, and the data of the last good read reply.
inline constexpr std::size_t kFrameBufferSize = 5080;
inline constexpr std::size_t kReceiveBufferSize = 4980;

// The erase frame carries the tag record, the header and 25 further bytes (zeros here).
inline constexpr std::size_t kEraseDataSize = 231;
// Records a frame carries: a write block fits the frame buffer, a read block the receive
// buffer.
inline constexpr int kWriteBlockRecords = 23;
inline constexpr int kSuperWriteBlockRecords = 32;
inline constexpr int kReadBlockRecords = 23;
inline constexpr int kOldReadBlockRecords = 44;

// Where a kind of library lives. A 5.0 analyzer names the base in answer to the address
// request; a 4.0 analyzer keeps it at a fixed base. The header follows the 10-byte tag, the
// records follow at recordOffset.
struct LibraryArea {
    std::uint8_t type = 0;            // R_GET_LIBRARY_ADDRESS type byte: 1, 2, 3
    std::uint32_t fixedBase = 0;      // the 4.0 analyzer's tag address
    std::uint32_t recordOffset = 0;   // 0xCE, or 0xD0 for super-alloy records
    std::string_view tag40;           // the tag a 4.0 analyzer holds
    std::string_view tag50;           // the tag a 5.0 analyzer holds
};
LibraryArea libraryAreaOf(LibraryKind kind);
inline constexpr std::uint32_t kLibraryHeaderOffset = 10;
// A pre-4.0 library ("VDRG") on a 4.0 analyzer: no header, 112-byte records after the tag.
inline constexpr std::uint32_t kOldRecordsAddress = 0x10000A;

std::array<std::uint8_t, kConnectionStatusFrameSize> buildConnectionStatusFrame(std::uint8_t sequence);
std::array<std::uint8_t, kLibraryAddressFrameSize> buildLibraryAddressFrame(std::uint8_t sequence, std::uint8_t type);
std::array<std::uint8_t, kReadMemoryFrameSize> buildReadMemoryFrame(std::uint8_t sequence, std::uint32_t address,
                                                                    std::uint32_t count);
// The frame into `out`; its length, or 0 when it does not fit.
std::size_t buildReprogramFrame(std::span<std::uint8_t> out, std::uint8_t sequence, std::uint8_t subCommand,
                                std::uint32_t address, std::span<const std::uint8_t> data);

// The checksum a whole frame carries matches the sum of its bytes.
bool frameChecksumMatches(std::span<const std::uint8_t> frame);
// The length field of a frame whose head is there.
std::uint32_t frameLengthField(std::span<const std::uint8_t> frame);

// The erase frame's data: the tag record, the header and zeros to 231 bytes.
std::array<std::uint8_t, kEraseDataSize> eraseDataOf(const LIBRARY_TAG &tag, const LIBRARY_HEADER &header);
