/*
 * Tests report row arithmetic. GetValueSeparator picks the kPlusMinusByte character when
 * General/Language is 0 and "+/-" for any other value. Add and Divide parse cells written as
 * "value separator error" and return a new row whose cells hold the formatted sums or quotients.
 * Text cells and cells using the other separator come out empty, and the row's other data is
 * cleared. CSortedRowArray keeps row pointers ordered by index, and CReportRowMean averages each
 * column over only the cells that hold a number.
 */
#include "vdt/report/report_row.h"

#include "common/memory_profile.h"
#include "common/text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
// A one-character string of the plus-minus byte.
const std::string PM(1, kPlusMinusByte);

// Returns a profile holding only the given Language setting.
MemoryProfile withLanguage(int language)
{
    MemoryProfile profile;
    profile.setInt("General", "Language", language);
    return profile;
}

// Returns a row holding only the given cells.
CReportRow rowOf(std::vector<std::string> cells)
{
    CReportRow row;
    row.m_Cells = std::move(cells);
    return row;
}
} // namespace

TEST(ReportRow, SeparatorFollowsTheLanguageSettingAtEachCall)
{
    MemoryProfile profile;
    // An empty profile reads as language 0.
    EXPECT_EQ(GetValueSeparator(profile), PM); // default 0
    profile.setInt("General", "Language", 1);
    EXPECT_EQ(GetValueSeparator(profile), "+/-");
    profile.setInt("General", "Language", -1);
    // Any language other than 0, even a negative one, selects "+/-".
    EXPECT_EQ(GetValueSeparator(profile), "+/-");
}

TEST(ReportRow, AddAndDivideWorkOnValueCellsOnly)
{
    struct Case {
        const char *what;
        int language;
        std::string mine;
        std::string theirs; // empty with divideBy: Divide
        int divideBy;
        std::string expected;
    } cases[] = {
        {"sum, 0xB1", 0, "12.50 " + PM + " 0.30", "12.50 " + PM + " 0.30", 0, "25.00  " + PM + "  0.60"},
        {"sum, +/-", 1, "12.50 +/- 0.30", "1 +/- 0.1", 0, "13.50  +/-  0.40"},
        {"other without separator", 0, "12.50 " + PM + " 0.30", "ND", 0, ""},
        {"mine empty counts as 0", 1, "", "3 +/- 1", 0, "3.00  +/-  1.00"},
        {"mine text counts as 0", 0, "Sample A", "3 " + PM + " 1", 0, "3.00  " + PM + "  1.00"},
        {"separator of the other language", 0, "1 +/- 1", "2 +/- 1", 0, ""},
        {"no blanks around separator", 1, "1+/-2", "1+/-0", 0, "2.00  +/-  2.00"},
        {"quotient, +/-", 1, "12.50 +/- 0.30", "", 2, "6.25   +/-   0.15"},
        {"quotient, 0xB1", 0, "7 " + PM + " 1", "", 4, "1.75   " + PM + "   0.25"},
        {"quotient of text", 0, "Sample A", "", 3, ""},
        {"quotient of the other language", 1, "12.50 " + PM + " 0.30", "", 2, ""},
        // A flagged result is marked with "*" and still measured; "< LOD" is text.
        {"flagged mine", 0, "*68.00  " + PM + "  0.30", "70.00  " + PM + "  0.30", 0, "138.00  " + PM + "  0.60"},
        {"flagged other", 1, "1 +/- 1", " *2.50  +/-  1", 0, "3.50  +/-  2.00"},
        {"quotient of flagged", 0, "*7 " + PM + " 1", "", 4, "1.75   " + PM + "   0.25"},
        {"mine below LOD counts as 0", 0, "< LOD : 0.30", "3 " + PM + " 1", 0, "3.00  " + PM + "  1.00"},
        {"other below LOD", 0, "3 " + PM + " 1", "< LOD : 0.30", 0, ""},
    };
    for (const auto &c : cases) {
        const auto sign = GetValueSeparator(withLanguage(c.language));
        const auto mine = rowOf({c.mine});
        // A non-zero divideBy selects Divide. Otherwise the case's other cell is added as a
        // one-cell row.
        const auto result = c.divideBy ? mine.Divide(c.divideBy, sign) : mine.Add(rowOf({c.theirs}), sign);
        ASSERT_EQ(result.m_Cells.size(), 1u) << c.what;
        EXPECT_EQ(result.m_Cells[0], c.expected) << c.what;
    }
}

