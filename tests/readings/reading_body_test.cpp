/*
 * Tests the read-only views over reading bodies: each test builds a body or record from a
 * synthetic reading, sometimes damages it by overwriting little-endian words at fixed header
 * offsets, and checks the fields or the BodyStatus the view reports. For the current layout the
 * tests treat word 0 as the length, 12 as the info offset, 20 as the spectra directory, 24 as the
 * results and 28 as the user-field section. For version one they treat word 0 as the length, 12 as
 * the info offset, 16 as the results, 20 as the spectrum header and 24 as the user fields.
 * Refusals are checked through both open and check, and they must agree.
 */
#include "readings/reading_body.h"

#include "analyzer_sim/reading_synthesis.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Writes value little-endian, lowest byte first: 0x01020304 at offset 8 puts 04 03 02 01 in bytes
// 8 to 11. at() throws if any of the four bytes lies past the vector's end.
void setU32(std::vector<std::uint8_t> &bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// Reads back a word written by setU32; the flag readU32At returns is not looked at.
std::uint32_t u32(const std::vector<std::uint8_t> &bytes, std::size_t offset)
{
    std::uint32_t v = 0;
    readU32At(bytes, offset, v);
    return v;
}

// Only the five compressed bytes are ever read back (as spectrumData in the version-one test); the
// current-layout tests only locate spectrum headers, so the content does not matter.
SyntheticSpectrum smallSpectrum(std::uint8_t source)
{
    SyntheticSpectrum s;
    s.compressed = std::vector<std::uint8_t>{0, 1, 2, 3, 4};
    s.channelCount = 2048;
    s.sourceCode = source;
    return s;
}

// Fills every section of a body so each accessor has something to find: three data fields, two
// results, two user fields and two spectra. The 32-character names and values fill their fields
// completely, so the view must stop at the field's width rather than at a NUL.
SyntheticReading fullReading(std::uint8_t layout)
{
    SyntheticReading r;
    r.number = 70001;
    r.modeId = SHUTTER_CAL;
    r.layout = layout;
    r.duration = 12.5f;
    r.countingTime = 9.75f;
    r.dataFields[0] = {"Sample", "Pipe 7", 1.5f};
    r.dataFields[1] = {"Flags  ", "", -2.0f};
    r.dataFields[2] = {std::string(32, 'N'), std::string(32, 'T'), 5.0f}; // no NUL in either field
    r.unitCode = 8;
    r.sequenceCount = 3;
    r.sequencePosition = 2;
    r.results = {{"Fe", 70.5f, 0.25f, 3.0f}, {"ABCDEFGH", 1.0f, 2.0f, 0.5f}};
    r.userFields = {{"UserField1", "x"}, {std::string(32, 'U'), std::string(32, 'V')}};
    r.spectra = {smallSpectrum(FE55), smallSpectrum(XRTUBE)};
    return r;
}

TEST(ReadingBodyView, GivesEveryFieldOfEachLayout)
{
    // Layouts 0 to 6 and 255 all go through the same accessors; the spectrum header size is what
    // differs between them.
    for (int layout : {0, 1, 2, 3, 4, 5, 6, 255}) {
        SCOPED_TRACE(layout);
        const auto reading = fullReading(static_cast<std::uint8_t>(layout));
        const auto body = buildReadingBody(reading);
        // The status is preset to something other than Ok, so seeing Ok afterwards shows that open
        // wrote it.
        BodyStatus status = BodyStatus::Truncated;
        const auto view = ReadingBodyView::open(body, &status);
        ASSERT_TRUE(view) << describeBodyStatus(status);
        EXPECT_EQ(status, BodyStatus::Ok);
        EXPECT_EQ(view->length(), body.size());
        EXPECT_EQ(view->number(), 70001u);
        EXPECT_EQ(view->modeId(), SHUTTER_CAL);
        EXPECT_EQ(view->layout(), layout);
        EXPECT_TRUE(std::equal(view->stamp().begin(), view->stamp().end(), reading.stamp.begin()));
        EXPECT_EQ(view->duration(), 12.5f);
        EXPECT_EQ(view->countingTime(), 9.75f);

        EXPECT_EQ(view->dataField(0).name, "Sample");
        EXPECT_EQ(view->dataField(0).text, "Pipe 7");
        EXPECT_EQ(view->dataField(0).value, 1.5f);
        EXPECT_EQ(view->dataField(1).name, "Flags  ");
        EXPECT_EQ(view->dataField(1).value, -2.0f);
        EXPECT_EQ(view->dataField(2).name, std::string(32, 'N'));
        EXPECT_EQ(view->dataField(2).text, std::string(32, 'T'));
        EXPECT_EQ(view->dataField(3).name, ""); // no fourth field

        EXPECT_EQ(view->unitCode(), 8);
        EXPECT_EQ(view->sequenceCount(), 3);
        EXPECT_EQ(view->sequencePosition(), 2);
        ASSERT_EQ(view->resultCount(), 2);
        EXPECT_EQ(view->result(0).name, "Fe");
        EXPECT_EQ(view->result(0).value, 70.5f);
        EXPECT_EQ(view->result(0).error, 0.25f);
        EXPECT_EQ(view->result(0).lodFactor, 3.0f);
        EXPECT_EQ(view->result(1).name, "ABCDEFGH");
        EXPECT_EQ(view->result(2).name, ""); // beyond the count

        ASSERT_EQ(view->userFieldCount(), 2);
        EXPECT_EQ(view->userField(0).name, "UserField1");
        EXPECT_EQ(view->userField(0).value, "x");
        EXPECT_EQ(view->userField(1).name, std::string(32, 'U'));
        EXPECT_EQ(view->userField(1).value, std::string(32, 'V'));

        ASSERT_EQ(view->spectraCount(), 2);
        // Each layout has its own spectrum header size, and the view must report the one
        // ReadingLayout gives for the layout byte.
        EXPECT_EQ(view->spectrumHeaderSize(), ReadingLayout::SpectrumHeaderSize(static_cast<std::uint8_t>(layout)));
        // Byte 4 of the second spectrum's header holds its source code, so XRTUBE there shows the
        // offset is right; index 2 is past the two spectra and gives 0.
        const auto h1 = view->spectrumHeaderOffset(1);
        EXPECT_EQ(body[h1 + 4], XRTUBE);
        EXPECT_EQ(view->spectrumHeaderOffset(2), 0u);
    }
}

TEST(ReadingBodyView, SectionsAreFoundByOffsetNotByOrder)
{
    // Move the user-field section in front of the results: the offsets say where it is.
    auto reading = fullReading(5);
    // With no spectra, the test takes the user-field section to run from its offset to the end of
    // the body.
    reading.spectra.clear();
    auto body = buildReadingBody(reading);
    const std::uint32_t userOffset = u32(body, 28);
    const std::vector<std::uint8_t> userSection(body.begin() + userOffset, body.end());
    const std::uint32_t resultsOffset = u32(body, 24);
    // The new body is the old one up to the results, then the user-field section, then the old
    // bytes from the results up to the user fields.
    std::vector<std::uint8_t> moved(body.begin(), body.begin() + resultsOffset);
    moved.insert(moved.end(), userSection.begin(), userSection.end());
    moved.insert(moved.end(), body.begin() + resultsOffset, body.begin() + userOffset);
    // The user fields now sit where the results began, and the results move back by the user
    // section's size.
    setU32(moved, 28, resultsOffset);
    setU32(moved, 24, resultsOffset + static_cast<std::uint32_t>(userSection.size()));
    // The spectra directory lay between the results and the user fields, so it also moves back by
    // the user section's size.
    setU32(moved, 20, u32(body, 20) + static_cast<std::uint32_t>(userSection.size()));
    const auto view = ReadingBodyView::open(moved);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->userField(0).name, "UserField1");
    EXPECT_EQ(view->result(1).name, "ABCDEFGH");
}

