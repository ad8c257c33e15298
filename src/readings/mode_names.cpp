/*
 * Turns analyzer mode ids into mode names, reading-type codes and report group names, and source
 * bits into source names, in both directions. Each lookup walks a constant table linearly and
 * compares exactly. The mode table holds a row per id, and findMode serves the four id-keyed
 * lookups. Unknown inputs fall back to -1, "default", "Unknown" or "Unexpected"; only GetModeName
 * and GetReadingType also show a warning through the caller's Prompter.
 */
#include "readings/mode_names.h"

#include "common/prompter.h"
#include "common/text.h"
#include "readings/messages.h"

#include <array>
#include <string_view>

namespace {

// The group name can differ from the reading-type name: BULK_MODE has type SOIL but group "BULK",
// and the two plastic modes share PLASTIC but group as "PVC" and "ABS".
struct ModeRow {
    std::int32_t id;
    std::string_view name; // empty: the id has no mode name
    std::int32_t readingType;
    std::string_view groupName;
};

// Every id appears once, so the linear search finds at most one row. A row with an empty name
// still gives a reading type and a group name.
constexpr std::array<ModeRow, 45> kModes{{
    {STD_PAINT_MODE, "STD_PAINT_MODE", PAINT, "PAINT"},
    {STD_SPECT_MODE, "STD_SPECT_MODE", PAINT, "PAINT"},
    {KL_SPECT_MODE, "KL_SPECT_MODE", PAINT, "PAINT"},
    {TEACH_MODE, "TEACH_MODE", TEACH, "TEACH"},
    {MATCH_MODE, "MATCH_MODE", ALLOY, "ALLOY"},
    {BULK_MODE, "BULK_MODE", SOIL, "BULK"},
    {FILTER_37_MODE, "FILTER_37_MODE", FILTER, "FILTER"},
    {FILTER_TSP_MODE, "FILTER_TSP_MODE", FILTER, "FILTER"},
    {FILTER_WIPE_MODE, "FILTER_WIPE_MODE", FILTER, "FILTER"},
    {FILTER_STD_MODE, "FILTER_STD_MODE", FILTER, "FILTER"},
    {FILTER_USER_MODE, "FILTER_USER_MODE", FILTER, "FILTER"},
    {FILTER_25_MODE, "FILTER_25_MODE", FILTER, "FILTER"},
    {ALLOY_MODE, "ALLOY_MODE", ALLOY, "ALLOY"},
    {ALLOYCUZN_MODE, "ALLOYCUZN_MODE", ALLOY, "ALLOY"},
    {ALLOYTAHF_MODE, "ALLOYTAHF_MODE", ALLOY, "ALLOY"},
    {AM_ALLOY_MODE, "AM_ALLOY_MODE", ALLOY, "ALLOY"},
    {AM_ALLOYCUZN_MODE, "AM_ALLOYCUZN_MODE", ALLOY, "ALLOY"},
    {AM_ALLOYTAHF_MODE, "AM_ALLOYTAHF_MODE", ALLOY, "ALLOY"},
    {XRT_ALLOY_MODE, "XRT_ALLOY_MODE", ALLOY, "ALLOY"},
    {XRT_ALLOYCUZN_MODE, "XRT_ALLOYCUZN_MODE", ALLOY, "ALLOY"},
    {XRT_ALLOYTAHF_MODE, "XRT_ALLOYTAHF_MODE", ALLOY, "ALLOY"},
    {FPBULKCUZN_MODE, "FPBULKCUZN_MODE", SOIL, "BULK"},
    {FPBULKTAHF_MODE, "FPBULKTAHF_MODE", SOIL, "BULK"},
    {TEACHPASSFAIL_MODE, "TEACHPASSFAIL_MODE", TEACH, "TEACH"},
    {ALLOYQUAL_MODE, "ALLOYQUAL_MODE", ALLOY, "ALLOY"},
    {PMALLOY_MODE, "PMALLOY_MODE", ALLOY, "ALLOY"},
    {FPBULKPM_MODE, "FPBULKPM_MODE", SOIL, "BULK"},
    {SUPER_PREC_TEACH_MODE, "SUPER_PREC_TEACH_MODE", PREC, "PREC"},
    {SUPER_PREC_MATCH_MODE, "SUPER_PREC_MATCH_MODE", ALLOY, "ALLOY"},
    {SHUTTER_CAL, "SHUTTER_CAL", SHUTTER_CAL_TYPE, "SHUTTER_CAL"},
    {CD_IN_PLASTIC_PVC_MODE, "CD_IN_PLASTIC_PVC_MODE", PLASTIC, "PVC"},
    {CD_IN_PLASTIC_ABS_MODE, "CD_IN_PLASTIC_ABS_MODE", PLASTIC, "ABS"},
    {SUPER_TEACH_MODE, "SUPER_TEACH_MODE", SUPER_TEACH, "SUPER_TEACH"},
    {SUPER_MATCH_MODE, "SUPER_MATCH_MODE", ALLOY, "ALLOY"},
    {XRT_FPBULKCUZN_MODE, "XRT_FPBULKCUZN_MODE", SOIL, "BULK"},
    {XRT_FPBULKTAHF_MODE, "XRT_FPBULKTAHF_MODE", SOIL, "BULK"},
    {AM_FPBULKCUZN_MODE, "AM_FPBULKCUZN_MODE", SOIL, "BULK"},
    {AM_FPBULKTAHF_MODE, "AM_FPBULKTAHF_MODE", SOIL, "BULK"},
    {USER_MODE1, "USER_MODE1", USER1, "USER1"},
    {USER_MODE2, "USER_MODE2", USER2, "USER2"},
    {USER_MODE3, "USER_MODE3", USER3, "USER3"},
    {USER_MODE4, "USER_MODE4", USER4, "USER4"},
    {NUM_MODES, "NUM_MODES", TEACH, "TEACH"},
    {TEACH_VARIANT_MODE1, "", TEACH, "TEACH"},
    {TEACH_VARIANT_MODE2, "", TEACH, "TEACH"},
}};

// Indexed directly by the reading-type code, so the names must stay in the enum's order from PAINT
// (0) to USER4 (13).
constexpr std::array<std::string_view, kReadingTypeCount> kReadingTypeNames{
    "PAINT", "SOIL", "ALLOY", "FILTER", "TEACH", "MATCH", "SHUTTER_CAL",
    "PLASTIC", "SUPER_TEACH", "PREC", "USER1", "USER2", "USER3", "USER4",
};

struct SourceRow {
    std::int32_t bit;
    std::string_view name;
};

// Holds single bits and 0 only, so a combined source value matches no row here.
constexpr std::array<SourceRow, 8> kSources{{
    {NOSOURCE, "NOSOURCE"},
    {FE55, "FE55"},
    {CD109, "CD109"},
    {AM241, "AM241"},
    {XRTUBE, "XRTUBE"},
    {AMONLY, "AMONLY"},
    {XRTUBE2, "XRTUBE2"},
    {UNKNOWN, "UNKNOWN"},
}};

// The pointer refers into the static table and stays valid for the program's life; nullptr when
// the id has no row.
const ModeRow *findMode(std::int32_t modeId)
{
    for (const auto &row : kModes) {
        if (row.id == modeId)
            return &row;
    }
    return nullptr;
}

} // namespace

