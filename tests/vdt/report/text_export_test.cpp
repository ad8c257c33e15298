// The text exports of a report, compared byte for byte: the chosen rows of the report
// list (Export Data) and the expanded spectra of the chosen readings (Export Spectra).

#include "report_doc_fixture.h"
#include "support/child_program.h"
#include "support/file_size_limit.h"
#include "support/read_only_folder.h"
#include "vdt/report/export_choice.h"
#include "vdt/report/export_file.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_commands.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <numeric>

namespace {

// Keeps every byte, CR LF pairs included, so each comparison with an expected string is byte for
// byte.
std::string fileText(const std::filesystem::path &path)
{
    const auto bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Two alloy readings. The second is flagged on its first result by "Alloy3", holds a
// comma in a user field, has no Ni result, and its Fe sits exactly at its limit (0.5 × 3).
ReadingFileBuilder twoAlloyReadings()
{
    SyntheticReading first = sampleReading(1);
    SyntheticReading second = sampleReading(2);
    // The comma inside "1,234" does not survive the export: the expected rows hold 1234, so the
    // field is never quoted and the separator cannot split it.
    second.userFields = {{"Operator", "1,234"}, {"Alloy3", "1"}};
    // Only Fe is given, so the Ni and Ni Error fields of this row come out empty. With ShowLOD on,
    // Fe at its limit is written as "< LOD", and the limit 1.50 goes in the Fe Error field.
    second.results = {{"Fe", 1.5f, 0.5f, 3.0f}};
    ReadingFileBuilder file(5.0f);
    file.add(first).add(second);
    return file;
}

// ExportChoice matches a key on the number and the whole stamp. The only() choices can find the
// built readings only if those readings carry this same time, which the expected rows show as
// their Time field.
READING_KEY keyOf(std::uint16_t number)
{
    return {number, encodeReadingStamp({2006, 5, 24, 9, 12, 30})};
}

// Gives each test the report's list columns in index order unless the test passes its own display
// order.
struct ExportFixture : DocFixture {
    std::vector<std::int32_t> allColumns() const
    {
        // Fills 0, 1, …, columnCount()-1, so every column is exported in the list's own order.
        std::vector<std::int32_t> order(list->columnCount());
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    int exportData(const std::string &name, const ExportChoice &choice, std::vector<std::int32_t> order = {})
    {
        // An empty order stands for all columns. A test passing {fe, index} exports just those
        // two.
        if (order.empty())
            order = allColumns();
        return doc->ExportData(dir.file(name).string(), choice, *list, order, {});
    }
};

// With m_bAll set, IsChosen is true for any key, so no key needs to be added.
ExportChoice everything()
{
    ExportChoice choice;
    choice.m_bAll = true;
    return choice;
}

// A number that no reading in the file has chooses nothing. only({9}) therefore yields the header
// line alone.
ExportChoice only(std::initializer_list<std::uint16_t> numbers)
{
    ExportChoice choice;
    for (const auto n : numbers)
        choice.AddReading(keyOf(n));
    return choice;
}

// Every field, the last one too, is followed by the separator, hence the trailing comma. Lines are
// joined by CR LF, with none after the last line.
const std::string kHeaderCsv =
    "Index,Reading No,Time,Type,Duration,Units,Sequence,Sample,Operator,Alloy3,Fe,Fe Error,Ni,Ni Error,";
// The first reading keeps the Operator "Lab" and has no Alloy3 field, so that field is empty.
const std::string kFirstRowCsv = "1,1,2006-05-24 09:12,ALLOY,10.00,%,Final,S-1 : 1.00,Lab,,70.50,0.25,9.10,0.12,";
// Ni and Ni Error are empty because the second reading has no Ni result.
const std::string kSecondRowCsv = "2,2,2006-05-24 09:12,ALLOY,10.00,%,Final,S-2 : 1.00,1234,1,1.50,0.50,,,";

// Turns the comma-separated expectations into tab-separated ones. This works only because none of
// the expected fields holds a comma of its own.
std::string tabs(std::string text)
{
    std::replace(text.begin(), text.end(), ',', '\t');
    return text;
}

} // namespace

TEST(ExportChoice, KeysStayInReadingNumberOrderAndMatchOnTheWholeStamp)
{
    ExportChoice choice;
    READING_KEY a = keyOf(5);
    READING_KEY b = keyOf(3);
    READING_KEY c = keyOf(5);
    // The key keeps number 5 but differs from a in its first stamp byte.
    c.stamp[0] = 0x31;
    // AddReading returns where the key went. Keys stay sorted by number, so b (3) is later put in
    // front of a at 0. c, equal in number to a, goes behind it at 2. A second copy of a goes
    // behind c at 3 rather than next to its twin.
    EXPECT_EQ(choice.AddReading(a), 0);
    EXPECT_EQ(choice.AddReading(b), 0);
    EXPECT_EQ(choice.AddReading(c), 2); // behind the equal number
    EXPECT_EQ(choice.AddReading(a), 3); // duplicates stay
    // Of the two copies of a, at 1 and 3, the first is found.
    EXPECT_EQ(choice.FindReading(a), 1);
    EXPECT_EQ(choice.FindReading(c), 2);
    READING_KEY other = keyOf(5);
    // Same number and first stamp byte as a, but a different last byte, so it matches no stored
    // key.
    other.stamp[7] = 0x19;
    EXPECT_EQ(choice.FindReading(other), -1);
    EXPECT_FALSE(choice.IsChosen(other));
    choice.m_bAll = true;
    EXPECT_TRUE(choice.IsChosen(other));
}

TEST(ExportData, WritesTheChosenRowsByteForByte)
{
    struct Case {
        const char *what;
        std::string file;
        ExportChoice choice;
        int language;
        int showLod;
        std::string expected;
    };
    // Only a lowercase ".csv" ending gives commas here: "run.CSV" and "run.txt" are both
    // TAB-separated. Language 1 and ShowLOD 1 are the only settings that change between the other
    // cases.
    const std::vector<Case> cases = {
        {"comma-separated, every row, no line end after the last", "run.csv", everything(), 0, 0,
         kHeaderCsv + "\r\n" + kFirstRowCsv + "\r\n" + kSecondRowCsv},
        {"a name ending in .CSV is TAB-separated", "run.CSV", everything(), 0, 0,
         tabs(kHeaderCsv + "\r\n" + kFirstRowCsv + "\r\n" + kSecondRowCsv)},
        {"text file", "run.txt", everything(), 0, 0, tabs(kHeaderCsv + "\r\n" + kFirstRowCsv + "\r\n" + kSecondRowCsv)},
        {"the chosen reading only", "run.csv", only({2}), 0, 0, kHeaderCsv + "\r\n" + kSecondRowCsv},
        {"no reading chosen: the header line alone", "run.csv", only({9}), 0, 0, kHeaderCsv},
        {"the +/- separator splits the same way", "run.csv", everything(), 1, 0,
         kHeaderCsv + "\r\n" + kFirstRowCsv + "\r\n" + kSecondRowCsv},
        {"below the limit: < LOD and the limit as shown", "run.csv", everything(), 0, 1,
         kHeaderCsv + "\r\n" + kFirstRowCsv + "\r\n" +
             "2,2,2006-05-24 09:12,ALLOY,10.00,%,Final,S-2 : 1.00,1234,1,< LOD,1.50,,,"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExportFixture f;
        // The settings go into the profile before the file is opened, so the export sees them.
        f.profile.setInt("General", "Language", c.language);
        f.profile.setInt("General", "ShowLOD", c.showLod);
        f.reset();
        ASSERT_TRUE(f.open(f.write(twoAlloyReadings())));
        EXPECT_EQ(f.exportData(c.file, c.choice), kExportDone);
        EXPECT_EQ(fileText(f.dir.file(c.file)), c.expected);
        // A successful export shows no message at all.
        EXPECT_THAT(f.prompter.texts(), testing::IsEmpty());
    }
}

TEST(ExportData, FollowsTheDisplayOrderAndLeavesOutColumnsNotShown)
{
    ExportFixture f;
    ASSERT_TRUE(f.open(f.write(twoAlloyReadings())));
    const int fe = f.list->FindColumn("Fe");
    const int index = f.list->FindColumn("Index");
    // Fe brings its Fe Error column along, and the columns missing from the order are not written.
    EXPECT_EQ(f.exportData("run.csv", everything(), {fe, index}), kExportDone);
    EXPECT_EQ(fileText(f.dir.file("run.csv")), "Fe,Fe Error,Index,\r\n70.50,0.25,1,\r\n1.50,0.50,2,");
}

TEST(ExportData, AsksBeforeReplacingAFile)
{
    ExportFixture f;
    ASSERT_TRUE(f.open(f.write(twoAlloyReadings())));
    const auto target = f.dir.file("run.csv");
    writeFileBytes(target, {'o', 'l', 'd'});

    // Answered No, the export reports kExportDeclined and the old bytes stay.
    f.prompter.answer(PromptAnswer::No);
    EXPECT_EQ(f.exportData("run.csv", only({1})), kExportDeclined);
    EXPECT_EQ(fileText(target), "old");
    ASSERT_EQ(f.prompter.prompts().size(), 1u);
    const Prompt &question = f.prompter.prompts()[0];
    EXPECT_EQ(question.text, "The  file " + target.string() + " already exists.\nDo you want to overwrite it?");
    EXPECT_EQ(question.caption, target.string());
    EXPECT_EQ(question.buttons, PromptButtons::YesNo);

    // The same export, answered Yes, replaces the whole old content with the header and the chosen
    // row.
    f.prompter.answer(PromptAnswer::Yes);
    EXPECT_EQ(f.exportData("run.csv", only({1})), kExportDone);
    EXPECT_EQ(fileText(target), kHeaderCsv + "\r\n" + kFirstRowCsv);
    EXPECT_THAT(f.prompter.unexpected(), testing::IsEmpty());
}

TEST(ExportData, AFolderThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    ExportFixture f;
    ASSERT_TRUE(f.open(f.write(twoAlloyReadings())));
    ReadOnlyFolder folder(f.dir.file("locked"));
    const auto target = folder.path() / "run.csv";
    // The checks run in a child without privileges, since missing write permission on the folder
    // binds only such an account. The return value names the failed check: 1 for the result, 2 for
    // the message, 0 for none.
    const int result = runUnprivileged([&] {
        if (f.doc->ExportData(target.string(), everything(), *f.list, f.allColumns(), {}) != kExportFailed)
            return 1;
        const std::vector<std::string> expected{"An error occured while open the  file '" + target.string() +
                                                "'\nError code = 13"};
        return f.prompter.texts() == expected ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    // The failed open leaves no empty or partial file in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(ExportData, AReadOnlyFileInTheUsersOwnFolderIsNotReplaced)
{
    ExportFixture f;
    ASSERT_TRUE(f.open(f.write(twoAlloyReadings())));
    const auto mine = makeUnprivilegedFolder(f.dir.path(), "mine");
    const auto target = mine / "run.csv";
    writeFileBytes(target, {'o', 'l', 'd'});
    ASSERT_TRUE(makeUnprivilegedReadOnly(target));
    // Yes is scripted for the overwrite question. The export is then meant to fail at opening the
    // read-only file.
    f.prompter.answer(PromptAnswer::Yes);
    const int result = runUnprivileged([&] {
        // The program's result for a file it was told to replace and could not.
        if (f.doc->ExportData(target.string(), everything(), *f.list, f.allColumns(), {}) != kExportDeclined)
            return 1;
        const auto texts = f.prompter.texts();
        // The second text is the open failure, after the overwrite question.
        if (texts.size() != 2 || !texts[1].starts_with("The file '" + target.string() + "' couldn't be opened."))
            return 2;
        return texts[1].find("Error Code = 13") != std::string::npos ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
    // The old content survives, and the folder still holds that one file alone, so nothing was
    // written beside it.
    EXPECT_EQ(fileText(target), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mine), {}), 1);
}

TEST(ExportData, AFailedWriteLeavesNoHalfWrittenFile)
{
    ExportFixture f;
    ReadingFileBuilder file(5.0f);
    // More text than one flush holds: the write fails while later rows are still being
    // formatted on the pool.
    for (std::uint32_t n = 1; n <= 15000; ++n)
        file.add(sampleReading(n));
    // 15000 readings give a text larger than the 64 KiB limit below.
    ASSERT_TRUE(f.open(f.write(file)));
    const auto target = f.dir.file("run.csv");
    {
        // The limit lasts only for this block, so the checks after it run without it.
        FileSizeLimit limit(64 * 1024);
        EXPECT_EQ(f.exportData("run.csv", everything()), kExportFailed);
    }
    ASSERT_EQ(f.prompter.texts().size(), 1u);
    EXPECT_THAT(f.prompter.texts()[0], testing::StartsWith("The file '" + target.string() + "' couldn't be written."));
    // After the failed write the target is removed rather than left half written.
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.path()), {}), 1); // the reading file alone
}

TEST(ExportData, LineBreaksInATextStayInsideTheirReadingsRow)
{
    // User fields typed on the analyzer may hold line breaks; a spreadsheet reading the
    // file must still find one row per reading, every field under its heading.
    SyntheticReading first = sampleReading(1);
    // Each kind of break is written as one space per character. "line one\nline two" becomes "line
    // one line two", and "a\r\nb" becomes "a  b", two spaces.
    first.userFields = {{"Operator", "line one\nline two"}, {"Heat", "H1"}};
    SyntheticReading second = sampleReading(2);
    second.userFields = {{"Operator", "a\r\nb"}, {"Heat", "H2"}};
    SyntheticReading third = sampleReading(3);
    // A tab is kept in the comma-separated file, where Python prints it as \t. The TAB-separated
    // file turns it into a space so it cannot split the field.
    third.userFields = {{"Operator", "tab\there"}, {"Heat", "H3"}};
    ReadingFileBuilder file(5.0f);
    file.add(first).add(second).add(third);

    // Rows, the field counts they have, and the Operator and Heat fields, as Python's
    // csv module reads them.
    const std::string script = R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='latin-1') as f:
    rows = list(csv.reader(f, delimiter=sys.argv[2]))
op, heat = rows[0].index('Operator'), rows[0].index('Heat')
print(len(rows), sorted(set(len(r) for r in rows)), [r[op] for r in rows[1:]], [r[heat] for r in rows[1:]])
)";
    // "4 [15]" reads as header plus three rows, each of 15 fields.
    const struct {
        const char *file;
        const char *delimiter;
        std::string expected;
    } cases[] = {
        {"run.csv", ",", "4 [15] ['line one line two', 'a  b', 'tab\\there'] ['H1', 'H2', 'H3']"},
        {"run.txt", "\t", "4 [15] ['line one line two', 'a  b', 'tab here'] ['H1', 'H2', 'H3']"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        ExportFixture f;
        ASSERT_TRUE(f.open(f.write(file)));
        ASSERT_EQ(f.exportData(c.file, everything()), kExportDone);
        // Runs the script on the exported file with that case's delimiter. Its first printed line
        // is compared, and its exit code must be 0, with its stderr shown if not.
        ChildProgram python(VDT_SYSTEM_PYTHON, {"-c", script, f.dir.file(c.file).string(), c.delimiter});
        EXPECT_EQ(python.firstLine(), c.expected);
        EXPECT_EQ(python.end(), 0) << python.allStderr();
    }
}

namespace {

// Channel counts of a spectrum at 10 s: the rates are counts / 10 on the 0.025 keV grid.
SyntheticSpectrum spectrum(std::uint8_t source, std::vector<std::int32_t> counts)
{
    // At a counting time of 10 s, counts {0, 10, 20, 5} become rates {0, 1, 2, 0.5}.
    SyntheticSpectrum s;
    s.sourceCode = source;
    s.channels = std::move(counts);
    s.countingTime = 10.0f;
    return s;
}

ReadingFileBuilder readingsWithSpectra()
{
    SyntheticReading seven = sampleReading(7);
    // Reading 7 holds two spectra. The second, with source code 0, is headed "7(b)" in the table.
    seven.spectra = {spectrum(FE55, {0, 10, 20, 5}), spectrum(0, {0, 0, 30})};
    SyntheticReading eight = sampleReading(8);
    eight.spectra = {spectrum(CD109, {0, 40})};
    ReadingFileBuilder file(5.0f);
    file.add(seven).add(eight);
    return file;
}

struct Column {
    std::string title;
    std::vector<double> rates; // channels beyond hold 0
};

// The table as printf writes it: the header, then 4000 rows of "%.3f" energies and "%f"
// values, every field followed by the separator and every line by CR LF.
std::string spectraTable(char separator, const std::vector<Column> &columns)
{
    // A separator comes before each title, so the header starts with an empty heading over the
    // energy column.
    std::string text;
    for (const Column &c : columns)
        text += separator + c.title;
    text += "\r\n";
    char number[64];
    for (std::size_t i = 0; i < 4000; ++i) {
        // Row i's energy is i × 0.025. Row 3, for example, starts "0.075," and row 3999 starts
        // "99.975,".
        std::snprintf(number, sizeof number, "%.3f%c", static_cast<double>(i) * 0.025, separator);
        text += number;
        for (const Column &c : columns) {
            // "%f" writes six decimals, so the rate 0.5 appears as 0.500000. Channels past the
            // given rates write 0.000000.
            std::snprintf(number, sizeof number, "%f%c", i < c.rates.size() ? c.rates[i] : 0.0, separator);
            text += number;
        }
        text += "\r\n";
    }
    return text;
}

const Column kSevenFe{"7(Fe-55)", {0, 1, 2, 0.5}};
const Column kSevenSecond{"7(b)", {0, 0, 3}};
const Column kEightCd{"8(Cd-109)", {0, 4}};

} // namespace

TEST(ExportSpectra, WritesOneColumnPerSpectrumByteForByte)
{
    struct Case {
        const char *what;
        std::string file;
        ExportChoice choice;
        std::string expected;
    };
    // Unlike Export Data, Export Spectra keeps commas for "spectra.CSV". With reading 3 not in the
    // file, the table keeps its 4000 energy rows with no spectrum columns.
    const std::vector<Case> cases = {
        {"every reading, comma-separated", "spectra.csv", everything(),
         spectraTable(',', {kSevenFe, kSevenSecond, kEightCd})},
        {"a name ending in .CSV is comma-separated too", "spectra.CSV", everything(),
         spectraTable(',', {kSevenFe, kSevenSecond, kEightCd})},
        {"text file, the chosen reading only", "spectra.txt", only({8}), spectraTable('\t', {kEightCd})},
        {"no reading chosen: a header of the line end alone", "spectra.csv", only({3}), spectraTable(',', {})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExportFixture f;
        ASSERT_TRUE(f.open(f.write(readingsWithSpectra())));
        EXPECT_EQ(f.doc->ExportSpectra(f.dir.file(c.file).string(), c.choice, {}), kExportDone);
        EXPECT_EQ(fileText(f.dir.file(c.file)), c.expected);
        EXPECT_THAT(f.prompter.texts(), testing::IsEmpty());
    }
}

TEST(ExportSpectra, ProgressRunsOverTheRecordsThenTheChannels)
{
    ExportFixture f;
    ASSERT_TRUE(f.open(f.write(readingsWithSpectra())));
    std::vector<std::string> events;
    int steps = 0;
    ExportHooks hooks;
    // Each range event records the steps taken since the previous one, then restarts the count.
    hooks.setRange = [&](int range) {
        events.push_back("range " + std::to_string(range) + " after " + std::to_string(steps));
        steps = 0;
    };
    hooks.step = [&] { ++steps; };
    hooks.setBarColor = [&](std::uint32_t rgb) { events.push_back("colour " + std::to_string(rgb)); };
    EXPECT_EQ(f.doc->ExportSpectra(f.dir.file("s.csv").string(), only({8}), hooks), kExportDone);
    // The first range, 2, covers both records although only reading 8 is chosen, and both get a
    // step. The 4000 channel rows then get one step each, with the bar colour set before each
    // range.
    EXPECT_THAT(events, testing::ElementsAre("colour 6579300", "range 2 after 0", "colour 16512", "range 4000 after 2"));
    EXPECT_EQ(steps, 4000);
}

TEST(ExportSpectra, ACorruptOrCutRecordEndsTheExportWithoutAFile)
{
    struct Case {
        const char *what;
        std::function<void(ReadingFileBuilder &)> breakIt;
    };
    const std::vector<Case> cases = {
        {"a body longer than 100000 bytes", [](ReadingFileBuilder &b) { b.patchBodyU32(1, 0, 100001); }},
        {"a file cut inside the last body",
         [](ReadingFileBuilder &b) { b.noTable().truncateTo(b.build().bodyOffsets[1] + 100); }},
        {"a spectrum directory pointing outside the body",
         [](ReadingFileBuilder &b) { b.patchBodyU32(0, 20, 0x7FFFFFF0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExportFixture f;
        ReadingFileBuilder good = readingsWithSpectra();
        ASSERT_TRUE(f.open(f.write(good)));
        ReadingFileBuilder broken = readingsWithSpectra();
        c.breakIt(broken);
        // The good file opens normally. The broken one replaces it afterwards, so the export is
        // what meets the damaged records.
        f.write(broken); // the document's file changes behind the open report...
        ReloadRows(*f.list, *f.doc, {}); // ...which reads it again
        // Clears whatever the reload reported, so only the export's own message is checked.
        f.prompter.clear();
        EXPECT_EQ(f.doc->ExportSpectra(f.dir.file("s.csv").string(), everything(), {}), kExportFailed);
        EXPECT_THAT(f.prompter.texts(), testing::ElementsAre(msg::kInvalidOrCorruptReading));
        EXPECT_FALSE(std::filesystem::exists(f.dir.file("s.csv")));
    }
}

TEST(ExportSpectra, AFolderThatCannotBeWrittenIsReported)
{
    ExportFixture f;
    ASSERT_TRUE(f.open(f.write(readingsWithSpectra())));
    ReadOnlyFolder folder(f.dir.file("locked"));
    const auto target = folder.path() / "s.csv";
    const int result = runUnprivileged([&] {
        // In the same situation, Export Spectra returns kExportNotCreated where Export Data
        // returns kExportFailed, and its message reads differently.
        if (f.doc->ExportSpectra(target.string(), everything(), {}) != kExportNotCreated)
            return 1;
        const auto texts = f.prompter.texts();
        const std::string expected = "The file '" + target.string() + "' couldn't be opened.\nError:  Error.\nError Code = 13";
        return texts.size() == 1 && texts[0].starts_with(expected) ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}
