/*
 * Reads and writes each record of a reading file field by field, in the order its bytes lie,
 * through ByteReader and ByteWriter. Each reader has a writer that puts the same fields back in
 * the same order, and the fixed-size writers assert their byte count. Date helpers convert between
 * calendar dates, the OLE doubles of the file header and the BCD stamp of a reading. Sizes that
 * depend on a version or a layout come from the caller and are split into a fixed part and a raw
 * rest.
 */
#include "readings/reading_records.h"

#include <cassert>
#include <cmath>

namespace {

template <std::size_t N>
void readRaw(ByteReader &r, std::array<char, N> &field)
{
    // Copies only as many bytes as bytes() gave, so a shorter span leaves the field's remaining
    // bytes as they were.
    const auto bytes = r.bytes(N);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        field[i] = static_cast<char>(bytes[i]);
}

template <std::size_t N>
void readRaw(ByteReader &r, std::array<std::uint8_t, N> &field)
{
    const auto bytes = r.bytes(N);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        field[i] = bytes[i];
}

void readRaw(ByteReader &r, std::vector<std::uint8_t> &field, std::size_t size)
{
    const auto bytes = r.bytes(size);
    // The vector takes the size of what was read.
    field.assign(bytes.begin(), bytes.end());
}

template <std::size_t N>
void writeRaw(ByteWriter &w, const std::array<char, N> &field)
{
    for (const char c : field)
        w.u8(static_cast<std::uint8_t>(c));
}

template <std::size_t N>
void writeRaw(ByteWriter &w, const std::array<std::uint8_t, N> &field)
{
    w.bytes(field);
}

// Exactly size bytes: the field's own, cut or padded with zeros.
void writeRaw(ByteWriter &w, const std::vector<std::uint8_t> &field, std::size_t size)
{
    // A 10-byte field with size 300 gives its 10 bytes and 290 zeros; a 400-byte field gives its
    // first 300.
    const std::size_t n = field.size() < size ? field.size() : size;
    w.bytes(std::span<const std::uint8_t>(field.data(), n));
    w.zeros(size - n);
}

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    // Counts years from March so the leap day ends a year; an era is 400 years of 146097 days.
    // Traced for 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 -
    // 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int &year, int &month, int &day)
{
    // Inverse of daysFromCivil: day 0 traces to doe 135080, yoe 369, doy 306 and mp 10, which give
    // day 1, month 1 and year 1969 + 1 = 1970.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// 30 December 1899 counted from 1970-01-01.
const long long kOleEpochDays = daysFromCivil(1899, 12, 30);
constexpr double kSecondsPerDay = 86400.0;

int daysInMonth(int year, int month)
{
    // The month must be 1..12, which isValidCivilDateTime checks before calling; by the leap rule
    // 1900 gets 28 February days and 2000 gets 29.
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[month - 1];
}

std::uint8_t toBcd(int value)
{
    // Adding 100 before the second modulo keeps negative values in 0..99: -5 becomes 95, 2024
    // becomes 24, and 24 is stored as 0x24.
    const int v = ((value % 100) + 100) % 100;
    return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10));
}

int fromBcd(std::uint8_t byte)
{
    // Nibbles above 9 are not refused: 0x1F gives 25.
    return (byte >> 4) * 10 + (byte & 0x0F);
}

} // namespace

// --- date-times ---

bool isValidCivilDateTime(const CivilDateTime &dt)
{
    // Years below 100 are refused as well as those past 9999, and seconds stop at 59.
    if (dt.year < 100 || dt.year > 9999 || dt.month < 1 || dt.month > 12)
        return false;
    if (dt.day < 1 || dt.day > daysInMonth(dt.year, dt.month))
        return false;
    return dt.hour >= 0 && dt.hour < 24 && dt.minute >= 0 && dt.minute < 60 && dt.second >= 0 && dt.second < 60;
}

OLE_DATE_TIME readOleDateTime(ByteReader &r)
{
    OLE_DATE_TIME dt;
    dt.date = r.f64();
    dt.status = r.i32();
    return dt;
}

void writeOleDateTime(ByteWriter &w, const OLE_DATE_TIME &dt)
{
    w.f64(dt.date);
    w.i32(dt.status);
}

