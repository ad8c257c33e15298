/*
 * Converts between Windows-1252 bytes and UTF-8, and gives locale-free byte helpers: trimming,
 * ASCII case folding, line reading, hex digits, printf formatting and atof/atoi-style parsing. One
 * way runs byte to code point (codePointOf, through kHigh for 0x80..0x9F) to UTF-8 (appendUtf8);
 * the other runs UTF-8 sequence to code point to byte (byteOf, a reverse scan of kHigh). Both
 * number parsers use numberStart for the leading white space and sign.
 */
#include "common/text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <istream>
#include <vector>

namespace {
// Code points of bytes 0x80..0x9F in Windows-1252; 0 where the byte is undefined
// (those map to the C1 control of the same value, as the system's own conversion does).
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Only 0x80..0x9F go through kHigh; every other byte is its own code point, and so is a byte whose
// kHigh entry is 0.
char32_t codePointOf(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0 && kHigh[byte - 0x80] != 0)
        return kHigh[byte - 0x80];
    return byte;
}

// Code points from codePointOf never pass 0xFFFF, since kHigh holds char16_t, so three bytes
// always suffice; 0xE9 gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The inverse of codePointOf: a code point that is its own byte returns at once, the rest are
// searched in kHigh, a hole in kHigh maps its own C1 value back, and -1 means no Windows-1252 byte
// exists.
int byteOf(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == cp)
            return 0x80 + i;
        if (kHigh[i] == 0 && cp == static_cast<char32_t>(0x80 + i))
            return 0x80 + i;
    }
    return -1;
}
} // namespace

std::string cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        appendUtf8(out, codePointOf(static_cast<unsigned char>(c)));
    return out;
}

std::string utf8ToCp1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t cp = 0;
        // The lead byte fixes the sequence length and its payload bits; a stray continuation byte
        // or a lead of 0xF8 or more leaves length at 0.
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
        }
        // Invalid covers a bad lead, a sequence cut off by the end of the text and a missing
        // continuation byte; in each case only the lead byte is copied and decoding restarts at
        // the next byte.
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        const int b = byteOf(cp);
        // A four-byte sequence decodes above 0xFFFF, which byteOf never finds, so it always
        // becomes '?'.
        out += b < 0 ? '?' : static_cast<char>(b);
        i += length;
    }
    return out;
}

bool isSpaceByte(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trimRight(std::string_view text)
{
    auto end = text.size();
    while (end > 0 && isSpaceByte(text[end - 1]))
        --end;
    return std::string(text.substr(0, end));
}

std::string trimLeft(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && isSpaceByte(text[begin]))
        ++begin;
    return std::string(text.substr(begin));
}

std::string trim(std::string_view text)
{
    return trimLeft(trimRight(text));
}

namespace {
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

std::string toUpperAscii(std::string_view text)
{
    std::string out(text);
    for (auto &c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string formatText(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass, with a null buffer, only measures the length; it works on a copy because a
    // va_list cannot be used again after vsnprintf has consumed it.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (length > 0) {
        // One byte more for the NUL that vsnprintf writes; the string keeps only length bytes.
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        out.assign(buffer.data(), static_cast<std::size_t>(length));
    }
    va_end(args);
    return out;
}

namespace {
// Where the digits start, past leading white space and one sign, as atof and atoi read it.
std::size_t numberStart(std::string_view text, bool &negative)
{
    std::size_t i = 0;
    while (i < text.size() && isSpaceByte(text[i]))
        ++i;
    negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}
} // namespace

double textToDouble(std::string_view text)
{
    bool negative = false;
    const std::size_t i = numberStart(text, negative);
    // from_chars takes no sign of its own beyond '-' and no leading '+', so the sign is
    // handled here and the rest is the longest number prefix.
    double value = 0.0;
    const char *first = text.data() + i;
    const char *last = text.data() + text.size();
    // numberStart has already taken one sign, so a second one, as in "+-5", gives 0.
    if (first < last && *first != '-' && *first != '+') {
        const auto result = std::from_chars(first, last, value, std::chars_format::general);
        if (result.ec == std::errc::invalid_argument)
            value = 0.0;
        // A result out of range leaves value as from_chars set it (infinity or 0), like strtod.
    }
    // "  -2.5x" skips the spaces, records the sign, parses 2.5, stops at x and yields -2.5.
    return negative ? -value : value;
}

bool readTextLine(std::istream &in, std::string &line)
{
    if (!std::getline(in, line))
        return false;
    // getline leaves the CR of a CR LF line end, so it is dropped here; a CR anywhere else in the
    // line stays.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int textToInt(std::string_view text)
{
    bool negative = false;
    std::size_t i = numberStart(text, negative);
    std::int64_t value = 0;
    // The cap at INT_MAX + 1 keeps the sum from overflowing 64 bits and is exactly -INT_MIN, so
    // "-2147483648" gives INT_MIN while "99999999999" clamps to INT_MAX.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<std::int64_t>(INT_MAX) + 1)
            value = static_cast<std::int64_t>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}
