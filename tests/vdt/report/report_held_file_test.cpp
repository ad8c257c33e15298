// A report holds the file it opened: whatever another program does to the file's name
// (deletes it, moves it, saves another file under it), Save As and Save Selected Readings
// As keep the readings the window shows. Only readings another program rewrote in place
// are lost, and the user is told how many. Save, exports and printing say that the file
// is no longer at its place, not that it changed.

#include "changed_reading_file.h"

#include "common/file_messages.h"
#include "common/text.h"
#include "vdt/report/export_choice.h"
#include "vdt/report/export_file.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_commands.h"

namespace {

constexpr int kReadings = 6;

struct Change {
    const char *what;
    std::string command; // %s is the file
};

std::string commandFor(std::string command, const std::filesystem::path &path)
{
    for (auto at = command.find("%s"); at != std::string::npos; at = command.find("%s"))
        command.replace(at, 2, q(path));
    return command;
}

// The readings with these numbers as the window shows them.
ReadingFileBuilder asTheReportShowsIt(const std::vector<int> &numbers = {1, 2, 3, 4, 5, 6})
{
    return operatorReadings(numbers, [](SyntheticReading &r, int n) {
        if (n == 2)
            r.userFields[0].value = "Smith";
        r.hidden = n == 4;
    });
}

// A report of the readings in which the user edited reading 2 and hid reading 4, a tick
// before another program gets at its file.
struct ChangedReport : DocFixture {
    std::filesystem::path path = write(operatorReadings(kReadings));
    ChangedReport()
    {
        EXPECT_TRUE(open(path));
        EXPECT_TRUE(EndCellEdit(*list, *doc, 1, list->FindColumn("Operator"), "Smith", "op2"));
        HideReadings(*list, *doc, {3});
        nextTick();
    }
};

} // namespace

TEST(ReportHeldFile, SaveAsKeepsTheReadingsShownWhateverBecameOfTheFilesName)
{
    const Change changes[] = {
        {"deleted", "rm %s"},
        {"moved away", "mv %s %s.moved"},
        {"replaced by another download", "printf 'other' > %s.new && mv %s.new %s"},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        ChangedReport f;
        const auto &path = f.path;
        const auto keys = keysOf(*f.list, {0, 1});
        ASSERT_EQ(runOtherProgram(commandFor(change.command, path)), 0);

        // Nothing to ask: the readings are the window's own.
        const auto copy = f.dir.file("kept.vdt");
        EXPECT_EQ(f.doc->SaveAs(copy.string(), {}, {}), SaveResult::Saved);
        EXPECT_TRUE(f.prompter.texts().empty());
        EXPECT_EQ(readFileBytes(copy), asTheReportShowsIt().bytes());
        EXPECT_FALSE(f.doc->IsModified());
        EXPECT_EQ(f.doc->GetPathName(), copy.string());

        const auto selected = f.dir.file("two.vdt");
        EXPECT_EQ(f.doc->SaveSelectedReadings(selected.string(), keys, {}), SaveResult::Saved);
        EXPECT_TRUE(f.prompter.texts().empty());
        DocFixture two;
        ASSERT_TRUE(two.open(selected));
        ASSERT_EQ(two.list->itemCount(), 2);
        EXPECT_EQ(two.cell(1, "Operator"), "Smith");
    }
}

TEST(ReportHeldFile, ReadingsAnotherProgramRewroteInPlaceAreLeftOutAndCounted)
{
    ChangedReport f;
    const auto &path = f.path;
    // Reading 5 rewritten with its own number and stamp, and its time put back.
    ASSERT_EQ(rewriteRecordInPlace(path, operatorReadings(kReadings, [](SyntheticReading &r, int n) {
                                       if (n == 5)
                                           r.results[0].value = 99.0f;
                                   }),
                                   4, true),
              0);

    const auto copy = f.dir.file("kept.vdt");
    EXPECT_EQ(f.doc->SaveAs(copy.string(), {}, {}), SaveResult::Saved);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{formatText(msg::kReadingLeftOut, copy.string().c_str(),
                                                                      path.string().c_str())});
    // The file written holds the other readings, with a header that counts them.
    EXPECT_EQ(readFileBytes(copy), asTheReportShowsIt({1, 2, 3, 4, 6}).bytes());
}

