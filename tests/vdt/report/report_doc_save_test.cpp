/*
 * Tests what CReportDoc writes to disk: Save in place, Save As, Save Selected Readings As,
 * conversion of version-1.0 files, and the stores for print header/footer and column order. Each
 * test opens a ReadingFileBuilder file through DocFixture, changes rows or hidden lists, saves,
 * and reads the result back. Whole files are compared with builder output; records are walked with
 * walkRecords, taking the byte at offset 6 of each as its hidden flag; and the name table is
 * parsed from the offset stored at byte 175. Failing saves must leave the source, the target and
 * the folder untouched, with exact prompt texts.
 */
#include "report_doc_fixture.h"

#include "support/read_only_folder.h"
#include "support/unprivileged.h"

#include "common/byte_reader.h"
#include "common/file_messages.h"
#include "common/text.h"
#include "readings/data_field_table.h"
#include "readings/reading_walk.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_commands.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {

// A PAINT reading already hidden in the file, used to show that saves keep flags no window
// changed.
SyntheticReading hiddenPaintReading(std::uint32_t number)
{
    SyntheticReading r = paintReading(number, 10.0f);
    r.hidden = true;
    return r;
}

std::uint32_t u32At(const std::vector<std::uint8_t> &bytes, std::size_t offset)
{
    // Starts at 0, so a read that does not fill it returns 0.
    std::uint32_t v = 0;
    readU32At(bytes, offset, v);
    return v;
}

DataFieldTableContents tableOf(const std::vector<std::uint8_t> &file)
{
    // The table starts at the offset held as a 32-bit value at byte 175 of the file.
    return readDataFieldTable(std::span(file).subspan(u32At(file, 175)));
}

// The records of a file, each as its bytes.
std::vector<std::vector<std::uint8_t>> recordsOf(const std::vector<std::uint8_t> &file)
{
    std::vector<std::vector<std::uint8_t>> records;
    walkRecords(file, [&](const WalkedRecord &r) {
        // Each record is copied into its own vector, so the result does not depend on the file
        // buffer staying alive.
        records.emplace_back(r.record.begin(), r.record.end());
        return true;
    });
    return records;
}

SyntheticReading soilReading(std::uint32_t number)
{
    // A third reading type: BULK_MODE, its first data field renamed Site, and Pb as its only
    // result, so its block differs from those of ALLOY and PAINT.
    SyntheticReading r = sampleReading(number);
    r.modeId = BULK_MODE;
    r.dataFields[0] = {"Site", "North", 1.0f};
    r.results = {{"Pb", 1.5f, 0.1f, 3.0f}};
    return r;
}

// Readings of three types, whose table holds the blocks of ALLOY, PAINT and SOIL in this
// order, and ways of damaging that table.
ReadingFileBuilder threeTypes()
{
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).add(paintReading(2, 1.0f)).add(soilReading(3));
    return file;
}
// Two ways of damaging the three-type table, each giving a file that still opens.
enum class TableDamage {
    // One 32-bit value written over the end of the ALLOY block and the start of the PAINT
    // block behind it: a window of PAINT finds no block, one of SOIL finds its own.
    ValueOverABlocksEnd,
    // The file ends inside the all-types data-field list, 6 bytes into "Sample,Operator,".
    CutInsideTheFirstList,
};
ReadingFileBuilder damaged(TableDamage damage)
{
    ReadingFileBuilder file = threeTypes();
    const BuiltReadingFile built = file.build();
    // Cut at the table offset plus 4 plus 10 bytes, which the comment on CutInsideTheFirstList
    // places 6 bytes into the first list.
    if (damage == TableDamage::CutInsideTheFirstList)
        return std::move(file.truncateTo(built.tableOffset + 4 + 10));
    // The first kTypeBlockEnd byte at or after the table's start is taken as the end of the ALLOY
    // block, the table's first block; the four letters are written from there on.
    const auto blockEnd = std::find(built.bytes.begin() + static_cast<std::ptrdiff_t>(built.tableOffset),
                                    built.bytes.end(), kTypeBlockEnd);
    return std::move(file.patch(static_cast<std::uint64_t>(blockEnd - built.bytes.begin()), {'A', 'B', 'C', 'D'}));
}

} // namespace

TEST(ReportSave, UnchangedReportWritesTheSameBytes)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    // The hidden PAINT reading must keep its flag even though nothing in the window changed.
    file.add(sampleReading(1)).add(hiddenPaintReading(2)).add(sampleReading(3));
    const auto path = f.write(file);
    const auto before = readFileBytes(path);
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
    // Nothing changed, so the saved file must match the source byte for byte.
    EXPECT_EQ(readFileBytes(path), before);
    // No temporary or backup file may remain beside the saved file.
    EXPECT_EQ(filesIn(f.dir.path()), std::vector<std::string>{"run.vdt"});
}

TEST(ReportSave, HiddenReadingsAndEditedUserFieldsReachTheFile)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).add(sampleReading(2)).add(sampleReading(3));
    const auto path = f.write(file);
    ASSERT_TRUE(f.open(path));
    // Row 0's Operator cell becomes Night shift, through the same call a finished list edit makes.
    ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 0, f.list->FindColumn("Operator"), "Night shift", "Lab"));
    f.list->HideRow(1);
    f.doc->SetModifiedFlag();
    // A successful Save clears the modified flag.
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
    EXPECT_FALSE(f.doc->IsModified());

    SyntheticReading one = sampleReading(1);
    one.userFields[0].value = "Night shift";
    SyntheticReading two = sampleReading(2);
    two.hidden = true;
    ReadingFileBuilder expected(5.0f);
    expected.add(one).add(two).add(sampleReading(3));
    // The expected file is built from scratch with the same edit and the same hidden reading, so
    // every byte must match, the flag and the 32-byte user field included.
    EXPECT_EQ(readFileBytes(path), expected.bytes());
}