bool civilToOleDate(const CivilDateTime &dt, double &out)
{
    if (!isValidCivilDateTime(dt))
        return false;
    // kOleEpochDays is negative, since 1899-12-30 lies 25569 days before 1970-01-01, so
    // subtracting it counts days from the OLE epoch.
    const long long days = daysFromCivil(dt.year, static_cast<unsigned>(dt.month), static_cast<unsigned>(dt.day)) - kOleEpochDays;
    const double fraction = (dt.hour * 3600 + dt.minute * 60 + dt.second) / kSecondsPerDay;
    // A date before the epoch carries its time as a fraction away from zero: 29 December 1899
    // 06:00 is days -1 and fraction 0.25, so -1.25. 30 December 1899 06:00 is days 0 and gives
    // 0.25.
    out = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    return true;
}

OLE_DATE_TIME makeOleDateTime(const CivilDateTime &dt)
{
    OLE_DATE_TIME result;
    if (!civilToOleDate(dt, result.date)) {
        result.date = 0.0;
        // On success the status keeps its default, valid.
        result.status = kOleDateTimeInvalid;
    }
    return result;
}

bool oleDateToCivil(double date, CivilDateTime &out)
{
    // Beyond these the year leaves 100..9999 anyway; the bound keeps the casts defined.
    if (!std::isfinite(date) || date < -700000.0 || date > 3000000.0)
        return false;
    // trunc and fabs split the date the way civilToOleDate builds it: -1.25 gives days -1 and
    // 21600 seconds, which is 06:00.
    const double wholeDays = std::trunc(date);
    long long days = static_cast<long long>(wholeDays);
    long long seconds = std::llround(std::fabs(date - wholeDays) * kSecondsPerDay);
    // Rounding can reach a full day: 1.9999999 gives 86400 seconds, so the day moves one away from
    // zero to 2 at 00:00, and -1.9999999 moves to -2.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += date >= 0 ? 1 : -1;
    }
    CivilDateTime dt;
    civilFromDays(days + kOleEpochDays, dt.year, dt.month, dt.day);
    dt.hour = static_cast<int>(seconds / 3600);
    dt.minute = static_cast<int>(seconds / 60 % 60);
    dt.second = static_cast<int>(seconds % 60);
    // This check, not the first bound, keeps the result within the years 100..9999.
    if (!isValidCivilDateTime(dt))
        return false;
    out = dt;
    return true;
}

CivilDateTime decodeReadingStamp(std::span<const std::uint8_t, READING_STAMP_SIZE> stamp)
{
    CivilDateTime dt;
    // Byte 5 is never read; byte 7 holds the century, so 0x24 in byte 6 and 0x20 in byte 7 give
    // 2024.
    dt.second = fromBcd(stamp[0]);
    dt.minute = fromBcd(stamp[1]);
    dt.hour = fromBcd(stamp[2]);
    dt.day = fromBcd(stamp[3]);
    dt.month = fromBcd(stamp[4]);
    dt.year = fromBcd(stamp[7]) * 100 + fromBcd(stamp[6]);
    return dt;
}

ReadingStamp encodeReadingStamp(const CivilDateTime &dt)
{
    // Byte 5 is always written as zero; 2024 goes in as 0x24 at byte 6 and 0x20 at byte 7.
    return {toBcd(dt.second), toBcd(dt.minute), toBcd(dt.hour), toBcd(dt.day),
            toBcd(dt.month), 0, toBcd(dt.year % 100), toBcd(dt.year / 100)};
}

// --- file header ---

READING_FILE_HEADER readReadingFileHeader(ByteReader &r)
{
    // Field order is the file order from offset 4. The sizes add up to 183, and readingCount lies
    // 69 bytes in, which is file offset 73.
    READING_FILE_HEADER h;
    h.reserved = r.u16();
    h.compressedSpectra = r.u16();
    h.version = r.f32();
    readRaw(r, h.notUsed8);
    readRaw(r, h.notUsed15);
    readRaw(r, h.cpuVersion);
    readRaw(r, h.notUsed29);
    readRaw(r, h.notUsed49);
    h.readingCount = r.u32();
    h.notUsed73 = r.u32();
    h.notUsed77 = r.u32();
    h.notUsedDate81 = readOleDateTime(r);
    h.notUsedDate93 = readOleDateTime(r);
    readRaw(r, h.notUsed105);
    h.downloadDate = readOleDateTime(r);
    h.convertedFrom = r.u32();
    h.tableOffset = r.u32();
    h.writerVersion = r.f32();
    h.writerFlag = r.u8();
    readRaw(r, h.spare);
    return h;
}

