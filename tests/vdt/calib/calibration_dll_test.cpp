/*
 * Exercises CCalibrationDll against shared libraries built for the tests: loading, the version and
 * table count read from a library, the serial number and source list, element names per mode and
 * source, and the mapping from mode and source to a table index. Load returns 1 on success and 0
 * on refusal, and a refusal prompts once with the reason. A loaded object refuses a second Load
 * until Free is called. Unsupported modes give -1 from GetTableIndex, and GetElementNames turns
 * them into an empty list rather than a failure.
 */
#include "common/scripted_prompter.h"
#include "readings/mode_names.h"
#include "support/temp_dir.h"
#include "vdt/calib/calibration_dll.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::string testLibrary(const char *name)
{
    // Builds the path of one test library in the folder fixed at build time; "odd_tables" becomes
    // <folder>/test-calibration-odd_tables.so.
    return std::string(TEST_CALIBRATION_FOLDER) + "/test-calibration-" + name + ".so";
}

CStringArrayEx names(const CCalibrationDll &dll, int mode, const char *source, ScriptedPrompter &prompter)
{
    // The list starts empty, so every name in the result came from the call. The test fails unless
    // GetElementNames returns 0.
    CStringArrayEx out;
    EXPECT_EQ(dll.GetElementNames(mode, source, out, prompter), 0);
    return out;
}

} // namespace

TEST(CalibrationDll, StandInOfBothVersions)
{
    struct Case {
        const char *path;
        int version;
    } cases[] = {{STANDIN_CALIBRATION_V4, 4}, {STANDIN_CALIBRATION_V5, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        ScriptedPrompter prompter;
        CCalibrationDll dll;
        // Load reads the version and a table count of 165 from the library itself; the two path
        // constants differ in version only.
        ASSERT_EQ(dll.Load(c.path, prompter), 1);
        EXPECT_EQ(dll.m_nVersion, c.version);
        EXPECT_EQ(dll.m_nTableCount, 165);
        std::string serial;
        EXPECT_EQ(dll.GetSerialNumber(serial), 0);
        EXPECT_EQ(serial, "TEST-0001");
        // The string starts as "x" to show that the sources are appended after the existing text,
        // each behind a comma.
        std::string sources = "x";
        dll.GetSourceList(sources);
        EXPECT_EQ(sources, "x,AM241,XRTUBE,CD109,FE55");
        // Records 44 or 48 bytes apart; the empty slot of the bulk CD table is left out.
        EXPECT_EQ(names(dll, STD_PAINT_MODE, "AM241", prompter), (CStringArrayEx{"Pb", "Ti", "Zn", "Ba"}));
        EXPECT_EQ(names(dll, BULK_MODE, "XRTUBE", prompter),
                  (CStringArrayEx{"Mn", "Fe", "Co", "Ni", "Cu", "Zn", "As", "Se", "Rb", "Sr", "Zr", "Mo", "Hg", "Pb"}));
        // Table 24 is the STD_SPECT_MODE/FE55 table. It holds four records, so its byte size is
        // four times the record size of the library's version.
        EXPECT_EQ(dll.GetTable(24).size(), 4 * std::size_t(CCalibrationDll::GetRecordSize(c.version)));
        EXPECT_TRUE(prompter.texts().empty());
        // A second Load through the same object is refused; Free makes room.
        EXPECT_EQ(dll.Load(c.path, prompter), 0);
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{std::string("The dll '") + c.path + "' is already open!"});
        // Free returns 1 and leaves the object unloaded. GetElementNames then returns -1 and does
        // not touch the list, unlike the unsupported-mode case on a loaded object.
        EXPECT_EQ(dll.Free(), 1);
        EXPECT_FALSE(dll.IsLoaded());
        CStringArrayEx untouched{"kept"};
        EXPECT_EQ(dll.GetElementNames(STD_PAINT_MODE, "AM241", untouched, prompter), -1);
        EXPECT_EQ(untouched, CStringArrayEx{"kept"});
    }
}

