// The averages dialogs' work on a real report: averaging by sample, the factors written to
// globalCalfactors.txt, the last average row written to a file, and every way it stops.

#include "calfactor_cases.h"
#include "vdt/report/report_doc_fixture.h"

#include "support/read_only_folder.h"
#include "vdt/calib/averages_model.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Variant = CAveragesModel::Variant;

struct AveragesFixture : ::testing::Test, DocFixture {
    TempDir startup;
    std::unique_ptr<CAveragesModel> model;

    std::string output() const { return (startup.path() / "globalCalfactors.txt").string(); }

    // The report of a case, with its reference file where the variant looks for it.
    void openCase(const CalfactorCase &c, Variant variant)
    {
        writeCaseReferenceFile(c, startup.file(variant == Variant::General ? "VDTCalfactors.txt"
                                                                          : "HlbkCalfactors.txt"));
        ASSERT_TRUE(open(writeCaseReadingFile(c, dir.file("case.vdt"))));
        makeModel(variant);
    }
    void makeModel(Variant variant = Variant::General)
    {
        model = std::make_unique<CAveragesModel>(variant, *list, *doc, profile, prompter, startup.path().string());
    }
    // A report of alloy readings, each with its sample and two results.
    void openReadings(const std::vector<std::pair<std::string, float>> &samples)
    {
        ReadingFileBuilder file(5.0f);
        std::uint32_t number = 1;
        for (const auto &[sample, fe] : samples) {
            SyntheticReading r;
            r.number = number++;
            r.userFields = {{"Sample", sample}};
            r.results = {{"Fe", fe, 0.2f, 0.0f}, {"Ni", 10.0f, 0.1f, 0.0f}};
            file.add(r);
        }
        ASSERT_TRUE(open(write(file)));
        std::ofstream(startup.file("VDTCalfactors.txt")) << "A,Fe=70,Ni=10,\n";
        makeModel();
    }
    std::string average(int row, const std::string &column) const
    {
        const auto &titles = model->columnTitles();
        const auto at = std::find(titles.begin(), titles.end(), column);
        return model->averageRows().at(std::size_t(row)).at(std::size_t(at - titles.begin()));
    }
    int computeCalfactors()
    {
        CalfactorResult result;
        return model->ComputeCalfactors(result);
    }
};

std::string fileText(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(AveragesFixture, BothVariantsWriteTheWorkedOutFileFromAReport)
{
    for (const auto &[stem, variant] : {std::pair{"calfactor_general", Variant::General},
                                        std::pair{"calfactor_customer", Variant::Customer}}) {
        SCOPED_TRACE(stem);
        reset();
        prompter.clear();
        const CalfactorCase c = loadCalfactorCase(stem);
        openCase(c, variant);
        ASSERT_TRUE(model->Open());
        model->ComputeAverages();
        ASSERT_EQ(model->averageRows().size(), c.samples.size());
        CalfactorResult result;
        ASSERT_EQ(model->ComputeCalfactors(result), 0);
        EXPECT_EQ(fileText(output()), goldenText(stem));
        EXPECT_EQ(result.size, variant == Variant::General ? 21 : 24);
        EXPECT_EQ(prompter.prompts().size(), variant == Variant::General ? 0u : 1u); // W
    }
}

TEST_F(AveragesFixture, RowsAreAveragedRunByRunOfOneSample)
{
    // A and a are two samples; the A rows after B make a run of their own.
    openReadings({{"A", 70.0f}, {"A", 71.0f}, {"a", 50.0f}, {"B", 10.0f}, {"A", 60.0f}});
    ASSERT_TRUE(model->Open());
    model->ComputeAverages();
    ASSERT_EQ(model->averageRows().size(), 4u);
    const struct {
        int row;
        const char *sample;
        std::string fe;
    } expected[] = {
        {0, "A", valueCell("70.50", "0.20")},
        {1, "a", valueCell("50.00", "0.20")},
        {2, "B", valueCell("10.00", "0.20")},
        {3, "A", valueCell("60.00", "0.20")},
    };
    for (const auto &e : expected) {
        EXPECT_EQ(average(e.row, "Sample"), e.sample);
        EXPECT_EQ(average(e.row, "Fe"), e.fe);
        EXPECT_EQ(model->averageRows()[std::size_t(e.row)][0], "Average");
        EXPECT_EQ(average(e.row, "Reading No"), ""); // cells without a value are empty
    }
    // The last row's non-empty cells are what Print and Write to File put out.
    const auto lines = model->LastRowLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (std::pair<std::string, std::string>{columns()[0], "Average"}));
}

