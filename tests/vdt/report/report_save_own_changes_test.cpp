// Save writes what the user changed in the window, not the window's whole copy of the
// file: a save over a file another VDT saved since keeps what that save wrote, and an edit
// of a reading the file no longer holds stays in the window, unsaved and said so.

#include "changed_reading_file.h"

#include "common/file_messages.h"
#include "common/text.h"
#include "readings/data_field_table.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_commands.h"

#include <map>

namespace {

// A second VDT on the file, in a process of its own: it opens the file in a report, does
// its work and saves.
int anotherVdtSaves(const std::filesystem::path &path,
                    const std::function<void(CReportListModel &, CReportDoc &)> &work)
{
    return runInOtherProcess([&] {
        MemoryProfile profile;
        ScriptedPrompter prompter;
        CReportListModel list;
        CReportDoc doc(profile, prompter);
        doc.SetReportList(&list);
        if (!doc.OnOpenDocument({path.string(), -1}))
            return 1;
        list.InsertColumns(doc.GetResultNames());
        doc.LoadReadings({});
        work(list, doc);
        if (doc.OnFileSave({}, {}) != SaveResult::Saved)
            return 2;
        return prompter.prompts().empty() ? 0 : 3;
    });
}

// Another program saves these readings under the report's name: a new file put in its place.
void anotherFileSavedOver(DocFixture &f, const std::filesystem::path &path, const ReadingFileBuilder &readings)
{
    const auto incoming = readings.writeTo(f.dir.file("incoming.vdt"));
    nextTick();
    ASSERT_EQ(runOtherProgram("mv " + q(incoming) + " " + q(path)), 0);
}

std::string operatorOf(const DocFixture &f, int row)
{
    return f.cell(row, "Operator");
}

} // namespace

TEST(ReportSaveOwnChanges, ASaveOverAnotherVdtsSaveKeepsWhatThatSaveWrote)
{
    DocFixture f;
    const auto path = f.write(operatorReadings(4));
    ASSERT_TRUE(f.open(path));
    // The window shows every row, so it holds a copy of every reading's user fields.
    ASSERT_TRUE(f.list->BuildAllRows());
    nextTick();
    ASSERT_EQ(anotherVdtSaves(path, [](CReportListModel &list, CReportDoc &doc) {
                  EndCellEdit(list, doc, 1, list.FindColumn("Operator"), "B-edit", "op2");
                  HideReadings(list, doc, {2});
                  ScriptedPrompter quiet;
                  HideColumn(list, doc, list.FindColumn("Sample"), quiet);
              }),
              0);
    ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 0, f.list->FindColumn("Operator"), "A-edit", "op1"));

    f.prompter.answer(PromptAnswer::Yes);
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
    EXPECT_EQ(f.prompter.texts(),
              std::vector<std::string>{formatText(msg::kWriteOverChangedFile, path.string().c_str())});
    EXPECT_FALSE(f.doc->IsModified());
    // The other VDT's edit, hidden reading and hidden column stay; this window's edit is
    // added.
    const auto expectReadings = [&path](const std::map<int, std::string> &operators) {
        const BuiltReadingFile expected = operatorReadings(4, [&operators](SyntheticReading &r, int n) {
                                              if (const auto it = operators.find(n); it != operators.end())
                                                  r.userFields[0].value = it->second;
                                              r.hidden = n == 3;
                                          }).build();
        const auto bytes = readFileBytes(path);
        const auto tableAt = static_cast<std::ptrdiff_t>(expected.tableOffset);
        ASSERT_GE(bytes.size(), expected.tableOffset);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + tableAt),
                  std::vector<std::uint8_t>(expected.bytes.begin(), expected.bytes.begin() + tableAt));
        EXPECT_EQ(readDataFieldTable(std::span(bytes).subspan(expected.tableOffset)).hidden, NameList{"Sample"});
    };
    expectReadings({{1, "A-edit"}, {2, "B-edit"}});

    // The next save writes what the window changed since: still none of its old copy.
    f.prompter.clear();
    ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 3, f.list->FindColumn("Operator"), "A-again", "op4"));
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
    EXPECT_TRUE(f.prompter.texts().empty());
    expectReadings({{1, "A-edit"}, {2, "B-edit"}, {4, "A-again"}});
}

