/*
 * Maps mode names to the analyzer's codes and lists the names a mode list still lacks.
 */
#include "readings/vdf_mode_names.h"

#include <algorithm>

std::uint16_t GetAnalyzerModeCode(std::string_view name)
{
    for (std::size_t i = 0; i < kDataFieldModeNames.size(); ++i)
        if (name == kDataFieldModeNames[i])
            return static_cast<std::uint16_t>(i + 1);
    return kUnknownAnalyzerModeCode;
}

std::vector<std::string> AvailableModeNames(const VdfModeList &modes)
{
    std::vector<std::string> names;
    // Each name is kept unless some mode in the list bears it.
    for (const char *name : kDataFieldModeNames) {
        const bool present =
            std::any_of(modes.begin(), modes.end(), [name](const auto &mode) { return mode->name == name; });
        if (!present)
            names.emplace_back(name);
    }
    return names;
}