// Four readings of one sample whose mean lies half-way between two last digits: the
// average is the same with the readings in file order and reversed.
TEST_F(AveragesFixture, TheAverageIsTheSameInEitherOrderOfTheReadings)
{
    const std::vector<std::pair<std::string, float>> readings = {
        {"A", 184025.59375f}, {"A", 184025.609375f}, {"A", 184025.625f}, {"A", 184025.640625f}};
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "file order");
        reset();
        openReadings(reversed ? std::vector(readings.rbegin(), readings.rend()) : readings);
        ASSERT_TRUE(model->Open());
        model->ComputeAverages();
        ASSERT_EQ(model->averageRows().size(), 1u);
        EXPECT_EQ(average(0, "Fe"), valueCell("184025.62", "0.20"));
    }
}

TEST_F(AveragesFixture, FlaggedResultsCountByTheirValue)
{
    // The flag mask in "Alloy3" marks the first result (Fe): its cell reads "*68.00 ...".
    ReadingFileBuilder file(5.0f);
    const struct {
        const char *sample;
        float fe;
        const char *flags;
    } readings[] = {{"A", 68.0f, "1"}, {"A", 70.0f, "0"}, {"B", 50.0f, "1"}};
    std::uint32_t number = 1;
    for (const auto &reading : readings) {
        SyntheticReading r;
        r.number = number++;
        r.userFields = {{"Sample", reading.sample}, {"Alloy3", reading.flags}};
        r.results = {{"Fe", reading.fe, 0.2f, 0.0f}, {"Ni", 10.0f, 0.1f, 0.0f}};
        file.add(r);
    }
    ASSERT_TRUE(open(write(file)));
    std::ofstream(startup.file("VDTCalfactors.txt")) << "A,Fe=70,Ni=10,\nB,Fe=50,Ni=10,\n";
    makeModel();
    ASSERT_EQ(cell(0, "Fe"), "*" + valueCell("68.00", "0.20"));

    ASSERT_TRUE(model->Open());
    model->ComputeAverages();
    ASSERT_EQ(model->averageRows().size(), 2u);
    EXPECT_EQ(average(0, "Fe"), valueCell("69.00", "0.20"));
    EXPECT_EQ(average(1, "Fe"), valueCell("50.00", "0.20")); // its only reading is flagged
    // Both samples take part in the Fe group: (70 x 69 + 50 x 50) / (69 x 69 + 50 x 50).
    CalfactorResult result;
    ASSERT_EQ(model->ComputeCalfactors(result), 0);
    EXPECT_NEAR(result.f1(0, 0), 7330.0 / 7261.0, 1e-4);
    EXPECT_TRUE(prompter.texts().empty());
}