// An edited value fills its whole 32-byte field: nothing of the old text stays behind its
// NUL, whichever save writes it.
TEST(ReportSave, AnEditedValueLeavesNothingOfTheOldText)
{
    // The field keeps at most 31 characters and a NUL. B-12 is shorter than the old Smith, J and
    // must clear its tail; the 37-character edit is stored as its first 31, A much longer operator
    // name tha.
    const struct {
        const char *edit;
        std::string stored;
    } cases[] = {
        {"B-12", "B-12"},
        {"Smith, J", "Smith, J"},
        {"A much longer operator name than fits", "A much longer operator name tha"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edit);
        DocFixture f;
        SyntheticReading one = sampleReading(1);
        one.userFields[0].value = "Smith, J";
        ReadingFileBuilder file(5.0f);
        file.add(one).add(sampleReading(2));
        const auto path = f.write(file);
        ASSERT_TRUE(f.open(path));
        CommitCellEdit(*f.list, 0, f.list->FindColumn("Operator"), c.edit);
        f.doc->SetModifiedFlag();
        EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
        // Save in place and Save As to copy.vdt both run on the same edit, and both outputs must
        // equal the expected file.
        EXPECT_EQ(f.doc->SaveAs(f.dir.file("copy.vdt").string(), {}, {}), SaveResult::Saved);

        one.userFields[0].value = c.stored;
        ReadingFileBuilder expected(5.0f);
        expected.add(one).add(sampleReading(2));
        EXPECT_EQ(readFileBytes(path), expected.bytes());
        EXPECT_EQ(readFileBytes(f.dir.file("copy.vdt")), expected.bytes());
    }
}

TEST(ReportSave, SingleTypeWindowDecidesItsOwnReadingsAndHiddenList)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).add(hiddenPaintReading(2)).add(sampleReading(3));
    const auto path = f.write(file);
    ASSERT_TRUE(f.open(path, ALLOY));
    // Row 0 of the ALLOY window is reading 1; Sample joins this window's own hidden list.
    f.list->HideRow(0);
    f.doc->GetFileHiddenList().push_back("Sample");
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);

    const auto bytes = readFileBytes(path);
    const auto records = recordsOf(bytes);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0][6], 1) << "hidden in this window";
    EXPECT_EQ(records[1][6], 1) << "a paint reading keeps the flag its own window stored";
    EXPECT_EQ(records[2][6], 0);
    const auto table = tableOf(bytes);
    EXPECT_TRUE(table.hidden.empty()) << "the all-types list is another window's";
    // Only the ALLOY block receives the hidden list; every other block's list stays empty.
    for (const auto &block : table.blocks)
        EXPECT_EQ(block.hidden.empty(), block.type != ALLOY) << block.type;
}

// Readings may share a number: numbering restarted after the analyzer's memory was
// cleared, or a second download into the file. Hiding one of them hides that one in the
// file every save writes (the version-1.0 one converted by Save), and not the other.
TEST(ReportSave, ReadingsSharingANumberKeepTheirOwnHiddenState)
{
    // Readings that share a number differ only in the minute of their stamp, which is what tells
    // them apart.
    const auto reading = [](std::uint32_t number, int minute) {
        SyntheticReading r = sampleReading(number);
        r.stamp = encodeReadingStamp({2024, 3, 4, 10, minute, 0});
        return r;
    };
    const std::vector<SyntheticReading> readings{reading(5, 1), reading(6, 2), reading(5, 3)};
    enum class Command { Save, SaveAs, SaveSelected };
    const struct {
        const char *what;
        float version;
        std::int32_t window;
        Command command;
        std::vector<std::uint8_t> flags; // of the records written, in file order
    } cases[] = {
        {"Save", 5.0f, -1, Command::Save, {1, 0, 0}},
        {"Save from the window of their type", 5.0f, ALLOY, Command::Save, {1, 0, 0}},
        {"Save As", 5.0f, -1, Command::SaveAs, {1, 0, 0}},
        {"Save As from the window of their type", 5.0f, ALLOY, Command::SaveAs, {1, 0, 0}},
        {"Save Selected Readings As of the two shown", 5.0f, -1, Command::SaveSelected, {0, 0}},
        {"Save of a version-1.0 file", 1.0f, -1, Command::Save, {1, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DocFixture f;
        ReadingFileBuilder file(c.version);
        for (const auto &r : readings)
            file.add(r);
        const auto path = f.write(file);
        ASSERT_TRUE(f.open(path, c.window));
        // Hides row 0, the first reading 5; the second reading 5 must stay shown.
        HideReadings(*f.list, *f.doc, {0});
        auto target = path;
        if (c.version == 1.0f)
            f.prompter.answer(PromptAnswer::Yes); // convert it
        if (c.command == Command::Save) {
            EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
        } else if (c.command == Command::SaveAs) {
            target = f.dir.file("copy.vdt");
            EXPECT_EQ(f.doc->SaveAs(target.string(), {}, {}), SaveResult::Saved);
        } else {
            target = f.dir.file("chosen.vdt");
            // After the hide, shown rows 0 and 1 are reading 6 and the second reading 5, so the
            // copy holds two records, both unhidden.
            EXPECT_EQ(f.doc->SaveSelectedReadings(target.string(), keysOf(*f.list, {0, 1}), {}), SaveResult::Saved);
        }
        // Only the version-1.0 case asks anything: the conversion question.
        EXPECT_EQ(f.prompter.texts().size(), c.version == 1.0f ? 1u : 0u);

        const auto records = recordsOf(readFileBytes(target));
        std::vector<std::uint8_t> flags;
        for (const auto &record : records)
            flags.push_back(record[6]);
        EXPECT_EQ(flags, c.flags);
        // Opened again, the file hides what the window hid.
        DocFixture again;
        // Reopened in the same kind of window, two rows are listed every time. Where three records
        // were written, the one hidden is the first reading 5, found by its stamp.
        EXPECT_TRUE(again.open(target, c.window));
        std::vector<std::array<std::uint8_t, 8>> hidden;
        for (const CReportRow *row : again.list->hiddenRows())
            hidden.push_back(row->m_DateTime);
        EXPECT_EQ(again.list->itemCount(), 2);
        EXPECT_EQ(hidden, c.flags.size() == 3 ? std::vector{readings[0].stamp} : decltype(hidden){});
    }
}

// A record whose head gives another number than its body (whose number the report shows)
// keeps the hidden state of its own row too.
TEST(ReportSave, ADamagedRecordKeepsTheHiddenStateOfItsRow)
{
    for (const bool saveAs : {false, true}) {
        SCOPED_TRACE(saveAs ? "Save As" : "Save");
        DocFixture f;
        ReadingFileBuilder file(5.0f);
        // Writes 77 at offset 4 of the second body, so the body's number no longer matches the
        // number 2 in its head.
        file.add(sampleReading(1)).add(sampleReading(2)).patchBodyU32(1, 4, 77);
        const auto path = f.write(file);
        ASSERT_TRUE(f.open(path));
        // The report takes the number from the body.
        ASSERT_EQ(f.list->rowWithoutTexts(1).m_nReadingNo, 77);
        HideReadings(*f.list, *f.doc, {1});
        const auto target = saveAs ? f.dir.file("copy.vdt") : path;
        EXPECT_EQ(saveAs ? f.doc->SaveAs(target.string(), {}, {}) : f.doc->OnFileSave({}, {}), SaveResult::Saved);
        // No prompt: the mismatch is not taken for a file changed behind the window.
        EXPECT_TRUE(f.prompter.texts().empty());
        const auto records = recordsOf(readFileBytes(target));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0][6], 0);
        EXPECT_EQ(records[1][6], 1);
    }
}