TEST(ReportSaveOwnChanges, EditsOfReadingsNoLongerInTheFileStayUnsavedAndSaveAsKeepsThem)
{
    DocFixture f;
    const auto path = f.write(operatorReadings(3));
    ASSERT_TRUE(f.open(path));
    const int op = f.list->FindColumn("Operator");
    ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 0, op, "A-edit", "op1"));
    ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 2, op, "A-edit3", "op3"));
    // Another VDT downloads into the same name: reading 3 again, and a new reading 4.
    anotherFileSavedOver(f, path, operatorReadings({3, 4}));

    f.prompter.answer(PromptAnswer::Yes);
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Failed);
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{formatText(msg::kWriteOverChangedFile, path.string().c_str()),
                                        formatText(msg::kEditNotSaved, path.string().c_str())}));
    EXPECT_TRUE(f.doc->IsModified()) << "closing the window asks";
    DocFixture saved;
    ASSERT_TRUE(saved.open(path));
    ASSERT_EQ(saved.list->itemCount(), 2);
    EXPECT_EQ(operatorOf(saved, 0), "A-edit3") << "the reading the file still holds took its edit";
    EXPECT_EQ(operatorOf(saved, 1), "op4");

    // Save As keeps the readings the window shows, with the edit the file did not take.
    f.prompter.clear();
    const auto copy = f.dir.file("kept.vdt");
    EXPECT_EQ(f.doc->SaveAs(copy.string(), {}, {}), SaveResult::Saved);
    EXPECT_TRUE(f.prompter.texts().empty());
    EXPECT_FALSE(f.doc->IsModified());
    DocFixture kept;
    ASSERT_TRUE(kept.open(copy));
    ASSERT_EQ(kept.list->itemCount(), 3);
    EXPECT_EQ(operatorOf(kept, 0), "A-edit");
    EXPECT_EQ(operatorOf(kept, 1), "op2");
    EXPECT_EQ(operatorOf(kept, 2), "A-edit3");
}

namespace {

// Readings 1 to 3 with the user fields Sample and Lot; fields, when given, are those of
// reading 2.
ReadingFileBuilder sampleAndLot(const std::vector<SyntheticUserField> &fields = {})
{
    return operatorReadings(3, [&fields](SyntheticReading &r, int n) {
        r.userFields = {{"Sample", "s" + std::to_string(n)}, {"Lot", "l" + std::to_string(n)}};
        if (n == 2 && !fields.empty())
            r.userFields = fields;
    });
}

} // namespace

// Save finds an edited field by its name, wherever another program put it in the reading,
// and writes the edit only over the value the user changed: never over another field of
// the name, nor over another program's value.
TEST(ReportSaveOwnChanges, AnEditGoesIntoTheFieldOfItsNameOrIsCountedAsNotSaved)
{
    const struct {
        const char *what;
        std::vector<SyntheticUserField> loaded;            // reading 2's fields (Sample s2, Lot l2 when none)
        std::vector<SyntheticUserField> otherProgramWrote; // reading 2's fields
        std::vector<SyntheticUserField> saved;             // reading 2's fields after the save
        bool fieldGone;
    } cases[] = {
        {"fields reordered", {}, {{"Lot", "B-lot"}, {"Sample", "s2"}}, {{"Lot", "B-lot"}, {"Sample", "A-edit"}}, false},
        {"field taken out", {}, {{"Lot", "B-lot"}, {"Batch", "b2"}}, {{"Lot", "B-lot"}, {"Batch", "b2"}}, true},
        {"value changed", {}, {{"Sample", "B-sample"}, {"Lot", "l2"}}, {{"Sample", "B-sample"}, {"Lot", "l2"}}, true},
        {"value changed to the edit's", {}, {{"Sample", "A-edit"}, {"Lot", "B-lot"}}, {{"Sample", "A-edit"}, {"Lot", "B-lot"}},
         false},
        {"the first of two of the name taken out",
         {{"Sample", "s2"}, {"Sample", "t2"}},
         {{"Sample", "t2"}, {"Lot", "B-lot"}},
         {{"Sample", "t2"}, {"Lot", "B-lot"}},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DocFixture f;
        const auto path = f.write(sampleAndLot(c.loaded));
        ASSERT_TRUE(f.open(path));
        ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 1, f.list->FindColumn("Sample"), "A-edit", "s2"));
        nextTick();
        ASSERT_EQ(rewriteRecordInPlace(path, sampleAndLot(c.otherProgramWrote), 1, false), 0);

        f.prompter.answer(PromptAnswer::Yes);
        EXPECT_EQ(f.doc->OnFileSave({}, {}), c.fieldGone ? SaveResult::Failed : SaveResult::Saved);
        std::vector<std::string> said{formatText(msg::kWriteOverChangedFile, path.string().c_str())};
        if (c.fieldGone)
            said.push_back(formatText(msg::kFieldEditNotSaved, path.string().c_str()));
        EXPECT_EQ(f.prompter.texts(), said);
        EXPECT_EQ(f.doc->IsModified(), c.fieldGone) << "an edit not saved keeps the window modified";
        const auto bytes = readFileBytes(path);
        const auto expected = sampleAndLot(c.saved).build();
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(expected.tableOffset)),
                  std::vector<std::uint8_t>(expected.bytes.begin(),
                                            expected.bytes.begin() + static_cast<std::ptrdiff_t>(expected.tableOffset)));
    }
}