TEST_F(AveragesFixture, EachColumnIsAveragedOverTheReadingsThatHoldAValueInIt)
{
    // An Fe cell is blank (the reading has no Fe), "< LOD" (shown with ShowLOD), flagged
    // ("*", without ShowLOD) or a plain value; every reading holds Ni 10 +/- 0.1. Wherever
    // a reading without an Fe value stands in its run, the Fe average is the mean of the
    // others, and only a run without any Fe value has an empty Fe cell.
    enum Kind { Blank, Plain, Flagged, BelowLod };
    struct Fe {
        Kind kind;
        float value = 0;
    };
    struct Run {
        const char *sample;
        std::vector<Fe> readings;
        const char *fe; // the average's Fe value; empty: no cell
    };
    const struct {
        bool showLod;
        std::vector<Run> runs;
    } cases[] = {
        {false,
         {{"A", {{Plain, 70}, {Plain, 70}}, "70.00"}, // first: its reading gives the element positions
          {"B1", {{Blank}, {Plain, 70}}, "70.00"},
          {"B2", {{Plain, 70}, {Blank}}, "70.00"},
          {"B3", {{Plain, 70}, {Blank}, {Plain, 68}}, "69.00"},
          {"B4", {{Blank}, {Blank}}, ""},
          {"F1", {{Flagged, 68}, {Blank}, {Plain, 70}}, "69.00"},
          {"F2", {{Blank}, {Flagged, 68}}, "68.00"},
          {"F3", {{Plain, 70}, {Flagged, 68}, {Blank}}, "69.00"}}},
        {true,
         {{"A", {{Plain, 70}, {Plain, 70}}, "70.00"},
          {"L1", {{BelowLod}, {Plain, 70}}, "70.00"},
          {"L2", {{Plain, 70}, {BelowLod}}, "70.00"},
          {"L3", {{Plain, 70}, {BelowLod}, {Plain, 68}}, "69.00"},
          {"L4", {{BelowLod}, {Blank}, {Plain, 70}}, "70.00"},
          {"L5", {{Blank}, {BelowLod}}, ""},
          {"L6", {{BelowLod}, {Plain, 70}, {Blank}, {Plain, 68}}, "69.00"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.showLod ? "ShowLOD" : "values and flags");
        profile.setInt("General", "ShowLOD", c.showLod ? 1 : 0); // read by a new document
        reset();
        prompter.clear();
        ReadingFileBuilder file(5.0f);
        std::string reference;
        std::uint32_t number = 1;
        for (const Run &run : c.runs) {
            reference += std::string(run.sample) + ",Fe=70,Ni=10,\n";
            for (const Fe &fe : run.readings) {
                SyntheticReading r;
                r.number = number++;
                r.userFields = {{"Sample", run.sample}, {"Alloy3", fe.kind == Flagged ? "1" : "0"}};
                if (fe.kind == Plain || fe.kind == Flagged)
                    r.results.push_back({"Fe", fe.value, 0.2f, 0.0f});
                else if (fe.kind == BelowLod)
                    r.results.push_back({"Fe", 0.1f, 0.2f, 3.0f}); // limit 0.6 over 0.1
                r.results.push_back({"Ni", 10.0f, 0.1f, 0.0f});
                file.add(r);
            }
        }
        ASSERT_TRUE(open(write(file)));
        std::ofstream(startup.file("VDTCalfactors.txt")) << reference;
        makeModel();
        ASSERT_TRUE(model->Open());
        model->ComputeAverages();
        ASSERT_EQ(model->averageRows().size(), c.runs.size());
        // The factors come from these averages: the Fe group's slope through the origin
        // of the reference 70 against each sample's Fe average.
        double sxy = 0, sxx = 0;
        for (std::size_t i = 0; i < c.runs.size(); ++i) {
            const Run &run = c.runs[i];
            SCOPED_TRACE(run.sample);
            EXPECT_EQ(average(int(i), "Sample"), run.sample);
            EXPECT_EQ(average(int(i), "Fe"), *run.fe ? valueCell(run.fe, "0.20") : "");
            EXPECT_EQ(average(int(i), "Ni"), valueCell("10.00", "0.10"));
            if (*run.fe) {
                sxy += 70.0 * std::stod(run.fe);
                sxx += std::stod(run.fe) * std::stod(run.fe);
            }
        }
        CalfactorResult result;
        ASSERT_EQ(model->ComputeCalfactors(result), 0);
        EXPECT_NEAR(result.f1(0, 0), sxy / sxx, 1e-4);
        EXPECT_TRUE(prompter.texts().empty());
    }
}

// A field typed by hand counts in its sample's average only by the number before its sign:
// "n/a ± n/a", "< LOD" and a blank count nowhere, so one reading of 10.00 averages 10.00.
TEST_F(AveragesFixture, ATypedFieldCountsOnlyByTheNumberItHolds)
{
    ReadingFileBuilder file(5.0f);
    const char *typed[] = {"10.00 \xB1 0.00", "n/a \xB1 n/a", "", "< LOD", "n/a +/- n/a"};
    std::uint32_t number = 1;
    for (const char *au : typed) {
        SyntheticReading r;
        r.number = number++;
        r.userFields = {{"Sample", "A"}, {"Au", au}};
        r.results = {{"Fe", 70.0f, 0.2f, 0.0f}};
        file.add(r);
    }
    ASSERT_TRUE(open(write(file)));
    std::ofstream(startup.file("VDTCalfactors.txt")) << "A,Fe=70,\n";
    makeModel();
    ASSERT_EQ(cell(1, "Au"), "n/a \xB1 n/a");
    ASSERT_TRUE(model->Open());
    model->ComputeAverages();
    ASSERT_EQ(model->averageRows().size(), 1u);
    EXPECT_EQ(average(0, "Au"), valueCell("10.00", "0.00"));
    EXPECT_EQ(average(0, "Fe"), valueCell("70.00", "0.20"));
}

TEST_F(AveragesFixture, AveragesFollowTheReportsSignWhateverTheLanguageIsNow)
{
    openReadings({{"A", 70.0f}, {"A", 71.0f}});
    // The report was built with the 0xB1 sign; the language set since changes nothing.
    profile.setInt("General", "Language", 1);
    ASSERT_TRUE(model->Open());
    model->ComputeAverages();
    ASSERT_EQ(model->averageRows().size(), 1u);
    EXPECT_EQ(average(0, "Fe"), valueCell("70.50", "0.20"));
}

TEST_F(AveragesFixture, WithoutASampleColumnNothingIsAveraged)
{
    ReadingFileBuilder file(5.0f);
    file.add(SyntheticReading{});
    ASSERT_TRUE(open(write(file)));
    std::ofstream(startup.file("VDTCalfactors.txt")) << "A,Fe=1,\n";
    makeModel();
    ASSERT_TRUE(model->Open());
    model->ComputeAverages();
    EXPECT_TRUE(model->averageRows().empty());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"'Sample' field does not exit!\nStatistics can't be run"});
}

