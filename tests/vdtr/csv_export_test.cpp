// The CSV copy beside the reading file, byte for byte after each reading, and what happens
// to it when the reading file cannot be read; where the download's files go.

#include "common/byte_writer.h"
#include "common/memory_profile.h"
#include "common/paths.h"
#include "common/scripted_prompter.h"
#include "support/reading_file_builder.h"
#include "vdtr/csv_export.h"
#include "vdtr/download_fixtures.h"
#include "vdtr/download_session.h"
#include "vdtr/download_settings.h"

#include <gtest/gtest.h>

namespace {

// Returns the file's bytes as a string, unchanged, so whole CSV texts can be compared.
std::string readText(const std::filesystem::path &path)
{
    const auto bytes = readFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

// An alloy reading with a negative data-field value, a flags field and an alloy user field.
SyntheticReading alloyReading()
{
    // This data-field name carries trailing blanks, which the header drops. Its negative value
    // appears with a star in place of the minus, as "304 : *2.25".
    SyntheticReading reading;
    reading.number = 11;
    reading.modeId = ALLOY_MODE;
    reading.stamp = encodeReadingStamp({2006, 5, 24, 9, 12, 30});
    reading.dataFields[0] = {"Sample  ", "304", -2.25f};
    reading.dataFields[1] = {"Flags", "OK", 0.0f};
    reading.results = {{"Fe", 70.5f, 0.25f, 3.0f}, {"Cr", 18.25f, 0.125f, 3.0f}};
    // This user field's text comes out as 316:*1.5 on the alloy line but as 316:-1.5 on the paint
    // line.
    reading.userFields = {{"Alloy1", "316:-1.5"}};
    return reading;
}

// A paint reading without Fe and Cr, the same user field, the second of three, and a month
// that is no month.
SyntheticReading paintReadingWithBadDate()
{
    SyntheticReading reading;
    reading.number = 12;
    reading.modeId = STD_PAINT_MODE;
    reading.stamp = encodeReadingStamp({2006, 5, 24, 9, 12, 30});
    // Overwrites one byte of the encoded stamp so it no longer decodes, and the line's time column
    // then reads Invalid.
    reading.stamp[4] = 0x13;
    reading.unitCode = 0;
    // Position 2 of a sequence of 3 is written as 2/3. The alloy reading, which sets neither,
    // shows Final.
    reading.sequenceCount = 3;
    reading.sequencePosition = 2;
    reading.results = {{"Pb", 1.5f, 0.1f, 3.0f}};
    reading.userFields = {{"Alloy1", "316:-1.5"}};
    return reading;
}

struct CsvRig : ::testing::Test {
    // Members are built in order, so prompter and path exist before the session that is given
    // both. csv is the copy's name beside run.vdt.
    TempDir dir;
    ScriptedPrompter prompter;
    std::filesystem::path path = dir.file("run.vdt");
    std::filesystem::path csv = dir.file("run.csv");
    CDownloadSession session{prompter, path.string()};

    // The analyzer's name becomes the last column title, with an empty cell under it on every
    // line.
    void SetUp() override { session.SetAnalyzerInfo(analyzerInfo("XR-5021")); }
};

} // namespace

TEST_F(CsvRig, TheCopyIsWrittenAfterEveryReading)
{
    // Start alone writes no copy; the first reading makes it.
    session.SetSaveToCsv(true);
    ASSERT_TRUE(session.Start());
    EXPECT_FALSE(std::filesystem::exists(csv)) << "the copy comes with the first reading";

    ASSERT_TRUE(session.AddReading(bodyOf(alloyReading())));
    EXPECT_EQ(readText(csv),
              "Index, Time, Reading No, Duration, Type, Units, Sequence, Alloy1, Sample, Flags, Fe, Fe Error, Cr, "
              "Cr Error, XR-5021\n"
              "0, 2006-05-24 09:12, 11, 10.00, ALLOY, %, Final, 316:*1.5, 304 : *2.25, OK, 70.500 ,  0.250, "
              "18.250 ,  0.125, \n");

    // Pb comes with the second reading, so the whole copy is written again. The header gains Pb
    // and Pb Error before the analyzer's column, and the first line gets an empty cell under each
    // of them.
    ASSERT_TRUE(session.AddReading(bodyOf(paintReadingWithBadDate())));
    EXPECT_EQ(readText(csv),
              "Index, Time, Reading No, Duration, Type, Units, Sequence, Alloy1, Sample, Flags, Fe, Fe Error, Cr, "
              "Cr Error, Pb, Pb Error, XR-5021\n"
              "0, 2006-05-24 09:12, 11, 10.00, ALLOY, %, Final, 316:*1.5, 304 : *2.25, OK, 70.500 ,  0.250, "
              "18.250 ,  0.125,  ,  , \n"
              "1, Invalid, 12, 10.00, PAINT, ug /cm ^2 , 2/3, 316:-1.5, , ,  ,  ,  ,  , 1.500 ,  0.100, \n");
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(CsvRig, WithoutTheChoiceNoCopyIsTouched)
{
    // Without SetSaveToCsv the existing copy still reads "old" after a reading.
    writeFileBytes(csv, {'o', 'l', 'd'});
    ASSERT_TRUE(session.Start());
    ASSERT_TRUE(session.AddReading(bodyOf(alloyReading())));
    EXPECT_EQ(readText(csv), "old");
}

TEST_F(CsvRig, AReadingFileThatCannotBeReadLeavesTheCopyAsItWas)
{
    const struct {
        const char *what;
        std::vector<std::uint8_t> bytes;
        const char *message;
    } cases[] = {
        {"the header points past the table",
         ReadingFileBuilder(5.0f).add(alloyReading()).tableOffset(1100).bytes(), "Incorrect Header Position [R301]."},
        {"a body whose sections lie outside it",
         ReadingFileBuilder(5.0f).add(alloyReading()).patchBodyU32(0, 28, 0x7FFFFFF0u).bytes(),
         "Invalid or corrupt reading found!"},
        {"version 1.0", ReadingFileBuilder(1.0f).add(alloyReading()).bytes(), "Incorrect Header Position [R301]."},
        {"version 3.0 with a table", ReadingFileBuilder(5.0f).add(alloyReading()).patch(0, {0, 0, 0x40, 0x40}).bytes(),
         "CSV\nInvalid File"},
    };
    // A broken file may fail at Open or at Export. Either way exactly one box is shown and the
    // copy keeps its old bytes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        writeFileBytes(path, c.bytes);
        writeFileBytes(csv, {'o', 'l', 'd'});
        prompter.clear();
        CCsvExport exporter(prompter);
        if (exporter.Open(path.string(), csv.string(), "XR-5021")) {
            EXPECT_FALSE(exporter.Export());
        }
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(readText(csv), "old");
    }
    prompter.clear();
    CCsvExport exporter(prompter);
    // A reading file that is not there fails at Open with its own message.
    EXPECT_FALSE(exporter.Open(dir.file("missing.vdt").string(), csv.string(), "XR-5021"));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"File could not be opened"});
}

