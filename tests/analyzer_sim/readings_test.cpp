// Readings described in a scenario: bodies in the layout of the analyzer's generation,
// with results, fields and spectra drawn from a few numbers, readable by the programs' own
// body and spectrum code.

#include "analyzer_sim/sim_scenario.h"
#include "common/byte_reader.h"
#include "readings/mode_names.h"
#include "readings/reading_records.h"
#include "readings/spectrum_codec.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A key and its value rather than a whole object, spliced into each scenario. It gives one reading
// with two results (Fe with a lod factor), one data field, one user field and one spectrum with a
// single peak at 6.4 keV.
const char *kReading = R"("readings": [{
    "id": 1, "number": 17, "mode": 13, "stamp": "2024-05-06 09:12:30",
    "duration": 12.5, "countingTime": 10,
    "dataFields": [{"name": "Heat", "text": "H-1138", "value": 0}],
    "results": [{"name": "Fe", "value": 70.1, "error": 0.2, "lod": 3}, {"name": "Cr", "value": 18.2, "error": 0.1}],
    "userFields": [{"name": "Operator", "value": "ann"}],
    "spectra": [{"source": "XRTUBE", "background": 5, "peaks": [{"keV": 6.4, "height": 4000, "width": 0.08}]}]
}])";

// Returns an empty SimReading when parsing fails or does not yield exactly one reading. The
// caller's assertion on the body then fails instead of the test indexing past the end.
SimReading onlyReading(const std::string &generation)
{
    std::string error;
    auto scenario = parseScenario("{\"generation\": \"" + generation + "\", " + kReading + "}", &error);
    EXPECT_TRUE(scenario) << error;
    if (!scenario || scenario->state.readings.size() != 1)
        return {};
    return scenario->state.readings[0];
}

} // namespace

TEST(SimReadings, CurrentBodiesCarryTheDescribedReading)
{
    // Generation 5.0 must produce layout 5 bodies and 4.0 layout 4.
    for (auto [generation, layout] : {std::pair{"5.0", 5}, {"4.0", 4}}) {
        SCOPED_TRACE(generation);
        const SimReading reading = onlyReading(generation);
        ASSERT_FALSE(reading.body.empty());
        ByteReader r(reading.body);
        const READING_BODY_HEADER header = readReadingBodyHeader(r);
        ASSERT_TRUE(r.ok());
        // The length recorded in the header must match the body's size exactly.
        EXPECT_EQ(header.length, reading.body.size());
        EXPECT_EQ(header.readingNumber, 17u);
        EXPECT_EQ(header.modeId, 13u);
        EXPECT_EQ(header.layout, layout);

        r.seek(header.infoOffset);
        // The reading's stamp bytes sit unchanged at the start of the information block.
        EXPECT_TRUE(std::equal(reading.stamp.begin(), reading.stamp.end(), reading.body.begin() + header.infoOffset));
        r.seek(header.resultsOffset);
        // Results header and entry sizes vary with the layout, so they are taken from
        // ReadingLayout for the layout just read.
        const RESULTS_HEADER results = readResultsHeader(r, ReadingLayout::ResultsHeaderSize(header.layout));
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(results.resultCount, 2);
        const RESULT_ENTRY fe = readResultEntry(r, ReadingLayout::ResultEntrySize(header.layout));
        EXPECT_EQ(fixedFieldText(fe.name), "Fe");
        EXPECT_FLOAT_EQ(fe.value, 70.1f);
        EXPECT_FLOAT_EQ(fe.lodFactor, 3.0f);

        SpectrumRates rates{};
        std::string_view source;
        ASSERT_EQ(CSpectrumCodec().DecodeSpectrum(reading.body, 0, rates, &source), SpectrumStatus::Ok);
        EXPECT_EQ(source, CSpectrumCodec::SourceName(XRTUBE, 0));
        // 1600 channels over 0..40 keV: the peak at 6.4 keV lies in channel 255 or 256.
        const auto peak = std::max_element(rates.begin(), rates.begin() + 1600) - rates.begin();
        // At 0.025 keV a channel, 6.4 keV is channel 256, and one channel either way is allowed.
        EXPECT_NEAR(double(peak), 6.4 / 0.025, 1.0);
        // Height 4000 plus background 5 over the counting time of 10 gives 400.5 counts per
        // second. The 25 of slack allows for the peak falling between channels.
        EXPECT_NEAR(rates[std::size_t(peak)], 4005.0 / 10.0, 25.0) << "counts per second";
    }
}

TEST(SimReadings, OlderAnalyzersSendTheVersionOneBody)
{
    // A generation of 3.5 yields a version-one body, read with the version-one reader and decoder.
    const SimReading reading = onlyReading("3.5");
    ByteReader r(reading.body);
    const READING_BODY_V1 body = readReadingBodyV1(r);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(body.length, reading.body.size());
    EXPECT_EQ(body.readingNumber, 17u);
    EXPECT_EQ(body.infoOffset, 28u);
    SpectrumRates rates{};
    EXPECT_EQ(CSpectrumCodec().DecodeV1Spectrum(reading.body, rates), SpectrumStatus::Ok);
    const auto peak = std::max_element(rates.begin(), rates.end()) - rates.begin();
    // The version-one spectrum is allowed two channels of drift around channel 256.
    EXPECT_NEAR(double(peak), 6.4 / 0.025, 2.0);
}

TEST(SimReadings, BadReadingDescriptionsAreNamed)
{
    struct Case {
        const char *reading;
        const char *message;
    };
    // Each case pairs one reading with a piece of the error expected for it; the error must name
    // the path to the bad key.
    const Case cases[] = {
        {R"({"mode": 1, "results": [{"name": "Molybdenum"}]})", "readings[0].results[0].name: longer than 8"},
        {R"({"mode": 1, "spectra": [{"source": "LASER"}]})", "readings[0].spectra[0].source: unknown source"},
        {R"({"mode": 1, "spectra": [{"channels": 4001}]})", "readings[0].spectra[0].channels"},
        {R"({"mode": 1, "spectra": [{"startKeV": 5, "endKeV": 5}]})", "endKeV must lie above startKeV"},
        {R"({"mode": 1, "spectra": [{"peaks": [{"keV": 6.4}]}]})", "peaks[0].height: missing"},
        {R"({"mode": 1, "spectra": [{"counts": [1, -2]}]})", "counts[1]"},
        {R"({"mode": 1, "dataFields": [{}, {}, {}, {}]})", "readings[0].dataFields: expected an array of up to 3"},
        {R"({"mode": 1, "resluts": []})", "readings[0].resluts: unknown key"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reading);
        std::string error;
        // These scenarios give no generation, so the parser's default applies.
        EXPECT_FALSE(parseScenario(std::string("{\"readings\": [") + c.reading + "]}", &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    // A generation 3.5 reading allows only one spectrum, so a second must be refused.
    EXPECT_FALSE(parseScenario(R"({"generation": "3.5", "readings": [{"mode": 1, "spectra": [{}, {}]}]})", &error));
    EXPECT_NE(error.find("one spectrum a reading"), std::string::npos) << error;
    // Twenty full spectra do not fit one body.
    std::string many = R"({"readings": [{"mode": 1, "spectra": [)";
    // Each spectrum uses the 4000-channel maximum (4001 is refused above), mode B and a high
    // background, so that every spectrum is large when stored.
    for (int i = 0; i < 40; ++i)
        many += std::string(i ? "," : "") + R"({"channels": 4000, "modeB": true, "background": 100000})";
    EXPECT_FALSE(parseScenario(many + "]}]}", &error));
    EXPECT_NE(error.find("more than 100000"), std::string::npos) << error;
}
