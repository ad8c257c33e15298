/*
 * Tests convertBodyV1, which turns a version-one body into a full record (head plus a layout-5
 * body) that ReadingRecordView can open; the tests then check the record byte by byte. Messages go
 * to a ScriptedPrompter, so the tests can see whether the conversion asked or told anything. User
 * fields beyond the new limit are left out and counted, and UserFieldLosses turns those counts
 * into one message. Broken bodies return a BodyStatus and leave the target vector as it was.
 */
#include "readings/reading_conversion.h"

#include "analyzer_sim/reading_synthesis.h"
#include "common/scripted_prompter.h"
#include "readings/spectrum_codec.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Reads a word and fails the current test if it lies outside the bytes.
std::uint32_t u32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    std::uint32_t v = 0;
    EXPECT_TRUE(readU32At(bytes, offset, v));
    return v;
}

float f32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    float v = 0;
    EXPECT_TRUE(readF32At(bytes, offset, v));
    return v;
}

// An old reading whose spectrum has counts in channels 1 to 1023 (channel 0 stays 0). For example,
// channel 20 holds 20 * 37 % 500 = 240.
SyntheticReading oldReading()
{
    SyntheticReading r;
    r.number = 70001; // the head keeps the low 16 bits
    r.modeId = BULK_MODE;
    r.duration = 30.0f;
    r.countingTime = 20.0f;
    r.sequenceCount = 3;
    r.sequencePosition = 1;
    // This word is copied through unchanged and is looked for at byte 464, the results offset 460
    // plus 4.
    r.resultsHeaderWord4 = 0xCAFEBABE;
    r.results = {{"Pb", 12.5f, 1.5f, 9.0f}, {"Zn", 300.0f, 10.0f, 9.0f}};
    r.userFields = {{"Site", "North"}, {"UserField2", "B7"}};
    SyntheticSpectrum s;
    s.channels.assign(1024, 0);
    for (std::size_t i = 1; i < s.channels.size(); ++i)
        s.channels[i] = static_cast<std::int32_t>((i * 37) % 500);
    s.sourceCode = AM241;
    s.startEnergyKeV = 0.5f;
    s.channelDensity = 4.0f;
    r.spectra = {s};
    return r;
}

