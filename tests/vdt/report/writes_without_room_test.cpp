// Saves and workbook exports that find no room for what they write, on a real full disk
// (a small file system filled to its last block) and over the file size limit: the box
// gives the system's reason, an existing file under the name keeps every byte, also where
// it is rewritten in place (it has a second name), and no temporary file stays behind.

#include "report_doc_fixture.h"

#include "support/file_size_limit.h"
#include "support/full_disk.h"
#include "support/scratch_folder.h"
#include "support/workbook_readers.h"

#include "common/text.h"
#include "vdt/framework/messages.h"
#include "vdt/report/excel_export.h"
#include "vdt/report/export_file.h"
#include "vdt/report/messages.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

namespace {

// Notes what a folder holds whenever a box comes up: a program may be ended while it shows.
class FolderWatchingPrompter : public ScriptedPrompter {
public:
    explicit FolderWatchingPrompter(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    using ScriptedPrompter::ask;
    PromptAnswer ask(const Prompt &prompt) override
    {
        filesWhileShown.push_back(filesIn(m_folder));
        return ScriptedPrompter::ask(prompt);
    }
    std::vector<std::vector<std::string>> filesWhileShown;

private:
    std::filesystem::path m_folder;
};

// Where a file cannot grow: a real full disk, or the file size limit of the process.
class NoRoom {
public:
    virtual ~NoRoom() = default;
    // The folder the files go in.
    virtual std::filesystem::path folder() const = 0;
    // Takes the room away; true when it is gone.
    virtual bool take() = 0;
    virtual void giveBack() = 0;
    virtual int error() const = 0;
};

class FullDiskRoom : public NoRoom {
public:
    explicit FullDiskRoom(const std::filesystem::path &where) : m_disk(where, 512 * 1024)
    {
        if (m_disk.mounted())
            std::filesystem::create_directory(folder());
    }
    bool mounted() const { return m_disk.mounted(); }
    const std::string &whyNot() const { return m_disk.whyNot(); }
    std::filesystem::path folder() const override { return m_disk.path() / "files"; }
    bool take() override { return m_disk.fill(); }
    void giveBack() override { m_disk.empty(); }
    int error() const override { return ENOSPC; }

private:
    FullDisk m_disk;
};

class SizeLimitRoom : public NoRoom {
public:
    explicit SizeLimitRoom(std::filesystem::path folder) : m_folder(std::move(folder))
    {
        std::filesystem::create_directory(m_folder);
    }
    std::filesystem::path folder() const override { return m_folder; }
    bool take() override
    {
        m_limit.emplace(4096);
        return true;
    }
    void giveBack() override { m_limit.reset(); }
    int error() const override { return EFBIG; }

private:
    std::filesystem::path m_folder;
    std::optional<FileSizeLimit> m_limit;
};

// A report of many readings, so that what the saves write is far larger than the files
// they write over.
ReadingFileBuilder manyReadings()
{
    ReadingFileBuilder file(5.0f);
    for (std::uint32_t n = 1; n <= 60; ++n)
        file.add(sampleReading(n));
    return file;
}

// Each way a report writes a reading file, over a small file that has a second name, so
// that it is rewritten in place.
void reportSavesWithoutRoom(NoRoom &room)
{
    const std::string reason = std::strerror(room.error());
    const struct {
        const char *what;
        std::function<SaveResult(DocFixture &, const std::string &target)> save;
    } cases[] = {
        {"Save As", [](DocFixture &f, const std::string &target) { return f.doc->SaveAs(target, {}, {}); }},
        {"Save Selected Readings As",
         [](DocFixture &f, const std::string &target) {
             std::vector<CReportDoc::ReadingKey> keys;
             for (int i = 0; i < f.list->itemCount(); ++i) {
                 const CReportRow &row = f.list->rowWithoutTexts(i);
                 keys.push_back({static_cast<std::uint16_t>(row.m_nReadingNo), row.m_DateTime});
             }
             return f.doc->SaveSelectedReadings(target, keys, {});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DocFixture f;
        ASSERT_TRUE(f.open(f.write(manyReadings())));
        f.list->HideRow(0);
        f.doc->SetModifiedFlag();
        const auto target = room.folder() / "old.vdt";
        const std::vector<std::uint8_t> old(300, 0x5A);
        writeFileBytes(target, old);
        std::filesystem::create_hard_link(target, room.folder() / "second.vdt");
        ASSERT_TRUE(room.take());

        EXPECT_EQ(c.save(f, target.string()), SaveResult::Failed);
        room.giveBack();
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{formatText(msg::kFileNotWritten, reason.c_str())});
        EXPECT_EQ(readFileBytes(target), old);
        EXPECT_EQ(filesIn(room.folder()), (std::vector<std::string>{"old.vdt", "second.vdt"}));
        EXPECT_EQ(f.doc->GetPathName(), f.dir.file("run.vdt").string());
        EXPECT_TRUE(f.doc->IsModified());
        std::filesystem::remove(target);
        std::filesystem::remove(room.folder() / "second.vdt");
    }

    // Save over the report's own file, which has a second name and grows by the names of
    // the columns it hides.
    DocFixture f;
    const auto own = room.folder() / "run.vdt";
    manyReadings().writeTo(own);
    std::filesystem::create_hard_link(own, room.folder() / "second.vdt");
    ASSERT_TRUE(f.open(own));
    for (int i = 0; i < 400; ++i)
        f.doc->GetFileHiddenList().push_back(formatText("Hidden column %03d", i));
    f.doc->SetModifiedFlag();
    const auto before = readFileBytes(own);
    ASSERT_TRUE(room.take());
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Failed);
    room.giveBack();
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{formatText(msg::kFileNotWritten, reason.c_str())});
    EXPECT_EQ(readFileBytes(own), before);
    EXPECT_TRUE(f.doc->IsModified());
    EXPECT_EQ(filesIn(room.folder()), (std::vector<std::string>{"run.vdt", "second.vdt"}));
}

// The workbook of a report written where it finds no room: into a new name, over an older
// workbook, and over an older workbook with a second name (rewritten in place through a
// scratch file, which goes too).
void workbooksWithoutRoom(NoRoom &room, const std::filesystem::path &scratchFolder)
{
    DocFixture f;
    const std::string source = f.write(manyReadings()).string();
    const std::string reason = std::strerror(room.error());
    const std::vector<std::uint8_t> older(200, 0x33);
    for (const int names : {0, 1, 2}) {
        SCOPED_TRACE(names == 0 ? "new file" : names == 1 ? "older workbook" : "older workbook with a second name");
        const auto target = room.folder() / "book.xlsx";
        std::vector<std::string> expected;
        if (names > 0) {
            writeFileBytes(target, older);
            expected.push_back("book.xlsx");
        }
        if (names > 1) {
            std::filesystem::create_hard_link(target, room.folder() / "second.xlsx");
            expected.push_back("second.xlsx");
        }
        FolderWatchingPrompter prompter(room.folder());
        ASSERT_TRUE(room.take());
        CExcelExport workbook(CExcelExport::kDownloadLayout, f.profile, prompter);
        EXPECT_FALSE(workbook.Export(source, target.string(), nullptr, {}));
        room.giveBack();
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{formatText(msg::kWorkbookNotWritten,
                                                                        target.string().c_str(), reason.c_str())});
        EXPECT_EQ(prompter.filesWhileShown, std::vector<std::vector<std::string>>{expected});
        EXPECT_EQ(filesIn(room.folder()), expected);
        if (names > 0) {
            EXPECT_EQ(readFileBytes(target), older);
        }
        EXPECT_EQ(filesIn(scratchFolder), std::vector<std::string>{});
    }
}

