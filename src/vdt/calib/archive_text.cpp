/*
 * Writes and reads texts with the archive's escalating length prefix.
 */
#include "vdt/calib/archive_text.h"

namespace {
constexpr std::uint8_t kByteEscape = 0xFF;
constexpr std::uint16_t kWordEscape = 0xFFFF;
// A 16-bit length of 0xFFFE marks a wide-character text, which these files never hold.
constexpr std::uint16_t kWideMarker = 0xFFFE;
} // namespace

void writeArchiveText(ByteWriter &w, std::string_view text)
{
    const std::size_t n = text.size();
    // A 254-character text takes one length byte; texts of 255 or 300 characters take 0xFF and a
    // 16-bit length.
    if (n < kByteEscape) {
        w.u8(static_cast<std::uint8_t>(n));
    } else if (n < kWideMarker) {
        w.u8(kByteEscape);
        w.u16(static_cast<std::uint16_t>(n));
    } else {
        w.u8(kByteEscape);
        w.u16(kWordEscape);
        w.u32(static_cast<std::uint32_t>(n));
    }
    w.text(text);
}

std::optional<std::string> readArchiveText(ByteReader &r)
{
    std::size_t n = r.u8();
    if (n == kByteEscape) {
        n = r.u16();
        // Wide-character texts are refused.
        if (n == kWideMarker) {
            r.seek(r.size() + 1); // fails the reader
            return std::nullopt;
        }
        if (n == kWordEscape)
            n = r.u32();
    }
    // A length larger than the bytes left fails the reader, so the caller gets nothing rather than
    // a short text.
    if (!r.ok() || n > r.remaining()) {
        r.seek(r.size() + 1);
        return std::nullopt;
    }
    const auto bytes = r.bytes(n);
    return std::string(bytes.begin(), bytes.end());
}
