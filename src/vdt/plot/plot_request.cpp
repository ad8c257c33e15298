/*
 * Reads and writes reading keys and plot reading ids field by field, each writer in the same order
 * as its reader, so a value written and read back comes out the same; compares reading stamps; and
 * turns a stamp's BCD date bytes into the legend's date text.
 */
#include "vdt/plot/plot_request.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/text.h"

// Stamps match only when every byte is equal; the result is 1 or 0.
int IsSameReadingKey(const ReadingStamp &a, const ReadingStamp &b)
{
    return a == b ? 1 : 0;
}

READING_KEY readReadingKey(ByteReader &r)
{
    READING_KEY key;
    key.number = r.u16();
    for (auto &b : key.stamp)
        b = r.u8();
    return key;
}

void writeReadingKey(ByteWriter &w, const READING_KEY &key)
{
    w.u16(key.number);
    w.bytes(key.stamp);
}

PLOT_READING_ID readPlotReadingId(ByteReader &r)
{
    PLOT_READING_ID id;
    id.number = r.u32();
    for (auto &b : id.stamp)
        b = r.u8();
    id.spectrumIndex = r.u16();
    for (auto &b : id.spare)
        b = r.u8();
    return id;
}

void writePlotReadingId(ByteWriter &w, const PLOT_READING_ID &id)
{
    w.u32(id.number);
    w.bytes(id.stamp);
    w.u16(id.spectrumIndex);
    w.bytes(id.spare);
}

namespace {
// Two BCD digits; -1 when either nibble is not a digit.
int fromBcd(std::uint8_t b)
{
    // For example 0x42 gives 42, and 0x4A gives -1 because its low nibble is above 9.
    const int hi = b >> 4, lo = b & 0x0F;
    return (hi > 9 || lo > 9) ? -1 : hi * 10 + lo;
}

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
} // namespace

std::string stampDateText(const ReadingStamp &stamp)
{
    const int second = fromBcd(stamp[0]), minute = fromBcd(stamp[1]), hour = fromBcd(stamp[2]);
    const int day = fromBcd(stamp[3]), month = fromBcd(stamp[4]);
    const int yy = fromBcd(stamp[6]), century = fromBcd(stamp[7]);
    bool valid = second >= 0 && second < 60 && minute >= 0 && minute < 60 && hour >= 0 && hour < 24 &&
                 month >= 1 && month <= 12 && yy >= 0 && century >= 0 && day >= 1;
    const int year = 100 * century + yy;
    if (valid) {
        static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // February gets 29 days when the full year, century included, is a leap year.
        const int last = kDays[month - 1] + ((month == 2 && isLeapYear(year)) ? 1 : 0);
        // The date type the legend has always used holds the years 100 to 9999.
        valid = day <= last && year >= 100;
    }
    if (valid)
        return formatText("%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
    // A stamp that is no valid date reads "Invalid" unless its second, minute and hour bytes are
    // all zero.
    if (stamp[0] != 0 || stamp[1] != 0 || stamp[2] != 0)
        return "Invalid";
    return "Difference Spectra";
}
