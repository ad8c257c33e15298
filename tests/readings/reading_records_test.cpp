/*
 * Checks the byte-level reading-file records. Each reader and writer pair must give back its input
 * byte for byte. Fields must land at fixed offsets in the 1024-byte file header and in the 48-byte
 * reading head. The conversions for fixed text fields, packed BCD stamps, OLE dates and unit codes
 * must match values worked by hand. Round trips feed seeded random bytes through a ByteReader,
 * require it to stay ok and consume exactly the input, then write the record through a ByteWriter
 * and compare.
 */
#include "readings/reading_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Uses a seeded Mersenne Twister, so every run and every failure sees the same bytes; each output
// is cut to its low 8 bits.
std::vector<std::uint8_t> randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto &b : bytes)
        b = static_cast<std::uint8_t>(rng());
    return bytes;
}

// Copies the float's four bytes in host order over the bytes at offset; the vector must already
// hold offset + 4 bytes.
void putFloat(std::vector<std::uint8_t> &bytes, std::size_t offset, float value)
{
    std::memcpy(bytes.data() + offset, &value, 4);
}

// Reads one record and requires the reader to end exactly at the input's end, so no byte is
// skipped or over-read. It then writes the record back and requires identical bytes, so padding
// and unknown fields must survive too.
template <typename Read, typename Write>
void expectByteRoundTrip(const std::vector<std::uint8_t> &bytes, Read read, Write write)
{
    ByteReader r(bytes);
    const auto record = read(r);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.pos(), bytes.size());
    ByteWriter w;
    write(w, record);
    EXPECT_EQ(w.bytes(), bytes);
}

TEST(ReadingRecords, HeaderBlockRoundTripsEveryByteForBothInfoSizes)
{
    // The version stored at its file offset decides how the header is laid out, so the random
    // bytes get a real version before the round trip; each of the three versions is tried.
    for (const float version : {5.0f, 4.0f, 1.0f}) {
        SCOPED_TRACE(version);
        auto bytes = randomBytes(kReadingFileHeaderSize, 7);
        putFloat(bytes, kHeaderVersionFileOffset, version);
        expectByteRoundTrip(bytes, readReadingFileHeaderBlock, writeReadingFileHeaderBlock);
    }
}

TEST(ReadingRecords, HeaderBlockFieldsSitAtTheirFileOffsets)
{
    // Every field gets a distinct value, so a field written at the wrong offset shows up as a
    // mismatch below.
    auto block = ReadingFileHeaderBlock::forVersion(5.0f);
    block.header.compressedSpectra = 1;
    block.header.readingCount = 0x11223344;
    block.header.tableOffset = 0x00ABCDEF;
    block.header.convertedFrom = 0x3F800000;
    block.header.writerVersion = 5.0f;
    block.header.writerFlag = 1;
    block.header.downloadDate = makeOleDateTime({2006, 5, 24, 9, 12, 30});
    setFixedFieldText(block.header.cpuVersion, "4.21");
    // 300 bytes fill a 5.0 information block from 187 to 486, which the checks on both end bytes
    // confirm.
    block.analyzerInfo.assign(300, 0xAA);
    std::memcpy(block.versionText.data(), "4.21\0GL1.0FP2.1", 15);
    block.xrayCurrent = 2.5f;
    setFixedFieldText(block.printHeader, "Company Ltd");
    setFixedFieldText(block.printFooter, "Footer");

    ByteWriter w;
    writeReadingFileHeaderBlock(w, block);
    const auto &b = w.bytes();
    ASSERT_EQ(b.size(), 1024u);
    std::uint32_t u = 0;
    float f = 0;
    ASSERT_TRUE(readF32At(b, 0, f));
    EXPECT_EQ(f, 5.0f);
    ASSERT_TRUE(readF32At(b, 8, f));
    EXPECT_EQ(f, 5.0f);
    EXPECT_EQ(b[6], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[26])), "4.21");
    ASSERT_TRUE(readU32At(b, 73, u));
    EXPECT_EQ(u, 0x11223344u);
    ASSERT_TRUE(readU32At(b, 171, u));
    EXPECT_EQ(u, 0x3F800000u);
    ASSERT_TRUE(readU32At(b, 175, u));
    EXPECT_EQ(u, 0x00ABCDEFu);
    ASSERT_TRUE(readF32At(b, 179, f));
    EXPECT_EQ(f, 5.0f);
    EXPECT_EQ(b[183], 1);
    // 187 and 486 are the first and last information bytes. The version text follows at 487, the
    // X-ray current at 514, and the print header at 518, which is 128 bytes before the footer at
    // 646.
    EXPECT_EQ(b[187], 0xAA);
    EXPECT_EQ(b[486], 0xAA);
    EXPECT_EQ(std::memcmp(&b[487], "4.21\0GL1.0FP2.1", 15), 0);
    ASSERT_TRUE(readF32At(b, 514, f));
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[518])), "Company Ltd");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[646])), "Footer");

    // The download date-time: an OLE date and a status of 0.
    ByteReader r(b);
    // The download date-time sits at 159 as an OLE date followed by its status, and is read back
    // the way a file reader would read it.
    r.seek(159);
    const auto dt = readOleDateTime(r);
    EXPECT_EQ(dt.status, 0);
    CivilDateTime civil;
    ASSERT_TRUE(oleDateToCivil(dt.date, civil));
    EXPECT_EQ(civil, (CivilDateTime{2006, 5, 24, 9, 12, 30}));
}