TEST(VersionOneConversion, BuildsOneLayoutFiveRecord)
{
    auto old = buildReadingBodyV1(oldReading());
    // A result name with bytes after its NUL, and a byte 7 of its own.
    const std::uint32_t results = u32(old, 16);
    std::memcpy(&old[results + 8], "Pb\0junkZ", 8);

    ScriptedPrompter prompter;
    std::vector<std::uint8_t> record;
    // The second argument, 1 here, comes out as head.hidden.
    ASSERT_EQ(convertBodyV1(old, 1, prompter, record), BodyStatus::Ok);
    // A known mode and a body that fits raise no prompt.
    EXPECT_TRUE(prompter.prompts().empty());

    const auto view = ReadingRecordView::open(record);
    ASSERT_TRUE(view);
    const auto &head = view->head;
    // 70001 does not fit 16 bits, so the head holds 70001 - 65536 = 4465, while the body keeps all
    // of 70001.
    EXPECT_EQ(head.readingNumber, 70001 & 0xFFFF);
    EXPECT_EQ(head.hidden, 1);
    // The old mode BULK_MODE becomes the record type SOIL.
    EXPECT_EQ(head.readingType, SOIL);
    EXPECT_EQ(head.spectraCount, 1);
    EXPECT_TRUE(std::all_of(head.spare.begin(), head.spare.end(), [](auto b) { return b == 0; }));

    const auto &body = view->body;
    const auto bytes = body.bytes();
    EXPECT_EQ(body.length(), record.size() - READING_HEAD_SIZE);
    EXPECT_EQ(body.number(), 70001u);
    EXPECT_EQ(body.modeId(), BULK_MODE);
    EXPECT_EQ(body.layout(), 5);
    // The layout-5 body has a 44-byte header, a 128-byte info block from 44 to 172 and a 288-byte
    // data block from 172 to 460, where the results start.
    EXPECT_EQ(body.header().infoOffset, 44u);
    EXPECT_EQ(body.header().dataOffset, 172u);
    EXPECT_EQ(body.header().resultsOffset, 460u);
    // Bytes 32 to 40 and 42 to 43 of the header must be zero; byte 41 is not checked here.
    EXPECT_TRUE(std::all_of(bytes.begin() + 32, bytes.begin() + 41, [](auto b) { return b == 0; }));
    EXPECT_EQ(bytes[42], 0);
    EXPECT_EQ(bytes[43], 0);

    // Information block: the old 68 bytes, then 60 zeros.
    EXPECT_TRUE(std::equal(bytes.begin() + 44, bytes.begin() + 44 + 68, old.begin() + 28));
    EXPECT_TRUE(std::all_of(bytes.begin() + 112, bytes.begin() + 172, [](auto b) { return b == 0; }));
    EXPECT_EQ(body.duration(), 30.0f);
    // No data fields.
    EXPECT_TRUE(std::all_of(bytes.begin() + 172, bytes.begin() + 460, [](auto b) { return b == 0; }));

    EXPECT_EQ(body.sequenceCount(), 3);
    EXPECT_EQ(body.sequencePosition(), 1);
    // The converted body's unit code is 100 whatever the old body held.
    EXPECT_EQ(body.unitCode(), 100);
    EXPECT_EQ(u32(bytes, 464), 0xCAFEBABEu);
    ASSERT_EQ(body.resultCount(), 2);
    // The results header is 68 bytes, so the first 80-byte entry starts at 528.
    const std::size_t firstEntry = 460 + 68;
    // The name keeps only what comes before its NUL, with the bytes after it zeroed up to byte 6,
    // while its eighth byte, Z, is kept.
    EXPECT_EQ(std::memcmp(&bytes[firstEntry], "Pb\0\0\0\0\0Z", 8), 0);
    EXPECT_EQ(body.result(0).value, 12.5f);
    EXPECT_EQ(body.result(0).error, 1.5f);
    // The old limit-of-detection factor 9.0 is not carried over: from byte 16 of each entry to its
    // end is zero.
    EXPECT_EQ(body.result(0).lodFactor, 0.0f);
    EXPECT_EQ(body.result(1).name, "Zn");
    EXPECT_TRUE(std::all_of(bytes.begin() + firstEntry + 16, bytes.begin() + firstEntry + 80, [](auto b) { return b == 0; }));

    // Directory, then an 84-byte spectrum header and the old compressed data.
    const std::uint32_t directory = body.header().spectraOffset;
    // The directory follows the two 80-byte entries: 528 + 160 = 688.
    EXPECT_EQ(directory, firstEntry + 2 * 80);
    EXPECT_EQ(bytes[directory], 1);
    // The directory is a count word and one offset, so the single spectrum header starts 8 bytes
    // after it.
    EXPECT_EQ(body.spectrumHeaderOffset(0), directory + 8);
    const std::uint32_t header = directory + 8;
    const std::uint32_t oldSpectrum = u32(old, 20);
    // The first 12 bytes of the old spectrum header are copied as they are, three floats follow,
    // and the old compressed data start after the 84-byte header.
    EXPECT_TRUE(std::equal(bytes.begin() + header, bytes.begin() + header + 12, old.begin() + oldSpectrum));
    EXPECT_EQ(f32(bytes, header + 12), 100.0f);
    EXPECT_EQ(f32(bytes, header + 16), 25.0f);
    EXPECT_EQ(f32(bytes, header + 20), 20.0f);
    // The old data length is the 16-bit word at bytes 6 and 7 of the old spectrum header, and the
    // old data start 16 bytes into it.
    const std::uint16_t dataLength = static_cast<std::uint16_t>(old[oldSpectrum + 6] | (old[oldSpectrum + 7] << 8));
    EXPECT_TRUE(std::equal(bytes.begin() + header + 84, bytes.begin() + header + 84 + dataLength, old.begin() + oldSpectrum + 16));

    ASSERT_EQ(body.userFieldCount(), 2);
    // The user-field section comes right after the spectrum data.
    EXPECT_EQ(body.header().userFieldOffset, header + 84 + dataLength);
    EXPECT_EQ(body.userField(1).name, "UserField2");
    EXPECT_EQ(body.userField(1).value, "B7");

    // The spectrum reads back as the analyzer's channels over the counting time.
    SpectrumRates rates{};
    // Decoding the converted spectrum gives each channel's count divided by 20; channel 0 is left
    // out of the loop.
    ASSERT_EQ(CSpectrumCodec().DecodeSpectrum(body.bytes(), 0, rates), SpectrumStatus::Ok);
    const auto channels = oldReading().spectra[0].channels;
    for (std::size_t i = 1; i < channels.size(); ++i)
        ASSERT_FLOAT_EQ(rates[i], static_cast<float>(channels[i]) / 20.0f) << i;
}

