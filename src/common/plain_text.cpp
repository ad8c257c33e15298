/*
 * Byte-level text helpers: an in-place exclusive-or over a buffer up to its first NUL, for char
 * and byte spans alike, a comparison that reads every byte of the longer text, and a
 * digit-or-point test.
 */
#include "common/plain_text.h"

#include <algorithm>

namespace {
template <typename Byte>
std::size_t scramble(std::span<Byte> text, std::uint8_t key)
{
    std::size_t i = 0;
    // The bound is tested before the byte is read, so a span without a NUL ends at its size.
    for (; i < text.size() && text[i] != Byte{0}; ++i)
        text[i] = static_cast<Byte>(static_cast<std::uint8_t>(text[i]) ^ key);
    return i;
}
} // namespace

std::size_t ScrambleText(std::span<char> text, std::uint8_t key)
{
    return scramble(text, key);
}

std::size_t ScrambleText(std::span<std::uint8_t> text, std::uint8_t key)
{
    return scramble(text, key);
}

bool EqualKeys(std::string_view a, std::string_view b)
{
    // Every byte of the longer text is looked at, whatever the shorter one holds.
    const std::size_t length = std::max(a.size(), b.size());
    // A length mismatch alone forces false: "a" and "a" followed by a NUL byte differ, although
    // the padding reads 0 for both.
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < length; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        difference |= x ^ y;
    }
    return difference == 0;
}

bool IsDigitOrPoint(char c)
{
    return (c >= '0' && c <= '9') || c == '.';
}

bool IsNumeric(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), IsDigitOrPoint);
}
