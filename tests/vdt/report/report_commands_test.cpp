/*
 * Runs the report commands (hiding and restoring columns and readings, customizing the layout,
 * editing cells, building copy text) against real reading files and checks their effect on the
 * list, the document, the prompter and the profile. Each test opens a file that DocFixture writes,
 * then calls the free command functions with the fixture's list, document, prompter and profile.
 * Most commands take list positions, not reading indexes, so the helpers in the anonymous
 * namespace convert between the two. Tests clear the modified flag after setup so that IsModified
 * reflects only the command under test.
 */
#include "report_doc_fixture.h"

#include "readings/reading_walk.h"
#include "vdt/report/report_commands.h"
#include "vdt/report/report_settings.h"

namespace {

// Readings 1..count in one file, each with its "Operator" user field.
std::filesystem::path tenReadings(DocFixture &f, int count = 10)
{
    ReadingFileBuilder file(5.0f);
    // Readings are numbered from 1, so the indexes the tests expect run 1..count in file order.
    for (int n = 1; n <= count; ++n)
        file.add(sampleReading(static_cast<std::uint32_t>(n)));
    return f.write(file);
}

// Collects m_nIndex of each listed row in display order; tests compare whole vectors, so both
// order and membership are checked.
std::vector<int> listedIndexes(const CReportListModel &list)
{
    std::vector<int> indexes;
    for (int i = 0; i < list.itemCount(); ++i)
        indexes.push_back(list.row(i).m_nIndex);
    return indexes;
}

// Keeps the order in which hiddenRows() holds the rows; HideReadingsKeepsThemInIndexOrder relies
// on that order being by index.
std::vector<int> hiddenIndexes(const CReportListModel &list)
{
    std::vector<int> indexes;
    for (const CReportRow *row : list.hiddenRows())
        indexes.push_back(row->m_nIndex);
    return indexes;
}

// Hides the rows whose indexes are given.
void hideIndexes(DocFixture &f, std::initializer_list<int> indexes)
{
    // HideReadings takes list positions, so each wanted index is looked up among the listed rows;
    // an index that is already hidden yields no position.
    std::vector<int> positions;
    for (int i = 0; i < f.list->itemCount(); ++i)
        if (std::find(indexes.begin(), indexes.end(), f.list->row(i).m_nIndex) != indexes.end())
            positions.push_back(i);
    HideReadings(*f.list, *f.doc, positions);
    // Setup hiding must not count as a change, or the later IsModified checks could not tell
    // whether the command under test set the flag.
    f.doc->SetModifiedFlag(false);
}

// Positions come out ascending because the loop walks the list in order; indexes that are hidden
// or absent are dropped, so an empty selection gives an empty vector.
std::vector<int> positionsOf(const CReportListModel &list, std::initializer_list<int> indexes)
{
    std::vector<int> positions;
    for (int i = 0; i < list.itemCount(); ++i)
        if (std::find(indexes.begin(), indexes.end(), list.row(i).m_nIndex) != indexes.end())
            positions.push_back(i);
    return positions;
}

} // namespace

// The cases expect Time and Index, in any letter case, to allow neither hide. A column spelled
// exactly like a result name ("Fe") allows Hide but not Hide Global. "fe", differing only in case,
// is treated as an ordinary column, so the result-name match is case-sensitive.
TEST(ReportCommands, HeaderMenuGreysWhatCannotBeHidden)
{
    const CStringArrayEx results{"Fe", "Ni"};
    const struct {
        const char *column;
        bool hide;
        bool hideGlobal;
    } cases[] = {
        {"Time", false, false}, {"time", false, false}, {"INDEX", false, false}, {"Fe", true, false},
        {"Rdg #", true, true},  {"Sample", true, true}, {"fe", true, true},
    };
    for (const auto &c : cases) {
        const HeaderMenuState state = headerMenuState(c.column, results);
        EXPECT_EQ(state.hide, c.hide) << c.column;
        EXPECT_EQ(state.hideGlobal, c.hideGlobal) << c.column;
    }
}