TEST(VersionOneConversion, UserFieldsAreCopiedUpToTheirNul)
{
    auto old = buildReadingBodyV1(oldReading());
    const std::uint32_t users = u32(old, 24);
    std::memcpy(&old[users + 4], "Site\0xyz", 8);
    std::memset(&old[users + 4 + 32 + 6], 'Q', 26); // bytes after the value's NUL
    ScriptedPrompter prompter;
    std::vector<std::uint8_t> record;
    ASSERT_EQ(convertBodyV1(old, 0, prompter, record), BodyStatus::Ok);
    const auto view = ReadingRecordView::open(record);
    ASSERT_TRUE(view);
    // The user section starts with a 4-byte count, and each entry is a 32-byte name followed by a
    // 32-byte value.
    const auto entry = view->body.bytes().subspan(view->body.header().userFieldOffset + 4, 64);
    EXPECT_EQ(std::memcmp(entry.data(), "Site\0\0\0\0", 8), 0);
    EXPECT_EQ(std::memcmp(entry.data() + 32, "North\0\0\0", 8), 0);
    // From byte 38 on, which is after North and its NUL in the value, everything is zero: the Q
    // bytes after the old value's NUL are dropped.
    EXPECT_TRUE(std::all_of(entry.begin() + 38, entry.end(), [](auto b) { return b == 0; }));
}

// An old body counts its user fields in an unsigned byte; the record keeps as many as its
// own readers, which take the count as a signed byte, can see.
TEST(VersionOneConversion, UserFieldsPastWhatTheCurrentLayoutShowsAreLeftOutAndCounted)
{
    // 127 is the limit exactly, and 130 and 255 go past it: leftOut comes out 0, 3 and 128.
    for (const int count : {127, 130, 255}) {
        SCOPED_TRACE(count);
        auto reading = oldReading();
        reading.userFields.clear();
        for (int i = 0; i < count; ++i)
            reading.userFields.push_back({"Field" + std::to_string(i), "v" + std::to_string(i)});
        const auto old = buildReadingBodyV1(reading);
        // The version-one view reads the count unsigned, so it sees all 255.
        ASSERT_EQ(ReadingBodyV1View::open(old)->userFieldCount(), count);

        ScriptedPrompter prompter;
        std::vector<std::uint8_t> record;
        int leftOut = -1;
        ASSERT_EQ(convertBodyV1(old, 0, prompter, record, &leftOut), BodyStatus::Ok);
        EXPECT_EQ(leftOut, count - 127);
        const auto view = ReadingRecordView::open(record);
        ASSERT_TRUE(view);
        const std::size_t section = view->body.header().userFieldOffset;
        EXPECT_EQ(u32(view->body.bytes(), section), 127u);
        // The body ends right after the 127 kept 64-byte entries: section + 4 + 8128.
        EXPECT_EQ(view->body.length(), section + 4 + 127 * 64);
        ASSERT_EQ(view->body.userFieldCount(), 127);
        EXPECT_EQ(view->body.userField(126).name, "Field126");
        EXPECT_EQ(view->body.userField(126).value, "v126");
    }
}

