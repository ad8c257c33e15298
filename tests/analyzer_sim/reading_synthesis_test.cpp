/*
 * Builds synthetic readings and reading files, then reads them back with the programs' own readers
 * to show that what went in comes out. SyntheticReading and SyntheticSpectrum values go through
 * buildReadingBody, buildReadingBodyV1 or ReadingFileBuilder. The bytes are then opened with
 * ReadingBodyView, CSpectrumCodec, the spectrum-header readers, walkBodiesV1 and the data-field
 * table readers. The spectrum checks depend on which counting time each layout divides by. The
 * file checks depend on the header's table offset, or on where the body walk stops, to find the
 * table.
 */
#include "analyzer_sim/reading_synthesis.h"

#include "readings/reading_body.h"
#include "readings/reading_walk.h"
#include "readings/spectrum_codec.h"
#include "support/reading_file_builder.h"

#include <gtest/gtest.h>

namespace {

// Channel 0 stays 0 and channel i gets (i mod 300) times 7, so values climb to 2093 and repeat
// every 300 channels; channel 301 holds 7.
std::vector<std::int32_t> ramp(std::size_t count)
{
    std::vector<std::int32_t> channels(count);
    for (std::size_t i = 1; i < count; ++i)
        channels[i] = static_cast<std::int32_t>(i % 300 * 7);
    return channels;
}

TEST(ReadingSynthesis, SpectraDecodeToTheirChannelsInEveryLayout)
{
    for (const int layout : {0, 1, 5, 6}) {
        SCOPED_TRACE(layout);
        SyntheticReading reading;
        reading.layout = static_cast<std::uint8_t>(layout);
        reading.countingTime = 4.0f; // the information block's, for layouts without their own
        for (const bool modeB : {false, true}) {
            SyntheticSpectrum s;
            s.channels = ramp(2048);
            s.modeB = modeB;
            s.countingTime = 2.0f;
            reading.spectra.push_back(s);
        }
        const auto body = buildReadingBody(reading);
        const auto view = ReadingBodyView::open(body);
        ASSERT_TRUE(view);
        ASSERT_EQ(view->spectraCount(), 2);
        // Layouts 1 and 5 divide by the spectrum's own 2.0 seconds, and the others by the
        // reading's 4.0. So channel 10, holding 70, decodes to 35 in layouts 1 and 5 and to 17.5
        // in layouts 0 and 6.
        const float divisor = layout == 1 || layout == 5 ? 2.0f : 4.0f;
        for (std::uint8_t n = 0; n < 2; ++n) {
            SpectrumRates rates{};
            ASSERT_EQ(CSpectrumCodec().DecodeSpectrum(body, n, rates), SpectrumStatus::Ok);
            const auto channels = ramp(2048);
            for (std::size_t i = 0; i < channels.size(); ++i)
                ASSERT_FLOAT_EQ(rates[i], channels[i] / divisor) << i;
            // Channels past the 2048 that were stored decode to zero.
            EXPECT_EQ(rates[3000], 0.0f);
        }
    }
}

TEST(ReadingSynthesis, HeaderFieldsOfLayoutTwoAndVersionOne)
{
    SyntheticReading reading;
    reading.layout = 2;
    SyntheticSpectrum s;
    s.channels = ramp(100);
    s.channelDensity = 4.0f;
    s.channelOffset = 1.5f;
    s.countingTime = 3.0f;
    s.startEnergyKeV = 0.25f;
    s.sourceCode = CD109;
    reading.spectra = {s};
    // Layout 2 must carry each header field set on the spectrum. The same reading is then built as
    // a version-one body, whose own header keeps the channel count and density.
    SPECTRUM_HEADER header;
    ASSERT_EQ(ReadSpectrumHeader(buildReadingBody(reading), 0, header), SpectrumStatus::Ok);
    EXPECT_EQ(header.channelCount, 100);
    EXPECT_EQ(header.sourceCode, CD109);
    EXPECT_EQ(header.startEnergy, 0.25f);
    EXPECT_EQ(header.countingTime, 3.0f);
    EXPECT_EQ(header.channelDensity, 4.0f);
    EXPECT_EQ(header.channelOffset, 1.5f);

    const auto v1 = buildReadingBodyV1(reading);
    V1_SPECTRUM_HEADER v1Header;
    ASSERT_EQ(ReadV1SpectrumHeader(v1, v1Header), SpectrumStatus::Ok);
    EXPECT_EQ(v1Header.channelCount, 100);
    EXPECT_EQ(v1Header.channelDensity, 4.0f);
    SpectrumRates rates{};
    EXPECT_EQ(CSpectrumCodec().DecodeV1Spectrum(v1, rates), SpectrumStatus::Ok);
}

TEST(ReadingSynthesis, GivenBlocksAndLengthsAreStoredAsTheyAre)
{
    SyntheticReading reading;
    SyntheticSpectrum s;
    // The builder stores the given three-byte block and a stated length of 9000 without checking
    // them against each other. The decoder must then report that the stated block runs past the
    // body.
    s.compressed = std::vector<std::uint8_t>{0, 0, 0};
    s.storedLength = 9000;
    reading.spectra = {s};
    const auto body = buildReadingBody(reading);
    SpectrumRates rates{};
    EXPECT_EQ(CSpectrumCodec().DecodeSpectrum(body, 0, rates), SpectrumStatus::BlockOutsideBody);
}

TEST(ReadingFileBuilder, VersionOneFiles)
{
    auto reading = sampleReading(5);
    // Only the first of the two readings is hidden, so the walk should see hidden flags 1 then 0.
    reading.hidden = true;
    ReadingFileBuilder builder(1.0f);
    builder.add(reading).add(sampleReading(6)).hiddenColumns({"Operator"}).excludedNames({"Ezero"});
    const auto file = builder.build();

    ByteReader r(file.bytes);
    const auto header = readReadingFileHeaderBlock(r);
    EXPECT_EQ(header.fileVersion, 1.0f);
    EXPECT_EQ(header.header.version, 1.0f);
    EXPECT_EQ(header.header.readingCount, 2u);

    std::vector<std::uint8_t> hidden;
    // Returning true keeps the walk going; it stops at the table signature, and walk.offset is
    // where the data-field table begins.
    const auto walk = walkBodiesV1(file.bytes, [&](const WalkedRecord &record) {
        const auto view = ReadingBodyV1View::open(record.body);
        EXPECT_TRUE(view);
        if (view)
            hidden.push_back(view->hiddenFlag());
        return true;
    });
    EXPECT_EQ(walk.stop, WalkStop::TableSignature);
    EXPECT_EQ(hidden, (std::vector<std::uint8_t>{1, 0}));
    const auto table = readDataFieldTableV1(std::span(file.bytes).subspan(walk.offset));
    EXPECT_EQ(table.status, TableReadStatus::Ok);
    EXPECT_EQ(table.dataFields, (NameList{"Operator"}));
    EXPECT_EQ(table.results, (NameList{"Fe", "Ni"}));
    EXPECT_EQ(table.hidden, (NameList{"Operator"}));
    EXPECT_EQ(table.excluded, (NameList{"Ezero"}));
}

TEST(ReadingFileBuilder, CurrentFilesCarryTheirHeaderFields)
{
    for (const float version : {4.0f, 5.0f}) {
        SCOPED_TRACE(version);
        ReadingFileBuilder builder(version);
        // Both versions get 300 bytes of analyzer information. Version 5 keeps all 300, and
        // version 4's header holds only 100.
        builder.printHeader("ACME Labs").printFooter("Page end").analyzerInfo(std::vector<std::uint8_t>(300, 0x5A));
        builder.add(sampleReading(1));
        const auto bytes = builder.bytes();
        ByteReader r(bytes);
        const auto header = readReadingFileHeaderBlock(r);
        EXPECT_EQ(header.fileVersion, version);
        EXPECT_EQ(fixedFieldText(header.printHeader), "ACME Labs");
        EXPECT_EQ(fixedFieldText(header.printFooter), "Page end");
        EXPECT_EQ(header.analyzerInfo.size(), version == 5.0f ? 300u : 100u);
        EXPECT_EQ(header.header.readingCount, 1u);
        // Current files locate the data-field table through the header's table offset rather than
        // by walking the bodies.
        const auto table = readDataFieldTable(std::span(bytes).subspan(header.header.tableOffset));
        EXPECT_EQ(table.status, TableReadStatus::Ok);
        EXPECT_EQ(table.results, (NameList{"Fe", "Ni"}));
        EXPECT_EQ(table.dataFields, (NameList{"Sample", "Operator"}));
    }
}

} // namespace