TEST(ReportSave, FailuresLeaveTheFileAndTheModifiedFlag)
{
    // A file that now ends before its table was cut short of it.
    const auto cutShort = [](const std::filesystem::path &path) {
        return formatText(msg::kSaveOfCutFile, path.string().c_str(), msg::kSaveAsKeepsEveryReading);
    };
    const auto unexpected = [](const std::filesystem::path &) {
        return std::string("An unexpected error has occured during save file");
    };
    const struct {
        std::string name;
        std::function<void(ReadingFileBuilder &)> breakIt;
        std::function<std::string(const std::filesystem::path &)> message;
    } cases[] = {
        {"no table after the records", [](ReadingFileBuilder &b) { b.noTable(); }, cutShort},
        {"a body too long", [](ReadingFileBuilder &b) { b.patchBodyU32(1, 0, 200000); }, unexpected},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocFixture f;
        ReadingFileBuilder good(5.0f);
        good.add(sampleReading(1)).add(sampleReading(2));
        const auto path = f.write(good);
        ASSERT_TRUE(f.open(path));
        f.list->HideRow(0);
        f.doc->SetModifiedFlag();
        // The same readings, damaged and then written over the opened file before the save.
        ReadingFileBuilder broken(5.0f);
        broken.add(sampleReading(1)).add(sampleReading(2));
        c.breakIt(broken);
        f.write(broken);
        const auto before = readFileBytes(path);
        // The file changed behind the report: saved over anyway, it is found broken.
        f.prompter.answer(PromptAnswer::Yes);
        // Column order {2,0,1} goes along with the save, and it is stored in the profile even
        // though the save fails.
        EXPECT_EQ(f.doc->OnFileSave({}, {2, 0, 1}), SaveResult::Failed);
        // First the question about writing over a changed file, answered Yes, then the failure
        // text for the case.
        EXPECT_EQ(f.prompter.texts(),
                  (std::vector<std::string>{formatText(msg::kWriteOverChangedFile, path.string().c_str()),
                                            c.message(path)}));
        EXPECT_EQ(readFileBytes(path), before);
        // A failed save keeps the document modified, so the hidden row is not silently lost.
        EXPECT_TRUE(f.doc->IsModified());
        EXPECT_EQ(filesIn(f.dir.path()), std::vector<std::string>{"run.vdt"});
        EXPECT_EQ(f.profile.getInt("ColumnOrder", "ColumnCount", 0), 3) << "the order is stored anyway";
    }
}

TEST(ReportSave, HiddenColumnsWithoutAPlaceInTheTableAreReported)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).add(sampleReading(2));
    const auto path = f.write(file);
    // A window of a reading type the file's table has no block for.
    ASSERT_TRUE(f.open(path, SOIL));
    f.doc->GetFileHiddenList().push_back("Sample");
    f.doc->SetModifiedFlag();
    // The readings are written, but Save returns Failed because the hidden list has no block to go
    // into, and the document stays modified.
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Failed);
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{formatText(
                                      msg::kHiddenColumnsNotStored, path.string().c_str())});
    EXPECT_EQ(recordsOf(readFileBytes(path)).size(), 2u) << "the readings were written all the same";

    f.prompter.clear();
    // Save As gives the same message for the copy but returns Saved; the document still stays
    // modified.
    EXPECT_EQ(f.doc->SaveAs(f.dir.file("copy.vdt").string(), {}, {}), SaveResult::Saved);
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{formatText(
                                      msg::kHiddenColumnsNotStored, f.dir.file("copy.vdt").string().c_str())});
}