TEST(ReadingRecords, ShortInformationBlockLeavesZerosBeforeThePrintHeader)
{
    auto block = ReadingFileHeaderBlock::forVersion(4.0f);
    block.analyzerInfo.assign(300, 0xAA); // too long for a 4.0 header: cut to 100
    block.xrayCurrent = 1.0f;
    setFixedFieldText(block.printHeader, "H");
    ByteWriter w;
    writeReadingFileHeaderBlock(w, block);
    const auto &b = w.bytes();
    ASSERT_EQ(b.size(), 1024u);
    // A 4.0 block holds 100 information bytes, from 187 to 286, so 287 is already past it and the
    // X-ray current moves 200 bytes earlier, to 314.
    EXPECT_EQ(b[286], 0xAA);
    EXPECT_EQ(b[287], 0);
    float f = 0;
    ASSERT_TRUE(readF32At(b, 314, f));
    EXPECT_EQ(f, 1.0f);
    // The 200 bytes freed between the current and the print header, 318 to 517, must be written as
    // zeros so the block still totals 1024 and the print header stays at 518.
    for (std::size_t i = 318; i < 518; ++i)
        ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(b[518], 'H');
}

TEST(ReadingRecords, ShortHeaderFailsTheReader)
{
    // 1000 bytes is 24 short of the 1024-byte header; the reader must report failure rather than
    // hand back a partial block.
    const auto bytes = randomBytes(1000, 3);
    ByteReader r(bytes);
    readReadingFileHeaderBlock(r);
    EXPECT_FALSE(r.ok());
}