TEST_F(AveragesFixture, AMissingReferenceFileEndsTheDialog)
{
    openReadings({{"A", 70.0f}});
    std::filesystem::remove(startup.file("VDTCalfactors.txt"));
    EXPECT_FALSE(model->Open());
    const std::string expected = startup.file("VDTCalfactors.txt").string();
    EXPECT_EQ(prompter.texts(),
              (std::vector<std::string>{"Unable to open '" + expected + "' file",
                                        "Operation Aborted!\nPlease make sure VDTCalfactors.txt is present at " +
                                            expected}));
    // The customer variant says only what the loader said.
    prompter.clear();
    makeModel(Variant::Customer);
    EXPECT_FALSE(model->Open());
    EXPECT_EQ(prompter.prompts().size(), 1u);
}

TEST_F(AveragesFixture, AComputationThatStopsWritesNoFile)
{
    struct Case {
        const char *name;
        std::function<void(AveragesFixture &)> arrange;
        std::string message; // the start of the one message shown
    };
    const Case cases[] = {
        {"more samples than the table holds",
         [](AveragesFixture &f) {
             std::vector<std::pair<std::string, float>> samples;
             for (int i = 0; i < 22; ++i)
                 samples.emplace_back("S" + std::to_string(100 + i), 50.0f);
             f.openReadings(samples);
         },
         "The report holds 22 samples, but the calibration factors take at most 21."},
        {"the reading file is gone",
         [](AveragesFixture &f) {
             f.openReadings({{"A", 70.0f}});
             std::filesystem::remove(f.doc->GetPathName());
         },
         "The reading file '"},
        {"the first reading is cut short",
         [](AveragesFixture &f) {
             f.openReadings({{"A", 70.0f}});
             std::filesystem::resize_file(f.doc->GetPathName(), 1024 + 48 + 100);
         },
         "Invalid or corrupt reading found!"},
        {"the first reading claims more than 100000 bytes",
         [](AveragesFixture &f) {
             f.openReadings({{"A", 70.0f}});
             auto bytes = readFileBytes(f.doc->GetPathName());
             bytes[1024 + 48 + 2] = 0x02; // length 0x2xxxx
             writeFileBytes(f.doc->GetPathName(), bytes);
         },
         "Invalid or corrupt reading found!"},
        {"no readings at all",
         [](AveragesFixture &f) {
             f.openReadings({{"A", 70.0f}});
             std::filesystem::resize_file(f.doc->GetPathName(), 1024);
         },
         "The file has no readings: Calfactors will abort"},
        {"a result name longer than a tag holds",
         [](AveragesFixture &f) {
             ReadingFileBuilder file(5.0f);
             SyntheticReading r;
             r.userFields = {{"Sample", "A"}};
             r.results = {{"Fe", 70.0f, 0.2f, 0.0f}, {"Fe2O3", 1.0f, 0.1f, 0.0f}};
             file.add(r);
             ASSERT_TRUE(f.open(f.write(file)));
             std::ofstream(f.startup.file("VDTCalfactors.txt")) << "A,Fe=70,\n";
             f.makeModel();
         },
         "The first reading of the file holds the result 'Fe2O3'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        prompter.clear();
        std::filesystem::remove(output());
        c.arrange(*this);
        ASSERT_TRUE(model->Open());
        model->ComputeAverages();
        EXPECT_EQ(computeCalfactors(), 201);
        ASSERT_EQ(prompter.prompts().size(), 1u);
        EXPECT_EQ(prompter.texts()[0].substr(0, c.message.size()), c.message);
        EXPECT_FALSE(std::filesystem::exists(output()));
    }
}

TEST_F(AveragesFixture, AnOutputFileThatCannotBeCreatedIsNamed)
{
    openReadings({{"A", 70.0f}});
    ASSERT_TRUE(model->Open());
    model->ComputeAverages();
    ReadOnlyFolder readOnly(startup.path());
    openToEveryone(dir.path()); // the report's own file is read again
    const int result = runUnprivileged([&] {
        if (computeCalfactors() != 201)
            return 1;
        const auto texts = prompter.texts();
        return texts.size() == 1 && texts[0].starts_with("The file '" + output() + "' could not be created.") ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(std::filesystem::exists(output()));
}

TEST_F(AveragesFixture, WriteToFileWritesTheLastRow)
{
    openReadings({{"A", 70.0f}, {"B", 20.0f}});
    ASSERT_TRUE(model->Open());
    model->ComputeAverages();

    EXPECT_EQ(model->WriteToFile("", ""), 201);
    EXPECT_EQ(prompter.texts().back(), "Please enter the file name.");

    // The folder defaults to the start-up folder; ".txt" is added unless the name ends in
    // it exactly.
    EXPECT_EQ(model->WriteToFile("last", ""), 0);
    EXPECT_EQ(prompter.texts().back(), "Operation successully completed");
    const std::string text = fileText(startup.file("last.txt"));
    EXPECT_EQ(text.substr(0, columns()[0].size() + 11), columns()[0] + "\t\tAverage\r\n");
    EXPECT_NE(text.find("Sample\t\tB\r\n"), std::string::npos);
    EXPECT_NE(text.find("Fe\t\t" + valueCell("20.00", "0.20") + "\r\n"), std::string::npos);
    EXPECT_EQ(model->WriteToFile("upper.TXT", dir.path().string()), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.file("upper.TXT.txt")));

    // An existing file is replaced only after Yes.
    const std::string path = startup.file("last.txt").string();
    std::ofstream(path) << "keep";
    prompter.answer(PromptAnswer::No);
    EXPECT_EQ(model->WriteToFile("last.txt", ""), 201);
    EXPECT_EQ(prompter.prompts().back().text, "The  file " + path + " already exists.\nDo you want to overwrite it?");
    EXPECT_EQ(prompter.prompts().back().caption, path);
    EXPECT_EQ(fileText(path), "keep");
    prompter.answer(PromptAnswer::Yes);
    EXPECT_EQ(model->WriteToFile("last.txt", ""), 0);
    EXPECT_EQ(fileText(path), text);

    ReadOnlyFolder readOnly(dir.path() / "locked");
    const int result = runUnprivileged([&] {
        if (model->WriteToFile("x", readOnly.path().string()) != 201)
            return 1;
        return prompter.texts().back().starts_with("Error Creating File\n" + (readOnly.path() / "x.txt").string()) ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(prompter.unexpected().empty());
}