void writeReadingFileHeader(ByteWriter &w, const READING_FILE_HEADER &h)
{
    [[maybe_unused]] const std::size_t start = w.size();
    w.u16(h.reserved);
    w.u16(h.compressedSpectra);
    w.f32(h.version);
    writeRaw(w, h.notUsed8);
    writeRaw(w, h.notUsed15);
    writeRaw(w, h.cpuVersion);
    writeRaw(w, h.notUsed29);
    writeRaw(w, h.notUsed49);
    w.u32(h.readingCount);
    w.u32(h.notUsed73);
    w.u32(h.notUsed77);
    writeOleDateTime(w, h.notUsedDate81);
    writeOleDateTime(w, h.notUsedDate93);
    writeRaw(w, h.notUsed105);
    writeOleDateTime(w, h.downloadDate);
    w.u32(h.convertedFrom);
    w.u32(h.tableOffset);
    w.f32(h.writerVersion);
    w.u8(h.writerFlag);
    writeRaw(w, h.spare);
    assert(w.size() - start == READING_FILE_HEADER_SIZE);
}

ReadingFileHeaderBlock ReadingFileHeaderBlock::forVersion(float version)
{
    ReadingFileHeaderBlock block;
    // header.version chooses the analyzer information size, so both floats must be set before the
    // block is written.
    block.fileVersion = version;
    block.header.version = version;
    return block;
}

namespace {

std::size_t headerSpareSize(float headerVersion)
{
    // File offsets 187 to 518 hold the information block, 15 bytes of version text, four 4-byte
    // floats and this spare: 518 - 187 - 100 - 15 - 16 = 200 for the short block, 0 for the
    // 300-byte one.
    return kPrintHeaderFileOffset - kAnalyzerInfoFileOffset - analyzerInfoSize(headerVersion)
        - kAnalyzerVersionTextSize - 16;
}

} // namespace

ReadingFileHeaderBlock readReadingFileHeaderBlock(ByteReader &r)
{
    ReadingFileHeaderBlock b;
    b.fileVersion = r.f32();
    // The variable sizes below depend on header.version, so the header must be read first.
    b.header = readReadingFileHeader(r);
    readRaw(r, b.analyzerInfo, analyzerInfoSize(b.header.version));
    readRaw(r, b.versionText);
    b.instrumentTemperature = r.f32();
    b.detectorTemperature = r.f32();
    b.xrayVoltage = r.f32();
    b.xrayCurrent = r.f32();
    // Either way the print header starts at 518: 187 + 100 + 15 + 16 + 200, or 187 + 300 + 15 + 16
    // + 0.
    readRaw(r, b.spare, headerSpareSize(b.header.version));
    readRaw(r, b.printHeader);
    readRaw(r, b.printFooter);
    readRaw(r, b.tail);
    return b;
}

void writeReadingFileHeaderBlock(ByteWriter &w, const ReadingFileHeaderBlock &b)
{
    [[maybe_unused]] const std::size_t start = w.size();
    w.f32(b.fileVersion);
    writeReadingFileHeader(w, b.header);
    // writeRaw pads or cuts analyzerInfo and spare to the sizes the version asks for, so vectors
    // of the wrong size still give 1024 bytes.
    writeRaw(w, b.analyzerInfo, analyzerInfoSize(b.header.version));
    writeRaw(w, b.versionText);
    w.f32(b.instrumentTemperature);
    w.f32(b.detectorTemperature);
    w.f32(b.xrayVoltage);
    w.f32(b.xrayCurrent);
    writeRaw(w, b.spare, headerSpareSize(b.header.version));
    assert(w.size() - start == kPrintHeaderFileOffset);
    writeRaw(w, b.printHeader);
    writeRaw(w, b.printFooter);
    writeRaw(w, b.tail);
    assert(w.size() - start == kReadingFileHeaderSize);
}

// --- records and sections ---