TEST(ReadingRecords, RecordsAndSectionsRoundTripByteForByte)
{
    expectByteRoundTrip(randomBytes(READING_HEAD_SIZE, 1), readReadingHead, writeReadingHead);
    expectByteRoundTrip(randomBytes(READING_BODY_HEADER_SIZE, 2), readReadingBodyHeader, writeReadingBodyHeader);
    expectByteRoundTrip(randomBytes(READING_DATA_BLOCK_SIZE, 3), readReadingDataBlock, writeReadingDataBlock);
    expectByteRoundTrip(randomBytes(USER_FIELD_ENTRY_SIZE, 4), readUserFieldEntry, writeUserFieldEntry);
    expectByteRoundTrip(randomBytes(READING_BODY_V1_SIZE, 5), readReadingBodyV1, writeReadingBodyV1);
    expectByteRoundTrip(randomBytes(RESULT_ENTRY_V1_SIZE, 6), readResultEntryV1, writeResultEntryV1);
    // Each layout byte gives its own sizes for the information block, the results header and a
    // result entry; the sized readers and writers are checked at each of these layouts.
    for (const std::uint8_t layout : {0, 4, 5, 6}) {
        SCOPED_TRACE(layout);
        const auto info = READING_BODY_HEADER::InfoBlockSize(layout);
        const auto results = READING_BODY_HEADER::ResultsHeaderSize(layout);
        const auto entry = READING_BODY_HEADER::ResultEntrySize(layout);
        expectByteRoundTrip(
            randomBytes(info, 7), [&](ByteReader &r) { return readReadingInfoBlock(r, info); },
            [&](ByteWriter &w, const READING_INFO_BLOCK &b) { writeReadingInfoBlock(w, b, info); });
        expectByteRoundTrip(
            randomBytes(results, 8), [&](ByteReader &r) { return readResultsHeader(r, results); },
            [&](ByteWriter &w, const RESULTS_HEADER &h) { writeResultsHeader(w, h, results); });
        expectByteRoundTrip(
            randomBytes(entry, 9), [&](ByteReader &r) { return readResultEntry(r, entry); },
            [&](ByteWriter &w, const RESULT_ENTRY &e) { writeResultEntry(w, e, entry); });
    }
}

TEST(ReadingRecords, HeadAndBodyHeaderFieldOffsets)
{
    READING_HEAD head;
    head.readingNumber = 0x1234;
    head.hidden = 1;
    head.readingType = 0xFF;
    head.spectraCount = 3;
    ByteWriter w;
    writeReadingHead(w, head);
    // The four leading bytes are the head's default first field. Then come the reading number
    // little-endian (0x1234 as 0x34 0x12), the hidden flag, the type and the spectrum count; every
    // later byte of the 48 stays zero.
    const std::vector<std::uint8_t> expectedHead = {0x83, 0xE0, 0xC3, 0x43, 0x34, 0x12, 1, 0xFF, 3};
    ASSERT_EQ(w.size(), 48u);
    EXPECT_TRUE(std::equal(expectedHead.begin(), expectedHead.end(), w.bytes().begin()));
    EXPECT_TRUE(std::all_of(w.bytes().begin() + 9, w.bytes().end(), [](auto b) { return b == 0; }));

    READING_BODY_HEADER body;
    body.length = 1000;
    body.resultsOffset = 460;
    body.userFieldOffset = 900;
    body.layout = 5;
    ByteWriter bw;
    writeReadingBodyHeader(bw, body);
    std::uint32_t u = 0;
    // The results and user-field offsets sit at body-header offsets 24 and 28.
    ASSERT_TRUE(readU32At(bw.bytes(), 24, u));
    EXPECT_EQ(u, 460u);
    ASSERT_TRUE(readU32At(bw.bytes(), 28, u));
    EXPECT_EQ(u, 900u);
    EXPECT_EQ(bw.bytes()[kBodyLayoutByteOffset], 5);
}

TEST(ReadingRecords, FixedFieldsReadUpToTheirSizeWithoutNul)
{
    // The field is filled to all eight bytes with no NUL, so reading must stop at the field size
    // rather than run past it.
    std::array<char, 8> name;
    std::memcpy(name.data(), "ABCDEFGH", 8);
    EXPECT_EQ(fixedFieldText(name), "ABCDEFGH");
    setFixedFieldText(name, "Fe");
    EXPECT_EQ(fixedFieldText(name), "Fe");
    // Eleven characters into eight bytes keeps seven and puts the NUL in the last byte.
    setFixedFieldText(name, "TooLongName");
    EXPECT_EQ(fixedFieldText(name), "TooLong");
    EXPECT_EQ(name[7], '\0');
}

