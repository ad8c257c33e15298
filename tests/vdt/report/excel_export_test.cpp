// The workbook export: its header layouts and the cells of every reading row, recorded
// from the export; then real workbooks read back as their readers see them (openpyxl,
// and the spreadsheet program itself for one of them).

#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/read_only_folder.h"
#include "support/reading_file_builder.h"
#include "support/scratch_folder.h"
#include "support/temp_dir.h"
#include "support/workbook_readers.h"
#include "vdt/report/excel_export.h"
#include "vdt/report/export_choice.h"
#include "vdt/report/export_file.h"
#include "vdt/report/messages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One recorded cell. The defaulted == lets EXPECT_EQ compare text, rule and fill together.
struct Cell {
    std::string text;
    CellRule rule = CellRule::Value;
    int color = kNoFill;
    bool operator==(const Cell &) const = default;
};

// Lets gtest print a Cell on failure. It adds " text" for the Text rule and " fill N" when the
// color is nonzero.
void PrintTo(const Cell &c, std::ostream *os)
{
    *os << '"' << c.text << '"' << (c.rule == CellRule::Text ? " text" : "") << (c.color ? " fill " : "")
        << (c.color ? std::to_string(c.color) : "");
}

// Catches what the export writes instead of building a workbook. Headers are kept by column and
// cells by (row, column), so a test can find a cell by its header's name.
class RecordingSheet : public WorksheetWriter {
public:
    std::vector<std::string> header;
    std::map<std::pair<int, int>, Cell> cells;

    void writeHeader(int column, std::string_view name) override
    {
        // The header grows to reach any column written; columns skipped in between stay as empty
        // names.
        if (header.size() <= static_cast<std::size_t>(column))
            header.resize(static_cast<std::size_t>(column) + 1);
        header[static_cast<std::size_t>(column)] = std::string(name);
    }
    void writeCell(int row, int column, std::string_view text, CellRule rule, int color) override
    {
        // Writing the same cell again replaces the earlier one.
        cells[{row, column}] = {std::string(text), rule, color};
    }
    // The cell under the last header of that name, if one was written.
    std::optional<Cell> at(int row, const std::string &name) const
    {
        // Searches from the last column back, so with repeated header names the last one wins. It
        // returns nullopt both when no header matches and when that column has no cell in the row.
        for (std::size_t c = header.size(); c-- > 0;)
            if (header[c] == name) {
                const auto it = cells.find({row, static_cast<int>(c)});
                return it == cells.end() ? std::nullopt : std::optional<Cell>(it->second);
            }
        return std::nullopt;
    }
    // Gives the highest row holding a cell. Headers are not in cells, so a sheet that got only its
    // header row counts 0 rows, and one reading row counts 1.
    int rows() const
    {
        int last = 0;
        for (const auto &[where, cell] : cells)
            last = std::max(last, where.first);
        return last;
    }
};

// Gives each test its own profile, prompter and temporary folder, so settings and prompts of one
// case never reach the next.
struct Fixture {
    MemoryProfile profile;
    ScriptedPrompter prompter;
    TempDir dir;

    std::string write(const ReadingFileBuilder &builder, const std::string &name = "run.vdt")
    {
        return builder.writeTo(dir.file(name)).string();
    }
    // Defaults to the download layout, no choice (every reading) and no report columns. It fails
    // the test if WriteSheet reports failure, but still returns what was recorded.
    RecordingSheet sheet(const std::string &file, int layout = CExcelExport::kDownloadLayout,
                         const ExportChoice *choice = nullptr, std::vector<std::string> reportHeaders = {},
                         CStringArrayEx reportResults = {})
    {
        CExcelExport workbook(layout, profile, prompter);
        // Report columns are set before WriteSheet, since the report layout takes its header from
        // them.
        workbook.SetReportColumns(std::move(reportHeaders), std::move(reportResults));
        RecordingSheet recorded;
        EXPECT_TRUE(workbook.WriteSheet(file, recorded, choice, {}));
        return recorded;
    }
};

// Builds an expected cell written under the Text rule, without fill.
Cell text(std::string t)
{
    return {std::move(t), CellRule::Text, kNoFill};
}
// Builds an expected cell written as a value, with an optional fill.
Cell value(std::string t, int color = kNoFill)
{
    return {std::move(t), CellRule::Value, color};
}

} // namespace