READING_HEAD readReadingHead(ByteReader &r)
{
    READING_HEAD h;
    // 4 + 2 + 1 + 1 + 1 + 39 bytes make the 48-byte head.
    h.marker = r.u32();
    h.readingNumber = r.u16();
    h.hidden = r.u8();
    h.readingType = r.u8();
    h.spectraCount = r.u8();
    readRaw(r, h.spare);
    return h;
}

void writeReadingHead(ByteWriter &w, const READING_HEAD &h)
{
    [[maybe_unused]] const std::size_t start = w.size();
    w.u32(h.marker);
    w.u16(h.readingNumber);
    w.u8(h.hidden);
    w.u8(h.readingType);
    w.u8(h.spectraCount);
    writeRaw(w, h.spare);
    assert(w.size() - start == READING_HEAD_SIZE);
}

READING_BODY_HEADER readReadingBodyHeader(ByteReader &r)
{
    READING_BODY_HEADER h;
    h.length = r.u32();
    h.readingNumber = r.u32();
    h.modeId = r.u32();
    h.infoOffset = r.u32();
    h.dataOffset = r.u32();
    h.spectraOffset = r.u32();
    h.resultsOffset = r.u32();
    h.userFieldOffset = r.u32();
    readRaw(r, h.spare32);
    // Eight 32-bit fields and nine spare bytes put the layout byte at offset 41, which is
    // kBodyLayoutByteOffset.
    h.layout = r.u8();
    readRaw(r, h.spare42);
    return h;
}

void writeReadingBodyHeader(ByteWriter &w, const READING_BODY_HEADER &h)
{
    [[maybe_unused]] const std::size_t start = w.size();
    w.u32(h.length);
    w.u32(h.readingNumber);
    w.u32(h.modeId);
    w.u32(h.infoOffset);
    w.u32(h.dataOffset);
    w.u32(h.spectraOffset);
    w.u32(h.resultsOffset);
    w.u32(h.userFieldOffset);
    writeRaw(w, h.spare32);
    w.u8(h.layout);
    writeRaw(w, h.spare42);
    assert(w.size() - start == READING_BODY_HEADER_SIZE);
}

READING_INFO_BLOCK readReadingInfoBlock(ByteReader &r, std::size_t size)
{
    READING_INFO_BLOCK b;
    readRaw(r, b.stamp);
    b.duration = r.f32();
    readRaw(r, b.notRead12);
    b.countingTime = r.f32();
    // The fixed part is 8 + 4 + 4 + 4 = 20 bytes, so a 128-byte block leaves 108 in rest. A size
    // below 20 still reads the 20 fixed bytes and gives an empty rest.
    readRaw(r, b.rest, size > kInfoBlockFixedSize ? size - kInfoBlockFixedSize : 0);
    return b;
}

void writeReadingInfoBlock(ByteWriter &w, const READING_INFO_BLOCK &b, std::size_t size)
{
    w.bytes(b.stamp);
    w.f32(b.duration);
    writeRaw(w, b.notRead12);
    w.f32(b.countingTime);
    writeRaw(w, b.rest, size > kInfoBlockFixedSize ? size - kInfoBlockFixedSize : 0);
}

READING_DATA_BLOCK readReadingDataBlock(ByteReader &r)
{
    READING_DATA_BLOCK b;
    // Three 32-byte names, three 32-byte texts and three floats: 96 + 96 + 12 = 204.
    for (auto &name : b.names)
        readRaw(r, name);
    for (auto &text : b.texts)
        readRaw(r, text);
    for (auto &value : b.values)
        value = r.f32();
    return b;
}

void writeReadingDataBlock(ByteWriter &w, const READING_DATA_BLOCK &b)
{
    [[maybe_unused]] const std::size_t start = w.size();
    for (const auto &name : b.names)
        writeRaw(w, name);
    for (const auto &text : b.texts)
        writeRaw(w, text);
    for (const float value : b.values)
        w.f32(value);
    assert(w.size() - start == READING_DATA_BLOCK_SIZE);
}

RESULTS_HEADER readResultsHeader(ByteReader &r, std::size_t size)
{
    RESULTS_HEADER h;
    h.sequenceCount = r.i8();
    h.sequencePosition = r.i8();
    h.resultCount = r.i8();
    h.unitCode = r.i8();
    h.notRead4 = r.u32();
    // Layout 5 passes 68 and leaves 60 bytes in rest; the 8-byte header leaves none.
    readRaw(r, h.rest, size > kResultsHeaderFixedSize ? size - kResultsHeaderFixedSize : 0);
    return h;
}