// Reading 2 is hidden first so that removing a column is checked on the hidden rows as well as on
// the listed ones.
TEST(ReportCommands, HideColumnTakesItOutOfEveryRowListedOrHidden)
{
    DocFixture f;
    ASSERT_TRUE(f.open(tenReadings(f, 3)));
    hideIndexes(f, {2});
    const int sample = f.list->FindColumn("Sample");
    const auto columns = f.list->columnCount();

    EXPECT_TRUE(HideColumn(*f.list, *f.doc, sample, f.prompter));
    // FindColumn answers -1 for a name the report no longer shows.
    EXPECT_EQ(f.list->FindColumn("Sample"), -1);
    EXPECT_EQ(f.list->columnCount(), columns - 1);
    for (int i = 0; i < f.list->itemCount(); ++i)
        EXPECT_EQ(f.list->row(i).m_Cells.size(), columns - 1);
    // The single hidden row loses the cell too, so hidden and listed rows keep the same cell count
    // as the header.
    EXPECT_EQ(f.list->hiddenRows()[0]->m_Cells.size(), columns - 1);
    // The cells after it moved with their columns.
    EXPECT_EQ(f.cell(0, "Fe"), valueCell("70.50", "0.25"));
    EXPECT_EQ(f.doc->GetFileHiddenList(), CStringArrayEx{"Sample"});
    EXPECT_TRUE(f.doc->IsModified());
    // An ordinary column is hidden without any prompt.
    EXPECT_TRUE(f.prompter.prompts().empty());
}

TEST(ReportCommands, PermanentColumnsAreRefusedBeforeAnythingChanges)
{
    DocFixture f;
    ASSERT_TRUE(f.open(tenReadings(f, 2)));
    const auto columns = f.columns();

    EXPECT_FALSE(HideColumn(*f.list, *f.doc, f.list->FindColumn("Time"), f.prompter));
    // The refusal is a single Information prompt naming the column, and HideColumn returns false.
    ASSERT_EQ(f.prompter.prompts().size(), 1u);
    EXPECT_EQ(f.prompter.prompts()[0].caption, "Permanent Column");
    EXPECT_EQ(f.prompter.prompts()[0].text, "The Column 'Time' is Not Allowed to be Deleted");
    EXPECT_EQ(f.prompter.prompts()[0].icon, PromptIcon::Information);

    // Hide Global refuses it the same way and writes nothing to the settings either.
    EXPECT_FALSE(HideGlobal(*f.list, *f.doc, f.list->FindColumn("Time"), f.profile, f.prompter));
    // The -1 default coming back proves that no Headers/Count key was written at all.
    EXPECT_EQ(f.profile.getInt("Headers", "Count", -1), -1);
    EXPECT_TRUE(f.doc->GetGlobalHiddenList().empty());
    EXPECT_EQ(f.columns(), columns);
    EXPECT_FALSE(f.doc->IsModified());
}

TEST(ReportCommands, HideGlobalTwiceWritesTwoEntries)
{
    DocFixture f;
    ASSERT_TRUE(f.open(tenReadings(f, 2)));
    ASSERT_TRUE(HideGlobal(*f.list, *f.doc, f.list->FindColumn("Operator"), f.profile, f.prompter));
    // The same name again, as another report window of the run would hide it.
    f.list->InsertColumn(3, "Operator");
    ASSERT_TRUE(HideGlobal(*f.list, *f.doc, 3, f.profile, f.prompter));
    EXPECT_EQ(readGlobalHiddenColumns(f.profile), (CStringArrayEx{"Operator", "Operator"}));
    EXPECT_EQ(f.doc->GetFileHiddenList(), (CStringArrayEx{"Operator", "Operator"}));
    // A new report of any file leaves the column out.
    f.profile.setInt("General", "PromptForHiddenCols", 0);
    // reset drops the document and list but keeps the profile, so the Headers entries written
    // above reach the next open.
    f.reset();
    ASSERT_TRUE(f.open(tenReadings(f, 1)));
    EXPECT_EQ(f.list->FindColumn("Operator"), -1);
}

