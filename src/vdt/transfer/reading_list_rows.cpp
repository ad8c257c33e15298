/*
 * Maps an analyzer mode number to a row kind and icon, names the type filters by index, and turns
 * filter clicks and row check changes into a new vector of check marks. The dialog writes those
 * check marks back to its list. All functions work on plain vectors indexed by row and keep no
 * state of their own; the progress range is counted from the same checks.
 */
#include "vdt/transfer/reading_list_rows.h"

#include <algorithm>

// Listed numbers are matched first. Any other number from 1 to 43 is a plain reading, so 7 gives
// {"Reading", kIconReading}, while 0 or 50 give "Unknown" but still the reading icon.
ReadingKind GetReadingKind(std::uint16_t modeId)
{
    switch (modeId) {
    case 4:
        return {"Teach", kIconTeach};
    case 33:
        return {"SuperTeach", kIconSuperTeach};
    case 28:
        return {"DerorOvizPrecTeach", kIconPrecTeach};
    case 39:
    case 40:
    case 41:
    case 42:
        return {"Custom", kIconCustom};
    case 1000:
    case 1001:
        return {"Reading", kIconReading};
    default:
        if (modeId >= 1 && modeId <= 43)
            return {"Reading", kIconReading};
        return {"Unknown", kIconReading};
    }
}

namespace {

struct FilterName {
    const char *label;
    const char *typeName;
};

// Indexed by ReadingFilter, so the order must match the enum. The ALL entry's empty typeName is
// never compared, because ApplyReadingFilter tests kFilterAll first.
constexpr FilterName kFilters[kReadingFilterCount] = {
    {"ALL", ""},
    {"PAINT", "PAINT"},
    {"SOIL/BULK", "SOIL"},
    {"ALLOY", "ALLOY"},
    {"FILTER", "FILTER"},
    {"SHUTTER_CAL", "SHUTTER_CAL"},
    {"TEACH", "TEACH"},
    {"MATCH", "MATCH"},
    {"PLASTIC", "PLASTIC"},
    {"PREC", "PREC"},
    {"SUPER_TEACH", "SUPER_TEACH"},
};

} // namespace

const char *ReadingFilterLabel(int filter)
{
    return filter >= 0 && filter < kReadingFilterCount ? kFilters[filter].label : "";
}

const char *ReadingFilterTypeName(int filter)
{
    return filter >= 0 && filter < kReadingFilterCount ? kFilters[filter].typeName : "";
}

void ApplyReadingFilter(int filter, bool state, const std::vector<std::string> &typeNames,
                        std::vector<bool> &checks)
{
    if (filter < 0 || filter >= kReadingFilterCount)
        return;
    // Only the shorter of the two vectors is walked, so checks past the last type name are left as
    // they are.
    const std::size_t rows = std::min(typeNames.size(), checks.size());
    for (std::size_t i = 0; i < rows; ++i) {
        if (filter == kFilterAll || typeNames[i] == kFilters[filter].typeName)
            checks[i] = state;
    }
}

void PropagateRowCheck(bool state, const std::vector<std::size_t> &selectedRows, std::vector<bool> &checks)
{
    // With more than kMaxRowsFollowingCheck selected rows nothing changes at all. Indices past the
    // end of checks are skipped.
    if (selectedRows.size() > kMaxRowsFollowingCheck)
        return;
    for (const std::size_t row : selectedRows) {
        if (row < checks.size())
            checks[row] = state;
    }
}

int DownloadProgressRange(const std::vector<bool> &checks)
{
    const auto checked = std::count(checks.begin(), checks.end(), true);
    // Three checked rows give a range of 0..3; none checked gives 0..100 rather than an empty
    // range.
    return checked == 0 ? 100 : static_cast<int>(checked);
}
