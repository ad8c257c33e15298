#include "vdtl/print_pages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {
std::vector<std::pair<int, int>> columnBlocks(const std::vector<PRINT_PAGE> &pages)
{
    std::vector<std::pair<int, int>> out;
    for (const auto &p : pages)
        if (p.firstAlloy == 0)
            out.emplace_back(p.firstColumn, p.endColumn);
    return out;
}
} // namespace

TEST(PrintPages, ColumnBlocksEndWithTheExtraGroup)
{
    EXPECT_EQ(columnBlocks(paginateLibrary(5, 8, 10)),
              (std::vector<std::pair<int, int>>{{0, 8}, {8, 16}, {16, 24}, {24, 32}, {32, 33}}));
    EXPECT_EQ(columnBlocks(paginateLibrary(5, 10, 10)),
              (std::vector<std::pair<int, int>>{{0, 10}, {10, 20}, {20, 30}, {30, 33}}));
    EXPECT_TRUE(paginateLibrary(0, 8, 10).empty());
    EXPECT_TRUE(paginateLibrary(5, 0, 10).empty());
    EXPECT_TRUE(paginateLibrary(5, 8, 0).empty());
}

TEST(PrintPages, RowBlocksGoAcrossAllColumnsFirst)
{
    const auto pages = paginateLibrary(25, 17, 10);
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_EQ(pages[2].page, 3);
    EXPECT_EQ(pages[2].firstAlloy, 10);
    EXPECT_EQ(pages[2].firstColumn, 0);
    EXPECT_EQ(pages[5].firstAlloy, 20);
    EXPECT_EQ(pages[5].endAlloy, 25);
    EXPECT_EQ(pages[5].endColumn, 33);
}

TEST(PrintPages, GeometryAndPagesTooSmall)
{
    PrintGeometry g;
    // cw 10, ch 20: NW 200, EW 60, LH 40; columns (1000 - 80 - 200) / 60 = 12, E = 6;
    // R = (1000 - 140 - 80) / 40 = 19.
    ASSERT_TRUE(computePrintGeometry(10, 20, 1000, 1000, g));
    EXPECT_EQ(g.elementsPerPage, 6);
    EXPECT_EQ(g.rowsPerPage, 19);
    EXPECT_FALSE(computePrintGeometry(10, 20, 370, 1000, g));   // one column: no element fits
    EXPECT_FALSE(computePrintGeometry(10, 20, 1000, 250, g));   // no row fits
    EXPECT_FALSE(computePrintGeometry(0, 0, 1000, 1000, g));
}

// No line runs through a cell: the Min/Max split stops under the symbol, the Reserv/Sources
// split under "Misc", and nothing crosses the Sources cell or the name cell's two lines.
TEST(PrintPages, GridLinesEdgeEachCell)
{
    PrintGeometry g;
    ASSERT_TRUE(computePrintGeometry(10, 20, 2000, 2000, g));   // NW 200, EW 60, LH 40; table at (40, 80)
    const auto sorted = [](std::vector<GridLine> lines) {
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    // The extra group reaches the page's right margin (1960), so that long Sources texts
    // have the room the page has left.
    const struct {
        const char *what;
        PRINT_PAGE page;
        std::vector<GridLine> lines;
    } cases[] = {
        {"two elements and the extra group, two alloys",
         {1, 0, 2, 30, 33},
         {// the head's top, the top of its second line, under the head and under each alloy
          {40, 80, 1960, 80}, {240, 120, 1960, 120}, {40, 160, 1960, 160}, {40, 200, 1960, 200}, {40, 240, 1960, 240},
          // the name's left edge, each symbol's edges, each Min/Max split, Reserv/Sources, the right edge
          {40, 80, 40, 240}, {240, 80, 240, 240}, {360, 80, 360, 240}, {480, 80, 480, 240}, {300, 120, 300, 240},
          {420, 120, 420, 240}, {540, 120, 540, 240}, {1960, 80, 1960, 240}}},
        {"only the extra group, one alloy",
         {5, 3, 4, 32, 33},
         {{40, 80, 1960, 80}, {240, 120, 1960, 120}, {40, 160, 1960, 160}, {40, 200, 1960, 200}, {40, 80, 40, 200},
          {240, 80, 240, 200}, {300, 120, 300, 200}, {1960, 80, 1960, 200}}},
        {"one element without the extra group",
         {1, 0, 1, 0, 1},
         {{40, 80, 360, 80}, {240, 120, 360, 120}, {40, 160, 360, 160}, {40, 200, 360, 200}, {40, 80, 40, 200},
          {240, 80, 240, 200}, {360, 80, 360, 200}, {300, 120, 300, 200}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sorted(pageGridLines(c.page, g)), sorted(c.lines)) << c.what;

    // Where less is left, the group keeps its four element widths.
    ASSERT_TRUE(computePrintGeometry(10, 20, 700, 2000, g));
    EXPECT_EQ(extraGroupWidth({1, 0, 1, 30, 33}, g), 240);
    EXPECT_EQ(extraGroupWidth({1, 0, 1, 32, 33}, g), 420);
}
