/*
 * Holds the X-ray line table and the searches over it. findNearestLines scans every row once and
 * keeps, for each of the four line kinds, the closest row to an energy together with its label.
 * buildXRayLineList folds the rows into one record per element for a list view. xrayLineLess
 * orders that list by symbol or by one energy column. Symbols are fixed three-byte arrays, so
 * symbolOf turns them into strings with a bounded length.
 */
#include "vdt/plot/xray_line.h"

#include "common/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Ordered by element symbol in byte order, and within an element as the lines have
// always been listed. Indium carries two La rows; the later one fills the list's column.
const std::array<XRAY_LINE, kXrayLineCount> g_xrayLines = {{
    {"Ag", XRAY_LA, 2.98f},
    {"Ag", XRAY_LB, 3.15f},
    {"Ag", XRAY_KA, 22.10f},
    {"Ag", XRAY_KB, 24.99f},
    {"Al", XRAY_KA, 1.48f},
    {"Ar", XRAY_KA, 2.96f},
    {"Ar", XRAY_KB, 3.19f},
    {"As", XRAY_KA, 10.53f},
    {"As", XRAY_KB, 11.73f},
    {"Au", XRAY_LA, 9.71f},
    {"Au", XRAY_LB, 11.44f},
    {"Au", XRAY_KA, 68.79f},
    {"Au", XRAY_KB, 77.97f},
    {"Ba", XRAY_LA, 4.47f},
    {"Ba", XRAY_LB, 4.83f},
    {"Ba", XRAY_KA, 32.19f},
    {"Ba", XRAY_KB, 36.38f},
    {"Bi", XRAY_LA, 10.84f},
    {"Bi", XRAY_LB, 13.02f},
    {"Bi", XRAY_KA, 77.10f},
    {"Bi", XRAY_KB, 87.34f},
    {"Br", XRAY_KA, 11.91f},
    {"Br", XRAY_KB, 13.30f},
    {"Ca", XRAY_KA, 3.69f},
    {"Ca", XRAY_KB, 4.01f},
    {"Cd", XRAY_LA, 3.13f},
    {"Cd", XRAY_LB, 3.32f},
    {"Cd", XRAY_KA, 23.11f},
    {"Cd", XRAY_KB, 26.14f},
    {"Ce", XRAY_LA, 4.84f},
    {"Ce", XRAY_LB, 5.26f},
    {"Ce", XRAY_KA, 34.72f},
    {"Ce", XRAY_KB, 39.26f},
    {"Cl", XRAY_KA, 2.62f},
    {"Cl", XRAY_KB, 2.82f},
    {"Co", XRAY_KA, 6.93f},
    {"Co", XRAY_KB, 7.65f},
    {"Cr", XRAY_KA, 5.41f},
    {"Cr", XRAY_KB, 5.95f},
    {"Cs", XRAY_LA, 4.29f},
    {"Cs", XRAY_LB, 4.62f},
    {"Cs", XRAY_KA, 30.97f},
    {"Cs", XRAY_KB, 34.98f},
    {"Cu", XRAY_KA, 8.04f},
    {"Cu", XRAY_KB, 8.91f},
    {"Fe", XRAY_KA, 6.40f},
    {"Fe", XRAY_KB, 7.06f},
    {"Hf", XRAY_LA, 7.90f},
    {"Hf", XRAY_LB, 9.02f},
    {"Hf", XRAY_KA, 55.76f},
    {"Hf", XRAY_KB, 63.21f},
    {"Hg", XRAY_LA, 9.99f},
    {"Hg", XRAY_LB, 11.82f},
    {"Hg", XRAY_KA, 70.82f},
    {"Hg", XRAY_KB, 80.26f},
    {"I", XRAY_LA, 3.94f},
    {"I", XRAY_LB, 4.22f},
    {"I", XRAY_KA, 28.61f},
    {"I", XRAY_KB, 32.29f},
    {"In", XRAY_LA, 3.29f},
    {"In", XRAY_LB, 3.45f},
    {"In", XRAY_LA, 3.28f},
    {"In", XRAY_KA, 24.14f},
    {"In", XRAY_KB, 27.38f},
    {"Ir", XRAY_LA, 9.17f},
    {"Ir", XRAY_LB, 10.71f},
    {"Ir", XRAY_KA, 64.89f},
    {"Ir", XRAY_KB, 73.55f},
    {"K", XRAY_KA, 3.31f},
    {"K", XRAY_KB, 3.59f},
    {"La", XRAY_LA, 4.65f},
    {"La", XRAY_LB, 5.04f},
    {"La", XRAY_KA, 33.44f},
    {"La", XRAY_KB, 37.80f},
    {"Mg", XRAY_KA, 1.25f},
    {"Mn", XRAY_KA, 5.90f},
    {"Mn", XRAY_KB, 6.49f},
    {"Mo", XRAY_LA, 2.29f},
    {"Mo", XRAY_LB, 2.40f},
    {"Mo", XRAY_KA, 17.44f},
    {"Mo", XRAY_KB, 19.63f},
    {"Nb", XRAY_LA, 2.17f},
    {"Nb", XRAY_LB, 2.26f},
    {"Nb", XRAY_KA, 16.58f},
    {"Nb", XRAY_KB, 18.65f},
    {"Nd", XRAY_LA, 5.23f},
    {"Nd", XRAY_LB, 5.72f},
    {"Nd", XRAY_KA, 37.36f},
    {"Nd", XRAY_KB, 42.27f},
    {"Ni", XRAY_KA, 7.47f},
    {"Ni", XRAY_KB, 8.27f},
    {"Os", XRAY_LA, 8.91f},
    {"Os", XRAY_LB, 10.35f},
    {"Os", XRAY_KA, 62.99f},
    {"Os", XRAY_KB, 71.40f},
    {"P", XRAY_KA, 2.02f},
    {"Pb", XRAY_LA, 10.55f},
    {"Pb", XRAY_LB, 12.61f},
    {"Pb", XRAY_OTHER, 14.77f},
    {"Pb", XRAY_KA, 74.96f},
    {"Pb", XRAY_KB, 84.92f},
    {"Pd", XRAY_LA, 2.84f},
    {"Pd", XRAY_LB, 2.99f},
    {"Pd", XRAY_KA, 21.12f},
    {"Pd", XRAY_KB, 23.86f},
    {"Pr", XRAY_LA, 5.03f},
    {"Pr", XRAY_LB, 5.49f},
    {"Pr", XRAY_KA, 36.02f},
    {"Pr", XRAY_KB, 40.75f},
    {"Pt", XRAY_LA, 9.44f},
    {"Pt", XRAY_LB, 11.07f},
    {"Pt", XRAY_KA, 66.82f},
    {"Pt", XRAY_KB, 75.74f},
    {"Rb", XRAY_KA, 13.38f},
    {"Rb", XRAY_KB, 14.97f},
    {"Re", XRAY_LA, 8.65f},
    {"Re", XRAY_LB, 10.01f},
    {"Re", XRAY_KA, 61.13f},
    {"Re", XRAY_KB, 69.30f},
    {"Rh", XRAY_LA, 2.70f},
    {"Rh", XRAY_LB, 2.83f},
    {"Rh", XRAY_KA, 20.17f},
    {"Rh", XRAY_KB, 22.76f},
    {"Ru", XRAY_LA, 2.56f},
    {"Ru", XRAY_LB, 2.68f},
    {"Ru", XRAY_KA, 19.24f},
    {"Ru", XRAY_KB, 21.69f},
    {"S", XRAY_KA, 2.31f},
    {"S", XRAY_KB, 2.47f},
    {"Sb", XRAY_LA, 3.61f},
    {"Sb", XRAY_LB, 3.84f},
    {"Sb", XRAY_KA, 26.36f},
    {"Sb", XRAY_KB, 29.72f},
    {"Sc", XRAY_KA, 4.09f},
    {"Sc", XRAY_KB, 4.46f},
    {"Se", XRAY_KA, 11.21f},
    {"Se", XRAY_KB, 12.50f},
    {"Si", XRAY_KA, 1.74f},
    {"Sn", XRAY_LA, 3.44f},
    {"Sn", XRAY_LB, 3.66f},
    {"Sn", XRAY_KA, 25.27f},
    {"Sn", XRAY_KB, 28.48f},
    {"Sr", XRAY_KA, 14.14f},
    {"Sr", XRAY_KB, 15.85f},
    {"Ta", XRAY_LA, 8.15f},
    {"Ta", XRAY_LB, 9.34f},
    {"Ta", XRAY_KA, 57.52f},
    {"Ta", XRAY_KB, 65.21f},
    {"Te", XRAY_LA, 3.77f},
    {"Te", XRAY_LB, 4.03f},
    {"Te", XRAY_KA, 27.47f},
    {"Te", XRAY_KB, 30.99f},
    {"Th", XRAY_LA, 12.97f},
    {"Th", XRAY_LB, 16.20f},
    {"Ti", XRAY_KA, 4.51f},
    {"Ti", XRAY_KB, 4.93f},
    {"Tl", XRAY_LA, 10.27f},
    {"Tl", XRAY_LB, 12.21f},
    {"Tl", XRAY_KA, 72.86f},
    {"Tl", XRAY_KB, 82.56f},
    {"U", XRAY_LA, 13.61f},
    {"U", XRAY_LB, 17.22f},
    {"V", XRAY_KA, 4.95f},
    {"V", XRAY_KB, 5.43f},
    {"W", XRAY_LA, 8.40f},
    {"W", XRAY_LB, 9.67f},
    {"W", XRAY_KA, 59.31f},
    {"W", XRAY_KB, 67.23f},
    {"Y", XRAY_LA, 1.92f},
    {"Y", XRAY_LB, 2.00f},
    {"Y", XRAY_KA, 14.93f},
    {"Y", XRAY_KB, 16.75f},
    {"Zn", XRAY_KA, 8.63f},
    {"Zn", XRAY_KB, 9.57f},
    {"Zr", XRAY_LA, 2.04f},
    {"Zr", XRAY_LB, 2.12f},
    {"Zr", XRAY_KA, 15.75f},
    {"Zr", XRAY_KB, 17.69f},
}};