TEST_F(CsvRig, EveryLineHasTheHeadersFieldsEachUnderItsOwnTitle)
{
    // One alloy reading with the results Fe and Ni; the table (when given) says otherwise.
    const auto tableOf = [](const NameList &dataFields, const NameList &results) {
        // A table written by hand: the VDTH signature, the data-field names, the result names, and
        // a third, empty list. The columns then follow this table instead of the reading.
        ByteWriter w;
        w.text("VDTH");
        writeNameList(w, dataFields);
        writeNameList(w, results);
        writeNameList(w, {});
        return w.take();
    };
    SyntheticReading plain;
    plain.number = 11;
    plain.dataFields[0] = {"Sample", "304", 1.0f};
    plain.results = {{"Fe", 70.5f, 0.25f, 0.0f}, {"Ni", 8.5f, 0.125f, 0.0f}};
    SyntheticReading fixedName = plain;
    fixedName.results = {{"Units", 1.5f, 0.5f, 0.0f}, {"Ni", 8.5f, 0.125f, 0.0f}};
    // Names with a comma: the table lists them with a blank.
    SyntheticReading commas = plain;
    commas.dataFields[0] = {"Grade,No", "304", 1.0f};
    commas.userFields = {{"Heat,Lot", "H-7"}};
    commas.results = {{"Cu,Zn", 1.5f, 0.25f, 0.0f}};

    const std::string start = "Index, Time, Reading No, Duration, Type, Units, Sequence, ";
    const std::string line = "0, 2006-05-24 09:12, 11, 10.00, ALLOY, %, Final, ";
    const struct {
        const char *what;
        SyntheticReading reading;
        std::optional<std::vector<std::uint8_t>> table;
        std::string expected;
    } cases[] = {
        {"Fe listed as a data field only", plain, tableOf({"Sample", "Fe"}, {"Ni"}),
         start + "Sample, Fe, Ni, Ni Error, XR-5021\n" + line + "304 : 1.00, 70.500, 8.500 ,  0.125, \n"},
        {"Fe listed as both", plain, tableOf({"Sample", "Fe"}, {"Fe", "Ni"}),
         start + "Sample, Fe, Fe, Fe Error, Ni, Ni Error, XR-5021\n" + line +
             "304 : 1.00, , 70.500 ,  0.250, 8.500 ,  0.125, \n"},
        {"a result named as a fixed column and not listed", fixedName, tableOf({"Sample"}, {"Ni"}),
         start + "Sample, Ni, Ni Error, XR-5021\n" + line + "304 : 1.00, 8.500 ,  0.125, \n"},
        {"names with a comma", commas, std::nullopt,
         start + "Grade No, Heat Lot, Cu Zn, Cu Zn Error, XR-5021\n" + line + "304 : 1.00, H-7, 1.500 ,  0.250, \n"},
    };
    // Listed only as a data field, Fe fills a data column without an Error column. Listed as both,
    // the data cell stays empty and the result gets its own pair. An unlisted result named Units
    // gets no column at all. Commas in names become blanks in the titles.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ReadingFileBuilder file(5.0f);
        file.add(c.reading);
        // Only a given table replaces the builder's own; without one, the names come from the
        // reading.
        if (c.table)
            file.tableBytes(*c.table);
        file.writeTo(path);
        prompter.clear();
        CCsvExport exporter(prompter);
        ASSERT_TRUE(exporter.Open(path.string(), csv.string(), "XR-5021"));
        ASSERT_TRUE(exporter.Export());
        EXPECT_EQ(readText(csv), c.expected);
        EXPECT_TRUE(prompter.prompts().empty());
    }
}