TEST(ReportSave, SavesThroughLinksAndInFoldersClosedToNewFiles)
{
    DocFixture f;
    ::chmod(f.dir.path().c_str(), 0755);
    // The temp folder is opened up for other users, and shared will hold the real file.
    std::filesystem::create_directory(f.dir.file("shared"));
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).add(sampleReading(2));
    const auto real = file.writeTo(f.dir.file("shared/run.vdt"));
    ::chmod(real.c_str(), 0666);
    // A relative link in the temp folder points at the real file, which anyone may write.
    std::filesystem::create_symlink("shared/run.vdt", f.dir.file("link.vdt"));
    ASSERT_TRUE(f.open(f.dir.file("link.vdt")));
    f.list->HideRow(1);
    f.doc->SetModifiedFlag();
    ::chmod(f.dir.file("shared").c_str(), 0555);

    // shared is closed to new files at this point. Return codes tell which check failed: 1 the
    // save result, 2 an unexpected prompt, 3 a modified flag left set. shared is reopened right
    // after the run, before any ASSERT can return early.
    const int result = runUnprivileged([&] {
        if (f.doc->OnFileSave({}, {}) != SaveResult::Saved)
            return 1;
        if (!f.prompter.prompts().empty())
            return 2;
        return f.doc->IsModified() ? 3 : 0;
    });
    ::chmod(f.dir.file("shared").c_str(), 0755);
    EXPECT_EQ(result, 0);
    // The link must still be a link, not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(f.dir.file("link.vdt")));
    const auto records = recordsOf(readFileBytes(real));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1][6], 1) << "the hidden reading reached the file behind the link";
    // Nothing new appeared in shared: the save wrote into the existing file.
    EXPECT_EQ(filesIn(f.dir.file("shared")), std::vector<std::string>{"run.vdt"});
}

// As a user sees it: a read-only reading file in the user's own folder is not replaced by
// Save or Save As, and Save As finds no room in a folder closed to new files.
TEST(ReportSave, ReadOnlyFilesAndFoldersAreRefused)
{
    DocFixture f;
    // Folder and files are made with the unprivileged helpers, and both reading files are set
    // read-only.
    const auto mine = makeUnprivilegedFolder(f.dir.path(), "mine");
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).add(sampleReading(2));
    const auto path = file.writeTo(mine / "run.vdt");
    const auto other = file.writeTo(mine / "other.vdt");
    ASSERT_TRUE(makeUnprivilegedReadOnly(path));
    ASSERT_TRUE(makeUnprivilegedReadOnly(other));
    const auto before = readFileBytes(path);
    ASSERT_TRUE(f.open(path));
    f.list->HideRow(1);
    f.doc->SetModifiedFlag();
    ReadOnlyFolder locked(f.dir.file("locked"));

    // Codes 1 to 5 mark the step that went wrong: Save over the read-only file, its message, Save
    // As onto the other read-only file, Save As into the locked folder, and that refusal's
    // message.
    const int result = runUnprivileged([&] {
        if (f.doc->OnFileSave({}, {}) != SaveResult::Failed || !f.doc->IsModified())
            return 1;
        if (f.prompter.texts() != std::vector<std::string>{"The file could not be written.\nPermission denied"})
            return 2;
        f.prompter.clear();
        // A refused Save As leaves the document on its old path.
        if (f.doc->SaveAs(other.string(), {}, {}) != SaveResult::Failed || f.doc->GetPathName() != path.string())
            return 3;
        f.prompter.clear();
        const auto refused = (locked.path() / "copy.vdt").string();
        if (f.doc->SaveAs(refused, {}, {}) != SaveResult::Failed)
            return 4;
        const std::vector<std::string> expected{formatText(msg::kErrorCreatingFile, refused.c_str(), 13)};
        return f.prompter.texts() == expected ? 0 : 5;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_EQ(readFileBytes(other), before);
    // No temporary file was left in the folder, and the locked folder stays empty.
    EXPECT_EQ(filesIn(mine), (std::vector<std::string>{"other.vdt", "run.vdt"}));
    EXPECT_TRUE(std::filesystem::is_empty(locked.path()));
}

TEST(ReportSaveAs, WritesACopyWithThisWindowsHiddenListAndTakesItsPath)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).add(paintReading(2, 10.0f));
    const auto path = f.write(file);
    const auto source = readFileBytes(path);
    ASSERT_TRUE(f.open(path));
    f.doc->GetFileHiddenList().push_back("Operator");
    f.doc->SetModifiedFlag();
    const auto copy = f.dir.file("copy");
    // The target has no extension, so .vdt is added; column order {1,0} is passed as well.
    EXPECT_EQ(f.doc->SaveAs(copy.string(), {}, {1, 0}), SaveResult::Saved);

    EXPECT_EQ(readFileBytes(path), source);
    const auto written = readFileBytes(f.dir.file("copy.vdt"));
    // The records and the first 1024 bytes are copied unchanged, so only the table after them
    // differs.
    EXPECT_EQ(recordsOf(written), recordsOf(source));
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.begin() + 1024),
              std::vector<std::uint8_t>(source.begin(), source.begin() + 1024));
    const auto table = tableOf(written);
    // The all-types window's hidden list becomes the table's all-types list.
    EXPECT_EQ(table.hidden, NameList{"Operator"});
    ASSERT_EQ(table.blocks.size(), 2u);
    EXPECT_EQ(table.blocks[0].dataFields, tableOf(source).blocks[0].dataFields);
    EXPECT_EQ(f.doc->GetPathName(), f.dir.file("copy.vdt").string());
    EXPECT_EQ(f.doc->GetReportTitle(), f.dir.file("copy.vdt").string());
    // After Save As the document takes the copy's path and title and is no longer modified.
    EXPECT_FALSE(f.doc->IsModified());
    EXPECT_TRUE(f.prompter.prompts().empty());
}

