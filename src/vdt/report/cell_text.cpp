#include "vdt/report/cell_text.h"

#include "common/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

// A large file formats a quarter of a million numbers: they are written by integer
// arithmetic where that gives printf's digits exactly.
//
// Every number of a reading is a float, and a float's 24-bit mantissa times 10^N (N up to
// 8) fits a double's 53 bits: the product is exact, and rounding it to an integer (to
// nearest, ties to even, as printf rounds the exact value) gives the digits by integer
// arithmetic. Other numbers, and products of 10^18 and more, go through to_chars.
char *writeFixed(char *out, double v, int precision)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (precision >= 0 && precision <= 8 && std::fabs(v) <= std::numeric_limits<float>::max()
        && static_cast<double>(static_cast<float>(v)) == v) {
        const double scaled = std::fabs(v) * kPowersOfTen[precision];
        if (scaled < 1e18) {
            auto n = static_cast<std::uint64_t>(scaled);
            const double fraction = scaled - static_cast<double>(n); // exact as well
            if (fraction > 0.5 || (fraction == 0.5 && (n & 1) != 0))
                ++n;
            char digits[32];
            char *const end = digits + sizeof digits;
            char *p = end;
            for (int i = 0; i < precision; ++i, n /= 10)
                *--p = static_cast<char>('0' + n % 10);
            if (precision > 0)
                *--p = '.';
            do {
                *--p = static_cast<char>('0' + n % 10);
                n /= 10;
            } while (n != 0);
            if (std::signbit(v))
                *--p = '-';
            return std::copy(p, end, out);
        }
    }
    const auto [end, ec] = std::to_chars(out, out + kFixedRoom, v, std::chars_format::fixed, precision);
    return ec == std::errc{} ? end : nullptr;
}

std::string fixedText(double v, int precision)
{
    char buffer[kFixedRoom];
    if (const char *end = writeFixed(buffer, v, precision))
        return std::string(static_cast<const char *>(buffer), end);
    return formatText("%.*f", precision, v);
}

std::string decimalText(std::uint32_t v)
{
    char buffer[16];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, ec == std::errc{} ? end : buffer);
}

// A valid date has a year of 100 to 9999 and every other field in two digits, so the
// digits are written directly.
std::string readingTimeText(std::span<const std::uint8_t, READING_STAMP_SIZE> stamp)
{
    const CivilDateTime dt = decodeReadingStamp(stamp);
    if (!isValidCivilDateTime(dt))
        return "Invalid";
    char buffer[16];
    char *p = std::to_chars(buffer, buffer + 4, dt.year).ptr;
    const auto twoDigits = [&p](char before, int v) {
        *p++ = before;
        *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
    };
    twoDigits('-', dt.month);
    twoDigits('-', dt.day);
    twoDigits(' ', dt.hour);
    twoDigits(':', dt.minute);
    return std::string(buffer, p);
}

std::string_view trimmedRight(std::string_view text)
{
    while (!text.empty() && isSpaceByte(text.back()))
        text.remove_suffix(1);
    return text;
}

ColonParts colonParts(std::string_view text, std::size_t maxParts)
{
    ColonParts parts;
    maxParts = std::min(maxParts, parts.part.size());
    std::size_t pos = 0;
    while (parts.count < maxParts) {
        while (pos < text.size() && text[pos] == ':')
            ++pos;
        if (pos >= text.size())
            break;
        const auto end = text.find(':', pos);
        parts.part[parts.count++] = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (end == std::string_view::npos)
            break;
        pos = end;
    }
    return parts;
}

std::string alloyMarkText(std::string_view value)
{
    const ColonParts parts = colonParts(value.substr(0, 32), 2);
    if (parts.count == 2 && static_cast<float>(textToDouble(parts.part[1])) < 0.0f) {
        std::string second(parts.part[1]);
        std::replace(second.begin(), second.end(), '-', '*');
        return std::string(parts.part[0]) + ":" + second;
    }
    return std::string(value);
}

bool alloyFlagMask(std::string_view value, std::uint32_t &mask)
{
    const ColonParts parts = colonParts(value, 1);
    if (parts.count == 0)
        return false;
    mask = static_cast<std::uint32_t>(textToInt(parts.part[0]));
    return true;
}

std::string paintDepthText(float depthIndex)
{
    const float v = depthIndex;
    if (v > 50) {
        const float q = v - 60;
        return q < 0 ? std::string("<1 mm. ") : fixedText(q, 2) + " mm.";
    }
    if (v > 14) {
        const float q = v - 20;
        return q < 0 ? std::string("<0.05 in. ") : fixedText(q, 2) + " in.";
    }
    return fixedText(v, 2);
}
