#pragma once
// The analyzer's modes a data-field file may name, in their fixed order; the analyzer
// knows them by the codes 1 to 12 in the same order.

#include "readings/vdf_file.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::array<const char *, 12> kDataFieldModeNames = {
    "Alloy", "Bulk", "Paint", "IndBulk", "Plastic", "User",
    "Dust Wipe", "Std Thin Film", "Air Filters", "Prec Metals", "Teach", "Super Prec Teach"};
inline constexpr std::uint16_t kUnknownAnalyzerModeCode = 0xFFFF;

// The analyzer's code of a mode name (exact comparison), 0xFFFF for any other name.
std::uint16_t GetAnalyzerModeCode(std::string_view name);
// The names, in their fixed order, that no mode of the list bears (exact comparison).
std::vector<std::string> AvailableModeNames(const VdfModeList &modes);