TEST(ReportHeldFile, SaveExportsAndCertificatesSayTheFileIsNoLongerThere)
{
    ChangedReport f;
    const auto &path = f.path;
    ASSERT_EQ(runOtherProgram("mv " + q(path) + " " + q(f.dir.file("elsewhere.vdt"))), 0);
    const std::string gone = formatText(msg::kFileNoLongerThere, path.string().c_str());

    // Work that reads the file by its name (certificates, spectra and workbook exports).
    EXPECT_FALSE(f.doc->CheckFileUnchanged());
    ExportChoice all;
    all.m_bAll = true;
    EXPECT_EQ(f.doc->ExportSpectra(f.dir.file("s.csv").string(), all, {}), kExportFailed);
    EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{gone, gone}));
    f.prompter.clear();
    f.doc->TellIfFileGone(); // before Save As asks for a name
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{gone});

    const std::string question = formatText(msg::kWriteOverGoneFile, path.string().c_str());
    f.prompter.clear();
    f.prompter.answer(PromptAnswer::No);
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Cancelled);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{question});
    EXPECT_FALSE(std::filesystem::exists(path));

    // Yes puts the readings shown back where the file was.
    f.prompter.clear();
    f.prompter.answer(PromptAnswer::Yes);
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{question});
    EXPECT_EQ(readFileBytes(path), asTheReportShowsIt().bytes());
    EXPECT_FALSE(f.doc->IsModified());
    EXPECT_TRUE(f.doc->CheckFileUnchanged());
}

// Another program cuts the file short in place: Save As and Save Selected Readings As still
// write what the window shows of the readings it holds, and say how many are missing. An
// edit of a reading cut off is not saved: the window keeps it, and the count says why.
TEST(ReportHeldFile, AFileCutShortKeepsTheReadingsItStillHolds)
{
    constexpr int kShown = 200;
    const auto withEdits = [](int count) {
        return operatorReadings(count, [](SyntheticReading &r, int n) {
            if (n == 50)
                r.userFields[0].value = "A-edit";
            if (n == 150)
                r.userFields[0].value = "B-edit";
        });
    };
    const BuiltReadingFile shown = operatorReadings(kShown).build();
    const struct {
        const char *what;
        int left; // the readings the file still holds whole
        std::uint64_t cutAt;
    } cuts[] = {
        {"after reading 99", 99, shown.recordOffsets[99]},
        {"inside the last reading", kShown - 1, shown.recordOffsets[kShown - 1] + 100},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.what);
        DocFixture f;
        const auto path = f.write(operatorReadings(kShown));
        ASSERT_TRUE(f.open(path));
        ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 49, f.list->FindColumn("Operator"), "A-edit", "op50"));
        ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 149, f.list->FindColumn("Operator"), "B-edit", "op150"));
        nextTick();
        ASSERT_EQ(runOtherProgram("truncate -s " + std::to_string(cut.cutAt) + " " + q(path)), 0);

        const auto selected = f.dir.file("selected.vdt");
        EXPECT_EQ(f.doc->SaveSelectedReadings(selected.string(), keysOf(*f.list, {0, 49, kShown - 1}), {}),
                  SaveResult::Saved);
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{formatText(msg::kReadingMissing,
                                                                          selected.string().c_str(),
                                                                          path.string().c_str())});
        DocFixture two;
        ASSERT_TRUE(two.open(selected));
        ASSERT_EQ(two.list->itemCount(), 2);
        EXPECT_EQ(two.cell(1, "Operator"), "A-edit");

        f.prompter.clear();
        const auto copy = f.dir.file("kept.vdt");
        EXPECT_EQ(f.doc->SaveAs(copy.string(), {}, {}), SaveResult::Saved);
        const int missing = kShown - cut.left;
        EXPECT_EQ(f.prompter.texts(),
                  std::vector<std::string>{
                      missing == 1 ? formatText(msg::kReadingMissing, copy.string().c_str(), path.string().c_str())
                                   : formatText(msg::kReadingsMissing, missing, copy.string().c_str(),
                                                path.string().c_str())});
        // The readings it still holds, the edits, and the table as the report read it.
        EXPECT_EQ(readFileBytes(copy), withEdits(cut.left).bytes());
        EXPECT_EQ(f.doc->IsModified(), cut.left < 150) << "an edit cut off stays in the window";
    }
}