namespace {
std::string symbolOf(const XRAY_LINE &row)
{
    // strnlen stops at the first zero byte or at the array size, so "Ag" gives two characters, and
    // a symbol that fills all three bytes still yields three without reading past the field.
    return std::string(row.symbol, strnlen(row.symbol, sizeof row.symbol));
}
} // namespace

NearestLines findNearestLines(double energyKeV)
{
    NearestLines best;
    // Every distance starts at 100 keV, so a kind with no line closer than that keeps an empty
    // text. For example, at 200 keV all four kinds stay empty, since the highest Ka energy in the
    // table, 77.10, is 122.9 keV away.
    best.distance.fill(100.0);
    for (const XRAY_LINE &row : g_xrayLines) {
        // Skips XRAY_OTHER rows, such as Pb at 14.77. This also keeps row.kind a valid index into
        // the four-element distance and text arrays.
        if (row.kind > XRAY_LB)
            continue;
        const double d = std::fabs(energyKeV - static_cast<double>(row.energy));
        // The strict comparison keeps the earlier row on a tie. The negated form also rejects a
        // NaN distance, so a NaN energy leaves every kind at its starting value.
        if (!(d < best.distance[row.kind]))
            continue;
        best.distance[row.kind] = d;
        // The label shows the table energy of the row, not the queried energy, e.g. "Cu (8.04
        // kev)".
        best.text[row.kind] = formatText("%s (%.2f kev)", symbolOf(row).c_str(), static_cast<double>(row.energy));
        // Only the Ka and La winners record a symbol, because elementToSelect compares only those
        // two. At 8.00 keV, Ka gives Cu at 0.04 keV and La gives Hf at 0.10 keV, so Cu is
        // selected.
        if (row.kind == XRAY_KA)
            best.kaSymbol = symbolOf(row);
        else if (row.kind == XRAY_LA)
            best.laSymbol = symbolOf(row);
    }
    return best;
}