TEST(ReportSaveAs, NamesSameFileAndExtensions)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1));
    const auto path = f.write(file);
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.doc->SaveAs(f.dir.file("upper.VDT").string(), {}, {}), SaveResult::Saved);
    // The extension check is case-sensitive: upper.VDT still gets .vdt added.
    EXPECT_TRUE(std::filesystem::exists(f.dir.file("upper.VDT.vdt")));

    // The same file under another spelling of its path saves in place.
    f.reset();
    ASSERT_TRUE(f.open(path));
    // run.vdt reached through ./ is the same file, so Save As saves in place and the path keeps
    // its first spelling.
    const auto other = (f.dir.path() / "." / "run.vdt").string();
    EXPECT_EQ(f.doc->SaveAs(other, {}, {}), SaveResult::Saved);
    EXPECT_EQ(f.doc->GetPathName(), path.string());
}

TEST(ReportSaveAs, FailuresLeaveAnExistingTargetAlone)
{
    DocFixture f;
    ReadingFileBuilder noTable(5.0f);
    noTable.add(sampleReading(1)).noTable();
    const auto path = f.write(noTable);
    const auto target = f.dir.file("target.vdt");
    writeFileBytes(target, {1, 2, 3});
    ReadingFileBuilder good(5.0f);
    good.add(sampleReading(1));
    const auto goodPath = f.write(good, "good.vdt");
    ASSERT_TRUE(f.doc->OnOpenDocument({goodPath.string(), -1}));
    // Loaded from the good file and then pointed at the tableless one, so Save As reads a file
    // other than the one loaded.
    f.doc->SetPathName(path.string());
    EXPECT_EQ(f.doc->SaveAs(target.string(), {}, {}), SaveResult::Failed);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Incorrect header position.\n'Save As' not successful"});
    EXPECT_EQ(readFileBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(f.doc->GetPathName(), path.string());
    // The existing target keeps its three bytes and the path name does not move.
    EXPECT_EQ(filesIn(f.dir.path()), (std::vector<std::string>{"good.vdt", "run.vdt", "target.vdt"}));
}

TEST(ReportSaveAs, TypeBlockWithoutItsEndIsReportedOnceAndCopied)
{
    DocFixture f;
    ByteWriter table;
    table.text("VDTH");
    for (int i = 0; i < 3; ++i)
        table.u8(0);
    table.u8(0x02);
    table.i32(ALLOY);
    table.text("Sample,");
    table.u8(0);
    table.text("Fe,");
    table.u8(0);
    table.u8(0);
    table.u8(0x09); // should be 0x03
    const auto tableBytes = table.take();
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).tableBytes(tableBytes);
    const auto path = f.write(file);
    // No hidden-columns question, so the only prompt comes from Save As.
    f.profile.setInt("General", "PromptForHiddenCols", 0);
    // A PAINT window on a file whose only block is ALLOY.
    ASSERT_TRUE(f.open(path, PAINT));
    EXPECT_EQ(f.doc->SaveAs(f.dir.file("copy.vdt").string(), {}, {}), SaveResult::Saved);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Unexpected end of subreport [450]"});
    const auto written = readFileBytes(f.dir.file("copy.vdt"));
    // The table bytes are copied to the end of the copy exactly as they were.
    EXPECT_EQ(std::vector<std::uint8_t>(written.end() - static_cast<std::ptrdiff_t>(tableBytes.size()), written.end()),
              tableBytes);
}