// Save over a file another program cut short writes nothing over it, says so, and says
// what Save As can keep of the readings shown. When its name table was too large to keep at
// the opening, the table went with the bytes cut off: the message then sends the user to no
// Save As that cannot write the file.
TEST(ReportHeldFile, SaveOverAFileCutShortSaysWhatSaveAsKeeps)
{
    const BuiltReadingFile whole = operatorReadings(kReadings).build();
    const struct {
        const char *what;
        bool savedFirst; // the window's own Save went before the cut
        bool largeTable; // a name table too large to keep
        std::uint64_t cutAt;
        std::string saveAsKeeps;
    } cuts[] = {
        {"inside reading 5", false, false, whole.recordOffsets[4] + 100, formatText(msg::kSaveAsKeepsReadings, 4)},
        {"after reading 1", false, false, whole.recordOffsets[1], msg::kSaveAsKeepsReading},
        {"to nothing", false, false, 0, msg::kNoReadingLeft},
        {"after the window's own save", true, false, whole.recordOffsets[3], msg::kSaveAsKeepsEveryReading},
        {"after reading 2, a table too large to keep", false, true, whole.recordOffsets[2], msg::kSaveAsCannotKeep},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.what);
        DocFixture f;
        const auto path = f.write(cut.largeTable ? withLargeTable(operatorReadings(kReadings))
                                                 : operatorReadings(kReadings));
        ASSERT_TRUE(f.open(path));
        const int op = f.list->FindColumn("Operator");
        if (cut.savedFirst) {
            ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 0, op, "Jones", "op1"));
            ASSERT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
        }
        ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 1, op, "Smith", "op2"));
        nextTick();
        ASSERT_EQ(runOtherProgram("truncate -s " + std::to_string(cut.cutAt) + " " + q(path)), 0);
        const auto cutBytes = readFileBytes(path);

        f.prompter.answer(PromptAnswer::Yes);
        EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Failed);
        EXPECT_EQ(f.prompter.texts(),
                  (std::vector<std::string>{
                      formatText(msg::kWriteOverChangedFile, path.string().c_str()),
                      formatText(msg::kSaveOfCutFile, path.string().c_str(), cut.saveAsKeeps.c_str())}));
        EXPECT_EQ(readFileBytes(path), cutBytes);
        EXPECT_TRUE(f.doc->IsModified());
    }
}

// Another program cuts the file short of its name table, or inside it, between the opening
// (which read the table whole) and the load of its readings: the window shows the readings
// with the opening's names and takes edits. Save writes nothing over the cut file and says
// so; Save Selected Readings As and Save As keep the readings with the edit, Save As with
// the names the opening read.
TEST(ReportHeldFile, AFileCutOfItsTableBeforeTheLoadIsKeptWithTheOpeningsNames)
{
    const BuiltReadingFile whole = operatorReadings(kReadings).build();
    const std::string tableOffset = std::to_string(whole.tableOffset);
    const struct {
        const char *what;
        std::string command; // %s is the file
        std::vector<std::string> loadSays;
    } cuts[] = {
        {"cut at its table", "truncate -s " + tableOffset + " %s", {msg::kUnexpectedErrorOpening460}},
        {"written anew without it", "head -c " + tableOffset + " %s > %s.new && mv %s.new %s",
         {msg::kUnexpectedErrorOpening460}},
        {"cut inside its table", "truncate -s " + std::to_string(whole.tableOffset + 10) + " %s", {}},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.what);
        DocFixture f;
        const auto path = f.write(operatorReadings(kReadings));
        ASSERT_TRUE(f.doc->OnOpenDocument({path.string(), -1}));
        ASSERT_EQ(runOtherProgram(commandFor(cut.command, path)), 0);
        f.list->InsertColumns(f.doc->GetResultNames());
        f.doc->LoadReadings({});
        ASSERT_EQ(f.list->itemCount(), kReadings);
        EXPECT_EQ(f.prompter.texts(), cut.loadSays);
        f.prompter.clear();
        ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 1, f.list->FindColumn("Operator"), "Smith", "op2"));
        const auto before = readFileBytes(path);

        EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Failed);
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{formatText(msg::kSaveOfCutFile, path.string().c_str(),
                                                                          msg::kSaveAsKeepsEveryReading)});
        EXPECT_EQ(readFileBytes(path), before);
        EXPECT_TRUE(f.doc->IsModified());

        f.prompter.clear();
        const auto selected = f.dir.file("two.vdt");
        EXPECT_EQ(f.doc->SaveSelectedReadings(selected.string(), keysOf(*f.list, {0, 1}), {}), SaveResult::Saved);
        EXPECT_TRUE(f.prompter.texts().empty());
        DocFixture two;
        ASSERT_TRUE(two.open(selected));
        ASSERT_EQ(two.list->itemCount(), 2);
        EXPECT_EQ(two.cell(1, "Operator"), "Smith");

        const auto copy = f.dir.file("kept.vdt");
        EXPECT_EQ(f.doc->SaveAs(copy.string(), {}, {}), SaveResult::Saved);
        EXPECT_TRUE(f.prompter.texts().empty());
        EXPECT_EQ(readFileBytes(copy), operatorReadings(kReadings, [](SyntheticReading &r, int n) {
                                           if (n == 2)
                                               r.userFields[0].value = "Smith";
                                       }).bytes());
        EXPECT_FALSE(f.doc->IsModified());
    }
}

