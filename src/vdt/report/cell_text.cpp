#include "vdt/report/cell_text.h"

#include "common/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace {
// "00" to "99", for writing two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

constexpr std::uint64_t kPowersOfTenU64[] = {1ull,
                                             10ull,
                                             100ull,
                                             1000ull,
                                             10000ull,
                                             100000ull,
                                             1000000ull,
                                             10000000ull,
                                             100000000ull,
                                             1000000000ull,
                                             10000000000ull,
                                             100000000000ull,
                                             1000000000000ull,
                                             10000000000000ull,
                                             100000000000000ull,
                                             1000000000000000ull,
                                             10000000000000000ull,
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};

// The number of decimal digits of n (1 for 0).
int digitCount(std::uint64_t n)
{
    // 1233 / 4096 is just above log10(2): from the bits of n, the digits of the power of
    // two below it, one short when n reaches the next power of ten.
    const int below = (std::bit_width(n | 1) * 1233) >> 12;
    return below + ((n | 1) >= kPowersOfTenU64[below] ? 1 : 0);
}

// The digits of n, exactly `digits` of them (leading zeros where n has fewer), ending
// at end.
void writeDigitsBackwards(char *end, std::uint64_t n, int digits)
{
    for (; digits >= 2; digits -= 2) {
        const auto pair = static_cast<std::size_t>(n % 100) * 2;
        n /= 100;
        *--end = kDigitPairs[pair + 1];
        *--end = kDigitPairs[pair];
    }
    if (digits == 1)
        *--end = static_cast<char>('0' + n % 10);
}
// "%.Pf" of n / 10^P. The common precisions divide by a constant, which the compiler
// turns into a multiplication.
template <int P>
char *writeScaled(char *out, std::uint64_t n)
{
    constexpr std::uint64_t scale = kPowersOfTenU64[P];
    const std::uint64_t whole = n / scale;
    const int wholeDigits = digitCount(whole);
    out += wholeDigits;
    writeDigitsBackwards(out, whole, wholeDigits);
    *out++ = '.';
    out += P;
    writeDigitsBackwards(out, n - whole * scale, P);
    return out;
}

char *writeScaled(char *out, std::uint64_t n, int precision)
{
    const std::uint64_t scale = kPowersOfTenU64[precision];
    const std::uint64_t whole = n / scale;
    const int wholeDigits = digitCount(whole);
    out += wholeDigits;
    writeDigitsBackwards(out, whole, wholeDigits);
    if (precision > 0) {
        *out++ = '.';
        out += precision;
        writeDigitsBackwards(out, n - whole * scale, precision);
    }
    return out;
}
} // namespace

// A large file formats millions of numbers: they are written by integer arithmetic where
// that gives printf's digits exactly.
//
// Every number of a reading is a float, and a float's 24-bit mantissa times 10^N (N up to
// 8) fits a double's 53 bits: the product is exact, and rounding it to an integer (to
// nearest, ties to even, as printf rounds the exact value) gives the digits by integer
// arithmetic. Other numbers, and products of 10^18 and more, go through to_chars.
namespace {
// printf's digits of "%.Nf" of |v| as one integer (n / 10^N is the number), when the
// integer arithmetic gives them.
bool scaledDigits(double v, int precision, std::uint64_t &n)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (precision < 0 || precision > 8 || !(std::fabs(v) <= std::numeric_limits<float>::max())
        || static_cast<double>(static_cast<float>(v)) != v)
        return false;
    const double scaled = std::fabs(v) * kPowersOfTen[precision];
    if (scaled >= 1e18)
        return false;
    n = static_cast<std::uint64_t>(scaled);
    const double fraction = scaled - static_cast<double>(n); // exact as well
    if (fraction > 0.5 || (fraction == 0.5 && (n & 1) != 0))
        ++n;
    return true;
}
} // namespace

char *writeFixed(char *out, double v, int precision)
{
    std::uint64_t n = 0;
    if (scaledDigits(v, precision, n)) {
        if (std::signbit(v))
            *out++ = '-';
        switch (precision) {
        case 2:
            return writeScaled<2>(out, n);
        case 3:
            return writeScaled<3>(out, n);
        case 6:
            return writeScaled<6>(out, n);
        default:
            return writeScaled(out, n, precision);
        }
    }
    const auto [end, ec] = std::to_chars(out, out + kFixedRoom, v, std::chars_format::fixed, precision);
    return ec == std::errc{} ? end : nullptr;
}

std::size_t fixedSize(double v, int precision)
{
    std::uint64_t n = 0;
    if (scaledDigits(v, precision, n)) {
        // n holds the digits of the whole number and then precision more.
        const auto whole = static_cast<std::size_t>(std::max(digitCount(n) - precision, 1));
        return (std::signbit(v) ? 1 : 0) + whole + (precision > 0 ? 1 + static_cast<std::size_t>(precision) : 0);
    }
    return fixedText(v, precision).size();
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
    return std::string(buffer, writeDecimal(buffer, v));
}

char *writeDecimal(char *out, std::uint32_t v)
{
    const int digits = digitCount(v);
    writeDigitsBackwards(out + digits, v, digits);
    return out + digits;
}

std::string readingTimeText(std::span<const std::uint8_t, READING_STAMP_SIZE> stamp)
{
    char buffer[16];
    return std::string(buffer, writeReadingTime(buffer, stamp));
}

// A valid date has a year of 100 to 9999 and every other field in two digits, so the
// digits are written directly.
char *writeReadingTime(char *out, std::span<const std::uint8_t, READING_STAMP_SIZE> stamp)
{
    const CivilDateTime dt = decodeReadingStamp(stamp);
    if (!isValidCivilDateTime(dt)) {
        constexpr std::string_view kInvalid = "Invalid";
        return std::copy(kInvalid.begin(), kInvalid.end(), out);
    }
    char *p = std::to_chars(out, out + 4, dt.year).ptr;
    const auto twoDigits = [&p](char before, int v) {
        *p++ = before;
        *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
    };
    twoDigits('-', dt.month);
    twoDigits('-', dt.day);
    twoDigits(' ', dt.hour);
    twoDigits(':', dt.minute);
    return p;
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