// A count stored as a signed byte that comes out negative (0xFF is -1, 0x80 is -128) gives a count
// of 0, so indexing returns empty entries instead of reading through a wild count.
TEST(ReadingBodyView, NegativeAndHighCountsCountAsNone)
{
    auto body = buildReadingBody(fullReading(5));
    const std::uint32_t results = u32(body, 24);
    const std::uint32_t users = u32(body, 28);
    body[results + 2] = 0xFF; // -1 results
    body[users] = 0x80;       // 0x80 user fields counts as 0
    const auto view = ReadingBodyView::open(body);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->resultCount(), 0);
    EXPECT_EQ(view->userFieldCount(), 0);
    EXPECT_EQ(view->result(0).name, "");
}

// One damage case: a change applied to a copy of a good body and the status open and check must
// report for it.
struct BadBody {
    const char *what;
    std::function<void(std::vector<std::uint8_t> &)> damage;
    BodyStatus expected;
};

TEST(ReadingBodyView, RefusesBodiesThatReachOutside)
{
    const auto good = buildReadingBody(fullReading(5));
    const std::uint32_t length = static_cast<std::uint32_t>(good.size());
    // Each offset sits just too late for its part. For example, an info offset of length - 127
    // leaves 127 bytes for the 128-byte info block. A results offset of length - 67 leaves 67
    // bytes for the 68-byte results header. A spectrum header offset of length - 83 leaves 83
    // bytes for the 84-byte header. A length of 43 is one short of the 44-byte header, and 100001
    // is one above the largest length allowed.
    const BadBody cases[] = {
        {"length 0", [](auto &b) { setU32(b, 0, 0); }, BodyStatus::LengthTooShort},
        {"length below the header", [](auto &b) { setU32(b, 0, 43); }, BodyStatus::LengthTooShort},
        {"length above the maximum", [](auto &b) { setU32(b, 0, 100001); }, BodyStatus::LengthTooLarge},
        {"length 0xFFFFFFFF", [](auto &b) { setU32(b, 0, 0xFFFFFFFF); }, BodyStatus::LengthTooLarge},
        {"length beyond the bytes", [&](auto &b) { setU32(b, 0, length + 1); }, BodyStatus::Truncated},
        {"bytes cut short", [](auto &b) { b.resize(40); }, BodyStatus::Truncated},
        {"info block past the end", [&](auto &b) { setU32(b, 12, length - 127); }, BodyStatus::InfoOutside},
        {"info offset wraps", [](auto &b) { setU32(b, 12, 0xFFFFFFF0); }, BodyStatus::InfoOutside},
        {"data block past the end", [&](auto &b) { setU32(b, 16, length - 203); }, BodyStatus::DataOutside},
        {"results header outside", [&](auto &b) { setU32(b, 24, length - 67); }, BodyStatus::ResultsOutside},
        {"too many results", [](auto &b) { b[u32(b, 24) + 2] = 127; }, BodyStatus::ResultsOutside},
        {"user-field section outside", [&](auto &b) { setU32(b, 28, length - 3); }, BodyStatus::UserFieldsOutside},
        {"too many user fields", [](auto &b) { b[u32(b, 28)] = 0x7F; }, BodyStatus::UserFieldsOutside},
        {"spectra directory outside", [&](auto &b) { setU32(b, 20, length); }, BodyStatus::SpectraOutside},
        {"too many spectra", [](auto &b) { b[u32(b, 20)] = 200; }, BodyStatus::SpectraOutside},
        {"spectrum header outside", [&](auto &b) { setU32(b, u32(b, 20) + 8, length - 83); }, BodyStatus::SpectraOutside},
        {"spectrum header offset wraps", [](auto &b) { setU32(b, u32(b, 20) + 4, 0xFFFFFFFF); }, BodyStatus::SpectraOutside},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so exactly one thing is wrong in the body it tests.
        auto body = good;
        c.damage(body);
        BodyStatus status = BodyStatus::Ok;
        EXPECT_FALSE(ReadingBodyView::open(body, &status));
        EXPECT_EQ(status, c.expected) << describeBodyStatus(status);
        // check must refuse with the same status without building a view.
        EXPECT_EQ(ReadingBodyView::check(body), c.expected);
    }
    // Every byte of the body given is needed: one short of its length is refused.
    EXPECT_EQ(ReadingBodyView::check(std::span(good).first(good.size() - 1)), BodyStatus::Truncated);
    EXPECT_EQ(ReadingBodyView::check(good), BodyStatus::Ok);
}

