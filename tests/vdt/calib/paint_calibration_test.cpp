// Paint calibration from a file of reference standards: the members of a worked set, the
// air subtraction, and every way the computation stops.

#include "paint_cases.h"

#include "common/scripted_prompter.h"
#include "vdt/calib/paint_calibration.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a temp folder and the worked readings. standard() dereferences the first reading
// with that component, so it may be called only with a name that is present. compute() writes
// paint.vdt and returns Compute's code: 0 when done, 201 when stopped.
struct PaintFixture : ::testing::Test {
    TempDir dir;
    ScriptedPrompter prompter;
    CPaintCalibration calibration;
    std::vector<PaintReading> readings = loadPaintReadings();

    PaintReading &standard(const std::string &name)
    {
        return *std::find_if(readings.begin(), readings.end(),
                             [&](const PaintReading &r) { return r.component == name; });
    }
    std::string write(const ReadingFileBuilder &file) { return file.writeTo(dir.file("paint.vdt")).string(); }
    int compute(const ReadingFileBuilder &file) { return calibration.Compute(write(file), prompter); }
};

} // namespace

TEST_F(PaintFixture, AWorkedSetGivesItsMembersAndCopyText)
{
    ASSERT_EQ(compute(paintFile(readings)), 0);
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_TRUE(calibration.computed());
    EXPECT_EQ(calibration.CopyText(), goldenText("paint_standards"));
    // AIR keeps its own values; the others are taken less AIR's.
    const CPaintStandardList &list = calibration.standards();
    const PAINT_STANDARD &air = list[list.Find("AIR")];
    EXPECT_EQ(air.v[20], standard("AIR").values[20]);
    EXPECT_EQ(calibration.param().fCompAir, standard("AIR").values[20]);
    EXPECT_EQ(list[list.Find("AL")].v[20], standard("AL").values[20] - standard("AIR").values[20]);
    // The first PB of the file counts; "Air" is not AIR; a blank component is no standard.
    EXPECT_EQ(list.standards().size(), readings.size() - 1);
    EXPECT_NE(list[list.Find("PB")].v[0], 99.0f - standard("AIR").values[0]);
    // Find matches the exact name and gives -1 when the name is absent.
    EXPECT_EQ(list.Find("air"), -1);
    const auto lines = calibration.LineValues();
    EXPECT_EQ(lines[0], "2.100000");
    EXPECT_EQ(std::count(lines[20].begin(), lines[20].end(), ','), 3);
}

TEST_F(PaintFixture, MissingStandardsStopInLookupOrder)
{
    const struct {
        const char *removed;
        std::vector<std::string> messages;
    } cases[] = {
        {"AL", {"AL Missing"}},
        {"AIR", {"AIR is not found; Calibration can't be performed", "AIR Missing"}},
        {"NIST3", {"NINST3 Missing"}},
        {"STEEL", {"STEEL Missing"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.removed);
        prompter.clear();
        auto set = readings;
        set.erase(std::remove_if(set.begin(), set.end(), [&](const PaintReading &r) { return r.component == c.removed; }),
                  set.end());
        // Every stop returns 201. The messages, compared in full and in order, show which lookup
        // stopped it; without AIR there are two.
        EXPECT_EQ(compute(paintFile(set)), 201);
        EXPECT_EQ(prompter.texts(), c.messages);
        EXPECT_FALSE(calibration.computed());
        // Until a computation succeeds, the first line value reads COR_POW instead of a number.
        EXPECT_EQ(calibration.LineValues()[0], "COR_POW");
    }
}

TEST_F(PaintFixture, ZeroDivisorsAndPivotsNameTheirStandard)
{
    const struct {
        const char *standard;
        std::vector<int> zeroed; // values set equal to AIR's, so that they are 0 after it
        const char *named;
    } cases[] = {
        {"WOOD", {4}, "WOOD"},
        {"NIST3", {2, 4}, "NIST3"},
        {"STEEL", {9, 10, 11, 12}, "STEEL"}, // K's last column all 0: a zero pivot
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.standard);
        prompter.clear();
        auto set = readings;
        for (int k : c.zeroed)
            std::find_if(set.begin(), set.end(), [&](const PaintReading &r) { return r.component == c.standard; })
                ->values[std::size_t(k)] = standard("AIR").values[std::size_t(k)];
        // Each case stops with one message naming the standard, and nothing is marked computed.
        EXPECT_EQ(compute(paintFile(set)), 201);
        EXPECT_EQ(prompter.texts(),
                  std::vector<std::string>{std::string("The values of the standard '") + c.named +
                                           "' give a zero divisor.\nThe paint calibration was not performed."});
        EXPECT_FALSE(calibration.computed());
    }
}

TEST_F(PaintFixture, ReadingsAStandardCannotHold)
{
    // More results than a standard keeps.
    auto set = readings;
    // ZN is padded to 33 results, one more than the 32 a standard holds.
    std::find_if(set.begin(), set.end(), [](const PaintReading &r) { return r.component == "ZN"; })
        ->values.resize(33, 1.0f);
    EXPECT_EQ(compute(paintFile(set)), 201);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"The reading of the standard 'ZN' holds 33 results; at most "
                                                         "32 can be used.\nThe paint calibration was not performed."});

    // A record longer than 100000 bytes, or one whose results lie outside it.
    for (const std::uint32_t bad : {0x20000u, 0u}) {
        SCOPED_TRACE(bad);
        prompter.clear();
        ReadingFileBuilder file = paintFile(readings);
        if (bad)
            file.patchBodyU32(2, 0, bad);
        else
            file.patchBodyU32(2, 24, 0xFFFFFF00u);
        EXPECT_EQ(compute(file), 201);
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Invalid or corrupt reading found!"});
    }
}

TEST_F(PaintFixture, FileProblems)
{
    // A file that ends right after its last record is read all the same.
    ReadingFileBuilder file = paintFile(readings);
    // Without the trailing table the readings still compute and return 0, but one message is
    // shown.
    file.noTable();
    EXPECT_EQ(compute(file), 0);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"An unexpected error while opening the file [461]"});

    prompter.clear();
    ReadingFileBuilder old = paintFile(readings);
    // A file version of 3.5 is reported as Invalid File and no readings are taken from it. The
    // lookups then report AIR not found and AL missing.
    old.header().fileVersion = 3.5f;
    EXPECT_EQ(compute(old), 201);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Invalid File", "AIR is not found; Calibration can't be "
                                                                          "performed",
                                                          "AL Missing"}));

    prompter.clear();
    EXPECT_EQ(calibration.Compute(dir.file("none.vdt").string(), prompter), 201);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    // Only the start of the message, which names the reading file's path, is checked.
    EXPECT_EQ(prompter.texts()[0].rfind("The reading file '" + dir.file("none.vdt").string() + "'", 0), 0u);
}

TEST_F(PaintFixture, AStandardWithMoreResultsThanAirTakesZeroForTheRest)
{
    auto set = readings;
    auto air = std::find_if(set.begin(), set.end(), [](const PaintReading &r) { return r.component == "AIR"; });
    // AIR keeps only results 0 to 20. WOOD's result 21 has no AIR value to subtract and stays as
    // read, while its result 20 is still taken less AIR's.
    air->values.resize(21);
    EXPECT_EQ(compute(paintFile(set)), 0);
    const CPaintStandardList &list = calibration.standards();
    EXPECT_EQ(list[list.Find("WOOD")].v[21], standard("WOOD").values[21]);
    EXPECT_EQ(list[list.Find("WOOD")].v[20], standard("WOOD").values[20] - standard("AIR").values[20]);
}
