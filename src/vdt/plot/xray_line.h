#pragma once
// The X-ray line table the plot searches and the main frame lists: energies of the Ka,
// Kb, La and Lb lines of 58 elements, in the order the system has always kept them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum XrayLineKind : std::uint8_t { XRAY_KA = 0, XRAY_KB = 1, XRAY_LA = 2, XRAY_LB = 3, XRAY_OTHER = 4 };

struct XRAY_LINE {
    char symbol[3];     // zero-padded element symbol
    std::uint8_t kind;  // XrayLineKind
    float energy;       // keV
};

inline constexpr std::size_t kXrayLineCount = 178;
extern const std::array<XRAY_LINE, kXrayLineCount> g_xrayLines;

// The nearest line of each of the four kinds to an energy. Among equal distances the
// first row in table order wins; rows of the fifth kind are never chosen.
struct NearestLines {
    std::array<std::string, 4> text;     // "%s (%.2f kev)"; empty when no row was nearer than 100 keV
    std::array<double, 4> distance{};    // keV
    std::string kaSymbol;
    std::string laSymbol;

    // The element the X-ray line list selects for a cursor at this energy: the La
    // element unless the Ka line lies strictly nearer.
    const std::string &elementToSelect() const
    {
        return distance[XRAY_KA] < distance[XRAY_LA] ? kaSymbol : laSymbol;
    }
};

NearestLines findNearestLines(double energyKeV);

// One row of the X-ray line list: an element with its four line energies, -1.0 where the
// element has no such line. A later table row for the same line replaces an earlier one.
struct XRayLineRecord {
    std::string symbol;
    std::array<float, 4> energy{-1.0f, -1.0f, -1.0f, -1.0f};
};

// One record per element, in order of the element's first table row.
std::vector<XRayLineRecord> buildXRayLineList();

// Order of the list when sorted by a column (0 symbol, 1 to 4 the Ka, Kb, La, Lb energy).
bool xrayLineLess(const XRayLineRecord &a, const XRayLineRecord &b, int column, bool ascending);