std::vector<XRayLineRecord> buildXRayLineList()
{
    std::vector<XRayLineRecord> list;
    for (const XRAY_LINE &row : g_xrayLines) {
        const std::string symbol = symbolOf(row);
        // A linear search by symbol keeps the records in order of each element's first row,
        // wherever the element's later rows appear.
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const XRayLineRecord &r) { return r.symbol == symbol; });
        if (it == list.end()) {
            // A new element starts with -1.0 in all four columns, the marker for a line the
            // element lacks.
            list.push_back({symbol, {-1.0f, -1.0f, -1.0f, -1.0f}});
            it = list.end() - 1;
        }
        // An XRAY_OTHER row still creates its element's record if the element is new, but it sets
        // no energy. A repeated kind overwrites the earlier value.
        if (row.kind <= XRAY_LB)
            it->energy[row.kind] = row.energy;
    }
    return list;
}

bool xrayLineLess(const XRayLineRecord &a, const XRayLineRecord &b, int column, bool ascending)
{
    int order = 0;
    // Any column outside 1 to 4, negatives included, sorts by symbol.
    if (column <= 0 || column > 4) {
        order = a.symbol.compare(b.symbol);
    } else {
        // The -1.0 marker sorts below every real energy. For example, Al's absent Kb comes ahead
        // of Ar's 3.19 in an ascending Kb sort.
        const float d = a.energy[column - 1] - b.energy[column - 1];
        order = d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    // Equal keys give order 0, which is false in both directions, so ties compare as equivalent
    // whichever way the list is sorted.
    return ascending ? order < 0 : order > 0;
}
