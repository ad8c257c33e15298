#include "vdt/framework/plot_request.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "common/text.h"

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
// Both halves of a packed BCD byte are decimal digits.
bool isBcd(std::uint8_t b)
{
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}
} // namespace

std::string stampDateText(const ReadingStamp &stamp)
{
    // Byte 5 is unused; the others must be digits, and the date and time a real one
    // within the years 100 to 9999, the range of the date type the legend has always used.
    bool digits = true;
    for (std::size_t i = 0; i < stamp.size(); ++i)
        digits = digits && (i == 5 || isBcd(stamp[i]));
    const CivilDateTime dt = decodeReadingStamp(stamp);
    if (digits && isValidCivilDateTime(dt))
        return formatText("%04d-%02d-%02d %02d:%02d", dt.year, dt.month, dt.day, dt.hour, dt.minute);
    if (stamp[0] != 0 || stamp[1] != 0 || stamp[2] != 0)
        return "Invalid";
    return "Difference Spectra";
}