// The stamp names a reading even when the rest of its body is damaged, but is never read
// from outside the body.
TEST(ReadingBodyView, StampIsReadThroughItsOwnOffsetOnly)
{
    const SyntheticReading reading = fullReading(5);
    auto body = buildReadingBody(reading);
    const std::uint32_t length = static_cast<std::uint32_t>(body.size());
    EXPECT_EQ(readBodyStamp(body), reading.stamp);
    // With the results offset far outside, open refuses the body, but the stamp is still found
    // because its reading uses only the length and the info offset.
    setU32(body, 24, 0xFFFFFF00); // results far outside
    EXPECT_FALSE(ReadingBodyView::open(body));
    EXPECT_EQ(readBodyStamp(body), reading.stamp);

    // Each of these changes breaks the length or the info offset that the stamp is reached
    // through, so no stamp can be read.
    const std::pair<const char *, std::function<void(std::vector<std::uint8_t> &)>> outside[] = {
        {"stamp runs past the length", [&](auto &b) { setU32(b, 12, length - 7); }},
        {"info offset wraps", [](auto &b) { setU32(b, 12, 0xFFFFFFFC); }},
        {"length below the header", [](auto &b) { setU32(b, 0, 43); }},
        {"bytes cut short", [](auto &b) { b.resize(40); }},
    };
    for (const auto &[what, damage] : outside) {
        SCOPED_TRACE(what);
        auto damaged = buildReadingBody(reading);
        damage(damaged);
        EXPECT_EQ(readBodyStamp(damaged), std::nullopt);
    }
}