// A file holding one reading twice, as after a download that appended it twice: the edit of
// either is saved into its own record, and one with no record left is counted.
TEST(ReportSaveOwnChanges, ReadingsHeldTwiceAreToldApartByTheirOrder)
{
    const auto twice = [](std::map<int, std::string> edits = {}) {
        ReadingFileBuilder file = operatorReadings({1, 2, 2, 3}, [&edits, i = 0](SyntheticReading &r, int) mutable {
            if (const auto it = edits.find(i++); it != edits.end())
                r.userFields[0].value = it->second;
        });
        return file;
    };
    DocFixture f;
    const auto path = f.write(twice());
    ASSERT_TRUE(f.open(path));
    const int op = f.list->FindColumn("Operator");
    ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 2, op, "A-edit", "op2"));
    // The list's order is the user's: the file's order decides.
    ASSERT_TRUE(f.list->Sort(op, true));
    const auto positionOfIndex = [&f](int index) {
        for (int i = 0; i < f.list->itemCount(); ++i)
            if (f.list->row(i).m_nIndex == index)
                return i;
        return -1;
    };
    ASSERT_EQ(positionOfIndex(3), 0) << "the edited copy comes first";

    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
    EXPECT_TRUE(f.prompter.texts().empty());
    EXPECT_FALSE(f.doc->IsModified());
    EXPECT_EQ(readFileBytes(path), twice({{2, "A-edit"}}).bytes());

    // The file now holds the reading once: the first of the two takes it.
    ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, positionOfIndex(3), op, "A-again", "A-edit"));
    anotherFileSavedOver(f, path, operatorReadings({1, 2, 3}));
    f.prompter.answer(PromptAnswer::Yes);
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Failed);
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{formatText(msg::kWriteOverChangedFile, path.string().c_str()),
                                        formatText(msg::kEditNotSaved, path.string().c_str())}));
    EXPECT_TRUE(f.doc->IsModified());

    // Save As keeps both as the window shows them.
    f.prompter.clear();
    const auto copy = f.dir.file("kept.vdt");
    EXPECT_EQ(f.doc->SaveAs(copy.string(), {}, {}), SaveResult::Saved);
    EXPECT_TRUE(f.prompter.texts().empty());
    EXPECT_EQ(readFileBytes(copy), twice({{2, "A-again"}}).bytes());
}

