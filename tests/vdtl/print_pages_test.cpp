#include "vdtl/print_pages.h"

#include <gtest/gtest.h>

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
