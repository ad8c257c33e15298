// The reference file of the calibration factors: its line format, look-ups and failures.

#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "vdt/calib/calfactor_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Each test gets a fresh temporary start-up folder, an in-memory profile and a scripted prompter,
// and the file object is built from all three. They must be declared above it, because members are
// initialised in declaration order.
struct ReferenceFixture : ::testing::Test {
    TempDir startup;
    MemoryProfile profile;
    ScriptedPrompter prompter;
    CCalfactorFile file{profile, prompter, startup.path().string()};

    // Every test starts with the result columns Fe, Cu and Ni, and lookups go by these symbols. A
    // later SetColumns call replaces them, as the test with 31 columns does.
    void SetUp() override { file.SetColumns({"Fe", "Cu", "Ni"}); }

    void write(const std::string &contents, const std::string &name = "VDTCalfactors.txt")
    {
        // Binary mode keeps "\r\n" and bare "\n" exactly as written, so the line-ending cases
        // reach the loader unchanged. The file gets the general source's default name unless
        // another is given.
        std::ofstream(startup.file(name), std::ios::binary) << contents;
    }
    float value(const std::string &sample, const std::string &symbol)
    {
        // Starts at -1 so the result shows whether Lookup wrote anything. The return code is
        // dropped here.
        float v = -1.0f;
        file.Lookup(sample, symbol, v);
        return v;
    }
};

} // namespace

TEST_F(ReferenceFixture, LinesGiveTheValuesOfTheirPiecesThatEndInAComma)
{
    write("A,Fe=1,Cu=2\n"            // the text after the last comma is no piece
          "B,Fe=1,Cu=2,\r\n"         // CR LF ends a line too
          "C, Fe=3,fe=4,Ni=5,\n"     // symbols are exact: " Fe" and "fe" match nothing
          "D,Fe=1,Fe=7.25,junk,Ni=  2.5x,\n"
          "A,Fe=9,\n"                // a second A: the first one answers
          "no comma here\n"
          "\n"
          "E,Fe=1,\n");              // after the empty line nothing is read
    // A, B, C, D, the second A and the comma-less line make six records. The empty line ends the
    // reading, so E never becomes one.
    ASSERT_EQ(file.Load(CCalfactorFile::kGeneral), 0);
    EXPECT_EQ(file.records().size(), 6u);

    const struct {
        const char *sample, *symbol;
        float expected;
    } cases[] = {
        {"A", "Fe", 1.0f}, {"A", "Cu", 0.0f}, {"B", "Fe", 1.0f}, {"B", "Cu", 2.0f}, {"C", "Fe", 0.0f},
        {"C", "Ni", 5.0f}, {"D", "Fe", 7.25f}, {"D", "Ni", 2.5f}, {"D", "Cu", 0.0f},
        {"", "Fe", 0.0f}, // the line without a comma: a record with an empty name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " " + c.symbol);
        float v = -1.0f;
        // Each known sample returns 0 and writes its value, or 0 when no piece names the symbol. D
        // names Fe twice and the later 7.25 wins. "Ni=  2.5x" reads as 2.5 despite the blanks and
        // the trailing letter.
        EXPECT_EQ(file.Lookup(c.sample, c.symbol, v), 0);
        EXPECT_EQ(v, c.expected);
    }
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(ReferenceFixture, LookupsOfUnknownSamplesAndSymbols)
{
    write("A,Fe=1,\n");
    ASSERT_EQ(file.Load(CCalfactorFile::kGeneral), 0);
    float v = 5.0f;
    // An unknown sample returns 201 and writes 0 without a prompt. A known sample with a symbol
    // outside the columns returns 0, leaves the value alone and prompts once.
    EXPECT_EQ(file.Lookup("E", "Fe", v), 201); // quietly: the sample takes part in nothing
    EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(prompter.prompts().empty());
    v = 5.0f;
    EXPECT_EQ(file.Lookup("A", "Zn", v), 0);
    EXPECT_EQ(v, 5.0f);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"'Zn not found in calfile"});
}

TEST_F(ReferenceFixture, AFileWhoseFirstLineIsEmptyLoadsNothing)
{
    write("\nA,Fe=1,\n");
    // Reading stops at the first empty line even when it is the first one, so A's line is never
    // read, yet Load still returns 0.
    EXPECT_EQ(file.Load(CCalfactorFile::kGeneral), 0);
    EXPECT_TRUE(file.records().empty());
}

TEST_F(ReferenceFixture, EachSourceReadsItsSettingOrItsDefaultFile)
{
    // With no setting, the customer source reads its default file name from the start-up folder.
    // The general source then follows the Internal/Calfile setting instead of its own default.
    write("H,Cu=3,\n", "HlbkCalfactors.txt");
    ASSERT_EQ(file.Load(CCalfactorFile::kCustomer), 0);
    EXPECT_EQ(value("H", "Cu"), 3.0f);

    write("G,Ni=4,\n", "elsewhere.txt");
    profile.setString("Internal", "Calfile", startup.file("elsewhere.txt").string());
    ASSERT_EQ(file.Load(CCalfactorFile::kGeneral), 0);
    EXPECT_EQ(value("G", "Ni"), 4.0f);
}

TEST_F(ReferenceFixture, LoadFailures)
{
    // Nothing was written, so opening the general default fails: 201 and a prompt with the full
    // path.
    EXPECT_EQ(file.Load(CCalfactorFile::kGeneral), 201);
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"Unable to open '" + startup.file("VDTCalfactors.txt").string() + "' file"});

    prompter.clear();
    profile.setString("Internal", "HalbrookCalfile", "");
    EXPECT_EQ(file.Load(CCalfactorFile::kCustomer), 201);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Source calfile is not loaded"});

    prompter.clear();
    // An unknown source number gives two prompts, and the second is the same one as for an empty
    // customer setting.
    EXPECT_EQ(file.Load(7), 201);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Unexpected case", "Source calfile is not loaded"}));
}

TEST_F(ReferenceFixture, AValueForAColumnWithoutASlotStopsTheLoad)
{
    CStringArrayEx columns;
    // Builds 31 columns, E0 to E30. E30 is result column 31, which has no slot, so the load stops
    // on B's line with 201 and one prompt. Only A's record is kept, and C's line is never read.
    for (int i = 0; i < 31; ++i)
        columns.push_back("E" + std::to_string(i));
    file.SetColumns(columns);
    write("A,E29=1,\nB,E30=2,\nC,E1=3,\n");
    EXPECT_EQ(file.Load(CCalfactorFile::kGeneral), 201);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_NE(prompter.texts()[0].find("'E30', the report's result column 31"), std::string::npos);
    EXPECT_EQ(file.records().size(), 1u);
    // A column beyond the slots that no line names reads 0.
    float v = 5.0f;
    // A has no piece for E30, so its lookup returns 0 and writes 0, while E29 still reads the 1
    // from A's line.
    EXPECT_EQ(file.Lookup("A", "E30", v), 0);
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(value("A", "E29"), 1.0f);
}