// Three readings with one key, the user's edits in the 1st and the 3rd. Whatever another
// program did to them, each edit lands in the reading the user edited, found by its bytes
// as loaded (or, rewritten, by its place among the copies left), or it is counted; it is
// never written into another copy.
TEST(ReportSaveOwnChanges, EditsOfReadingsThatShareAKeyLandOnlyInTheReadingsEdited)
{
    const std::map<std::string, std::string> edits{{"A", "A-edit"}, {"C", "C-edit"}};
    const struct {
        const char *what;
        std::vector<std::string> otherProgramWrote; // the copies' Lots, in file order
        std::map<std::string, std::string> saved;   // the Heats the file holds after the save
        bool editCounted;
    } cases[] = {
        {"reversed", {"C", "B", "A"}, edits, false},
        {"the first deleted", {"B", "C"}, {{"C", "C-edit"}}, true},
        // The rewritten copy is the only one left of those whose bytes changed: it is the 1st.
        {"the first rewritten", {"A2", "B", "C"}, {{"A2", "A-edit"}, {"C", "C-edit"}}, false},
        // Two copies changed or gone, one rewritten copy left: which one it is cannot be told.
        {"the first rewritten and the second deleted", {"A2", "C"}, {{"C", "C-edit"}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DocFixture f;
        const auto path = f.write(copiesOfOneReading({"A", "B", "C"}));
        ASSERT_TRUE(f.open(path));
        const int heat = f.list->FindColumn("Heat");
        ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 0, heat, "A-edit", "h"));
        ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 2, heat, "C-edit", "h"));
        anotherFileSavedOver(f, path, copiesOfOneReading(c.otherProgramWrote));

        f.prompter.answer(PromptAnswer::Yes);
        EXPECT_EQ(f.doc->OnFileSave({}, {}), c.editCounted ? SaveResult::Failed : SaveResult::Saved);
        std::vector<std::string> said{formatText(msg::kWriteOverChangedFile, path.string().c_str())};
        if (c.editCounted)
            said.push_back(formatText(msg::kEditNotSaved, path.string().c_str()));
        EXPECT_EQ(f.prompter.texts(), said);
        EXPECT_EQ(f.doc->IsModified(), c.editCounted);
        EXPECT_EQ(readFileBytes(path), copiesOfOneReading(c.otherProgramWrote, c.saved).bytes());
    }
}

// A reading with two user fields of one name shows the last of them in the name's column:
// an edit of that cell goes into the field shown, and the value that field holds decides
// whether it is saved.
TEST(ReportSaveOwnChanges, AnEditOfOneOfTwoFieldsOfANameGoesIntoTheFieldShown)
{
    const std::vector<SyntheticUserField> loaded{{"Sample", "s2"}, {"Sample", "t2"}, {"Lot", "l2"}};
    const std::vector<SyntheticUserField> edited{{"Sample", "s2"}, {"Sample", "A-edit"}, {"Lot", "l2"}};
    const struct {
        const char *what;
        std::vector<SyntheticUserField> otherProgramWrote; // reading 2's fields; none: no other program
        std::vector<SyntheticUserField> saved;             // reading 2's fields after the save
        const char *shown;                                 // the cell, the file opened again
        bool fieldGone;
    } cases[] = {
        {"no other program", {}, edited, "A-edit", false},
        {"the first of the name changed by another program",
         {{"Sample", "B-sample"}, {"Sample", "t2"}, {"Lot", "l2"}},
         {{"Sample", "B-sample"}, {"Sample", "A-edit"}, {"Lot", "l2"}},
         "A-edit",
         false},
        {"the field shown changed by another program",
         {{"Sample", "s2"}, {"Sample", "B-sample"}, {"Lot", "l2"}},
         {{"Sample", "s2"}, {"Sample", "B-sample"}, {"Lot", "l2"}},
         "B-sample",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DocFixture f;
        const auto path = f.write(sampleAndLot(loaded));
        ASSERT_TRUE(f.open(path));
        ASSERT_EQ(f.cell(1, "Sample"), "t2");
        ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 1, f.list->FindColumn("Sample"), "A-edit", "t2"));
        std::vector<std::string> said;
        if (!c.otherProgramWrote.empty()) {
            nextTick();
            ASSERT_EQ(rewriteRecordInPlace(path, sampleAndLot(c.otherProgramWrote), 1, false), 0);
            f.prompter.answer(PromptAnswer::Yes);
            said.push_back(formatText(msg::kWriteOverChangedFile, path.string().c_str()));
        }

        EXPECT_EQ(f.doc->OnFileSave({}, {}), c.fieldGone ? SaveResult::Failed : SaveResult::Saved);
        if (c.fieldGone)
            said.push_back(formatText(msg::kFieldEditNotSaved, path.string().c_str()));
        EXPECT_EQ(f.prompter.texts(), said);
        const auto bytes = readFileBytes(path);
        const auto expected = sampleAndLot(c.saved).build();
        const auto tableAt = static_cast<std::ptrdiff_t>(expected.tableOffset);
        ASSERT_GE(bytes.size(), expected.tableOffset);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + tableAt),
                  std::vector<std::uint8_t>(expected.bytes.begin(), expected.bytes.begin() + tableAt));
        DocFixture again;
        ASSERT_TRUE(again.open(path));
        EXPECT_EQ(again.cell(1, "Sample"), c.shown);
    }

    // Rows built again keep the edit in its cell; Save As writes the window's copy of every
    // field: the field shown holds the edit.
    DocFixture f;
    const auto path = f.write(sampleAndLot(loaded));
    ASSERT_TRUE(f.open(path));
    ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 1, f.list->FindColumn("Sample"), "A-edit", "t2"));
    ReloadRows(*f.list, *f.doc, {});
    EXPECT_EQ(f.cell(1, "Sample"), "A-edit");
    const auto copy = f.dir.file("kept.vdt");
    EXPECT_EQ(f.doc->SaveAs(copy.string(), {}, {}), SaveResult::Saved);
    EXPECT_TRUE(f.prompter.texts().empty());
    EXPECT_EQ(readFileBytes(copy), sampleAndLot(edited).bytes());
}