int CModeNames::GetModeName(std::int32_t modeId, std::string &name, Prompter &prompter) const
{
    const ModeRow *row = findMode(modeId);
    // The teach variants 1000 and 1001 have rows but empty names, so they take the unexpected path
    // below.
    if (row && !row->name.empty()) {
        name = row->name;
        return 0;
    }
    // Still returns 0, so callers learn of an unknown id only through the name and the warning.
    name = "UNEXPECTED_MODE";
    prompter.show(PromptIcon::Warning, msg::kUnexpectedMode);
    return 0;
}

std::int32_t CModeNames::GetModeId(const std::string &name) const
{
    for (const auto &row : kModes) {
        // Skipping empty names keeps an empty query from matching the teach variants; it gives -1.
        if (!row.name.empty() && row.name == name)
            return row.id;
    }
    return -1;
}

std::int32_t CModeNames::GetSourceCode(const std::string &name) const
{
    for (const auto &row : kSources) {
        if (row.name == name)
            return row.bit;
    }
    return -1;
}

void CModeNames::GetSourceName(std::int32_t value, std::string &name) const
{
    // Bits above the low byte are ignored: 0x102 gives 0x02, "CD109". A value of 3 (FE55 with
    // CD109) matches no row and gives "default"; 0 gives "NOSOURCE".
    const std::int32_t lowByte = value & 0xFF;
    for (const auto &row : kSources) {
        if (row.bit == lowByte) {
            name = row.name;
            return;
        }
    }
    name = "default";
}

std::int32_t CModeNames::GetReadingType(std::int32_t modeId, Prompter &prompter)
{
    const std::int32_t type = LookupReadingType(modeId);
    // The unknown id itself goes into the message, so each failing call shows which id it was
    // given.
    if (type < 0)
        prompter.show(PromptIcon::Warning, formatText(msg::kUnknownTypeReceived, static_cast<int>(modeId)));
    return type;
}

std::int32_t CModeNames::LookupReadingType(std::int32_t modeId)
{
    const ModeRow *row = findMode(modeId);
    return row ? row->readingType : -1;
}

std::string CModeNames::GetReadingTypeName(std::int32_t readingType) const
{
    // Rejects -1 (ALL_READING_TYPES) and any value of 14 or more before indexing the table.
    if (readingType < 0 || readingType >= kReadingTypeCount)
        return "Unknown";
    return std::string(kReadingTypeNames[static_cast<std::size_t>(readingType)]);
}

std::string CModeNames::GetModeGroupName(std::int32_t modeId)
{
    const ModeRow *row = findMode(modeId);
    return row ? std::string(row->groupName) : std::string("Unexpected");
}