TEST(ReportRow, RunningSumAndAverageOverSeveralColumns)
{
    const auto sign = GetValueSeparator(withLanguage(0));
    const auto a = rowOf({"S1", "10.00  " + PM + "  1.00", "ND", "2.00  " + PM + "  0.10"});
    const auto b = rowOf({"S1", "20.00  " + PM + "  2.00", "3 " + PM + " 1", "4.00  " + PM + "  0.20"});
    const auto c = rowOf({"S1", "30.00  " + PM + "  3.00", "3 " + PM + " 1", "6.00  " + PM + "  0.30"});
    // Column 0 is text, so it comes out empty. In column 2, "ND" adds as 0, so the sum 6 ± 2
    // divided by 3 gives 2.00 ± 0.67. Divide uses the given divisor, not the count of cells that
    // held numbers.
    const auto average = a.Add(b, sign).Add(c, sign).Divide(3, sign);
    const std::vector<std::string> expected = {"", "20.00   " + PM + "   2.00", "2.00   " + PM + "   0.67",
                                               "4.00   " + PM + "   0.20"};
    EXPECT_EQ(average.m_Cells, expected);
}

TEST(ReportRow, RowsOfDifferentWidthAddOverTheLongerOne)
{
    const auto sign = GetValueSeparator(withLanguage(1));
    const auto narrow = rowOf({"1 +/- 1"});
    const auto wide = rowOf({"1 +/- 1", "5 +/- 2", "text"});
    // The result is as wide as the longer row. A cell the left row lacks is added as if it were
    // empty, which is 0 + 5 ± 2.
    EXPECT_EQ(narrow.Add(wide, sign).m_Cells, (std::vector<std::string>{"2.00  +/-  2.00", "5.00  +/-  2.00", ""}));
    // When the right row lacks a cell, that cell of the result is empty.
    EXPECT_EQ(wide.Add(narrow, sign).m_Cells, (std::vector<std::string>{"2.00  +/-  2.00", "", ""}));
}

TEST(ReportRow, ResultsStartFromANewRow)
{
    const auto sign = GetValueSeparator(withLanguage(0));
    CReportRow row(2);
    row.m_nIndex = 7;
    row.m_nReadingNo = 1234;
    row.m_nType = 2;
    row.m_DateTime = {1, 2, 3, 4, 5, 6, 7, 8};
    row.m_nSpare = -5;
    row.m_cPaintResult = kPaintResultNegative;
    row.m_Cells = {"1 " + PM + " 1", "x"};
    row.m_UserFieldNames = {"Sample"};
    row.m_UserFieldValues = {"S1"};

    // Both operations build a fresh row. Only its cell count follows the operand, and index,
    // reading number, type, time, spare, paint result and user fields are left at their defaults.
    for (const auto &result : {row.Add(row, sign), row.Divide(2, sign)}) {
        EXPECT_EQ(result.m_nIndex, 0);
        EXPECT_EQ(result.m_nReadingNo, 0);
        EXPECT_EQ(result.m_nType, 0);
        EXPECT_EQ(result.m_DateTime, (std::array<std::uint8_t, 8>{}));
        EXPECT_EQ(result.m_nSpare, 0);
        EXPECT_EQ(result.m_cPaintResult, kPaintResultNone);
        EXPECT_TRUE(result.m_UserFieldNames.empty());
        EXPECT_TRUE(result.m_UserFieldValues.empty());
        EXPECT_EQ(result.m_Cells.size(), 2u);
    }
    EXPECT_EQ(row.m_Cells[0], "1 " + PM + " 1"); // the operands do not change
}

TEST(SortedRowArray, KeepsRowsByIndexWithEqualsInArrivalOrder)
{
    CReportRow rows[5];
    const int indexes[] = {3, -1, 3, 1, 3};
    for (int i = 0; i < 5; ++i) {
        rows[i].m_nIndex = indexes[i];
        rows[i].m_nReadingNo = 100 + i;
    }
    CSortedRowArray sorted;
    for (auto &row : rows)
        sorted.InsertSorted(&row);
    // Rows are ordered by ascending m_nIndex. The three rows with index 3 keep the order in which
    // they were inserted.
    EXPECT_EQ(sorted, (CSortedRowArray{&rows[1], &rows[3], &rows[0], &rows[2], &rows[4]}));
}