// Readings of one key that their bytes do not tell apart are told apart by their place
// among the readings of the key only while the file holds as many of them as the window
// read and no more than one of them changed; otherwise the edit of such a reading is
// counted, never written into another.
TEST(ReportSaveOwnChanges, AnEditOfAReadingThatCannotBeToldApartIsCountedNotPlaced)
{
    using Fields = std::vector<SyntheticUserField>;
    const auto reading = [](const std::string &lot, const std::string &heat = "h") {
        return Fields{{"Heat", heat}, {"Lot", lot}};
    };
    const struct {
        const char *what;
        std::vector<Fields> loaded;
        int edited; // the row whose Heat the user makes "edit"
        std::vector<Fields> otherProgramWrote;
        std::vector<Fields> saved; // the file after the save; none: as the other program wrote it
    } cases[] = {
        {"like copies kept, another reading of the key rewritten",
         {reading("A"), reading("A"), reading("B")},
         1,
         {reading("A"), reading("A"), reading("B2")},
         {reading("A"), reading("A", "edit"), reading("B2")}},
        {"the copy not edited rewritten",
         {reading("A"), reading("A")},
         1,
         {reading("A2"), reading("A")},
         {reading("A2"), reading("A", "edit")}},
        {"the copy edited rewritten",
         {reading("A"), reading("A")},
         1,
         {reading("A"), reading("A2")},
         {reading("A"), reading("A2", "edit")}},
        {"one of the copies deleted", {reading("A"), reading("A")}, 0, {reading("A")}, {}},
        {"a copy added", {reading("A"), reading("A")}, 1, {reading("A"), reading("A"), reading("A")}, {}},
        {"two readings of the key rewritten and swapped",
         {reading("A"), reading("B")},
         0,
         {reading("B2"), reading("A2")},
         {}},
        {"two readings of the key rewritten in place",
         {reading("A"), reading("B")},
         0,
         {reading("A2"), reading("B2")},
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DocFixture f;
        const auto path = f.write(copiesWithUserFields(c.loaded));
        ASSERT_TRUE(f.open(path));
        ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, c.edited, f.list->FindColumn("Heat"), "edit", "h"));
        anotherFileSavedOver(f, path, copiesWithUserFields(c.otherProgramWrote));

        f.prompter.answer(PromptAnswer::Yes);
        const bool counted = c.saved.empty();
        EXPECT_EQ(f.doc->OnFileSave({}, {}), counted ? SaveResult::Failed : SaveResult::Saved);
        std::vector<std::string> said{formatText(msg::kWriteOverChangedFile, path.string().c_str())};
        if (counted)
            said.push_back(formatText(msg::kEditNotSaved, path.string().c_str()));
        EXPECT_EQ(f.prompter.texts(), said);
        EXPECT_EQ(f.doc->IsModified(), counted);
        EXPECT_EQ(readFileBytes(path), copiesWithUserFields(counted ? c.otherProgramWrote : c.saved).bytes());
    }
}