// Another program cuts the file inside its name table while the report shows it: a table
// shorter than its lists and blocks say is a file cut short. Save writes nothing over it,
// not even the user's edit into what is left, and says so; Save As writes the readings
// with the table the window read, so the user field keeps its column.
TEST(ReportHeldFile, AFileCutInsideItsNameTableIsAFileCutShort)
{
    const BuiltReadingFile whole = operatorReadings(kReadings).build();
    const struct {
        const char *what;
        std::uint64_t cutAt;
    } cuts[] = {
        {"10 bytes of it left", whole.tableOffset + 10},
        {"all but its last byte", whole.bytes.size() - 1},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.what);
        DocFixture f;
        const auto path = f.write(operatorReadings(kReadings));
        ASSERT_TRUE(f.open(path));
        ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 1, f.list->FindColumn("Operator"), "Smith", "op2"));
        nextTick();
        ASSERT_EQ(runOtherProgram("truncate -s " + std::to_string(cut.cutAt) + " " + q(path)), 0);
        const auto cutBytes = readFileBytes(path);

        f.prompter.answer(PromptAnswer::Yes);
        EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Failed);
        EXPECT_EQ(f.prompter.texts(),
                  (std::vector<std::string>{formatText(msg::kWriteOverChangedFile, path.string().c_str()),
                                            formatText(msg::kSaveOfCutFile, path.string().c_str(),
                                                       msg::kSaveAsKeepsEveryReading)}));
        EXPECT_EQ(readFileBytes(path), cutBytes);
        EXPECT_TRUE(f.doc->IsModified());

        f.prompter.clear();
        const auto copy = f.dir.file("kept.vdt");
        EXPECT_EQ(f.doc->SaveAs(copy.string(), {}, {}), SaveResult::Saved);
        EXPECT_TRUE(f.prompter.texts().empty());
        EXPECT_FALSE(f.doc->IsModified());
        DocFixture again;
        ASSERT_TRUE(again.open(copy));
        EXPECT_EQ(again.cell(1, "Operator"), "Smith");
        EXPECT_EQ(readFileBytes(copy), operatorReadings(kReadings, [](SyntheticReading &r, int n) {
                                           if (n == 2)
                                               r.userFields[0].value = "Smith";
                                       }).bytes());
    }
}

// Save, answered Yes at "no longer at", when the file's folder went too: the message says
// so in words and points to Save As, which keeps the readings elsewhere.
TEST(ReportHeldFile, SaveIntoAFolderThatIsGoneSaysSoAndSaveAsKeepsTheReadings)
{
    DocFixture f;
    std::filesystem::create_directory(f.dir.file("sub"));
    const auto path = f.write(operatorReadings(kReadings), "sub/uf.vdt");
    ASSERT_TRUE(f.open(path));
    ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 1, f.list->FindColumn("Operator"), "Smith", "op2"));
    ASSERT_EQ(runOtherProgram("mv " + q(f.dir.file("sub")) + " " + q(f.dir.file("renamed"))), 0);

    f.prompter.answer(PromptAnswer::Yes);
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Failed);
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{formatText(msg::kWriteOverGoneFile, path.string().c_str()),
                                        formatText(msg::kSaveFolderGone, path.string().c_str(),
                                                   f.dir.file("sub").string().c_str(), "No such file or directory")}));
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("sub")));

    f.prompter.clear();
    const auto copy = f.dir.file("kept.vdt");
    EXPECT_EQ(f.doc->SaveAs(copy.string(), {}, {}), SaveResult::Saved);
    EXPECT_TRUE(f.prompter.texts().empty());
    EXPECT_EQ(readFileBytes(copy), operatorReadings(kReadings, [](SyntheticReading &r, int n) {
                                       if (n == 2)
                                           r.userFields[0].value = "Smith";
                                   }).bytes());
}