TEST(DownloadSettings, PathsAndChoices)
{
    // Two separate in-memory profiles: the folder and file name are stored in vdt, the two choices
    // in vdtr.
    MemoryProfile vdt;
    MemoryProfile vdtr;
    // Before anything is stored, the path defaults to test.vdt in the home folder, the dialog is
    // shown, and no copy is made.
    EXPECT_EQ(StoredDownloadPath(vdt), homeFolder() + "/test.vdt");
    EXPECT_TRUE(ShowFileDownloadDialog(vdtr));
    EXPECT_FALSE(SaveToCsv(vdtr));

    // "test.VDT" lacks an exact ".vdt" ending, so ".vdt" is added. Folder and full name are stored
    // and read back as the same path, and the two flags come back as no dialog and a CSV copy.
    const std::string path = StoreDownloadChoice(vdt, vdtr, {"/data/runs", "test.VDT", false, true});
    EXPECT_EQ(path, "/data/runs/test.VDT.vdt") << "only an exact \".vdt\" ending is kept as it is";
    EXPECT_EQ(vdt.getString("Settings", "DownloadFolder", ""), "/data/runs");
    EXPECT_EQ(vdt.getString("Settings", "LastDownloadFile", ""), "test.VDT.vdt");
    EXPECT_EQ(StoredDownloadPath(vdt), path);
    EXPECT_FALSE(ShowFileDownloadDialog(vdtr));
    EXPECT_TRUE(SaveToCsv(vdtr));

    std::string folder, name;
    // At the root the folder keeps its slash, and joining the parts does not double it.
    SplitDownloadPath("/test.vdt", folder, name);
    EXPECT_EQ(folder, "/");
    EXPECT_EQ(name, "test.vdt");
    EXPECT_EQ(JoinDownloadPath(folder, name), "/test.vdt");

    // Every ".vdt" in the file name becomes ".csv", even a repeated one, but one in a folder name
    // stays. A name without a lower-case ".vdt" ending gets no copy.
    const std::pair<const char *, std::optional<std::string>> csvPaths[] = {
        {"/a/run.vdt", "/a/run.csv"},
        {"/a/x.vdt.vdt", "/a/x.csv.csv"},
        {"/a.vdt/run.vdt", "/a.vdt/run.csv"},
        {"/a/run.VDT", std::nullopt},
        {"/a/run", std::nullopt},
    };
    for (const auto &[reading, copy] : csvPaths)
        EXPECT_EQ(CsvPathFor(reading), copy) << reading;
}