// Save As of a file whose name table is damaged writes no copy whose reports show other
// columns than the file's own: it says what it met in the table and that the table is
// damaged, and writes nothing (an existing target stays as it was). Save Selected Readings
// As gives its copy a table of its own readings' names, as always.
TEST(ReportSaveAs, ADamagedTableIsNotCopiedIntoOtherColumns)
{
    const struct {
        const char *what;
        TableDamage damage;
        std::int32_t window;
        std::vector<std::string> metInTable; // what Save As says before it refuses
    } cases[] = {
        {"a value over a block's end", TableDamage::ValueOverABlocksEnd, -1,
         {msg::kUnexpectedEndOfSubreport450, msg::kError}},
        {"a value over a block's end, from the window of that block", TableDamage::ValueOverABlocksEnd, ALLOY,
         {msg::kUnexpectedEndOfSubreport450, msg::kError}},
        {"cut inside the first list", TableDamage::CutInsideTheFirstList, -1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DocFixture f;
        f.profile.setInt("General", "PromptForHiddenCols", 0);
        const auto path = f.write(damaged(c.damage));
        ASSERT_TRUE(f.open(path, c.window));
        // Messages from opening the damaged file are cleared, so only those of Save As are
        // compared.
        f.prompter.clear();
        const auto target = f.dir.file("copy.vdt");
        // A target that already exists must keep its three bytes.
        writeFileBytes(target, {1, 2, 3});
        EXPECT_EQ(f.doc->SaveAs(target.string(), {}, {}), SaveResult::Failed);
        auto said = c.metInTable;
        said.push_back(formatText(msg::kCopyOfDamagedTable, target.string().c_str(), path.string().c_str()));
        EXPECT_EQ(f.prompter.texts(), said);
        EXPECT_EQ(readFileBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(f.doc->GetPathName(), path.string());
        EXPECT_EQ(filesIn(f.dir.path()), (std::vector<std::string>{"copy.vdt", "run.vdt"}));

        // Save Selected Readings As runs only in the all-types window, where all three rows are
        // listed.
        if (c.window != -1)
            continue;
        f.prompter.clear();
        const auto chosen = f.dir.file("chosen.vdt");
        EXPECT_EQ(f.doc->SaveSelectedReadings(chosen.string(), keysOf(*f.list, {0, 1, 2}), {}), SaveResult::Saved);
        EXPECT_TRUE(f.prompter.texts().empty());
        // Its table is built from the readings, so the copy equals the undamaged three-type file.
        EXPECT_EQ(readFileBytes(chosen), threeTypes().bytes());
    }
}

// Save of a file whose table the file's end cuts inside its first list: the window's
// hidden columns put into that table would give it other columns (the name cut off, ended
// by the list behind it), so the table keeps its bytes and the user is told the hidden
// columns were not stored.
TEST(ReportSave, AHiddenListThatWouldChangeADamagedTablesColumnsIsNotStored)
{
    DocFixture f;
    f.profile.setInt("General", "PromptForHiddenCols", 0);
    const auto path = f.write(damaged(TableDamage::CutInsideTheFirstList));
    const auto before = readFileBytes(path);
    ASSERT_TRUE(f.open(path));
    // The columns before the save, to compare with a reopen afterwards.
    const auto columns = f.columns();
    f.prompter.clear();
    f.doc->GetFileHiddenList().push_back("Duration");
    f.doc->SetModifiedFlag();
    // Save fails and says the hidden columns were not stored; the file keeps every byte and the
    // document stays modified.
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Failed);
    EXPECT_EQ(f.prompter.texts(),
              std::vector<std::string>{formatText(msg::kHiddenColumnsNotStored, path.string().c_str())});
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_TRUE(f.doc->IsModified());
    DocFixture again;
    again.profile.setInt("General", "PromptForHiddenCols", 0);
    ASSERT_TRUE(again.open(path));
    // Reopened, the file shows the same columns as before.
    EXPECT_EQ(again.columns(), columns);
}

TEST(ReportSaveSelected, WritesTheChosenReadingsCountAndTable)
{
    DocFixture f;
    SyntheticReading paint = paintReading(2, 10.0f);
    SyntheticReading three = sampleReading(3);
    three.userFields = {{"Heat", "H"}};
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).add(paint).add(three).add(sampleReading(4));
    const auto path = f.write(file);
    ASSERT_TRUE(f.open(path));
    auto keyOf = [&](int position) {
        const CReportRow &row = f.list->row(position);
        return CReportDoc::ReadingKey{static_cast<std::uint16_t>(row.m_nReadingNo), row.m_DateTime};
    };
    // Selected in another order than the file's: the file's order wins.
    const auto target = f.dir.file("sub");
    // Keys of rows 2, 0 and 1, that is readings 3, 1 and 2.
    EXPECT_EQ(f.doc->SaveSelectedReadings(target.string(), {keyOf(2), keyOf(0), keyOf(1)}, {}), SaveResult::Saved);

    ReadingFileBuilder expected(5.0f);
    expected.add(sampleReading(1)).add(paint).add(three);
    const auto written = readFileBytes(f.dir.file("sub.vdt"));
    // The written file holds readings 1, 2 and 3 in file order, equal to a builder file of those
    // three.
    EXPECT_EQ(written, expected.bytes());
    // The 32-bit value at byte 73 must equal 3, the number of readings written.
    EXPECT_EQ(u32At(written, 73), 3u);
    EXPECT_EQ(f.opened, std::vector<std::string>{f.dir.file("sub.vdt").string()});
    // The copy is opened through openFile, and its folder is stored as the VDT file folder.
    EXPECT_EQ(f.profile.getString("Settings", "VDTFileFolder", ""), f.dir.path().string());
}

TEST(ReportSaveSelected, RefusesTheSourceAndStopsCleanly)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).add(sampleReading(2));
    const auto path = f.write(file);
    ASSERT_TRUE(f.open(path));
    const CReportRow &row = f.list->row(1);
    // Reading 2's key: its number and row 1's stamp.
    const std::vector<CReportDoc::ReadingKey> keys{{2, row.m_DateTime}};
    const auto before = readFileBytes(path);

    // RUN.vdt differs from run.vdt only in case and counts as another file, so the save goes
    // ahead.
    EXPECT_EQ(f.doc->SaveSelectedReadings((f.dir.path() / "." / "RUN.vdt").string(), keys, {}), SaveResult::Saved)
        << "another file: names differ in case";
    f.opened.clear();
    f.prompter.clear();
    // run under ./ gets .vdt added and names the source itself, so it is refused and the source is
    // left alone.
    EXPECT_EQ(f.doc->SaveSelectedReadings((f.dir.path() / "." / "run").string(), keys, {}), SaveResult::Failed);
    EXPECT_EQ(f.prompter.texts(),
              std::vector<std::string>{"The source and target file can not be the same for this operation."});
    EXPECT_EQ(readFileBytes(path), before);

    // Another program still writing the file's end, as when it appends a reading: nothing
    // is written or opened, and the user is told so in the words of Save As.
    ReadingFileBuilder longer(5.0f);
    longer.add(sampleReading(1)).add(sampleReading(2)).add(sampleReading(3));
    // Table offset of a three-reading file. Cutting 10 bytes before it leaves the third reading
    // partly written; cutting at it leaves the reading whole but no table.
    const std::uint64_t tableOfLonger = longer.build().tableOffset;
    const struct {
        const char *what;
        std::uint64_t writtenUpTo;
    } appends[] = {
        {"torn inside its reading", tableOfLonger - 10},
        {"its reading whole, not yet the table behind it", tableOfLonger},
    };
    for (const auto &append : appends) {
        SCOPED_TRACE(append.what);
        f.prompter.clear();
        ReadingFileBuilder torn = longer;
        // The half-written longer file replaces the source the window loaded.
        f.write(torn.truncateTo(append.writtenUpTo));
        ASSERT_GT(std::filesystem::file_size(path), before.size()) << "the file grew: nothing of it was cut off";
        // A one-byte target that must survive the refused save.
        writeFileBytes(f.dir.file("old.vdt"), {9});
        EXPECT_EQ(f.doc->SaveSelectedReadings(f.dir.file("old.vdt").string(), keys, {}), SaveResult::Failed);
        EXPECT_EQ(f.prompter.texts(),
                  std::vector<std::string>{formatText(msg::kSaveOfHalfWrittenFile, path.string().c_str())});
        EXPECT_EQ(readFileBytes(f.dir.file("old.vdt")), std::vector<std::uint8_t>{9});
        EXPECT_TRUE(f.opened.empty());
    }
}

