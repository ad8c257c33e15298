#pragma once
// The default element table of the empirical calibration: one row per atomic number 1 to
// 97 with the energy of the element's main line (K alpha 1 from Ti to Lu, L alpha 1 from
// Hf to Am; 0 elsewhere) and a region of interest 0.2 keV either side of it. An entry
// added without a record of the analyzer's takes its region from here.

#include <cstddef>
#include <cstdint>
#include <string>

struct DEFAULT_ELEMENT {
    std::int32_t number = 0; // the atomic number; 0 in the empty row
    char symbol[8] = {};     // NUL-padded; empty for 96 and 97
    float energy = 0.0f;     // keV
    float regionLow = 0.0f;  // keV
    float regionHigh = 0.0f; // keV
};

inline constexpr std::size_t kDefaultElementCount = 97;
extern const DEFAULT_ELEMENT kDefaultElements[kDefaultElementCount];

// The first row whose symbol equals the given one exactly (letter case counts); a row of
// zeros when none does.
DEFAULT_ELEMENT LookupDefaultElement(const std::string &symbol);

// A region limit in keV as the analyzer's records keep it: keV x 100, truncated toward
// zero in single precision.
std::int32_t regionLimitOf(float keV);