// In the download layout, the six fixed fields come first, then the data and user fields. Each
// result follows, with its error in a column right after it. Cr is added to show that a third
// result gets a pair of its own.
TEST(WorkbookExport, DownloadLayoutPutsDataFieldsThenEachResultWithItsError)
{
    Fixture f;
    SyntheticReading r = sampleReading(4);
    r.results.push_back({"Cr", 18.25f, 0.5f, 3.0f});
    const auto sheet = f.sheet(f.write(ReadingFileBuilder(5.0f).add(r)));
    EXPECT_THAT(sheet.header, testing::ElementsAre("Reading No", "Time", "Type", "Duration", "Units", "Sequence",
                                                   "Sample", "Operator", "Fe", "Fe Error", "Ni", "Ni Error", "Cr",
                                                   "Cr Error"));
    // The user field Operator is written as text, while every other cell is a value. Sample joins
    // its text and value with " : " and six decimals, and results and errors keep two decimals.
    const std::vector<std::pair<std::string, Cell>> row = {
        {"Reading No", value("4")},       {"Time", value("2006-05-24 09:12")}, {"Type", value("ALLOY")},
        {"Duration", value("10.00")},     {"Units", value("%")},               {"Sequence", value("Final")},
        {"Operator", text("Lab")},        {"Sample", value("S-4 : 1.000000")}, {"Fe", value("70.50")},
        {"Fe Error", value("0.25")},      {"Ni", value("9.10")},               {"Ni Error", value("0.12")},
        {"Cr", value("18.25")},           {"Cr Error", value("0.50")},
    };
    for (const auto &[name, cell] : row)
        EXPECT_EQ(sheet.at(1, name), cell) << name;
    EXPECT_THAT(f.prompter.texts(), testing::IsEmpty());
}

// The report layout writes its header in the order of the report's columns. Fe gets its error
// column inserted after it, and Index numbers the rows 1 and 2.
TEST(WorkbookExport, ReportLayoutFollowsTheListsColumns)
{
    Fixture f;
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).add(sampleReading(2));
    const auto sheet = f.sheet(f.write(file), CExcelExport::kReportLayout, nullptr,
                               {"Fe", "Index", "Sample", "Reading No"}, {"Fe", "Ni"});
    EXPECT_THAT(sheet.header, testing::ElementsAre("Fe", "Fe Error", "Index", "Sample", "Reading No"));
    EXPECT_EQ(sheet.at(1, "Index"), value("1"));
    EXPECT_EQ(sheet.at(2, "Index"), value("2"));
    EXPECT_EQ(sheet.at(2, "Fe"), value("70.50"));
    EXPECT_EQ(sheet.at(2, "Reading No"), value("2"));
    EXPECT_EQ(sheet.at(1, "Time"), std::nullopt); // no column, no cell
}

