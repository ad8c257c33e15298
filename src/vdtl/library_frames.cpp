/*
 * Builds the four request frames the editor sends to the analyzer, with no I/O of its own, and
 * checks the checksum and length fields of frames that come back. sealFrame wraps each body with
 * the head, the checksum and the end byte. libraryAreaOf gives each library kind its type byte,
 * its fixed 4.0 base, its record offset and the tags of both analyzer generations. eraseDataOf
 * lays out the data the erase sub-command carries.
 */
#include "vdtl/library_frames.h"

#include "common/byte_writer.h"
#include "link/command_codes.h"
#include "link/frame.h"

#include <algorithm>

namespace {
constexpr std::uint32_t kRecordOffset = 0xCE;
constexpr std::uint32_t kSuperRecordOffset = 0xD0;

// Writes value little-endian at out[at..at+3], so 0x100000 gives 00 00 10 00; the caller keeps at
// + 4 within out.
void putU32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
} // namespace

LibraryArea libraryAreaOf(LibraryKind kind)
{
    // Normal, and any value outside the three kinds, falls through to the normal area after the
    // switch.
    switch (kind) {
    case LibraryKind::Additional:
        return {2, 0xE00000, kRecordOffset, "VDRC", "XDRC"};
    case LibraryKind::SuperAlloy:
        return {3, 0xE80000, kSuperRecordOffset, "VDRS", "XDRS"};
    case LibraryKind::Normal:
        break;
    }
    return {1, 0x100000, kRecordOffset, "WDRG", "XDRG"};
}

std::array<std::uint8_t, kConnectionStatusFrameSize> buildConnectionStatusFrame(std::uint8_t sequence)
{
    std::array<std::uint8_t, kConnectionStatusFrameSize> frame{};
    sealFrame(frame, R_CONNECTION_STATUS, sequence, 0);
    return frame;
}

std::array<std::uint8_t, kLibraryAddressFrameSize> buildLibraryAddressFrame(std::uint8_t sequence, std::uint8_t type)
{
    std::array<std::uint8_t, kLibraryAddressFrameSize> frame{};
    frame[kFrameBodyOffset] = type;
    sealFrame(frame, R_GET_LIBRARY_ADDRESS, sequence, 1);
    return frame;
}

std::array<std::uint8_t, kReadMemoryFrameSize> buildReadMemoryFrame(std::uint8_t sequence, std::uint32_t address,
                                                                    std::uint32_t count)
{
    std::array<std::uint8_t, kReadMemoryFrameSize> frame{};
    putU32(frame, kFrameBodyOffset, address);
    putU32(frame, kFrameBodyOffset + 4, count);
    sealFrame(frame, R_READ_MEMORY, sequence, 8);
    return frame;
}

std::size_t buildReprogramFrame(std::span<std::uint8_t> out, std::uint8_t sequence, std::uint8_t subCommand,
                                std::uint32_t address, std::span<const std::uint8_t> data)
{
    // The frame is the data plus 14 bytes of framing, sub-command and address, so 23 records of
    // 216 bytes give 4982.
    const std::size_t length = data.size() + kReprogramOverhead;
    if (length > out.size())
        return 0;
    out[kFrameBodyOffset] = subCommand;
    putU32(out, kFrameBodyOffset + 1, address);
    // The data starts after the sub-command byte and the 4-byte address.
    std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(kFrameBodyOffset + 5));
    return sealFrame(out, R_REPROGRAM, sequence, 5 + data.size());
}

bool frameChecksumMatches(std::span<const std::uint8_t> frame)
{
    if (frame.size() < kMinFrameLength)
        return false;
    // The stored checksum is the little-endian u16 just before the final end byte.
    const auto stored = static_cast<std::uint16_t>(frame[frame.size() - 3] | (frame[frame.size() - 2] << 8));
    return frameChecksum(frame) == stored;
}

std::uint32_t frameLengthField(std::span<const std::uint8_t> frame)
{
    if (frame.size() < kFrameHeadSize)
        return 0;
    // The length field is the four bytes after the command byte, little-endian.
    return static_cast<std::uint32_t>(frame[1]) | static_cast<std::uint32_t>(frame[2]) << 8 |
           static_cast<std::uint32_t>(frame[3]) << 16 | static_cast<std::uint32_t>(frame[4]) << 24;
}

std::array<std::uint8_t, kEraseDataSize> eraseDataOf(const LIBRARY_TAG &tag, const LIBRARY_HEADER &header)
{
    ByteWriter w(kEraseDataSize);
    writeLibraryTag(w, tag);
    writeLibraryHeader(w, header);
    std::array<std::uint8_t, kEraseDataSize> data{};
    // The tag (10 bytes) and the header (196) fill 206 bytes and the remaining 25 stay zero;
    // copy_n never takes more than 231.
    std::copy_n(w.bytes().begin(), std::min(w.size(), kEraseDataSize), data.begin());
    return data;
}