void writeResultsHeader(ByteWriter &w, const RESULTS_HEADER &h, std::size_t size)
{
    w.i8(h.sequenceCount);
    w.i8(h.sequencePosition);
    w.i8(h.resultCount);
    w.i8(h.unitCode);
    w.u32(h.notRead4);
    writeRaw(w, h.rest, size > kResultsHeaderFixedSize ? size - kResultsHeaderFixedSize : 0);
}

std::string_view readingUnitText(int unitCode)
{
    switch (unitCode) {
    // Codes 2 and 8 give the same text; kNoUnitCode, 100, falls to the default.
    case 0:
        return "ug /cm ^2 ";
    case 1:
        return "ppm";
    case 2:
        return "%";
    case 3:
        return "cps";
    case 4:
        return "cpm";
    case 5:
        return "unknown";
    case 6:
        return "ug";
    case 7:
        return "mg / cm ^2";
    case 8:
        return "%";
    default:
        return "Undefined";
    }
}

RESULT_ENTRY readResultEntry(ByteReader &r, std::size_t entrySize)
{
    RESULT_ENTRY e;
    readRaw(r, e.name);
    e.value = r.f32();
    e.error = r.f32();
    e.lodFactor = r.f32();
    // An 8-byte name and three floats make 20 fixed bytes; an 80-byte entry keeps 60 in rest.
    readRaw(r, e.rest, entrySize > kResultEntryFixedSize ? entrySize - kResultEntryFixedSize : 0);
    return e;
}

void writeResultEntry(ByteWriter &w, const RESULT_ENTRY &e, std::size_t entrySize)
{
    writeRaw(w, e.name);
    w.f32(e.value);
    w.f32(e.error);
    w.f32(e.lodFactor);
    writeRaw(w, e.rest, entrySize > kResultEntryFixedSize ? entrySize - kResultEntryFixedSize : 0);
}

USER_FIELD_ENTRY readUserFieldEntry(ByteReader &r)
{
    USER_FIELD_ENTRY e;
    readRaw(r, e.name);
    readRaw(r, e.value);
    return e;
}

void writeUserFieldEntry(ByteWriter &w, const USER_FIELD_ENTRY &e)
{
    [[maybe_unused]] const std::size_t start = w.size();
    writeRaw(w, e.name);
    writeRaw(w, e.value);
    assert(w.size() - start == USER_FIELD_ENTRY_SIZE);
}

READING_BODY_V1 readReadingBodyV1(ByteReader &r)
{
    READING_BODY_V1 b;
    // Seven 32-bit fields make 28 bytes. The results offset comes before the spectrum offset here,
    // and there is no data offset or layout byte.
    b.length = r.u32();
    b.readingNumber = r.u32();
    b.modeId = r.u32();
    b.infoOffset = r.u32();
    b.resultsOffset = r.u32();
    b.spectrumOffset = r.u32();
    b.userFieldOffset = r.u32();
    return b;
}

void writeReadingBodyV1(ByteWriter &w, const READING_BODY_V1 &b)
{
    [[maybe_unused]] const std::size_t start = w.size();
    w.u32(b.length);
    w.u32(b.readingNumber);
    w.u32(b.modeId);
    w.u32(b.infoOffset);
    w.u32(b.resultsOffset);
    w.u32(b.spectrumOffset);
    w.u32(b.userFieldOffset);
    assert(w.size() - start == READING_BODY_V1_SIZE);
}

RESULT_ENTRY_V1 readResultEntryV1(ByteReader &r)
{
    RESULT_ENTRY_V1 e;
    // An 8-byte name and two floats make 16 bytes, with no limit-of-detection factor.
    readRaw(r, e.name);
    e.value = r.f32();
    e.error = r.f32();
    return e;
}

void writeResultEntryV1(ByteWriter &w, const RESULT_ENTRY_V1 &e)
{
    [[maybe_unused]] const std::size_t start = w.size();
    writeRaw(w, e.name);
    w.f32(e.value);
    w.f32(e.error);
    assert(w.size() - start == RESULT_ENTRY_V1_SIZE);
}