// Each case is one reading, its ShowLOD setting and the cells expected in row 1; nullopt would
// mean the cell must be absent.
TEST(WorkbookExport, CellsFollowTheReadingTypeRules)
{
    struct Case {
        const char *what;
        SyntheticReading reading;
        int showLod;
        std::vector<std::pair<std::string, std::optional<Cell>>> cells;
    };
    std::vector<Case> cases;
    // Pairs each paint depth with the text the export shows for that Depth Index.
    for (const auto &[depth, shown] : std::vector<std::pair<float, const char *>>{
             {75, "15.00 mm."}, {55, "<1 mm. "}, {30, "10.00 in."}, {17, "<0.05 in. "}, {14, "14.00"}}) {
        SyntheticReading r = paintReading(1, depth);
        // For paint readings, Results shows its text "NEG" and Other shows its value with two
        // decimals.
        r.dataFields[1] = {"Results", "NEG", -1.0f};
        r.dataFields[2] = {"Other", "x", 2.5f};
        cases.push_back({"paint depth", r, 0, {{"Depth Index", value(shown)}, {"Results", value("NEG")},
                                               {"Other", value("2.50")}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        // The minus in "316:-0.8" is written as "*", and all three alloy user fields are kept as
        // text.
        r.userFields = {{"Alloy1", "316:-0.8"}, {"Alloy2", "316:0.8"}, {"Grade", "316"}};
        cases.push_back({"alloy marks", r, 0,
                         {{"Alloy1", text("316:*0.8")}, {"Alloy2", text("316:0.8")}, {"Grade", text("316")}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        r.userFields = {{"Alloy3", "5:x"}};
        // Alloy3 "5" flags Fe and Cu, the first and third results (5 is binary 101). Each flagged
        // result gets a leading "*" and the flagged fill; the error columns stay plain.
        r.results = {{"Fe", 1, 0.1f, 3}, {"Ni", 2, 0.2f, 3}, {"Cu", 3, 0.3f, 3}};
        cases.push_back({"Alloy3 flags results 0 and 2", r, 0,
                         {{"Fe", value("*1.00", kFlaggedFill)},
                          {"Fe Error", value("0.10")},
                          {"Ni", value("2.00")},
                          {"Cu", value("*3.00", kFlaggedFill)}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        r.modeId = BULK_MODE; // soil
        // In soil mode, Flags shows its text alone, while the others show text and value. The
        // negative Depth is shown as "*" and its magnitude.
        r.dataFields = {SyntheticDataField{"Flags", "OK", 3}, {"Depth", "abc", -1.5f}, {"Marks", "m", 4}};
        cases.push_back({"soil data fields", r, 0, {{"Flags", value("OK")}, {"Depth", value("abc : *1.500000")},
                                                    {"Marks", value("m : 4.000000")}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        r.modeId = SHUTTER_CAL;
        // In shutter calibration, the first data field shows its value with its sign, to two
        // decimals.
        r.dataFields[0] = {"Shutter", "s", -2.5f};
        cases.push_back({"shutter calibration", r, 0, {{"Shutter", value("-2.50")}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        // Unit code 8 gives three decimals: 1.2344 becomes 1.234 and 0.0125 becomes 0.013.
        r.unitCode = 8;
        r.results = {{"Fe", 1.2344f, 0.0125f, 3}};
        cases.push_back({"unit 8 shows three decimals", r, 0,
                         {{"Units", value("%")}, {"Fe", value("1.234")}, {"Fe Error", value("0.013")}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        // With ShowLOD on, Fe at 0.5 shows "< LOD". Ni at 0.6 does too, so a result equal to the
        // limit counts as below it. Alloy3 "4" (binary 100) flags only the third result, Cr.
        r.results = {{"Fe", 0.5f, 0.2f, 3}, {"Ni", 0.6f, 0.2f, 3}, {"Cr", 5, 0.2f, 3}};
        r.userFields = {{"Alloy3", "4"}};
        cases.push_back({"limits of detection in single precision", r, 1,
                         {{"Fe", value("< LOD")},
                          {"Fe Error", value("0.60")},
                          {"Ni", value("< LOD")}, // 3 × 0.2 is exactly 0.6 in single precision
                          {"Ni Error", value("0.20")},
                          {"Cr", value("5.00", kFlaggedFill)},
                          {"Cr Error", value("0.20")}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        r.userFields = {{"Alloy3", "1"}};
        r.results.clear();
        // With 33 results and Alloy3 "1", E0 and E32 are both flagged, so result 32 reads the same
        // bit as result 0.
        for (int i = 0; i < 33; ++i)
            r.results.push_back({"E" + std::to_string(i), 1, 0.1f, 3});
        cases.push_back({"the 33rd result uses bit 0", r, 0,
                         {{"E0", value("*1.00", kFlaggedFill)},
                          {"E1", value("1.00")},
                          {"E32", value("*1.00", kFlaggedFill)}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        r.stamp = {0x30, 0x15, 0x09, 0x28, 0x02, 0x00, 0x07, 0x20};
        // Count 3 and position 2 give "2/3". The second case changes one stamp byte, and the time
        // cell shows "Invalid".
        r.sequenceCount = 3;
        r.sequencePosition = 2;
        cases.push_back({"time and sequence", r, 0, {{"Time", value("2007-02-28 09:15")}, {"Sequence", value("2/3")}}});
        r.stamp[4] = 0x13;
        cases.push_back({"an impossible month", r, 0, {{"Time", value("Invalid")}}});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture per case keeps each ShowLOD setting and each case's prompts apart.
        Fixture f;
        f.profile.setInt("General", "ShowLOD", c.showLod);
        const auto sheet = f.sheet(f.write(ReadingFileBuilder(5.0f).add(c.reading)));
        for (const auto &[name, cell] : c.cells)
            EXPECT_EQ(sheet.at(1, name), cell) << name;
        EXPECT_THAT(f.prompter.texts(), testing::IsEmpty());
    }
}

TEST(WorkbookExport, WithoutAUnitsColumnValuesKeepTwoDecimals)
{
    Fixture f;
    SyntheticReading r = sampleReading(1);
    // Without a Units column the unit-8 rule does not apply. Two decimals are kept, so 1.2345
    // gives 1.23 and 0.0125 gives 0.01.
    r.unitCode = 8;
    r.results = {{"Fe", 1.2345f, 0.0125f, 3}};
    const auto sheet = f.sheet(f.write(ReadingFileBuilder(5.0f).add(r)), CExcelExport::kReportLayout, nullptr,
                               {"Fe"}, {"Fe"});
    EXPECT_EQ(sheet.at(1, "Fe"), value("1.23"));
    EXPECT_EQ(sheet.at(1, "Fe Error"), value("0.01"));
}

TEST(WorkbookExport, ANegativeResultCountWritesNoResults)
{
    Fixture f;
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1));
    // The results header's count byte (offset 2 of the section) becomes 0xFF.
    const auto built = file.build();
    // Reads the word at offset 24 of the first body, the start of its results section. It then
    // sets byte 2 of that section, the result count, to 0xFF.
    std::uint32_t results = 0;
    readU32At(std::span(built.bytes).subspan(built.bodyOffsets[0]), 24, results);
    file.patchBody(0, results + 2, {0xFF});
    const auto sheet = f.sheet(f.write(file));
    // No result cell is written, while the fixed fields of the same reading still are.
    EXPECT_EQ(sheet.at(1, "Fe"), std::nullopt);
    EXPECT_EQ(sheet.at(1, "Reading No"), value("1"));
}

TEST(WorkbookExport, ChosenReadingsOnlyWhileProgressCountsEveryRecord)
{
    Fixture f;
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).add(sampleReading(2)).add(sampleReading(3));
    const auto path = f.write(file);
    ExportChoice choice;
    // The choice names reading 3 by number and stamp, so only its row is written. setRange still
    // gets 3 and step runs once for each of the 3 records.
    choice.AddReading({3, encodeReadingStamp({2006, 5, 24, 9, 12, 30})});
    int range = -1;
    int steps = 0;
    ExportHooks hooks;
    hooks.setRange = [&](int r) { range = r; };
    hooks.step = [&] { ++steps; };
    CExcelExport workbook(CExcelExport::kDownloadLayout, f.profile, f.prompter);
    RecordingSheet sheet;
    ASSERT_TRUE(workbook.WriteSheet(path, sheet, &choice, hooks));
    EXPECT_EQ(sheet.rows(), 1);
    EXPECT_EQ(sheet.at(1, "Reading No"), value("3"));
    EXPECT_EQ(range, 3);
    EXPECT_EQ(steps, 3);

    choice = ExportChoice();
    // Choosing reading 9, which the file lacks, writes no rows. The header still has 12 columns: 6
    // fixed, Sample and Operator, and Fe and Ni with their errors.
    choice.AddReading({9, {}});
    RecordingSheet none;
    ASSERT_TRUE(workbook.WriteSheet(path, none, &choice, {}));
    EXPECT_EQ(none.rows(), 0);
    EXPECT_EQ(none.header.size(), 12u);
}

TEST(WorkbookExport, DamagedFilesGiveTheirMessagesAndKeepWhatWasRead)
{
    struct Case {
        const char *what;
        std::function<void(ReadingFileBuilder &)> breakIt;
        std::vector<std::string> messages;
        std::size_t headerColumns;
        int rows;
    };
    // Each case damages the second reading or the table of a two-reading file. It names the
    // prompts expected, in order, and the header width and row count left. A header of 6 means
    // only the fixed fields were written, when the table could not be used.
    const std::vector<Case> cases = {
        {"no table where the header says", [](ReadingFileBuilder &b) { b.tableOffset(2000); },
         {msg::kHeaderPositionIncorrect}, 6, 2},
        {"a body longer than 100000 bytes", [](ReadingFileBuilder &b) { b.patchBodyU32(1, 0, 100001); },
         {msg::kInvalidOrCorruptReading}, 12, 1},
        {"a file cut inside the last body",
         [](ReadingFileBuilder &b) { b.noTable().truncateTo(b.build().bodyOffsets[1] + 60); },
         {msg::kHeaderPositionIncorrect, msg::kInvalidOrCorruptReading}, 6, 1},
        {"a user-field section outside its body", [](ReadingFileBuilder &b) { b.patchBodyU32(1, 28, 0x7FFFFFF0); },
         {msg::kInvalidOrCorruptReading}, 12, 1},
        {"nothing behind the last record", [](ReadingFileBuilder &b) { b.noTable(); },
         {msg::kHeaderPositionIncorrect, msg::kUnexpectedErrorOpening460}, 6, 2},
    };
    // In every case reading 1 is still written as row 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1)).add(sampleReading(2));
        c.breakIt(file);
        const auto sheet = f.sheet(f.write(file));
        EXPECT_EQ(f.prompter.texts(), c.messages);
        EXPECT_EQ(sheet.header.size(), c.headerColumns);
        EXPECT_EQ(sheet.rows(), c.rows);
        EXPECT_EQ(sheet.at(1, "Reading No"), value("1"));
    }
}

// A version 1.00 file gives no rows; its last prompt is informational and names both the file's
// version and the current one.
TEST(WorkbookExport, AnOlderFileVersionGivesTheHeaderRowAlone)
{
    Fixture f;
    ReadingFileBuilder file(1.0f);
    file.add(sampleReading(1));
    const auto sheet = f.sheet(f.write(file));
    EXPECT_EQ(sheet.rows(), 0);
    ASSERT_FALSE(f.prompter.prompts().empty());
    const Prompt &last = f.prompter.prompts().back();
    EXPECT_EQ(last.text, "This operaton can not be performed on file version 1.00.\r\nConvert the file to current version [5.00]");
    EXPECT_EQ(last.icon, PromptIcon::Information);
}

// An existing ".xlsx" is matched in any case and kept. Any other ending, even ".xls", gets ".xlsx"
// appended.
TEST(WorkbookExport, NamesGetTheWorkbookExtensionUnlessTheyHaveIt)
{
    EXPECT_EQ(CExcelExport::WorkbookFileName("/d/run"), "/d/run.xlsx");
    EXPECT_EQ(CExcelExport::WorkbookFileName("/d/run.XLSX"), "/d/run.XLSX");
    EXPECT_EQ(CExcelExport::WorkbookFileName("/d/run.xls"), "/d/run.xls.xlsx");
    EXPECT_EQ(CExcelExport::WorkbookFileName("r"), "r.xlsx");
}

// Under the Value rule, a sign and one decimal point are allowed, and decimals counts the digits
// after the point. Marks, slashes, dates, formulas and exponents stay text. Under the Text rule a
// leading space is accepted, but a sign is not.
TEST(WorkbookExport, CellTextsBecomeNumbersOnlyWhenWhollyNumeric)
{
    struct Case {
        const char *text;
        CellRule rule;
        std::optional<std::pair<double, int>> number;
    };
    const std::vector<Case> cases = {
        {"12.50", CellRule::Value, std::pair{12.5, 2}},   {"-1.500", CellRule::Value, std::pair{-1.5, 3}},
        {"17", CellRule::Value, std::pair{17.0, 0}},      {"< LOD", CellRule::Value, std::nullopt},
        {"*1.23", CellRule::Value, std::nullopt},         {"2/3", CellRule::Value, std::nullopt},
        {"2006-05-24 09:12", CellRule::Value, std::nullopt}, {"Invalid", CellRule::Value, std::nullopt},
        {"=1+1", CellRule::Value, std::nullopt},          {"1e5", CellRule::Value, std::nullopt},
        {" 7", CellRule::Text, std::pair{7.0, 0}},        {"12.50", CellRule::Text, std::pair{12.5, 2}},
        {"-3.5", CellRule::Text, std::nullopt},           {"1.2.3", CellRule::Text, std::nullopt},
        {"316:0.8", CellRule::Text, std::nullopt},        {".", CellRule::Text, std::nullopt},
    };
    for (const Case &c : cases) {
        double number = 0;
        int decimals = -1;
        const bool isNumber = parseCellNumber(c.text, c.rule, number, decimals);
        EXPECT_EQ(isNumber, c.number.has_value()) << c.text;
        if (isNumber && c.number) {
            EXPECT_EQ(number, c.number->first) << c.text;
            EXPECT_EQ(decimals, c.number->second) << c.text;
        }
    }
    EXPECT_TRUE(CExcelExport::IsPlainNumber(""));
    EXPECT_TRUE(CExcelExport::IsPlainNumber("1.2.3"));
    EXPECT_FALSE(CExcelExport::IsPlainNumber("-3.5"));
}

// --- real workbooks ---

namespace {

// Every cell of the first sheet as openpyxl reads it (see openpyxlCells).
std::vector<std::string> readBack(const std::filesystem::path &workbook)
{
    // openpyxlCells gives nullopt when the workbook cannot be read. The failure is then reported
    // and an empty list is compared.
    const auto cells = openpyxlCells(workbook);
    EXPECT_TRUE(cells.has_value()) << "openpyxl could not read " << workbook;
    return cells.value_or(std::vector<std::string>{});
}

ReadingFileBuilder flaggedAlloy()
{
    // Alloy3 "1" flags Fe. Heat " 7" is text that the Text rule turns into a number, while Lot
    // "-3.5" stays text.
    SyntheticReading r = sampleReading(12);
    r.userFields = {{"Alloy3", "1"}, {"Heat", " 7"}, {"Lot", "-3.5"}};
    r.results = {{"Fe", 70.5f, 0.25f, 3}};
    ReadingFileBuilder file(5.0f);
    file.add(r);
    return file;
}

} // namespace

TEST(WorkbookFile, ReadsBackWithItsTypesBoldHeaderAndFills)
{
    Fixture f;
    const std::string source = f.write(flaggedAlloy());
    CExcelExport workbook(CExcelExport::kDownloadLayout, f.profile, f.prompter);
    // Only "out" is passed in, so the workbook is written as "out.xlsx".
    ASSERT_TRUE(workbook.Export(source, f.dir.file("out").string(), nullptr, {}));
    const auto target = f.dir.file("out.xlsx");
    ASSERT_TRUE(std::filesystem::exists(target));
    EXPECT_THAT(f.prompter.texts(), testing::IsEmpty());
    // Each entry is cell, type, value, number format, bold and fill. Header cells are bold and
    // filled. Two-decimal values are stored as numbers formatted "0.00". Heat's " 7" becomes the
    // number 7, and the flagged "*70.50" stays a string with the flagged fill.
    EXPECT_THAT(readBack(target),
                testing::ElementsAre("A1|s|Reading No|General|bold|FF99CCFF", "B1|s|Time|General|bold|FF99CCFF",
                                     "C1|s|Type|General|bold|FF99CCFF", "D1|s|Duration|General|bold|FF99CCFF",
                                     "E1|s|Units|General|bold|FF99CCFF", "F1|s|Sequence|General|bold|FF99CCFF",
                                     "G1|s|Sample|General|bold|FF99CCFF", "H1|s|Alloy3|General|bold|FF99CCFF",
                                     "I1|s|Heat|General|bold|FF99CCFF", "J1|s|Lot|General|bold|FF99CCFF",
                                     "K1|s|Fe|General|bold|FF99CCFF", "L1|s|Fe Error|General|bold|FF99CCFF",
                                     "A2|n|12|General|-|-", "B2|s|2006-05-24 09:12|General|-|-",
                                     "C2|s|ALLOY|General|-|-", "D2|n|10|0.00|-|-", "E2|s|%|General|-|-",
                                     "F2|s|Final|General|-|-", "G2|s|S-12 : 1.000000|General|-|-",
                                     "H2|n|1|General|-|-", "I2|n|7|General|-|-", "J2|s|-3.5|General|-|-",
                                     "K2|s|*70.50|General|-|FFFFCC99", "L2|n|0.25|0.00|-|-", "width A True"));
}

TEST(WorkbookFile, AFolderThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    Fixture f;
    const std::string source = f.write(flaggedAlloy());
    ReadOnlyFolder folder(f.dir.file("locked"));
    CExcelExport workbook(CExcelExport::kDownloadLayout, f.profile, f.prompter);
    // The export runs unprivileged, so the folder's missing write permission takes effect. The
    // result tells an unexpected success (1) from a wrong or extra prompt (2); 0 means exactly the
    // expected message.
    const int result = runUnprivileged([&] {
        if (workbook.Export(source, (folder.path() / "out").string(), nullptr, {}))
            return 1;
        const std::vector<std::string> expected{"The workbook '" + (folder.path() / "out.xlsx").string() +
                                                "' couldn't be written.\nPermission denied"};
        return f.prompter.texts() == expected ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    // A failed export leaves no partial workbook and no other file in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// A workbook with a second name is rewritten in place: both names hold the new workbook,
// whole, and nothing else stays in the folder.
TEST(WorkbookFile, AWorkbookWithASecondNameIsRewrittenInPlace)
{
    Fixture f;
    const std::string source = f.write(flaggedAlloy());
    const auto target = f.dir.file("out.xlsx");
    // The target starts as three bytes that are no workbook, with a second hard link to it.
    writeFileBytes(target, {1, 2, 3});
    std::filesystem::create_hard_link(target, f.dir.file("second.xlsx"));
    CExcelExport workbook(CExcelExport::kDownloadLayout, f.profile, f.prompter);
    ASSERT_TRUE(workbook.Export(source, target.string(), nullptr, {}));
    EXPECT_THAT(f.prompter.texts(), testing::IsEmpty());
    EXPECT_TRUE(isSameFile(target, f.dir.file("second.xlsx")));
    EXPECT_THAT(readBack(f.dir.file("second.xlsx")), testing::Contains("A2|n|12|General|-|-"));
    // Three entries are left: the reading file and the two names of the one workbook, so no other
    // file remains in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.path()), {}), 3);
}

namespace {

// The files of a folder, or of folders within it, that this process holds open.
std::vector<std::filesystem::path> filesHeldOpenIn(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::path> held;
    // Walks this process's open descriptors through /proc/self/fd. It strips " (deleted)" from
    // each link target, so files that were removed but are still open are counted too.
    for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
        constexpr std::string_view kDeleted = " (deleted)";
        if (target.ends_with(kDeleted))
            target.resize(target.size() - kDeleted.size());
        // Files only: the private folder itself is held open too, as the sign that it is
        // in use.
        struct stat st {};
        // The trailing "/" keeps the folder itself and folders whose names only start the same
        // out. stat on the descriptor's path checks the open object, so open directories are
        // skipped.
        if (!ec && target.starts_with(folder.string() + "/") && ::stat(fd.path().c_str(), &st) == 0
            && !S_ISDIR(st.st_mode))
            held.emplace_back(target);
    }
    return held;
}

} // namespace

// The library makes its own files by name in the system's temporary folder: they lie in a
// folder of this user's own that no other account may enter, and that goes with the
// workbook.
TEST(WorkbookFile, TheLibrarysOwnFilesLieInAFolderOnlyThisUserMayEnter)
{
    Fixture f;
    ScratchFolder scratch(f.dir.file("tmp"));
    {
        // Writing 100 rows while the sheet is open makes the library hold its own files. Each one
        // must lie one level under the scratch folder, in a folder of mode 0700 owned by the
        // effective user.
        XlsxWorksheet sheet(f.dir.file("out.xlsx").string());
        ASSERT_TRUE(sheet.ok());
        for (int row = 1; row <= 100; ++row)
            sheet.writeCell(row, 0, "reading " + std::to_string(row), CellRule::Value, kNoFill);
        const auto held = filesHeldOpenIn(scratch.path());
        ASSERT_FALSE(held.empty());
        for (const auto &file : held) {
            SCOPED_TRACE(file.string());
            const auto folder = file.parent_path();
            EXPECT_EQ(folder.parent_path(), scratch.path());
            struct stat st {};
            ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0700u);
            EXPECT_EQ(st.st_uid, ::geteuid());
        }
        std::string error;
        ASSERT_TRUE(sheet.close(error)) << error;
    }
    // Closing the sheet removes those folders, and the workbook still holds every row.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    const auto cells = openpyxlCells(f.dir.file("out.xlsx"));
    ASSERT_TRUE(cells.has_value());
    EXPECT_THAT(cellValues(*cells), testing::HasSubstr("reading 99,reading 100,"));
}

TEST(WorkbookExport, NamesWithACommaFillTheColumnsTheTableListsThemUnder)
{
    // The table lists "Grade,No" as "Grade No", and so does the sheet's header.
    Fixture f;
    SyntheticReading r = sampleReading(5);
    // Each name has a comma, and each header column shows it with a space instead, as the name
    // table does.
    r.dataFields[0] = {"Grade,No", "304", 1.0f};
    r.userFields = {{"Heat,Lot", "H-7"}};
    r.results = {{"Cu,Zn", 1.5f, 0.25f, 0.0f}};
    const RecordingSheet sheet = f.sheet(f.write(ReadingFileBuilder(5.0f).add(r)));
    const struct {
        const char *column;
        const char *text;
    } expected[] = {{"Grade No", "304 : 1.000000"}, {"Heat Lot", "H-7"}, {"Cu Zn", "1.50"}, {"Cu Zn Error", "0.25"}};
    for (const auto &e : expected) {
        const auto cell = sheet.at(1, e.column);
        ASSERT_TRUE(cell.has_value()) << e.column;
        EXPECT_EQ(cell->text, e.text) << e.column;
    }
}

// The spreadsheet program itself opens the workbook and saves its cells as text, as it
// shows them; it runs headless with a profile of its own and a time limit.
TEST(WorkbookFile, TheSpreadsheetProgramShowsTheCells)
{
    Fixture f;
    f.profile.setInt("General", "ShowLOD", 1);
    SyntheticReading r = sampleReading(3);
    // Ni at 0.1 against an error of 0.2 shows "< LOD" with 0.60 in its error column. Heat "0012"
    // is stored as a number, so the spreadsheet program shows 12.
    r.results = {{"Fe", 70.5f, 0.25f, 3}, {"Ni", 0.1f, 0.2f, 3}};
    r.userFields = {{"Heat", "0012"}};
    const std::string source = f.write(ReadingFileBuilder(5.0f).add(r));
    CExcelExport workbook(CExcelExport::kDownloadLayout, f.profile, f.prompter);
    ASSERT_TRUE(workbook.Export(source, f.dir.file("sheet.xlsx").string(), nullptr, {}));

    // spreadsheetCsv gives nullopt when the spreadsheet program could not convert the workbook.
    const auto csv = spreadsheetCsv(f.dir.file("sheet.xlsx"), f.dir.path());
    ASSERT_TRUE(csv.has_value());
    EXPECT_EQ(*csv, "Reading No,Time,Type,Duration,Units,Sequence,Sample,Heat,Fe,Fe Error,Ni,Ni Error\n"
                   "3,2006-05-24 09:12,ALLOY,10.00,%,Final,S-3 : 1.000000,12,70.50,0.25,< LOD,0.60\n");
}

// Names, texts and values of the reading file are Windows-1252; the workbook holds them
// as the characters they stand for, in the header and in the cells, for both readers.
TEST(WorkbookFile, AccentedTextsReadBackAsTheirCharacters)
{
    Fixture f;
    SyntheticReading r = sampleReading(7);
    // Each byte is a Windows-1252 character: \xB0 is °, \xE4 is ä, \xE9 is é, \xFC is ü, \xB1 is
    // ±, \xB5 is µ, \x80 is € and \xFF is ÿ.
    r.dataFields[0] = {"Temp \xB0" "C", "N\xE4he", 21.5f};
    r.results = {{"F\xE9", 70.5f, 0.25f, 3}};
    r.userFields = {{"Op\xE9rateur", "M\xFCller \xB1" "2 \xB5m"}, {"Lot", "\x80 5 \xFF"}};
    const std::string source = f.write(ReadingFileBuilder(5.0f).add(r));
    CExcelExport workbook(CExcelExport::kDownloadLayout, f.profile, f.prompter);
    ASSERT_TRUE(workbook.Export(source, f.dir.file("accents").string(), nullptr, {}));
    const auto target = f.dir.file("accents.xlsx");
    // Accented names and texts read back as the same characters in header and cells. Numbers are
    // still stored as numbers formatted "0.00".
    EXPECT_THAT(readBack(target),
                testing::ElementsAre("A1|s|Reading No|General|bold|FF99CCFF", "B1|s|Time|General|bold|FF99CCFF",
                                     "C1|s|Type|General|bold|FF99CCFF", "D1|s|Duration|General|bold|FF99CCFF",
                                     "E1|s|Units|General|bold|FF99CCFF", "F1|s|Sequence|General|bold|FF99CCFF",
                                     "G1|s|Temp °C|General|bold|FF99CCFF", "H1|s|Opérateur|General|bold|FF99CCFF",
                                     "I1|s|Lot|General|bold|FF99CCFF", "J1|s|Fé|General|bold|FF99CCFF",
                                     "K1|s|Fé Error|General|bold|FF99CCFF", "A2|n|7|General|-|-",
                                     "B2|s|2006-05-24 09:12|General|-|-", "C2|s|ALLOY|General|-|-",
                                     "D2|n|10|0.00|-|-", "E2|s|%|General|-|-", "F2|s|Final|General|-|-",
                                     "G2|s|Nähe : 21.500000|General|-|-", "H2|s|Müller ±2 µm|General|-|-",
                                     "I2|s|€ 5 ÿ|General|-|-", "J2|n|70.5|0.00|-|-", "K2|n|0.25|0.00|-|-",
                                     "width A True"));
    const auto csv = spreadsheetCsv(target, f.dir.path());
    ASSERT_TRUE(csv.has_value());
    EXPECT_EQ(*csv, "Reading No,Time,Type,Duration,Units,Sequence,Temp °C,Opérateur,Lot,Fé,Fé Error\n"
                    "7,2006-05-24 09:12,ALLOY,10.00,%,Final,Nähe : 21.500000,Müller ±2 µm,€ 5 ÿ,70.50,0.25\n");
}
