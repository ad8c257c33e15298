#pragma once
// The texts a reading's numbers and fields become in report rows and in exported
// workbooks: printf's fixed forms without its cost, the reading time, the colon-separated
// alloy marks and the paint depth.

#include "readings/reading_records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Room for printf's "%.Nf" of any double with N <= 8 (a 309-digit integer part at most).
inline constexpr std::size_t kFixedRoom = 400;

// Writes printf's "%.Nf" of a number at out (kFixedRoom bytes) and returns its end, or
// null when it did not fit.
char *writeFixed(char *out, double v, int precision);
// printf's "%.Nf" of a number.
std::string fixedText(double v, int precision);
// The size of that text.
std::size_t fixedSize(double v, int precision);
// "%u" of a number.
std::string decimalText(std::uint32_t v);
// The same at out (10 bytes of room); the end.
char *writeDecimal(char *out, std::uint32_t v);

// "%Y-%m-%d %H:%M" of a reading stamp (seconds dropped), or "Invalid" when the stamp is
// not a calendar date and time of day.
std::string readingTimeText(std::span<const std::uint8_t, READING_STAMP_SIZE> stamp);
// The same at out (16 bytes of room); the end.
char *writeReadingTime(char *out, std::span<const std::uint8_t, READING_STAMP_SIZE> stamp);

// trimRight without the copy, for names that are only looked up.
std::string_view trimmedRight(std::string_view text);

// A text's first ':'-separated parts (at most two), as strtok finds them: leading and
// repeated ':' separate nothing. The parts point into the text.
struct ColonParts {
    std::array<std::string_view, 2> part;
    std::size_t count = 0;
};
ColonParts colonParts(std::string_view text, std::size_t maxParts);

// The "Alloy1"/"Alloy2" user field of an alloy reading as a cell shows it: "grade:value"
// with a negative value written with '*' for its '-' signs; any other value as it is.
std::string alloyMarkText(std::string_view value);
// The "Alloy3" user field of an alloy reading: the flag mask in its first part, when it
// has one.
bool alloyFlagMask(std::string_view value, std::uint32_t &mask);

// A paint reading's "Depth Index" number as the depth it stands for: above 50 in
// millimetres from 60, above 14 in inches from 20, else the number itself.
std::string paintDepthText(float depthIndex);
