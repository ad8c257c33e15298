// A report measures the cells of every reading when it opens and makes their texts only
// when a row is shown: the sizes it measured must be the sizes of the texts it makes, or
// the columns would not fit their longest texts.

#include "analyzer_sim/reading_synthesis.h"
#include "readings/mode_names.h"
#include "support/reading_file_builder.h"
#include "vdt/report/cell_text.h"
#include "vdt/report/report_row_formatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Returns a copy of the reading with its results replaced.
SyntheticReading withResults(SyntheticReading r, std::vector<SyntheticResult> results)
{
    r.results = std::move(results);
    return r;
}

// Gathers readings that push the formatter's edge cases. These include paint readings, alloy user
// fields and a padded "Heat   " name, a negative sequence count, and values near rounding
// boundaries (69.995, 9.9949). There are also huge, infinite, NaN and negative-zero results, a
// SHUTTER_CAL mode reading, and a mode id with no known name paired with a negative duration.
std::vector<SyntheticReading> readingsOfEveryKind()
{
    std::vector<SyntheticReading> readings;
    readings.push_back(sampleReading(7));
    readings.push_back(paintReading(8, 62.5f));
    readings.push_back(paintReading(9, 3.0f));

    SyntheticReading alloy = sampleReading(123456);
    // Data field values are given as the numeric 0.0 and −3.25.
    alloy.dataFields[1] = {"Flags", "OK", 0.0f};
    alloy.dataFields[2] = {"Marks", "x", -3.25f};
    alloy.userFields = {{"Alloy1", "316:-1.5"}, {"Alloy2", "304:2"}, {"Alloy3", "5:1"}, {"Heat   ", "H-1"}};
    alloy.sequencePosition = 2;
    alloy.sequenceCount = -3;
    readings.push_back(withResults(alloy, {{"Fe", 69.995f, 0.005f, 3.0f},
                                           {"Ni", 9.9949f, 0.0f, 3.0f},
                                           {"Cr", -0.001f, 0.0049f, 3.0f},
                                           {"Mo", 0.0f, 1.0f, 3.0f}}));

    SyntheticReading threeDecimals = sampleReading(11);
    threeDecimals.unitCode = 8;
    readings.push_back(withResults(threeDecimals, {{"Fe", 99.9995f, 0.0005f, 0.0f},
                                                   {"Cu", 1e30f, -1e30f, 2.0f},
                                                   {"Zn", std::numeric_limits<float>::infinity(), NAN, 1.0f},
                                                   {"Mn", -0.0f, 123456.7f, 1.0f}}));

    SyntheticReading shutter = sampleReading(12);
    shutter.modeId = SHUTTER_CAL;
    shutter.dataFields[0] = {"Counts", "", 1234.5678f};
    readings.push_back(shutter);

    SyntheticReading unknownMode = sampleReading(13);
    unknownMode.modeId = 9999;
    // A negative duration whose magnitude rounds up at the last shown digit.
    unknownMode.duration = -99.999f;
    readings.push_back(unknownMode);
    return readings;
}

} // namespace

TEST(ReportRowFormatter, MeasuredSizesAreTheSizesOfTheTextsMade)
{
    // "Fe" appears twice and "Absent" matches nothing in any reading, so duplicate columns and
    // empty cells are measured too.
    const std::vector<std::string> columns = {"Index", "Reading No", "Type",   "Time",  "Duration", "Units",
                                              "Sequence", "Flags",   "Marks",  "Depth Index", "Results", "Counts",
                                              "Alloy1", "Alloy2",     "Heat",   "Fe",    "Ni",       "Cr",
                                              "Mo",     "Cu",         "Zn",     "Mn",    "Fe",       "Absent"};
    // Every mix of LOD display and either separator form is tried, since either can change a
    // cell's length.
    for (const bool showLod : {false, true}) {
        for (const std::string &separator : {std::string(" \xB1 "), std::string("+/-")}) {
            const ReportRowFormatter formatter(columns, separator, showLod);
            for (const SyntheticReading &reading : readingsOfEveryKind()) {
                const std::vector<std::uint8_t> record = buildReadingRecord(reading);
                FormattedRow made;
                FormattedRow measured;
                // FormatRecord makes the texts and MeasureRecord only records their lengths. Each
                // measured length (the pair's second member) must equal the length of the text
                // made for the same column.
                ASSERT_TRUE(formatter.FormatRecord(record, 42, true, made));
                ASSERT_TRUE(formatter.MeasureRecord(record, 42, measured));
                ASSERT_EQ(measured.cells.size(), made.cells.size());
                for (std::size_t c = 0; c < columns.size(); ++c)
                    EXPECT_EQ(measured.cells[c].second, made.cell(c).size())
                        << "reading " << reading.number << ", column " << columns[c] << ": " << made.cell(c);
                // The row data outside the cells must also agree between the two paths.
                EXPECT_EQ(measured.number, made.number);
                EXPECT_EQ(measured.stamp, made.stamp);
                EXPECT_EQ(measured.modeId, made.modeId);
                EXPECT_EQ(measured.readingType, made.readingType);
                EXPECT_EQ(measured.hiddenInFile, made.hiddenInFile);
                EXPECT_EQ(measured.paintResult, made.paintResult);
            }
        }
    }
}

TEST(ReportRowFormatter, ABodyThatDoesNotHoldTogetherIsNeitherMadeNorMeasured)
{
    const ReportRowFormatter formatter({"Index"}, " \xB1 ", false);
    std::vector<std::uint8_t> record = buildReadingRecord(sampleReading(1));
    // Dropping the last byte leaves a record body that does not hold together.
    record.resize(record.size() - 1);
    FormattedRow row;
    // Both paths refuse the truncated record rather than return a partial row.
    EXPECT_FALSE(formatter.FormatRecord(record, 1, false, row));
    EXPECT_FALSE(formatter.MeasureRecord(record, 1, row));
}

TEST(ReportRowFormatter, FixedSizeIsTheSizeOfTheFixedText)
{
    // The fixed values include round-half cases, signed zeros, values too large for plain
    // integers, infinity, NaN and the largest float.
    std::vector<double> values = {0.0, -0.0, 0.005, 0.015, 9.995, 99.995, 999.9995, 0.5, 1.5, 2.5, -0.004,
                                  1e17, 1e18, 1e30, -1e-30, std::numeric_limits<double>::infinity(), NAN,
                                  std::numeric_limits<float>::max(), 0.1, 1.0 / 3.0};
    // A fixed seed makes the 5000 random values the same on every run. Each is a mantissa in [−10,
    // 10) times 2 raised to a power from −8 to 20.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> mantissa(-10.0f, 10.0f);
    std::uniform_int_distribution<int> exponent(-8, 20);
    for (int i = 0; i < 5000; ++i)
        values.push_back(static_cast<double>(std::ldexp(mantissa(rng), exponent(rng))));
    for (const double v : values)
        for (int precision = 0; precision <= 9; ++precision)
            EXPECT_EQ(fixedSize(v, precision), fixedText(v, precision).size()) << v << " " << precision;
}