// The folder the workbook library keeps its own files in (the system's temporary folder)
// finds no room, while the workbook's own folder has plenty: the export fails with the
// system's reason (for a full disk, with that folder's name), and an older workbook keeps
// every byte and every reading. `take` takes
// the room away once the older workbook is written, given the size of its sheet's XML;
// `giveBack` returns it.
void workbookWhoseLibraryFilesFindNoRoom(const std::function<bool(std::uintmax_t sheetBytes)> &take,
                                         const std::function<void()> &giveBack,
                                         const std::filesystem::path &scratchFolder, int error,
                                         std::uintmax_t largestFile = 0)
{
    DocFixture f;
    ReadingFileBuilder file(5.0f);
    for (std::uint32_t n = 1; n <= 200; ++n)
        file.add(sampleReading(n));
    const std::string source = f.write(file).string();
    const auto target = f.dir.file("run.xlsx");
    {
        CExcelExport older(CExcelExport::kDownloadLayout, f.profile, f.prompter);
        ASSERT_TRUE(older.Export(source, target.string(), nullptr, {}));
    }
    // Only the library's own files pass that size: the workbook itself would fit.
    if (largestFile > 0) {
        ASSERT_LT(std::filesystem::file_size(target), largestFile);
    }
    const auto before = readFileBytes(target);
    const auto cells = openpyxlCells(target);
    ASSERT_TRUE(cells.has_value());
    ASSERT_THAT(cellValues(*cells), testing::HasSubstr(",200,"));

    FolderWatchingPrompter prompter(f.dir.path());
    ASSERT_TRUE(take(firstSheetBytes(target)));
    CExcelExport workbook(CExcelExport::kDownloadLayout, f.profile, prompter);
    EXPECT_FALSE(workbook.Export(source, target.string(), nullptr, {}));
    giveBack();
    std::string why = std::strerror(error);
    if (error == ENOSPC)
        why += "\n" + formatText(msg::kSheetWrittenFirstIn, scratchFolder.string().c_str());
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{formatText(msg::kWorkbookNotWritten, target.string().c_str(), why.c_str())});
    EXPECT_EQ(readFileBytes(target), before);
    EXPECT_EQ(openpyxlCells(target), cells);
    const std::vector<std::string> folder{"run.vdt", "run.xlsx"};
    EXPECT_EQ(prompter.filesWhileShown, std::vector<std::vector<std::string>>{folder});
    EXPECT_EQ(filesIn(f.dir.path()), folder);
    EXPECT_EQ(filesIn(scratchFolder), std::vector<std::string>{});
}

} // namespace

