/*
 * Writes and reads the framework's length-prefixed archive texts. The writer picks the shortest of
 * the three length forms, and the reader follows the same forms back but refuses the
 * wide-character mark.
 */
#include "readings/archive_string.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"

#include <cstdint>

namespace {
constexpr std::uint8_t kLongerLength = 0xFF;
constexpr std::uint16_t kWideMark = 0xFFFE;
constexpr std::uint16_t kLongestLength = 0xFFFF;
} // namespace

void writeArchiveString(ByteWriter &w, std::string_view text)
{
    const std::size_t length = text.size();
    // A length of 255 already takes the second form, because a single 0xFF byte means a wider
    // length follows; 300 is written as 0xFF and then 300 in 16 bits.
    if (length < kLongerLength) {
        w.u8(static_cast<std::uint8_t>(length));
    } else if (length < kWideMark) {
        w.u8(kLongerLength);
        w.u16(static_cast<std::uint16_t>(length));
    } else {
        w.u8(kLongerLength);
        w.u16(kLongestLength);
        w.u32(static_cast<std::uint32_t>(length));
    }
    w.text(text);
}

bool readArchiveString(ByteReader &r, std::string &text)
{
    std::size_t length = r.u8();
    if (length == kLongerLength) {
        length = r.u16();
        if (length == kWideMark)
            return false;
        if (length == kLongestLength)
            length = r.u32();
    }
    // The length is checked against the bytes left before any are taken, so an oversized 32-bit
    // length returns false with text untouched.
    if (!r.ok() || length > r.remaining())
        return false;
    const auto characters = r.bytes(length);
    text.assign(reinterpret_cast<const char *>(characters.data()), characters.size());
    return r.ok();
}