TEST(ReadingRecords, ReadingStampDecodesPackedBcd)
{
    // Packed BCD, least significant first: seconds 30, minutes 12, hours 09, day 24, month 05, a
    // byte left 0, then year 06 and century 20. This gives 2006-05-24 09:12:30.
    const ReadingStamp stamp = {0x30, 0x12, 0x09, 0x24, 0x05, 0x00, 0x06, 0x20};
    const auto dt = decodeReadingStamp(stamp);
    EXPECT_EQ(dt, (CivilDateTime{2006, 5, 24, 9, 12, 30}));
    EXPECT_TRUE(isValidCivilDateTime(dt));
    EXPECT_EQ(encodeReadingStamp(dt), stamp);

    // All zeros decode to month 0 and day 0, which the validity check must reject.
    const ReadingStamp zeros{};
    EXPECT_FALSE(isValidCivilDateTime(decodeReadingStamp(zeros)));
    // February 30 of 2007 must fail. February 29 of 2000 at 23:59:59 must pass, so leap days and
    // the last second of a day are accepted.
    const ReadingStamp feb30 = {0x00, 0x00, 0x00, 0x30, 0x02, 0x00, 0x07, 0x20};
    EXPECT_FALSE(isValidCivilDateTime(decodeReadingStamp(feb30)));
    const ReadingStamp leapDay = {0x59, 0x59, 0x23, 0x29, 0x02, 0x00, 0x00, 0x20};
    EXPECT_TRUE(isValidCivilDateTime(decodeReadingStamp(leapDay)));
}

TEST(ReadingRecords, OleDatesConvertBothWays)
{
    // OLE dates count days from 1899-12-30, and the fraction is the time of day. For negative
    // dates the fraction still runs forward: -1.25 is day -1, 1899-12-29, plus a quarter day,
    // 06:00.
    const struct {
        double date;
        CivilDateTime civil;
    } cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0}},
        {1.0, {1899, 12, 31, 0, 0, 0}},
        {2.25, {1900, 1, 1, 6, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0}},
        {38861.0, {2006, 5, 24, 0, 0, 0}},
        {38861.5, {2006, 5, 24, 12, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date);
        CivilDateTime civil;
        ASSERT_TRUE(oleDateToCivil(c.date, civil));
        EXPECT_EQ(civil, c.civil);
        double date = 0;
        ASSERT_TRUE(civilToOleDate(c.civil, date));
        EXPECT_DOUBLE_EQ(date, c.date);
    }
    // A time a hair before midnight rounds into the next day, not to 24:00:00.
    CivilDateTime civil;
    ASSERT_TRUE(oleDateToCivil(38861.0 - 1e-9, civil));
    EXPECT_EQ(civil, (CivilDateTime{2006, 5, 24, 0, 0, 0}));

    // NaN and values too large for the calendar must fail rather than produce a date.
    EXPECT_FALSE(oleDateToCivil(std::numeric_limits<double>::quiet_NaN(), civil));
    EXPECT_FALSE(oleDateToCivil(1e300, civil));
    EXPECT_FALSE(oleDateToCivil(3000000.0, civil)); // beyond 9999
    // An impossible civil date does not throw; it comes back flagged with the invalid status.
    EXPECT_EQ(makeOleDateTime({2006, 2, 30, 0, 0, 0}).status, kOleDateTimeInvalid);
}

TEST(ReadingRecords, UnitTexts)
{
    // Codes 0 to 8 have texts, kept with their exact spacing; anything else, including negatives
    // and kNoUnitCode, reads as Undefined.
    EXPECT_EQ(readingUnitText(0), "ug /cm ^2 ");
    EXPECT_EQ(readingUnitText(7), "mg / cm ^2");
    EXPECT_EQ(readingUnitText(8), "%");
    EXPECT_EQ(readingUnitText(9), "Undefined");
    EXPECT_EQ(readingUnitText(-1), "Undefined");
    EXPECT_EQ(readingUnitText(kNoUnitCode), "Undefined");
    // A count byte with its top bit set gives 0 user fields, so 0x7F is the largest count.
    EXPECT_EQ(userFieldCountFromByte(0x7F), 0x7F);
    EXPECT_EQ(userFieldCountFromByte(0x80), 0);
    EXPECT_EQ(userFieldCountFromByte(0xFF), 0);
}

} // namespace