// A selected reading whose record's head gives another number than its body (the number
// the report shows) is damaged: it is not written, and the user is told so, not that
// another program changed the file.
TEST(ReportSaveSelected, ADamagedRecordIsLeftOutAndSaidToBeDamaged)
{
    const struct {
        const char *what;
        std::vector<int> selected;
        std::size_t written;
    } cases[] = {
        {"with two others", {0, 1, 2}, 2},
        {"alone", {1}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DocFixture f;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1)).add(sampleReading(2)).add(sampleReading(3)).patchBodyU32(1, 4, 77);
        const auto path = f.write(file);
        ASSERT_TRUE(f.open(path));
        const auto target = f.dir.file("chosen.vdt");
        // Still Saved: the other readings are written, the damaged one is left out and named;
        // chosen alone, nothing is written.
        EXPECT_EQ(f.doc->SaveSelectedReadings(target.string(), keysOf(*f.list, c.selected), {}), SaveResult::Saved);
        const std::string to = target.string();
        // A single selection gets its own wording; otherwise the message takes a number and both
        // paths.
        EXPECT_EQ(f.prompter.texts(),
                  std::vector<std::string>{
                      c.selected.size() == 1
                          ? formatText(msg::kTheSelectedReadingDamaged, to.c_str(), path.string().c_str())
                          : formatText(msg::kSelectedReadingDamaged, 3, to.c_str(), path.string().c_str())});
        EXPECT_EQ(recordsOf(readFileBytes(target)).size(), c.written);
    }
}

TEST(ReportConvert, VersionOneFileIsReplacedInPlaceAndReopened)
{
    DocFixture f;
    SyntheticReading hidden = sampleReading(2);
    ReadingFileBuilder file(1.0f);
    file.add(sampleReading(1)).add(hidden);
    const auto path = f.write(file, "old.vdt");
    ASSERT_TRUE(f.open(path));
    // Reading 2 is hidden in the window before the conversion.
    f.list->HideRow(1);

    f.prompter.answer(PromptAnswer::No);
    // Answering No to the conversion question cancels the save.
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Cancelled);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"This file is stored in a previous version of VDT.\nIt "
                                                           "would be converted and saved to new format.\n\nDo you "
                                                           "want to continue?"});
    f.prompter.clear();
    f.prompter.answer(PromptAnswer::Yes);
    // Yes converts the file in place; the window is then closed once and the file reopened through
    // openFile under the same path.
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
    EXPECT_EQ(f.windowsClosed, 1);
    EXPECT_EQ(f.opened, std::vector<std::string>{path.string()});
    // No temporary or backup file remains beside the converted file.
    EXPECT_EQ(filesIn(f.dir.path()), std::vector<std::string>{"old.vdt"});

    const auto bytes = readFileBytes(path);
    float version = 0;
    readF32At(bytes, 0, version);
    // The converted file carries 4.0 in its version field.
    EXPECT_EQ(version, 4.0f);
    EXPECT_EQ(u32At(bytes, 171), 0x3F800000u);
    // The record count at byte 73 is 2.
    EXPECT_EQ(u32At(bytes, 73), 2u);
    const auto records = recordsOf(bytes);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1][6], 1) << "the hidden reading stays hidden";
    const auto table = tableOf(bytes);
    EXPECT_EQ(table.status, TableReadStatus::Ok);
    ASSERT_EQ(table.blocks.size(), 1u);
    // The new table holds one block, ALLOY, the type of the sample readings.
    EXPECT_EQ(table.blocks[0].type, ALLOY);

    DocFixture again;
    ASSERT_TRUE(again.open(path));
    // Reopened, only reading 1 is listed; reading 2 stays hidden.
    EXPECT_EQ(again.list->itemCount(), 1);
    EXPECT_EQ(again.cell(0, "Fe"), valueCell("70.50", "0.25"));
}

TEST(ReportConvert, FailuresLeaveTheSourceAndNoTemporaryFile)
{
    const struct {
        std::string name;
        std::function<void(ReadingFileBuilder &, const BuiltReadingFile &)> breakIt;
        std::string message;
    } cases[] = {
        {"file ends inside a body",
         [](ReadingFileBuilder &b, const BuiltReadingFile &built) { b.truncateTo(built.bodyOffsets[1] + 40); },
         "Desired length couldn't be read\nOperation will abort"},
        {"body too long", [](ReadingFileBuilder &b, const BuiltReadingFile &) { b.patchBodyU32(1, 0, 100001); },
         "Too large data for read buffer"},
        {"file ends inside the first list",
         [](ReadingFileBuilder &b, const BuiltReadingFile &built) { b.truncateTo(built.tableOffset + 6); },
         "Unexpected EOF [R201]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DocFixture f;
        ReadingFileBuilder file(1.0f);
        file.add(sampleReading(1)).add(sampleReading(2));
        const auto good = f.write(file, "old.vdt");
        ASSERT_TRUE(f.open(good));
        // The file is damaged after the window opened on the good one.
        c.breakIt(file, file.build());
        const auto path = f.write(file, "old.vdt");
        const auto before = readFileBytes(path);
        // Converts directly to new.vdt, without the questions OnFileSave asks.
        EXPECT_EQ(f.doc->ConvertFileV1(path.string(), f.dir.file("new.vdt").string(), {}), SaveResult::Failed);
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(readFileBytes(path), before);
        // new.vdt must not remain after a failure.
        EXPECT_EQ(filesIn(f.dir.path()), std::vector<std::string>{"old.vdt"});
        EXPECT_TRUE(f.opened.empty());
    }
}

TEST(ReportConvert, ZeroLengthBeforeFurtherReadingsLeavesTheSource)
{
    DocFixture f;
    ReadingFileBuilder file(1.0f);
    file.add(sampleReading(1)).add(sampleReading(2)).add(sampleReading(3));
    const auto good = f.write(file, "old.vdt");
    ASSERT_TRUE(f.open(good));
    const BuiltReadingFile built = file.build();
    // Body 1 claims a length of 0 while reading 3 still lies behind it.
    file.patchBodyU32(1, 0, 0);
    const auto path = f.write(file, "old.vdt");
    const auto before = readFileBytes(path);
    f.prompter.answer(PromptAnswer::Yes); // saved over the file that changed behind the report
    f.prompter.answer(PromptAnswer::Yes); // converted
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Failed);
    // Three prompts: writing over the changed file, the conversion question, then the refusal.
    ASSERT_EQ(f.prompter.texts().size(), 3u);
    // The refusal names the file and the offset of the second body in the unchanged layout.
    EXPECT_EQ(f.prompter.texts()[2], formatText(msg::kConversionWouldLoseReadings, path.string().c_str(),
                                                static_cast<unsigned long long>(built.bodyOffsets[1])));
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_EQ(filesIn(f.dir.path()), std::vector<std::string>{"old.vdt"});
    EXPECT_TRUE(f.opened.empty());
    EXPECT_EQ(f.windowsClosed, 0);

    // Zeros to the end of the file lose nothing: the conversion goes on as without a table.
    ReadingFileBuilder padded(1.0f);
    // One reading, no table, then twelve zero bytes.
    padded.add(sampleReading(1)).noTable().addRaw(std::vector<std::uint8_t>(12, 0));
    f.reset();
    f.prompter.clear();
    const auto paddedPath = f.write(padded, "padded.vdt");
    ASSERT_TRUE(f.open(paddedPath));
    EXPECT_EQ(f.doc->ConvertFileV1(paddedPath.string(), f.dir.file("new.vdt").string(), {}), SaveResult::Saved);
    // Only the missing table is reported, and the one reading is written.
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Unexpected Header"});
    EXPECT_EQ(recordsOf(readFileBytes(f.dir.file("new.vdt"))).size(), 1u);
}