// The message names the first 20 readings with losses, then counts the rest, saying reading or
// readings as the number needs. A note with nothing left out adds nothing.
TEST(VersionOneConversion, LossesAreToldOnceNamingTheFirstReadings)
{
    std::string expected = "A reading of the current file version holds at most 127 user fields.\n"
                           "The user fields after them were left out of these readings:\nReading 1: 3 left out";
    for (int n = 2; n <= 20; ++n)
        expected += "\nReading " + std::to_string(n) + ": 1 left out";
    for (const auto &[readings, more] : {std::pair{22u, "\n... and 2 more readings"}, {21u, "\n... and 1 more reading"}}) {
        UserFieldLosses losses;
        losses.note(12, 0);
        EXPECT_TRUE(losses.empty());
        for (std::uint32_t n = 1; n <= readings; ++n)
            losses.note(n, n == 1 ? 3 : 1);
        EXPECT_EQ(losses.message(), expected + more);
    }
}

// An unknown mode is told once through the prompter with its number and gives head byte 7, the
// record type, the value 0xFF; the conversion still succeeds.
TEST(VersionOneConversion, UnknownModeIsReportedAndTypedFF)
{
    auto reading = oldReading();
    reading.modeId = 99;
    ScriptedPrompter prompter;
    std::vector<std::uint8_t> record;
    ASSERT_EQ(convertBodyV1(buildReadingBodyV1(reading), 0, prompter, record), BodyStatus::Ok);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Uknown type recieved = 99"});
    EXPECT_EQ(record[7], 0xFF);
}

TEST(VersionOneConversion, RefusesBrokenBodiesAndLeavesTheTargetAlone)
{
    const auto good = buildReadingBodyV1(oldReading());
    auto bare = oldReading();
    bare.spectra.clear();
    bare.userFields.clear();
    // With no spectra or user fields the body ends soon after the results header, so a count of
    // 127 results runs past it.
    const auto small = buildReadingBodyV1(bare);
    const std::uint32_t spectrum = u32(good, 20);
    const struct {
        const char *what;
        const std::vector<std::uint8_t> &body;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
        BodyStatus expected;
    } cases[] = {
        {"length 0", good, 0, {0, 0, 0, 0}, BodyStatus::LengthTooShort},
        {"length beyond the bytes", good, 0, {0xFF, 0xFF, 0, 0}, BodyStatus::Truncated},
        {"too many results", small, u32(small, 16) + 2, {127}, BodyStatus::ResultsOutside},
        {"spectrum data past the body", good, spectrum + 6, {0xFF, 0xFF}, BodyStatus::SpectraOutside},
        // 25000 channels of 4 bytes reach past the largest body there can be.
        {"channel count past any body", good, spectrum, {0xA8, 0x61, 0, 0}, BodyStatus::SpectraOutside},
        {"channel count negative", good, spectrum, {0xFF, 0xFF, 0xFF, 0xFF}, BodyStatus::SpectraOutside},
        {"user fields outside", good, 24, {0xF0, 0xFF, 0xFF, 0xFF}, BodyStatus::UserFieldsOutside},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto old = c.body;
        // Overwrites the case's bytes at its offset in a copy of the body.
        std::copy(c.bytes.begin(), c.bytes.end(), old.begin() + static_cast<std::ptrdiff_t>(c.offset));
        ScriptedPrompter prompter;
        // The target starts with one marker byte, so a refusal that touched it would show.
        std::vector<std::uint8_t> record = {0xAB};
        EXPECT_EQ(convertBodyV1(old, 0, prompter, record), c.expected);
        EXPECT_EQ(record, std::vector<std::uint8_t>{0xAB});
    }
    ScriptedPrompter prompter;
    std::vector<std::uint8_t> record;
    // An empty body is Truncated and leaves the target empty.
    EXPECT_EQ(convertBodyV1({}, 0, prompter, record), BodyStatus::Truncated);
    EXPECT_TRUE(record.empty());
}

} // namespace