TEST(SortedRowArray, ReadingNumbersCompareZeroExtended)
{
    CReportRow high, negative;
    high.m_nReadingNo = 0xFFFF;
    negative.m_nReadingNo = -1;
    // A reading number of 0xFFFF matches itself.
    EXPECT_TRUE(CSortedRowArray{&high}.ContainsReading(0xFFFF));
    // A stored −1 does not match 0xFFFF.
    EXPECT_FALSE(CSortedRowArray{&negative}.ContainsReading(0xFFFF));
    // An empty array contains no reading, not even 0.
    EXPECT_FALSE(CSortedRowArray{}.ContainsReading(0));
}

// Four ppm readings whose true mean, 184025.6175, lies half-way between two last digits:
// in whatever order the readings stand, their average shows the same digits, the half-way
// mean rounded to even as printf rounds a half-way number it holds exactly.
TEST(ReportRowMean, TheAverageDoesNotDependOnTheReadingsOrder)
{
    const struct {
        std::vector<const char *> values;
        const char *mean;
    } cases[] = {
        {{"184025.59", "184025.61", "184025.63", "184025.64"}, "184025.62"},
        {{"1234.27", "1234.35", "1234.69", "1234.55"}, "1234.46"},
        {{"184025.4", "184025.99", "184025.9", "184025.05"}, "184025.58"},
        {{"-0.01", "-0.02", "0.01", "-0.03"}, "-0.01"},
    };
    // The indexes start sorted, so next_permutation visits all 24 orders of the four values.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mean);
        std::vector<std::size_t> order(c.values.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        do {
            // The mean is built with a separator that has single blanks, and it still parses cells
            // written with two blanks.
            CReportRowMean mean(" " + PM + " ");
            for (const std::size_t i : order)
                mean.Add(rowOf({"Fe", std::string(c.values[i]) + "  " + PM + "  12.01"}));
            const CReportRow average = mean.Mean();
            ASSERT_EQ(average.m_Cells.size(), 2u);
            EXPECT_EQ(average.m_Cells[0], "");
            // An error of 12.01 in every reading averages to 12.01.
            EXPECT_EQ(average.m_Cells[1], std::string(c.mean) + "   " + PM + "   12.01");
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// What a cell adds to its column's average, in a report of either sign: a cell counts
// only by the number before its sign, whichever form of the sign a data or user field was
// typed with; a cell with no number there, or without the sign, counts nowhere, as a blank
// does.
TEST(ReportRowMean, ACellCountsOnlyByTheNumberItHolds)
{
    const struct {
        std::string cell;
        const char *value; // the average with a first reading of 10 +/- 1; "10.00" where the cell counts nowhere
        const char *error;
    } cases[] = {
        {"", "10.00", "1.00"},
        {"abc", "10.00", "1.00"},
        {"12.5", "10.00", "1.00"},
        {"< LOD : 0.60", "10.00", "1.00"},
        {PM, "10.00", "1.00"},
        {"+/-", "10.00", "1.00"},
        {"n/a " + PM + " n/a", "10.00", "1.00"},
        {"n/a +/- 3", "10.00", "1.00"},
        {" +/- 4", "10.00", "1.00"},
        {"< LOD " + PM + " 0.60", "10.00", "1.00"},
        {"nan " + PM + " 1", "10.00", "1.00"},
        {"inf +/- 1", "10.00", "1.00"},
        {"- " + PM + " 1", "10.00", "1.00"},
        {"10.00 " + PM + " 0.00", "10.00", "0.50"},
        {"20.00   " + PM + "   3.00", "15.00", "2.00"},
        {"20 +/- 3", "15.00", "2.00"},
        {"-2.00 " + PM + " 1.00", "4.00", "1.00"},
        {"*20.00  " + PM + "  3.00", "15.00", "2.00"},
        {"20.00 " + PM + " n/a", "15.00", "0.50"},
    };
    // Every case runs under both separator forms, and each expected result is written with the
    // report's own separator.
    for (const std::string &separator : {PM, std::string("+/-")}) {
        for (const auto &c : cases) {
            SCOPED_TRACE("report sign " + separator + ", cell '" + c.cell + "'");
            CReportRowMean mean(separator);
            // The first reading is 10 ± 1. When the second cell counts nowhere, the mean stays
            // 10.00 ± 1.00.
            mean.Add(rowOf({"10.00  " + separator + "  1.00"}));
            mean.Add(rowOf({c.cell}));
            // Value and error are averaged over the cells that counted. For "20 ± 3": (10 + 20) /
            // 2 = 15, (1 + 3) / 2 = 2. An error that is not a number adds 0 but still counts the
            // cell: "20.00 ± n/a" gives 15.00 ± 0.50.
            EXPECT_EQ(mean.Mean().m_Cells.at(0), std::string(c.value) + "   " + separator + "   " + c.error);
        }
    }
}