TEST(WritesWithoutRoom, WorkbookWhoseLibraryFilesFindAFullDiskKeepsTheOlderWorkbook)
{
    TempDir dir;
    FullDisk disk(dir.file("disk"), 512 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no full disk to write on: " << disk.whyNot();
    ScratchFolder scratch(disk.path() / "tmp");
    // The library writes the rows into one file while the cells come, then copies them into
    // the sheet's XML, beside that file, while it packs the workbook.
    const struct {
        const char *what;
        double sheetsLeft;
    } cases[] = {{"full", 0}, {"room for the rows alone", 1.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        workbookWhoseLibraryFilesFindNoRoom(
            [&](std::uintmax_t sheetBytes) {
                return sheetBytes > 0 && disk.fill(static_cast<std::size_t>(c.sheetsLeft * double(sheetBytes)));
            },
            [&] { disk.empty(); }, scratch.path(), ENOSPC);
    }
}

TEST(WritesWithoutRoom, WorkbookWhoseLibraryFilesPassTheFileSizeLimitKeepsTheOlderWorkbook)
{
    TempDir dir;
    ScratchFolder scratch(dir.file("scratch"));
    // `ulimit -f 16`
    constexpr rlim_t kLimit = 16 * 1024;
    std::optional<FileSizeLimit> limit;
    workbookWhoseLibraryFilesFindNoRoom(
        [&](std::uintmax_t) {
            limit.emplace(kLimit);
            return true;
        },
        [&] { limit.reset(); }, scratch.path(), EFBIG, kLimit);
}

TEST(WritesWithoutRoom, ReportSavesOnAFullDiskKeepTheFileTheyWriteOver)
{
    TempDir dir;
    FullDiskRoom room(dir.file("disk"));
    if (!room.mounted())
        GTEST_SKIP() << "no full disk to write on: " << room.whyNot();
    reportSavesWithoutRoom(room);
}

TEST(WritesWithoutRoom, ReportSavesOverTheFileSizeLimitKeepTheFileTheyWriteOver)
{
    TempDir dir;
    SizeLimitRoom room(dir.file("files"));
    reportSavesWithoutRoom(room);
}

TEST(WritesWithoutRoom, WorkbookOnAFullDiskGivesTheReasonAndLeavesNoTemporaryFile)
{
    TempDir dir;
    ScratchFolder scratch(dir.file("scratch"));
    FullDiskRoom room(dir.file("disk"));
    if (!room.mounted())
        GTEST_SKIP() << "no full disk to write on: " << room.whyNot();
    workbooksWithoutRoom(room, scratch.path());
}

TEST(WritesWithoutRoom, WorkbookOverTheFileSizeLimitGivesTheReasonAndLeavesNoTemporaryFile)
{
    TempDir dir;
    ScratchFolder scratch(dir.file("scratch"));
    SizeLimitRoom room(dir.file("files"));
    workbooksWithoutRoom(room, scratch.path());
}
