/*
 * Unit checks of the reading-list helpers: the mapping from a mode to a kind and an icon, filters
 * that set or clear the checks of rows of one type, the progress range derived from the checks,
 * and copying a check onto selected rows. The filter test reuses one checks vector, so each
 * expectation depends on the calls before it.
 */
#include "vdt/transfer/reading_list_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ReadingListRows, KindsAndIconsByMode)
{
    struct Case {
        std::uint16_t mode;
        std::string kind;
        int icon;
    };
    // Modes with no known kind expect "Unknown" and icon 0.
    const std::vector<Case> cases = {
        {4, "Teach", 1},       {33, "SuperTeach", 2}, {28, "DerorOvizPrecTeach", 4},
        {39, "Custom", 3},     {42, "Custom", 3},     {1, "Reading", 0},
        {27, "Reading", 0},    {43, "Reading", 0},    {1000, "Reading", 0},
        {1001, "Reading", 0},  {0, "Unknown", 0},     {44, "Unknown", 0},
        {999, "Unknown", 0},   {1002, "Unknown", 0},
    };
    for (const auto &c : cases) {
        const auto kind = GetReadingKind(c.mode);
        EXPECT_EQ(kind.kind, c.kind) << c.mode;
        EXPECT_EQ(kind.icon, c.icon) << c.mode;
    }
}

TEST(ReadingListRows, FiltersCheckOnlyTheirTypeAndSelectionFollowsACheck)
{
    const std::vector<std::string> types = {"ALLOY", "SOIL", "PAINT", "ALLOY", "USER1"};
    std::vector<bool> checks(types.size(), false);
    ApplyReadingFilter(kFilterAlloy, true, types, checks);
    EXPECT_EQ(checks, (std::vector<bool>{true, false, false, true, false}));
    ApplyReadingFilter(kFilterSoil, true, types, checks);
    EXPECT_EQ(checks, (std::vector<bool>{true, true, false, true, false}));
    EXPECT_STREQ(ReadingFilterLabel(kFilterSoil), "SOIL/BULK");
    // Unchecking clears only the ALLOY rows; row 1 keeps the check the Soil filter gave it.
    ApplyReadingFilter(kFilterAlloy, false, types, checks);
    EXPECT_EQ(checks, (std::vector<bool>{false, true, false, false, false}));
    ApplyReadingFilter(kFilterAll, true, types, checks);
    EXPECT_EQ(checks, std::vector<bool>(types.size(), true));
    // The range equals the checked count, 5 here, and falls back to 100 when nothing is checked.
    EXPECT_EQ(DownloadProgressRange(checks), 5);
    ApplyReadingFilter(kFilterAll, false, types, checks);
    EXPECT_EQ(DownloadProgressRange(checks), 100);

    PropagateRowCheck(true, {0, 2}, checks);
    EXPECT_EQ(checks, (std::vector<bool>{true, false, true, false, false}));

    // 301 selected rows change nothing, while 300 are all checked.
    std::vector<bool> many(400, false);
    std::vector<std::size_t> selected(301);
    for (std::size_t i = 0; i < selected.size(); ++i)
        selected[i] = i;
    PropagateRowCheck(true, selected, many);
    EXPECT_EQ(std::count(many.begin(), many.end(), true), 0);
    selected.pop_back();
    PropagateRowCheck(true, selected, many);
    EXPECT_EQ(std::count(many.begin(), many.end(), true), 300);
}