// A record is the 48-byte head followed by the body; flipping one bit of the marker in byte 0
// gives NotARecord, while 47 bytes is one short of the head and gives Truncated.
TEST(ReadingBodyView, RecordNeedsItsMarker)
{
    auto record = buildReadingRecord(fullReading(5));
    ASSERT_TRUE(ReadingRecordView::open(record));
    EXPECT_EQ(ReadingRecordView::open(record)->head.readingType, SHUTTER_CAL_TYPE);
    record[0] ^= 1;
    BodyStatus status = BodyStatus::Ok;
    EXPECT_FALSE(ReadingRecordView::open(record, &status));
    EXPECT_EQ(status, BodyStatus::NotARecord);
    EXPECT_FALSE(ReadingRecordView::open(std::span(record).first(47), &status));
    EXPECT_EQ(status, BodyStatus::Truncated);
}

// Version-one bodies carry a hidden flag, which is 1 or 0 as the reading was built, and a single
// spectrum whose compressed data come back as the five bytes given.
TEST(ReadingBodyV1View, GivesTheFieldsAndTheHiddenFlag)
{
    auto reading = fullReading(5);
    reading.hidden = true;
    reading.spectra = {smallSpectrum(FE55)};
    const auto body = buildReadingBodyV1(reading);
    const auto view = ReadingBodyV1View::open(body);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->number(), 70001u);
    EXPECT_EQ(view->modeId(), SHUTTER_CAL);
    EXPECT_EQ(view->duration(), 12.5f);
    EXPECT_EQ(view->countingTime(), 9.75f);
    EXPECT_EQ(view->sequenceCount(), 3);
    EXPECT_EQ(view->sequencePosition(), 2);
    ASSERT_EQ(view->resultCount(), 2);
    EXPECT_EQ(view->result(1).name, "ABCDEFGH");
    EXPECT_EQ(view->result(1).error, 2.0f);
    ASSERT_EQ(view->userFieldCount(), 2);
    EXPECT_EQ(view->userField(1).value, std::string(32, 'V'));
    EXPECT_EQ(view->hiddenFlag(), 1);
    ASSERT_TRUE(view->spectrumData());
    EXPECT_EQ(view->spectrumData()->size(), 5u);

    reading.hidden = false;
    EXPECT_EQ(ReadingBodyV1View::open(buildReadingBodyV1(reading))->hiddenFlag(), 0);
}

TEST(ReadingBodyV1View, RefusesBodiesThatReachOutside)
{
    auto reading = fullReading(5);
    reading.spectra = {smallSpectrum(FE55)};
    const auto good = buildReadingBodyV1(reading);
    const std::uint32_t length = static_cast<std::uint32_t>(good.size());
    // As above, each offset is just too late: a 28-byte header (27 is too short), a 68-byte info
    // block, an 8-byte results header and a 16-byte spectrum header.
    const BadBody cases[] = {
        {"length 0", [](auto &b) { setU32(b, 0, 0); }, BodyStatus::LengthTooShort},
        {"length below its header", [](auto &b) { setU32(b, 0, 27); }, BodyStatus::LengthTooShort},
        {"length above the maximum", [](auto &b) { setU32(b, 0, 100001); }, BodyStatus::LengthTooLarge},
        {"length beyond the bytes", [&](auto &b) { setU32(b, 0, length + 1); }, BodyStatus::Truncated},
        {"info block outside", [&](auto &b) { setU32(b, 12, length - 67); }, BodyStatus::InfoOutside},
        {"results outside", [&](auto &b) { setU32(b, 16, length - 7); }, BodyStatus::ResultsOutside},
        {"too many results", [](auto &b) { b[u32(b, 16) + 2] = 127; }, BodyStatus::ResultsOutside},
        {"spectrum header outside", [&](auto &b) { setU32(b, 20, length - 15); }, BodyStatus::SpectraOutside},
        {"user fields outside", [&](auto &b) { setU32(b, 24, length - 3); }, BodyStatus::UserFieldsOutside},
        {"too many user fields", [](auto &b) { b[u32(b, 24)] = 0x7F; }, BodyStatus::UserFieldsOutside},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto body = good;
        c.damage(body);
        BodyStatus status = BodyStatus::Ok;
        EXPECT_FALSE(ReadingBodyV1View::open(body, &status));
        EXPECT_EQ(status, c.expected) << describeBodyStatus(status);
    }

    // A spectrum whose data run past the body: the view opens, the data are refused.
    auto body = good;
    // The spectrum's data length is the 16-bit word at bytes 6 and 7 of its header; 0xFFFF runs
    // past the body, yet only spectrumData refuses it, not open.
    const std::uint32_t spectrum = u32(body, 20);
    body[spectrum + 6] = 0xFF;
    body[spectrum + 7] = 0xFF;
    const auto view = ReadingBodyV1View::open(body);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->spectrumData());
}

} // namespace
