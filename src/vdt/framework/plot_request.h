#pragma once
// How a reading is named to the plot and to the report: its number and its stamp, the
// first 8 bytes of its information block (packed BCD: second, minute, hour, day, month,
// unused, year within the century, century).

#include "readings/reading_records.h"

#include <array>
#include <cstdint>
#include <string>

class ByteReader;
class ByteWriter;

// 1 when all eight bytes are equal, else 0.
int IsSameReadingKey(const ReadingStamp &a, const ReadingStamp &b);

inline constexpr std::size_t READING_KEY_SIZE = 10;
struct READING_KEY {
    std::uint16_t number = 0;
    ReadingStamp stamp{};
};
READING_KEY readReadingKey(ByteReader &r);
void writeReadingKey(ByteWriter &w, const READING_KEY &key);

inline constexpr std::size_t PLOT_READING_ID_SIZE = 20;
struct PLOT_READING_ID {
    std::uint32_t number = 0;          // 0 is invalid
    ReadingStamp stamp{};
    std::uint16_t spectrumIndex = 0;   // written by the loader for each spectrum
    std::array<std::uint8_t, 6> spare{};
};
PLOT_READING_ID readPlotReadingId(ByteReader &r);
void writePlotReadingId(ByteWriter &w, const PLOT_READING_ID &id);

// The reading a plot window is asked to show. The path is kept whole, whatever its
// length: a fixed 300-byte field would cut long paths and then name another file.
struct PLOT_REQUEST {
    std::string path;   // 8-bit, as the report document keeps it
    PLOT_READING_ID id;
};

// The legend's date text of a stamp: "%Y-%m-%d %H:%M" for a valid date and time;
// otherwise "Invalid" when the time bytes are not all 0, else "Difference Spectra".
std::string stampDateText(const ReadingStamp &stamp);