// The new entry goes after the entries that are really stored, with a count that names
// them, whatever count the settings held.
TEST(ReportCommands, HideGlobalAppendsAfterTheEntriesReadWhateverTheStoredCount)
{
    // Traces: with count 1 and two entries, only Header0 is read, Operator is appended and Count
    // becomes 2; a negative count reads nothing, giving one entry. The largest int reads Kept0 and
    // Kept1 and stops at the first missing HeaderN, and the new count is 3 rather than the stored
    // count plus one.
    const struct {
        const char *what;
        int storedCount;
        int storedEntries;
        CStringArrayEx expected;
    } cases[] = {
        {"count matches", 2, 2, {"Kept0", "Kept1", "Operator"}},
        {"count above its entries", 5, 2, {"Kept0", "Kept1", "Operator"}},
        {"count below its entries", 1, 2, {"Kept0", "Operator"}},
        {"negative count", -3, 2, {"Operator"}},
        {"largest count", 2147483647, 2, {"Kept0", "Kept1", "Operator"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DocFixture f;
        ASSERT_TRUE(f.open(tenReadings(f, 2)));
        f.profile.setInt("Headers", "Count", c.storedCount);
        for (int i = 0; i < c.storedEntries; ++i)
            f.profile.setString("Headers", "Header" + std::to_string(i), "Kept" + std::to_string(i));
        ASSERT_TRUE(HideGlobal(*f.list, *f.doc, f.list->FindColumn("Operator"), f.profile, f.prompter));
        EXPECT_EQ(readGlobalHiddenColumns(f.profile), c.expected);
        // Count is rewritten to the number of entries actually stored, whatever it held before.
        EXPECT_EQ(f.profile.getInt("Headers", "Count", 0), static_cast<int>(c.expected.size()));
    }
}

TEST(ReportCommands, UnhideColumnBringsItBackWithItsCells)
{
    DocFixture f;
    ASSERT_TRUE(f.open(tenReadings(f, 3)));
    ASSERT_TRUE(HideColumn(*f.list, *f.doc, f.list->FindColumn("Sample"), f.prompter));
    f.doc->SetModifiedFlag(false);

    // Position 1 is where the restored column is inserted; the header check below confirms it
    // landed there.
    ASSERT_TRUE(UnhideColumn(*f.list, *f.doc, 1, "Sample", f.prompter));
    ReloadRows(*f.list, *f.doc, {});
    EXPECT_EQ(f.list->columnHeader(1), "Sample");
    // Row 2 is reading 3, so its Sample cell carries S-3.
    EXPECT_EQ(f.cell(2, "Sample"), "S-3 : 1.00");
    EXPECT_TRUE(f.doc->GetFileHiddenList().empty());
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(f.list->itemCount(), 3);

    // A name the report shows already, its first column included, is refused.
    for (const char *name : {"Index", "Sample"}) {
        f.prompter.clear();
        const auto columns = f.columns();
        EXPECT_FALSE(UnhideColumn(*f.list, *f.doc, 0, name, f.prompter));
        ASSERT_EQ(f.prompter.prompts().size(), 1u);
        EXPECT_EQ(f.prompter.prompts()[0].caption, "Duplicate Column");
        EXPECT_EQ(f.prompter.prompts()[0].text,
                  std::string("Column '") + name + "' Already exits\nDuplicate Columns Not Allowed");
        // A refused unhide leaves the column set exactly as it was.
        EXPECT_EQ(f.columns(), columns);
    }
}

// The cases show which hidden readings come back. Those lying between two selected rows that are
// neighbours in the list come back, as do those before a selected first row and those after a
// selected last row. Example: with 4, 5 and 6 hidden, selecting 3 and 7 (list positions 2 and 3)
// restores all three; selecting 3 and 7 with 6 still listed between them restores nothing. The
// modified flag is set only when something came back.
TEST(ReportCommands, UnhideReadingsBetweenAroundAndAfterTheSelection)
{
    const struct {
        const char *what;
        std::initializer_list<int> hidden;
        std::initializer_list<int> selected; // by index
        std::vector<int> listedAfter;
        bool modified;
    } cases[] = {
        {"between neighbours", {4, 5, 6}, {3, 7}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true},
        {"one row alone", {4, 5, 6}, {3}, {1, 2, 3, 7, 8, 9, 10}, false},
        {"neighbours in a row", {4, 5, 6}, {1, 2}, {1, 2, 3, 7, 8, 9, 10}, false},
        {"before the first row", {1, 2}, {3}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true},
        {"first row not selected", {1, 2}, {4}, {3, 4, 5, 6, 7, 8, 9, 10}, false},
        {"after the last row", {9, 10}, {8}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true},
        {"adjacent once others are hidden", {4, 5}, {3, 6}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true},
        {"selected apart", {4, 5}, {3, 7}, {1, 2, 3, 6, 7, 8, 9, 10}, false},
        {"nothing selected", {4}, {}, {1, 2, 3, 5, 6, 7, 8, 9, 10}, false},
    };
    for (const auto &c : cases) {
        DocFixture f;
        ASSERT_TRUE(f.open(tenReadings(f)));
        hideIndexes(f, c.hidden);
        // Positions are taken before the call, from the list as it stands with the readings
        // hidden.
        UnhideReadings(*f.list, *f.doc, positionsOf(*f.list, c.selected));
        EXPECT_EQ(listedIndexes(*f.list), c.listedAfter) << c.what;
        // Whatever the case, no reading is lost or duplicated between the listed and hidden sets.
        EXPECT_EQ(f.list->itemCount() + f.list->hiddenCount(), 10) << c.what;
        EXPECT_EQ(f.doc->IsModified(), c.modified) << c.what;
    }
}

TEST(ReportCommands, HideReadingsKeepsThemInIndexOrder)
{
    DocFixture f;
    ASSERT_TRUE(f.open(tenReadings(f)));
    // Positions 7, 2, 3 and 9 of readings 1..10 are readings 8, 3, 4 and 10; they come out sorted
    // by index whatever order the positions were given in.
    HideReadings(*f.list, *f.doc, {7, 2, 3, 9});
    EXPECT_EQ(hiddenIndexes(*f.list), (std::vector<int>{3, 4, 8, 10}));
    EXPECT_EQ(listedIndexes(*f.list), (std::vector<int>{1, 2, 5, 6, 7, 9}));
    // Nothing selected still counts as a change, as it always did.
    f.doc->SetModifiedFlag(false);
    HideReadings(*f.list, *f.doc, {});
    EXPECT_TRUE(f.doc->IsModified());
}

// UnhideAll acts only when no row is listed. With reading 2 still shown it does nothing and the
// flag stays clear; once 2 is hidden too, all three return.
TEST(ReportCommands, UnhideAllOnlyInAnEmptyList)
{
    DocFixture f;
    ASSERT_TRUE(f.open(tenReadings(f, 3)));
    hideIndexes(f, {1, 3});
    UnhideAll(*f.list, *f.doc);
    EXPECT_EQ(listedIndexes(*f.list), std::vector<int>{2});
    EXPECT_FALSE(f.doc->IsModified());

    hideIndexes(f, {2});
    UnhideAll(*f.list, *f.doc);
    EXPECT_EQ(listedIndexes(*f.list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(f.list->hiddenCount(), 0);
    EXPECT_TRUE(f.doc->IsModified());
}

TEST(ReportCommands, UnhideGoesByTheRowsPlaceAfterCustomizePutAnotherColumnFirst)
{
    DocFixture f;
    ASSERT_TRUE(f.open(tenReadings(f)));
    hideIndexes(f, {4, 5, 6});
    // The arguments are the columns to show in order, then the columns to hide; the reload
    // triggered here re-reads the file.
    CustomizeReport(*f.list, *f.doc, {"Sample", "Index", "Time", "Fe"}, {"Reading No"}, {});
    ASSERT_EQ(f.list->columnHeader(0), "Sample");
    // The reload kept the readings the user had hidden.
    EXPECT_EQ(hiddenIndexes(*f.list), (std::vector<int>{4, 5, 6}));

    // Readings 3 and 7 are neighbours in the list, so 4..6 return even though Index is no longer
    // the first column.
    UnhideReadings(*f.list, *f.doc, positionsOf(*f.list, {3, 7}));
    EXPECT_EQ(listedIndexes(*f.list), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Position 3 after the unhide is reading 4, and its restored row carries its Sample cell.
    EXPECT_EQ(f.cell(3, "Sample"), "S-4 : 1.00");
}

TEST(ReportCommands, CustomizeShowsTheChosenColumnsAndHidesTheRest)
{
    DocFixture f;
    ASSERT_TRUE(f.open(tenReadings(f, 2)));
    // Sorting first is what lets the later check show that Customize returns the rows to file
    // order.
    f.list->Sort(f.list->FindColumn("Index"), false);
    CustomizeReport(*f.list, *f.doc, {"Fe", "Index", "Time"}, {"Reading No", "Sample"}, {});
    EXPECT_EQ(f.columns(), (std::vector<std::string>{"Fe", "Index", "Time"}));
    for (int c = 0; c < 3; ++c)
        EXPECT_FALSE(f.list->isRightAligned(c));
    // Rows come back in file order.
    EXPECT_EQ(listedIndexes(*f.list), (std::vector<int>{1, 2}));
    EXPECT_EQ(f.cell(1, "Fe"), valueCell("70.50", "0.25"));
    EXPECT_EQ(f.doc->GetFileHiddenList(), (CStringArrayEx{"Reading No", "Sample"}));
    EXPECT_TRUE(f.doc->IsModified());
}

TEST(ReportCommands, EditSurvivesCustomizeAndIsSaved)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    SyntheticReading hiddenInFile = sampleReading(3);
    hiddenInFile.hidden = true;
    file.add(sampleReading(1)).add(sampleReading(2)).add(hiddenInFile).add(sampleReading(4));
    const auto path = f.write(file);
    // With this setting on, reading 3, which is marked hidden in the file, is listed, giving four
    // rows.
    f.profile.setInt("General", "LoadHiddenRxs", 1);
    ASSERT_TRUE(f.open(path));
    ASSERT_EQ(f.list->itemCount(), 4);

    const int op = f.list->FindColumn("Operator");
    ASSERT_TRUE(IsEditableCell(*f.list, 1, op));
    // Row 1 is reading 2; the new text comes before the old one, and a real change returns true.
    EXPECT_TRUE(EndCellEdit(*f.list, *f.doc, 1, op, "Smith", "Lab"));
    EXPECT_TRUE(f.doc->IsModified());
    hideIndexes(f, {4});

    // The reload reads the file again; the load setting changed meanwhile would hide
    // reading 3 again, but the user showed it.
    f.profile.setInt("General", "LoadHiddenRxs", 0);
    CustomizeReport(*f.list, *f.doc, {"Index", "Time", "Operator", "Fe"}, {}, {});
    EXPECT_EQ(listedIndexes(*f.list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(hiddenIndexes(*f.list), std::vector<int>{4});
    EXPECT_EQ(f.cell(1, "Operator"), "Smith");
    EXPECT_EQ(f.cell(0, "Operator"), "Lab");
    // Only the edited field is kept as a user-field value on the row, and it survives the reload.
    EXPECT_EQ(f.list->row(1).m_UserFieldValues, std::vector<std::string>{"Smith"});

    ASSERT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
    f.reset();
    // After saving, reading 3 is still listed although the load setting is off, so the save
    // cleared its hidden mark; reading 4 stays hidden and the edit persists.
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.cell(1, "Operator"), "Smith");
    EXPECT_EQ(listedIndexes(*f.list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(hiddenIndexes(*f.list), std::vector<int>{4});
}

TEST(ReportCommands, AnEditedReadingHiddenBeforeTheSaveKeepsItsEdit)
{
    DocFixture f;
    const auto path = tenReadings(f, 3);
    ASSERT_TRUE(f.open(path));
    EXPECT_TRUE(EndCellEdit(*f.list, *f.doc, 1, f.list->FindColumn("Operator"), "Smith", "Lab"));
    // Position 1 is the edited reading 2, hidden before the save.
    HideReadings(*f.list, *f.doc, {1});
    ASSERT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);

    // Hidden readings are loaded on reopen so the edited one is listed at position 1 and its cell
    // can be read.
    f.profile.setInt("General", "LoadHiddenRxs", 1);
    f.reset();
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.cell(1, "Operator"), "Smith");
}

TEST(ReportCommands, EditableCellsAreUserFieldsExceptTheReservedNames)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    SyntheticReading r = sampleReading(1);
    // "results" and "Alloy1" are user fields as well; the cases below expect both to be refused
    // for editing.
    r.userFields = {{"Operator", "Lab"}, {"results", "x"}, {"Alloy1", "316:1.5"}};
    file.add(r);
    ASSERT_TRUE(f.open(f.write(file)));
    const struct {
        const char *column;
        bool editable;
    } cases[] = {{"Operator", true}, {"results", false}, {"Alloy1", false}, {"Sample", false}, {"Fe", false},
                 {"Index", false}};
    for (const auto &c : cases) {
        const int column = f.list->FindColumn(c.column);
        ASSERT_GE(column, 0) << c.column;
        EXPECT_EQ(IsEditableCell(*f.list, 0, column), c.editable) << c.column;
    }
    // The file holds a single reading, so row 1 is out of range and is not editable.
    EXPECT_FALSE(IsEditableCell(*f.list, 1, 0));

    // An unchanged text changes nothing.
    EXPECT_FALSE(EndCellEdit(*f.list, *f.doc, 0, f.list->FindColumn("Operator"), "Lab", "Lab"));
    EXPECT_FALSE(f.doc->IsModified());
}

TEST(ReportCommands, CopyTextSplitsResultsIntoValueAndError)
{
    const struct {
        int language;
        int showLod;
        std::string firstRow;
    } cases[] = {
        {0, 0, "1\t70.50\t0.25\tS-1 : 1.00\t\r\n"},
        {1, 0, "1\t70.50\t0.25\tS-1 : 1.00\t\r\n"},
        // A result below its detection limit has no separator: its whole text, two TABs.
        {0, 1, "1\t< LOD : 0.75\t\tS-1 : 1.00\t\r\n"},
    };
    for (const auto &c : cases) {
        DocFixture f;
        f.profile.setInt("General", "Language", c.language);
        f.profile.setInt("General", "ShowLOD", c.showLod);
        // The fixture is rebuilt after the settings change so that the new document uses them.
        f.reset();
        ReadingFileBuilder file(5.0f);
        SyntheticReading first = sampleReading(1);
        if (c.showLod)
            first.results[0] = {"Fe", 0.5f, 0.25f, 3.0f};
        file.add(first).add(sampleReading(2));
        ASSERT_TRUE(f.open(f.write(file)));
        CustomizeReport(*f.list, *f.doc, {"Index", "Fe", "Sample"}, {}, {});
        int pumps = 0;
        const std::string text =
            BuildCopyText(*f.list, {0, 1}, f.doc->GetResultNames(), f.doc->GetSeparator(), [&] { ++pumps; })
                .value_or("(no text)");
        // Each result column splits into a value column and an "Error" column, and every line ends
        // with a TAB before CRLF; both languages give the same text.
        EXPECT_EQ(text, "Index\tFe\tFe Error\tSample\t\r\n" + c.firstRow + "2\t70.50\t0.25\tS-2 : 1.00\t\r\n")
            << c.language << c.showLod;
        // The callback runs six times while one header line and two rows are built.
        EXPECT_EQ(pumps, 6);
    }
}

TEST(ReportCommands, CopyOfNoRowsIsTheHeaderLine)
{
    DocFixture f;
    ASSERT_TRUE(f.open(tenReadings(f, 1)));
    CustomizeReport(*f.list, *f.doc, {"Index", "Ni"}, {}, {});
    // With no rows the text is the header line alone, the result column still split; the separator
    // is passed directly here instead of being taken from the document, and no callback is given.
    EXPECT_EQ(BuildCopyText(*f.list, {}, f.doc->GetResultNames(), "\xB1"), "Index\tNi\tNi Error\t\r\n");
}
