/*
 * Checks CModeNames, which maps a mode id to its mode name, reading type and group name, maps
 * names back to ids, and names sources and reading types. Lookups that can fail report through a
 * ScriptedPrompter, so each test counts the recorded prompts to show which calls warn and which
 * stay silent.
 */
#include "readings/mode_names.h"

#include "common/scripted_prompter.h"

#include <gtest/gtest.h>

namespace {

// One expected row per id: the name, reading-type constant and group name each lookup must return
// for it.
struct ModeCase {
    std::int32_t id;
    const char *modeName;     // "UNEXPECTED_MODE" when the id has none
    std::int32_t readingType; // -1 when the id has no row
    const char *groupName;
};

// Every id with a row, and the ids around the ranges, with what each lookup gives.
const ModeCase kModeCases[] = {
    {1, "STD_PAINT_MODE", PAINT, "PAINT"},
    {3, "KL_SPECT_MODE", PAINT, "PAINT"},
    {4, "TEACH_MODE", TEACH, "TEACH"},
    {5, "MATCH_MODE", ALLOY, "ALLOY"},
    {6, "BULK_MODE", SOIL, "BULK"},
    {7, "FILTER_37_MODE", FILTER, "FILTER"},
    {12, "FILTER_25_MODE", FILTER, "FILTER"},
    {13, "ALLOY_MODE", ALLOY, "ALLOY"},
    {21, "XRT_ALLOYTAHF_MODE", ALLOY, "ALLOY"},
    {22, "FPBULKCUZN_MODE", SOIL, "BULK"},
    {23, "FPBULKTAHF_MODE", SOIL, "BULK"},
    {24, "TEACHPASSFAIL_MODE", TEACH, "TEACH"},
    {27, "FPBULKPM_MODE", SOIL, "BULK"},
    {28, "SUPER_PREC_TEACH_MODE", PREC, "PREC"},
    {29, "SUPER_PREC_MATCH_MODE", ALLOY, "ALLOY"},
    {30, "SHUTTER_CAL", SHUTTER_CAL_TYPE, "SHUTTER_CAL"},
    {31, "CD_IN_PLASTIC_PVC_MODE", PLASTIC, "PVC"},
    {32, "CD_IN_PLASTIC_ABS_MODE", PLASTIC, "ABS"},
    {33, "SUPER_TEACH_MODE", SUPER_TEACH, "SUPER_TEACH"},
    {34, "SUPER_MATCH_MODE", ALLOY, "ALLOY"},
    {35, "XRT_FPBULKCUZN_MODE", SOIL, "BULK"},
    {36, "XRT_FPBULKTAHF_MODE", SOIL, "BULK"},
    {37, "AM_FPBULKCUZN_MODE", SOIL, "BULK"},
    {38, "AM_FPBULKTAHF_MODE", SOIL, "BULK"},
    {39, "USER_MODE1", USER1, "USER1"},
    {42, "USER_MODE4", USER4, "USER4"},
    {43, "NUM_MODES", TEACH, "TEACH"},
    {1000, "UNEXPECTED_MODE", TEACH, "TEACH"},
    {1001, "UNEXPECTED_MODE", TEACH, "TEACH"},
    {0, "UNEXPECTED_MODE", -1, "Unexpected"},
    {-1, "UNEXPECTED_MODE", -1, "Unexpected"},
    {44, "UNEXPECTED_MODE", -1, "Unexpected"},
    {999, "UNEXPECTED_MODE", -1, "Unexpected"},
    {1002, "UNEXPECTED_MODE", -1, "Unexpected"},
};

TEST(ModeNames, ModeIdLookupsAndTheirMessages)
{
    CModeNames names;
    for (const auto &c : kModeCases) {
        SCOPED_TRACE(c.id);
        ScriptedPrompter prompter;
        std::string name = "stale";
        // GetModeName returns 0 and overwrites the name for every id, known or not. For an id it
        // does not know it warns once with "Unexpected Mode", and the "stale" start value shows
        // the name is still written.
        EXPECT_EQ(names.GetModeName(c.id, name, prompter), 0);
        EXPECT_EQ(name, c.modeName);
        const bool unexpected = std::string(c.modeName) == "UNEXPECTED_MODE";
        ASSERT_EQ(prompter.prompts().size(), unexpected ? 1u : 0u);
        if (unexpected) {
            EXPECT_EQ(prompter.prompts()[0].text, "Unexpected Mode");
        }

        ScriptedPrompter typePrompter;
        // GetReadingType warns only when it gives -1, and LookupReadingType must give the same
        // value without a prompter.
        EXPECT_EQ(CModeNames::GetReadingType(c.id, typePrompter), c.readingType);
        ASSERT_EQ(typePrompter.prompts().size(), c.readingType < 0 ? 1u : 0u);
        if (c.readingType < 0) {
            EXPECT_EQ(typePrompter.prompts()[0].text, "Uknown type recieved = " + std::to_string(c.id));
        }
        EXPECT_EQ(CModeNames::LookupReadingType(c.id), c.readingType);

        EXPECT_EQ(CModeNames::GetModeGroupName(c.id), c.groupName);
        // Only ids with a real mode name are mapped back, since every unknown id shares
        // UNEXPECTED_MODE.
        if (!unexpected) {
            EXPECT_EQ(names.GetModeId(c.modeName), c.id);
        }
    }
}

TEST(ModeNames, EveryModeNameMapsBackToItsId)
{
    CModeNames names;
    ScriptedPrompter prompter;
    // Every id from 1 to 43 has a name that maps back to that same id, and none of these lookups
    // warns.
    for (std::int32_t id = 1; id <= 43; ++id) {
        std::string name;
        names.GetModeName(id, name, prompter);
        EXPECT_EQ(names.GetModeId(name), id) << name;
    }
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST(ModeNames, NameLookupsAreExact)
{
    CModeNames names;
    // Matching is exact: a change of case, a trailing blank or an empty name gives -1, and
    // UNEXPECTED_MODE maps to no id.
    EXPECT_EQ(names.GetModeId("ALLOY_MODE"), 13);
    EXPECT_EQ(names.GetModeId("alloy_mode"), -1);
    EXPECT_EQ(names.GetModeId("UNEXPECTED_MODE"), -1);
    EXPECT_EQ(names.GetModeId(""), -1);
    EXPECT_EQ(names.GetModeId("ALLOY_MODE "), -1);

    // Source codes are 0 and single bits from 1 to 64; an unlisted name or a lower-case spelling
    // gives -1.
    EXPECT_EQ(names.GetSourceCode("NOSOURCE"), 0);
    EXPECT_EQ(names.GetSourceCode("FE55"), 1);
    EXPECT_EQ(names.GetSourceCode("XRTUBE2"), 32);
    EXPECT_EQ(names.GetSourceCode("UNKNOWN"), 64);
    EXPECT_EQ(names.GetSourceCode("NONE"), -1);
    EXPECT_EQ(names.GetSourceCode("fe55"), -1);
}

TEST(ModeNames, SourceNameLooksAtTheLowByteOnly)
{
    const struct {
        std::int32_t value;
        const char *name;
    } cases[] = {
        {0, "NOSOURCE"}, {1, "FE55"}, {2, "CD109"}, {4, "AM241"}, {8, "XRTUBE"},
        {16, "AMONLY"}, {32, "XRTUBE2"}, {64, "UNKNOWN"}, {0x104, "AM241"}, {0x100, "NOSOURCE"},
        {3, "default"}, {128, "default"}, {-1, "default"},
    };
    // Only the low byte picks the name: 0x104 gives AM241 and 0x100 gives NOSOURCE. A low byte
    // outside the listed values, such as 3 with two bits set, 128, or 0xFF from -1, gives
    // "default".
    CModeNames names;
    for (const auto &c : cases) {
        std::string name;
        names.GetSourceName(c.value, name);
        EXPECT_EQ(name, c.name) << c.value;
    }
}

TEST(ModeNames, ReadingTypeNames)
{
    const char *expected[] = {"PAINT", "SOIL", "ALLOY", "FILTER", "TEACH", "MATCH", "SHUTTER_CAL",
                              "PLASTIC", "SUPER_TEACH", "PREC", "USER1", "USER2", "USER3", "USER4"};
    CModeNames names;
    // Codes 0 to 13 name the fourteen reading types in order; -1, 14 and 255 all give "Unknown".
    for (std::int32_t code = 0; code < 14; ++code)
        EXPECT_EQ(names.GetReadingTypeName(code), expected[code]);
    EXPECT_EQ(names.GetReadingTypeName(-1), "Unknown");
    EXPECT_EQ(names.GetReadingTypeName(14), "Unknown");
    EXPECT_EQ(names.GetReadingTypeName(255), "Unknown");
}

} // namespace