// Old bodies count their user fields in an unsigned byte. The converted file keeps the 127
// that its own report shows, and one message names the readings that lost the rest.
TEST(ReportConvert, UserFieldsPastWhatTheReportShowsAreLeftOutWithOneMessage)
{
    DocFixture f;
    ReadingFileBuilder file(1.0f);
    // 130 and 128 fields go past 127 and 20 does not, so reading 1 loses 3 and reading 3 loses 1,
    // while reading 2 is not named.
    for (const auto &[number, count] : {std::pair{1u, 130}, std::pair{2u, 20}, std::pair{3u, 128}}) {
        SyntheticReading r = sampleReading(number);
        r.userFields.clear();
        for (int i = 0; i < count; ++i)
            r.userFields.push_back({"Field" + std::to_string(i), "v" + std::to_string(i)});
        file.add(r);
    }
    const auto path = f.write(file, "old.vdt");
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.doc->ConvertFileV1(path.string(), f.dir.file("new.vdt").string(), {}), SaveResult::Saved);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"A reading of the current file version holds at most 127 "
                                                           "user fields.\nThe user fields after them were left out of "
                                                           "these readings:\nReading 1: 3 left out\nReading 3: 1 left out"});
    f.reset();
    f.prompter.clear();
    ASSERT_TRUE(f.open(f.dir.file("new.vdt")));
    ASSERT_EQ(f.list->itemCount(), 3);
    // Each reopened row keeps at most 127 user field names.
    for (const auto &[row, count] : {std::pair{0, 127u}, std::pair{1, 20u}, std::pair{2, 127u}})
        EXPECT_EQ(f.list->row(row).m_UserFieldNames.size(), count) << "row " << row;
    // Field126 is the 127th field, the last one kept.
    EXPECT_EQ(f.cell(0, "Field126"), "v126");
}

TEST(ReportConvert, MissingTableStillGivesAReadableFile)
{
    DocFixture f;
    ReadingFileBuilder file(1.0f);
    file.add(sampleReading(1)).noTable();
    const auto path = f.write(file, "old.vdt");
    ASSERT_TRUE(f.open(path));
    EXPECT_EQ(f.doc->ConvertFileV1(path.string(), f.dir.file("new.vdt").string(), {}), SaveResult::Saved);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Unexpected Header"});
    const auto table = tableOf(readFileBytes(f.dir.file("new.vdt")));
    EXPECT_EQ(table.status, TableReadStatus::Ok);
    // With no table in the source, the conversion writes one from the readings' result names.
    EXPECT_EQ(table.results, (NameList{"Fe", "Ni"}));
}

TEST(ReportFile, PrintHeaderAndFooterAndColumnOrder)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    file.add(sampleReading(1)).printHeader("ACME");
    const auto path = f.write(file);
    ASSERT_TRUE(f.open(path));
    std::array<std::uint8_t, 256> block{};
    // A 256-byte block: the header text at its start is read back.
    ASSERT_TRUE(f.doc->ReadPrintHeaderFooter(block));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(block.data())), "ACME");
    block.fill(0);
    // The header bytes are cleared and a footer is placed at byte 128.
    std::memcpy(block.data() + 128, "Footer", 6);
    ASSERT_TRUE(f.doc->WritePrintHeaderFooter(block));
    ReadingFileBuilder expected(5.0f);
    expected.add(sampleReading(1)).printFooter("Footer");
    // The file must then equal one built with only that footer, so the block is written in place.
    EXPECT_EQ(readFileBytes(path), expected.bytes());

    f.doc->SaveColumnOrder({2, 0, 1});
    EXPECT_EQ(f.profile.getInt("ColumnOrder", "ColumnCount", 0), 3);
    // Stored as the count and a binary value of four bytes per index, lowest byte first: 2, 0 and
    // 1.
    EXPECT_EQ(*f.profile.getBinary("ColumnOrder", "theOrder"),
              (std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
}
