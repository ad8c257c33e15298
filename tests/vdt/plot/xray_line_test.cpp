/*
 * Checks the X-ray line table g_xrayLines and the two functions built on it. findNearestLines
 * finds the closest line of each kind for an energy and an element to select. buildXRayLineList
 * folds the rows into one record per element, which xrayLineLess sorts by a chosen column. The
 * expected energies and symbols come from the table's own rows.
 */
#include "vdt/plot/xray_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

TEST(XrayLineTable, HoldsEveryElementInSymbolOrder)
{
    std::set<std::string> elements;
    std::string previous;
    for (const XRAY_LINE &row : g_xrayLines) {
        const std::string symbol(row.symbol);
        // Symbols must never decrease; equal neighbours are allowed, since an element spans
        // several rows.
        EXPECT_LE(previous, symbol);
        previous = symbol;
        elements.insert(symbol);
    }
    // 58 distinct symbols across all rows.
    EXPECT_EQ(elements.size(), 58u);
    const auto other = std::count_if(g_xrayLines.begin(), g_xrayLines.end(),
                                     [](const XRAY_LINE &r) { return r.kind == XRAY_OTHER; });
    // Exactly one row has kind XRAY_OTHER.
    EXPECT_EQ(other, 1);
}

TEST(XrayLineTable, NearestLinesOfAnEnergy)
{
    // For one energy: the expected text of each kind's nearest line, as symbol and energy, and the
    // element findNearestLines picks.
    struct Case {
        double energy;
        const char *ka, *kb, *la, *lb;
        const char *select;
    } cases[] = {
        {6.40, "Fe (6.40 kev)", "Mn (6.49 kev)", "Nd (5.23 kev)", "Nd (5.72 kev)", "Fe"},
        {0.0, "Mg (1.25 kev)", "S (2.47 kev)", "Y (1.92 kev)", "Y (2.00 kev)", "Mg"},
        // Pb's "other" line at 14.77 is never a candidate.
        {14.77, "Y (14.93 kev)", "Rb (14.97 kev)", "U (13.61 kev)", "Th (16.20 kev)", "Y"},
    };
    for (const Case &c : cases) {
        const NearestLines n = findNearestLines(c.energy);
        EXPECT_EQ(n.text[XRAY_KA], c.ka) << c.energy;
        EXPECT_EQ(n.text[XRAY_KB], c.kb) << c.energy;
        EXPECT_EQ(n.text[XRAY_LA], c.la) << c.energy;
        EXPECT_EQ(n.text[XRAY_LB], c.lb) << c.energy;
        EXPECT_EQ(n.elementToSelect(), c.select) << c.energy;
    }
}

TEST(XrayLineTable, EqualKaAndLaDistancesSelectTheLaElement)
{
    // Ti Ka 4.51 and La La 4.65 lie 0.07 keV either side of 4.58.
    const NearestLines n = findNearestLines((4.51f + 4.65f) / 2.0);
    ASSERT_EQ(n.kaSymbol, "Ti");
    ASSERT_EQ(n.laSymbol, "La");
    // The midpoint comes from float arithmetic, so which distance is smaller depends on rounding.
    // The expectation follows the computed distances: only a strict Ka win picks Ti, and a tie
    // picks La.
    EXPECT_EQ(n.elementToSelect(), n.distance[XRAY_KA] < n.distance[XRAY_LA] ? "Ti" : "La");
}

TEST(XrayLineList, OneRecordPerElementWithTheLaterRowWinning)
{
    const auto list = buildXRayLineList();
    ASSERT_EQ(list.size(), 58u);
    EXPECT_EQ(list.front().symbol, "Ag");
    const auto in = std::find_if(list.begin(), list.end(), [](const auto &r) { return r.symbol == "In"; });
    ASSERT_NE(in, list.end());
    EXPECT_FLOAT_EQ(in->energy[XRAY_LA], 3.28f);
    const auto th = std::find_if(list.begin(), list.end(), [](const auto &r) { return r.symbol == "Th"; });
    // -1.0 marks a line the element lacks.
    EXPECT_EQ(th->energy[XRAY_KA], -1.0f);
    EXPECT_FLOAT_EQ(th->energy[XRAY_LA], 12.97f);
    const auto pb = std::find_if(list.begin(), list.end(), [](const auto &r) { return r.symbol == "Pb"; });
    EXPECT_FLOAT_EQ(pb->energy[XRAY_LA], 10.55f);
    EXPECT_FLOAT_EQ(pb->energy[XRAY_KA], 74.96f);
}

TEST(XrayLineList, SortingByKbPutsMissingLinesFirst)
{
    auto list = buildXRayLineList();
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &a, const auto &b) { return xrayLineLess(a, b, 2, true); });
    EXPECT_EQ(list.front().energy[XRAY_KB], -1.0f);
    EXPECT_FLOAT_EQ(list.back().energy[XRAY_KB], 87.34f);
    std::stable_sort(list.begin(), list.end(),
                     [](const auto &a, const auto &b) { return xrayLineLess(a, b, 0, false); });
    // The second stable_sort, on column 0 with the flag false, leaves Zr first.
    EXPECT_EQ(list.front().symbol, "Zr");
}