TEST(CalibrationDll, TableIndexByModeAndSource)
{
    ScriptedPrompter prompter;
    // A const object that was never loaded still maps indexes, because GetTableIndex needs no
    // library. In BULK_MODE, AMONLY maps like AM241 to 11, and both XRTUBE and CD109 map to 12.
    // The source match ignores case, as "cd109" shows.
    const CCalibrationDll dll;
    struct Case {
        int mode;
        const char *source;
        int index;
    } cases[] = {
        {STD_SPECT_MODE, "FE55", 24},     {SUPER_MATCH_MODE, "CD109", 97},  {BULK_MODE, "AM241", 11},
        {BULK_MODE, "AMONLY", 11},        {BULK_MODE, "CD109", 12},         {BULK_MODE, "XRTUBE2", 13},
        {BULK_MODE, "XRTUBE", 12},        {BULK_MODE, "cd109", 12},         {FILTER_37_MODE, "XRTUBE", 21},
        {FILTER_25_MODE, "FE55", 23},     {FILTER_USER_MODE, "", 16},       {FILTER_WIPE_MODE, "AM241", 18},
        {XRT_ALLOYCUZN_MODE, "XRTUBE", 6}, {AM_ALLOYTAHF_MODE, "AM241", 7}, {AM_FPBULKCUZN_MODE, "AM241", 9},
        {XRT_FPBULKTAHF_MODE, "XRTUBE", 10}, {FPBULKPM_MODE, "CD109", 8},  {SUPER_PREC_MATCH_MODE, "AM241", 164},
        {CD_IN_PLASTIC_ABS_MODE, "CD109", 14}, {USER_MODE1, "AM241", 109}, {USER_MODE2, "XRTUBE", 113},
        {USER_MODE3, "FE55", 117},        {USER_MODE4, "CD109", 119},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dll.GetTableIndex(c.mode, c.source, prompter), c.index) << c.mode << " " << c.source;
    EXPECT_TRUE(prompter.texts().empty());
    // ALLOY_MODE and mode 43 have no table: each returns -1 and adds one prompt with the mode
    // number.
    EXPECT_EQ(dll.GetTableIndex(ALLOY_MODE, "CD109", prompter), -1);
    EXPECT_EQ(dll.GetTableIndex(43, "CD109", prompter), -1);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Unsupported mode [13]", "Unsupported mode [43]"}));
}

TEST(CalibrationDll, UnsupportedModeGivesAnEmptyList)
{
    ScriptedPrompter prompter;
    CCalibrationDll dll;
    ASSERT_EQ(dll.Load(STANDIN_CALIBRATION_V5, prompter), 1);
    CStringArrayEx list{"old"};
    // On a loaded object an unsupported mode still returns 0; the old list is cleared and one
    // prompt is added.
    EXPECT_EQ(dll.GetElementNames(ALLOY_MODE, "CD109", list, prompter), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Unsupported mode [13]"});
}

TEST(CalibrationDll, OddTablesGiveWhatTheyHoldAndNoMore)
{
    ScriptedPrompter prompter;
    CCalibrationDll dll;
    ASSERT_EQ(dll.Load(testLibrary("odd_tables"), prompter), 1);
    EXPECT_EQ(dll.m_nVersion, 5);
    std::string serial = "x";
    dll.GetSerialNumber(serial);
    // This library has no serial, so "x" is overwritten with an empty string. It also lists no
    // sources.
    EXPECT_EQ(serial, "");
    std::string sources;
    dll.GetSourceList(sources);
    EXPECT_EQ(sources, "");
    // Two and a half records: the half is ignored.
    EXPECT_EQ(names(dll, STD_PAINT_MODE, "AM241", prompter), (CStringArrayEx{"Pb", "Zn"}));
    // A negative size, no data and an index past the count give no table.
    EXPECT_TRUE(names(dll, BULK_MODE, "CD109", prompter).empty());
    EXPECT_TRUE(names(dll, BULK_MODE, "FE55", prompter).empty());
    EXPECT_TRUE(names(dll, TEACH_MODE, "AM241", prompter).empty());
    // A negative index gives an empty table instead of failing.
    EXPECT_TRUE(dll.GetTable(-1).empty());
    EXPECT_TRUE(prompter.texts().empty());
}

TEST(CalibrationDll, RefusedLibrariesKeepNothing)
{
    TempDir dir;
    const std::string text = dir.file("notes.so").string();
    // A text file with a .so name, which the loader must reject with error code 8.
    std::ofstream(text) << "not a shared object";
    const std::string missing = dir.file("missing.so").string();
    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {missing, "The file '" + missing + "' couldn't be opened.\nCause: Dll module not found.\nError Code = 2"},
        {text, "The file '" + text + "' couldn't be opened.\nError Code = 8"},
        {testLibrary("no_table_export"),
         "The file '" + testLibrary("no_table_export") + "' is not a calibration library.\nIt does not export GetArrayTable."},
        {testLibrary("short_info"), "The file '" + testLibrary("short_info") +
                                        "' is not a calibration library.\nIts analyzer information block is missing "
                                        "or too short."},
        {"standin-calibration-v5.so", "The calibration library 'standin-calibration-v5.so' is not named with its full "
                                      "path.\nIt was not loaded."},
    };
    for (const auto &c : cases) {
        ScriptedPrompter prompter;
        CCalibrationDll dll;
        // Each refused path returns 0, leaves the object unloaded and adds exactly one message. A
        // missing file adds a cause and code 2, and a bare file name is refused before any open.
        EXPECT_EQ(dll.Load(c.path, prompter), 0) << c.path;
        EXPECT_FALSE(dll.IsLoaded());
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
        // The object takes a good library afterwards.
        prompter.clear();
        // A refused load keeps nothing open, so the same object takes a good library at once.
        EXPECT_EQ(dll.Load(STANDIN_CALIBRATION_V5, prompter), 1);
    }
}
