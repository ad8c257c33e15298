// Reads that race with another program's writer: a record rewritten while an export reads
// the rows, or by a writer that puts the file's modification time back, never gives the
// report a row of the file as it is now beside rows of the file as it was, and an export
// or copy that would hold one is not made. A save that read the file while another
// program wrote it writes nothing of what it read, and asks again.

#include "changed_reading_file.h"

#include "support/child_program.h"
#include "support/coarse_time_disk.h"
#include "support/held_read.h"

#include "common/file_messages.h"
#include "common/text.h"
#include "vdt/report/excel_export.h"
#include "vdt/report/export_choice.h"
#include "vdt/report/export_file.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_commands.h"

#include <numeric>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kReadings = 1000;
constexpr int kRewritten = 990; // the reading another program rewrites
constexpr int kRowsShownAtOnce = 10;

// The file with reading kRewritten holding new values under its own number and stamp.
ReadingFileBuilder withRewrittenReading()
{
    return operatorReadings(kReadings, [](SyntheticReading &r, int n) {
        if (n == kRewritten)
            r.results[0].value = 99.0f;
    });
}

ExportChoice everything()
{
    ExportChoice all;
    all.m_bAll = true;
    return all;
}

std::optional<std::string> copyOf(const DocFixture &f, const std::vector<int> &rows)
{
    return BuildCopyText(*f.list, rows, f.doc->GetResultNames(), f.doc->GetSeparator());
}

} // namespace

// The other program writes while the export's first read of the rows waits, after every
// check the export made before reading.
TEST(ReportFileRace, ARewriteWhileAnExportReadsTheRowsIsNotExported)
{
    for (const bool keepTime : {false, true}) {
        SCOPED_TRACE(keepTime ? "the time put back" : "a new time");
        DocFixture f;
        const auto path = f.write(operatorReadings(kReadings));
        const auto incoming = withRewrittenReading().writeTo(f.dir.file("incoming.vdt"));
        const BuiltReadingFile built = withRewrittenReading().build();
        const std::uint64_t offset = built.recordOffsets[kRewritten - 1];
        const std::uint64_t length = built.recordOffsets[kRewritten] - offset;
        std::vector<std::string> args{path.string(), incoming.string(), std::to_string(offset), std::to_string(length)};
        if (keepTime)
            args.push_back("keep-time");
        // Reads are held only through descriptors opened after the other program asked.
        ChildProgram other(REWRITE_ON_READ, args);
        if (other.firstLine() != "ready") {
            if (other.end() == 2)
                GTEST_SKIP() << "the system holds no reads for this account";
            FAIL() << other.allStderr();
        }
        ASSERT_TRUE(f.open(path, -1, kRowsShownAtOnce));
        nextTick();
        writeFileBytes(path.string() + ".go", {});

        const auto out = f.dir.file("out.csv");
        EXPECT_EQ(f.doc->ExportData(out.string(), everything(), *f.list, allColumns(*f.list), {}), kExportFailed);
        EXPECT_EQ(other.end(), 0) << "the other program wrote while the rows were read";
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{changedMessage(path)});
        EXPECT_FALSE(std::filesystem::exists(out));
        // Copy afterwards shows none of the new values either.
        EXPECT_FALSE(copyOf(f, {0, kRewritten - 1}));
        EXPECT_NE(f.cell(kRewritten - 1, "Fe"), valueCell("99.00", "0.25"));
    }
}

// Spectra and workbook exports read the records from the file by its name: a write while
// they read (here: after the first reading) leaves no file.
TEST(ReportFileRace, ExportsThatReadTheFileByItsNameAreNotWrittenWhenItChangesMeanwhile)
{
    const struct {
        const char *what;
        std::function<bool(DocFixture &, const ExportHooks &)> exported; // true when a file was written
        const char *file;
    } exports[] = {
        {"spectra",
         [](DocFixture &f, const ExportHooks &hooks) {
             return f.doc->ExportSpectra(f.dir.file("s.csv").string(), everything(), hooks) == kExportDone;
         },
         "s.csv"},
        {"workbook",
         [](DocFixture &f, const ExportHooks &hooks) {
             CExcelExport workbook(CExcelExport::kReportLayout, f.profile, f.prompter);
             workbook.SetReportColumns(f.list->columnHeaders(), f.doc->GetResultNames());
             const ExportChoice all = everything();
             return workbook.Export(f.doc->GetPathName(), f.dir.file("w.xlsx").string(), &all, hooks);
         },
         "w.xlsx"},
    };
    for (const auto &e : exports) {
        SCOPED_TRACE(e.what);
        DocFixture f;
        const auto path = f.write(operatorReadings(kReadings));
        ASSERT_TRUE(f.open(path));
        nextTick();
        bool rewritten = false;
        ExportHooks hooks;
        hooks.pump = [&] {
            if (!rewritten)
                rewritten = rewriteRecordInPlace(path, withRewrittenReading(), kRewritten - 1, false) == 0;
        };
        hooks.sourceUnchanged = [&f] { return f.doc->CheckFileUnchanged(); };
        EXPECT_FALSE(e.exported(f, hooks));
        EXPECT_TRUE(rewritten);
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{changedMessage(path)});
        EXPECT_FALSE(std::filesystem::exists(f.dir.file(e.file)));
    }
}

TEST(ReportFileRace, ARewriteThatPutsTheTimeBackIsFoundByTheRecordsBytes)
{
    DocFixture f;
    const auto path = f.write(operatorReadings(200));
    ASSERT_TRUE(f.open(path, -1, kRowsShownAtOnce));
    nextTick();
    // Reading 160 with new values under its own number and stamp, the time as it was.
    ASSERT_EQ(rewriteRecordInPlace(path, operatorReadings(200, [](SyntheticReading &r, int n) {
                                       if (n == 160)
                                           r.results[0].value = 99.0f;
                                   }),
                                   159, true),
              0);
    EXPECT_TRUE(copyOf(f, {0, 100})) << "readings still as they were read";
    EXPECT_FALSE(copyOf(f, {0, 159}));
    EXPECT_TRUE(f.list->row(159).m_bTextsLost);
    // Save asks before writing into it.
    f.prompter.answer(PromptAnswer::No);
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Cancelled);
    EXPECT_EQ(f.prompter.texts(),
              std::vector<std::string>{formatText(msg::kWriteOverChangedFile, path.string().c_str())});
}

// What changes a file's status-change time but not its bytes: the report goes on showing
// its readings. A touch moves the modification time, which the report takes for a write.
TEST(ReportFileRace, ChangesOfTheFilesNamesOrModeLeaveItsRowsReadable)
{
    const struct {
        const char *what;
        const char *command; // %s is the file
        bool rowsReadable;
    } cases[] = {
        {"moved away and back", "mv %s %s.x && mv %s.x %s", true},
        {"mode changed", "chmod 600 %s", true},
        {"a second name made", "ln %s %s.link", true},
        {"deleted", "rm %s", true},
        {"another file saved over its name", "cp %s %s.new && mv %s.new %s", true},
        {"touched, same bytes", "touch %s", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DocFixture f;
        const auto path = f.write(operatorReadings(40));
        ASSERT_TRUE(f.open(path));
        nextTick();
        std::string command = c.command;
        for (auto at = command.find("%s"); at != std::string::npos; at = command.find("%s"))
            command.replace(at, 2, q(path));
        ASSERT_EQ(runOtherProgram(command), 0);
        EXPECT_EQ(f.list->BuildAllRows(), c.rowsReadable);
        EXPECT_EQ(copyOf(f, {0, 39}).has_value(), c.rowsReadable);
        EXPECT_TRUE(f.prompter.texts().empty());
    }
}

namespace {

constexpr int kSaved = 200;
constexpr int kRewrittenWhileSaved = 100;

// The file with the user's edit of reading 1 and another program's new values of reading
// kRewrittenWhileSaved, as far as each is given.
ReadingFileBuilder savedReadings(bool edit, bool rewrite)
{
    return operatorReadings(kSaved, [edit, rewrite](SyntheticReading &r, int n) {
        if (edit && n == 1)
            r.userFields[0].value = "A-edit";
        if (rewrite && n == kRewrittenWhileSaved)
            r.results[0].value = 99.0f;
    });
}

struct SaveWhileRewritten {
    const char *what;
    bool keepTime; // the other program puts the modification time back
    PromptAnswer answer;
};
const SaveWhileRewritten kSavesWhileRewritten[] = {
    {"a new time, saved again", false, PromptAnswer::Yes},
    {"the time put back, not saved", true, PromptAnswer::No},
};

// How a test has another program rewrite reading kRewrittenWhileSaved in place of the
// report's file once the report's Save (which it runs, into result) has read every byte
// before `from`. Nothing, or why the system cannot make it certain.
using SaveWhileRewriting = std::function<std::optional<std::string>(
    DocFixture &, const std::filesystem::path &, std::uint64_t from, bool keepTime, SaveResult &result)>;

// A report of kSaved readings whose reading 1 the user edited, saved while another
// program rewrites the record behind kRewrittenWhileSaved's; the report's file is `file`
// where given. False with the reason when the race cannot be made certain.
std::optional<std::string> expectTheRewriteKept(const SaveWhileRewritten &c, const SaveWhileRewriting &saveWhileRewriting,
                                                const std::filesystem::path &file = {})
{
    SCOPED_TRACE(c.what);
    DocFixture f;
    const auto path = file.empty() ? f.write(savedReadings(false, false)) : savedReadings(false, false).writeTo(file);
    EXPECT_TRUE(f.open(path));
    EXPECT_TRUE(EndCellEdit(*f.list, *f.doc, 0, f.list->FindColumn("Operator"), "A-edit", "op1"));
    const std::uint64_t recordEnd = savedReadings(false, false).build().recordOffsets[kRewrittenWhileSaved];
    // The file system's clock moves on from the load's writes.
    nextTick();

    f.prompter.answer(c.answer);
    SaveResult result = SaveResult::Failed;
    if (auto refused = saveWhileRewriting(f, path, recordEnd, c.keepTime, result))
        return refused;
    // The save read the old record, then found the file changed: it asks, as over any
    // file another program changed, and reads it again on Yes.
    EXPECT_EQ(f.prompter.texts(),
              std::vector<std::string>{formatText(msg::kWriteOverChangedFile, path.string().c_str())});
    if (c.answer == PromptAnswer::Yes) {
        EXPECT_EQ(result, SaveResult::Saved);
        EXPECT_EQ(readFileBytes(path), savedReadings(true, true).bytes()) << "the edit beside the other write";
        EXPECT_FALSE(f.doc->IsModified());
    } else {
        EXPECT_EQ(result, SaveResult::Cancelled);
        EXPECT_EQ(readFileBytes(path), savedReadings(false, true).bytes()) << "the other program's file";
        EXPECT_TRUE(f.doc->IsModified());
    }
    return std::nullopt;
}

} // namespace

// The system holds the save's first read past the record until the other program wrote
// (fanotify), which needs the right to hold reads.
TEST(ReportFileRace, AWriteWhileSaveReadsTheFileIsKeptAndAskedAbout)
{
    for (const SaveWhileRewritten &c : kSavesWhileRewritten) {
        const auto refused = expectTheRewriteKept(c, [](DocFixture &f, const std::filesystem::path &path,
                                                        std::uint64_t from, bool keepTime,
                                                        SaveResult &result) -> std::optional<std::string> {
            const auto incoming = savedReadings(false, true).writeTo(f.dir.file("incoming.vdt"));
            const std::uint64_t offset = savedReadings(false, true).build().recordOffsets[kRewrittenWhileSaved - 1];
            std::vector<std::string> args{path.string(), incoming.string(), std::to_string(offset),
                                          std::to_string(from - offset), "from=" + std::to_string(from)};
            if (keepTime)
                args.push_back("keep-time");
            ChildProgram other(REWRITE_ON_READ, args);
            if (other.firstLine() != "ready") {
                if (other.end() == 2)
                    return "the system holds no reads for this account";
                ADD_FAILURE() << other.allStderr();
                return std::nullopt;
            }
            writeFileBytes(path.string() + ".go", {});
            result = f.doc->OnFileSave({}, {});
            EXPECT_EQ(other.end(), 0) << "the other program wrote while the save read";
            return std::nullopt;
        });
        if (refused)
            GTEST_SKIP() << *refused;
    }
}

// Its twin for every account: the saving thread's own reads are held (seccomp), and the
// other program is a shell's dd.
TEST(ReportFileRace, AWriteWhileSaveReadsTheFileIsKeptAndAskedAboutOnAnyAccount)
{
    for (const SaveWhileRewritten &c : kSavesWhileRewritten) {
        const auto refused = expectTheRewriteKept(c, [](DocFixture &f, const std::filesystem::path &path,
                                                        std::uint64_t from, bool keepTime,
                                                        SaveResult &result) -> std::optional<std::string> {
            const HeldRead held = runHoldingARead(
                path, from,
                [&] {
                    EXPECT_EQ(rewriteRecordInPlace(path, savedReadings(false, true), kRewrittenWhileSaved - 1, keepTime),
                              0);
                },
                [&] { result = f.doc->OnFileSave({}, {}); });
            if (held == HeldRead::Refused)
                return "the system gives no notice of a thread's reads";
            EXPECT_EQ(held, HeldRead::Held) << "the other program wrote while the save read";
            return std::nullopt;
        });
        if (refused)
            GTEST_SKIP() << *refused;
    }
}

// The other program writes once Save has read every record and holds the new file whole
// and synced, the last moment before the rename; for a file with a second name, which is
// written in place, also before the safety copy took its name. Save then finds the file
// changed all the same, writes nothing over it, and asks.
TEST(ReportFileRace, AWriteAfterSaveReadTheFileIsKeptAndAskedAbout)
{
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "a second name: written in place" : "renamed over");
        for (const SaveWhileRewritten &c : kSavesWhileRewritten) {
            const auto refused = expectTheRewriteKept(c, [&](DocFixture &f, const std::filesystem::path &path,
                                                             std::uint64_t, bool keepTime,
                                                             SaveResult &result) -> std::optional<std::string> {
                if (secondName)
                    std::filesystem::create_hard_link(path, f.dir.file("second.vdt"));
                const HeldRead held = runHoldingACall(
                    __NR_fsync,
                    [](int fd) {
                        struct stat st {};
                        return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
                    },
                    [&] {
                        EXPECT_EQ(
                            rewriteRecordInPlace(path, savedReadings(false, true), kRewrittenWhileSaved - 1, keepTime),
                            0);
                    },
                    [&] { result = f.doc->OnFileSave({}, {}); });
                if (held == HeldRead::Refused)
                    return "the system gives no notice of a thread's calls";
                EXPECT_EQ(held, HeldRead::Held) << "the other program wrote while the save synced its file";
                if (secondName) {
                    EXPECT_EQ(readFileBytes(f.dir.file("second.vdt")), readFileBytes(path));
                }
                return std::nullopt;
            });
            if (refused)
                GTEST_SKIP() << *refused;
        }
    }
}

namespace {

// Another program rewrites a record with as many bytes once Save has read the file and
// holds its new file whole and synced (for a file with a second name, written in place,
// also before the safety copy took its name), all in the second the file was written and
// read in. On a disk that keeps whole seconds the file's times stay as they were: Save's
// last check weighs the bytes, writes nothing over the other program's, and asks. Gives
// for each round whether the rewrite left the file's times as they were; `refused` says
// why the system could not hold the save where it must.
std::vector<bool> expectARewriteInTheSecondOfTheSaveKept(const std::filesystem::path &folder, bool wholeSeconds,
                                                         std::optional<std::string> &refused)
{
    std::vector<bool> hidden;
    int files = 0;
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "a second name: written in place" : "renamed over");
        for (const SaveWhileRewritten &c : kSavesWhileRewritten) {
            hidden.push_back(roundsInOneSecond(folder, wholeSeconds, files, ".vdt", [&](const std::filesystem::path &file) {
                const auto second = file.string() + ".second";
                bool timesKept = false;
                refused = expectTheRewriteKept(
                    c,
                    [&](DocFixture &f, const std::filesystem::path &path, std::uint64_t, bool keepTime,
                        SaveResult &result) -> std::optional<std::string> {
                        if (secondName)
                            std::filesystem::create_hard_link(path, second);
                        const HeldRead held = runHoldingACall(
                            __NR_fsync,
                            [](int fd) {
                                struct stat st {};
                                return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
                            },
                            [&] {
                                const auto before = fileIdentityOf(path.string());
                                EXPECT_EQ(rewriteRecordInPlace(path, savedReadings(false, true),
                                                               kRewrittenWhileSaved - 1, keepTime),
                                          0);
                                timesKept = fileIdentityOf(path.string()) == before;
                            },
                            [&] { result = f.doc->OnFileSave({}, {}); });
                        if (held == HeldRead::Refused)
                            return "the system gives no notice of a thread's calls";
                        EXPECT_EQ(held, HeldRead::Held) << "the other program wrote while the save synced its file";
                        return std::nullopt;
                    },
                    file);
                std::filesystem::remove(second);
                return timesKept || refused;
            }));
            if (refused)
                return hidden;
        }
    }
    return hidden;
}

} // namespace

TEST(ReportFileRace, ARewriteInTheSecondOfTheSaveIsKeptAndAskedAboutOnADiskThatKeepsWholeSeconds)
{
    TempDir dir;
    CoarseTimeDisk disk(dir.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    std::optional<std::string> refused;
    const std::vector<bool> hidden = expectARewriteInTheSecondOfTheSaveKept(disk.path(), true, refused);
    if (refused)
        GTEST_SKIP() << *refused;
    // Every rewrite left the file's times as they were at least once: only its bytes told.
    EXPECT_EQ(hidden, std::vector<bool>(4, true));
}

// The same in the test's own folder, whatever step its file system keeps.
TEST(ReportFileRace, ARewriteInTheStepOfTheSaveIsKeptAndAskedAbout)
{
    TempDir dir;
    std::optional<std::string> refused;
    expectARewriteInTheSecondOfTheSaveKept(dir.path(), false, refused);
    if (refused)
        GTEST_SKIP() << *refused;
}

// Another program adds a reading to the report's file, in place: it writes the header of
// the longer file first, then the reading and the name table behind it. Save, answered
// Yes over the changed file, meets it half written (the header of one reading more, the
// old records and table) and writes nothing: written back, that header would point past
// the end of the file, which would no longer open. Once the other program is done, Save
// writes the user's edit into its file.
TEST(ReportFileRace, AFileMetHalfWrittenIsNotSaved)
{
    DocFixture f;
    const auto path = f.write(savedReadings(false, false));
    ASSERT_TRUE(f.open(path));
    ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 0, f.list->FindColumn("Operator"), "A-edit", "op1"));
    nextTick();
    const std::vector<std::uint8_t> longer = operatorReadings(kSaved + 1).bytes();
    const auto writeInPlace = [&](std::size_t bytes) {
        const auto incoming = f.dir.file("incoming.vdt");
        writeFileBytes(incoming, longer);
        ASSERT_EQ(runOtherProgram("dd if=" + q(incoming) + " of=" + q(path) + " bs=4096 iflag=count_bytes"
                                  + " conv=notrunc status=none count=" + std::to_string(bytes)),
                  0);
    };
    writeInPlace(kReadingFileHeaderSize);
    const std::vector<std::uint8_t> halfWritten = readFileBytes(path);

    f.prompter.answer(PromptAnswer::Yes);
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Failed);
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{formatText(msg::kWriteOverChangedFile, path.string().c_str()),
                                        formatText(msg::kSaveOfHalfWrittenFile, path.string().c_str())}));
    EXPECT_TRUE(readFileBytes(path) == halfWritten) << "a file that does not open was written";
    EXPECT_TRUE(f.doc->IsModified());

    writeInPlace(longer.size());
    f.prompter.clear();
    f.prompter.answer(PromptAnswer::Yes);
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{formatText(msg::kWriteOverChangedFile, path.string().c_str())});
    EXPECT_TRUE(readFileBytes(path) == operatorReadings(kSaved + 1, [](SyntheticReading &r, int n) {
                                           if (n == 1)
                                               r.userFields[0].value = "A-edit";
                                       }).bytes());
    EXPECT_FALSE(f.doc->IsModified());
}

// Another program cuts the file short while Save's walk of the records it writes reads it,
// past the part that walk read first (the walk reads a megabyte ahead): Save writes nothing
// over the cut file and says that it was cut short and what Save As keeps, as it does of a
// cut made before the save.
TEST(ReportFileRace, AFileCutWhileSaveWalksItIsSaidToBeCutShort)
{
    constexpr int kLong = 4000;
    constexpr int kCutReading = 3600; // 0-based
    const BuiltReadingFile whole = operatorReadings(kLong).build();
    ASSERT_GT(whole.recordOffsets[kCutReading], std::uint64_t{2} << 20) << "past the walk's first read";
    const struct {
        const char *what;
        std::uint64_t cutAt;
        std::string saveAsKeeps;
    } cuts[] = {
        {"inside a reading", whole.recordOffsets[kCutReading] + 100, formatText(msg::kSaveAsKeepsReadings, kCutReading)},
        {"after a reading", whole.recordOffsets[kCutReading], formatText(msg::kSaveAsKeepsReadings, kCutReading)},
        {"inside its name table", whole.tableOffset + 10, msg::kSaveAsKeepsEveryReading},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.what);
        DocFixture f;
        const auto path = f.write(operatorReadings(kLong));
        ASSERT_TRUE(f.open(path));
        ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 1, f.list->FindColumn("Operator"), "Smith", "op2"));
        struct stat file {};
        ASSERT_EQ(::stat(path.c_str(), &file), 0);
        // Save reads the records twice, each walk from the end of the header: once to match
        // them with the rows, once to write them. The second walk's read after its first.
        int walks = 0;
        const auto secondWalkReadsOn = [&](int fd) {
            struct stat st {};
            if (::fstat(fd, &st) != 0 || st.st_dev != file.st_dev || st.st_ino != file.st_ino)
                return false;
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (at == static_cast<off_t>(kReadingFileHeaderSize))
                ++walks;
            return walks == 2 && at > static_cast<off_t>(kReadingFileHeaderSize);
        };
        SaveResult result = SaveResult::Saved;
        const HeldRead held = runHoldingACall(
            __NR_read, secondWalkReadsOn,
            [&] { EXPECT_EQ(runOtherProgram("truncate -s " + std::to_string(cut.cutAt) + " " + q(path)), 0); },
            [&] { result = f.doc->OnFileSave({}, {}); });
        if (held == HeldRead::Refused)
            GTEST_SKIP() << "the system gives no notice of a thread's calls";
        ASSERT_EQ(held, HeldRead::Held) << "the other program cut the file while the save walked it";
        EXPECT_EQ(result, SaveResult::Failed);
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{formatText(msg::kSaveOfCutFile, path.string().c_str(),
                                                                          cut.saveAsKeeps.c_str())});
        EXPECT_EQ(std::filesystem::file_size(path), cut.cutAt);
        EXPECT_TRUE(f.doc->IsModified());
    }
}

namespace {

// What another program that adds readings to the report's file in place (as a download
// into it does) has written of the longer file: its header, the new readings and the
// name table behind them, the new readings alone, or all of it.
enum class PartWritten { Header, ReadingsAndTable, ReadingsOnly, Whole };

struct InPlaceWrite {
    int readings; // the longer file's: operatorReadings(readings)
    PartWritten part;
};

// The part of the longer file written over the file at path, in place, by dd. The file's
// first `readingsNow` readings are the longer file's first ones, byte for byte.
void writeInPlace(const std::filesystem::path &path, int readingsNow, const InPlaceWrite &write)
{
    const BuiltReadingFile longer = operatorReadings(write.readings).build();
    std::uint64_t from = 0;
    std::uint64_t to = longer.bytes.size();
    if (write.part == PartWritten::Header)
        to = kReadingFileHeaderSize;
    if (write.part == PartWritten::ReadingsAndTable || write.part == PartWritten::ReadingsOnly)
        from = longer.recordOffsets.at(static_cast<std::size_t>(readingsNow));
    if (write.part == PartWritten::ReadingsOnly)
        to = longer.tableOffset;
    const auto incoming = path.string() + ".incoming";
    writeFileBytes(incoming, longer.bytes);
    ASSERT_EQ(runOtherProgram("dd if=" + q(incoming) + " of=" + q(path) + " bs=4096 iflag=skip_bytes,count_bytes"
                              + " oflag=seek_bytes conv=notrunc status=none skip=" + std::to_string(from)
                              + " seek=" + std::to_string(from) + " count=" + std::to_string(to - from)
                              + " && rm " + q(incoming)),
              0);
}

std::vector<int> readingNumbers(int first, int last)
{
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n)
        numbers.push_back(n);
    return numbers;
}

// The reading numbers a file holds, opened as a report window opens it; it opens with no
// message, and its header counts its readings.
std::vector<int> readingsOfFileThatOpens(const std::filesystem::path &path)
{
    DocFixture reopened;
    EXPECT_TRUE(reopened.open(path)) << "the file written does not open";
    EXPECT_TRUE(reopened.prompter.texts().empty());
    std::vector<int> numbers;
    for (int i = 0; i < reopened.list->itemCount(); ++i)
        numbers.push_back(reopened.list->rowWithoutTexts(i).m_nReadingNo);
    std::uint32_t count = 0;
    EXPECT_TRUE(readU32At(readFileBytes(path), kReadingCountFileOffset, count));
    EXPECT_EQ(count, numbers.size()) << "the header's reading count";
    return numbers;
}

} // namespace

// Save As and Save Selected Readings As write the readings the window shows, and whatever
// follows them in the file, from a file that another program is adding readings to: met
// half written after the opening (its header of more readings or fewer than it holds), or
// with a reading added while the save reads past the window's readings. The file written
// has the header of the readings it holds and opens.
TEST(ReportFileRace, SavesAsOfAFileAnotherProgramAddsToWriteTheHeaderOfWhatTheyWrote)
{
    constexpr int kShown = 200;
    const struct {
        const char *what;
        std::optional<InPlaceWrite> afterOpening;
        std::optional<InPlaceWrite> whileSaved; // once the save read up to the window's readings' end
        std::vector<int> savedAs;               // the readings Save As writes
    } shapes[] = {
        {"the header of one reading more, not yet the reading", InPlaceWrite{kShown + 1, PartWritten::Header},
         std::nullopt, readingNumbers(1, kShown)},
        {"one reading more, not yet its header", InPlaceWrite{kShown + 1, PartWritten::ReadingsAndTable},
         std::nullopt, readingNumbers(1, kShown + 1)},
        {"one reading added whole before, one while saved", InPlaceWrite{kShown + 1, PartWritten::Whole},
         InPlaceWrite{kShown + 2, PartWritten::Whole}, readingNumbers(1, kShown + 2)},
    };
    const std::vector<int> selectedRows = {1, kShown - 1};
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.what);
        for (const bool selected : {false, true}) {
            SCOPED_TRACE(selected ? "Save Selected Readings As" : "Save As");
            DocFixture f;
            const auto path = f.write(operatorReadings(kShown));
            ASSERT_TRUE(f.open(path));
            const std::uint64_t shownEnd = operatorReadings(kShown).build().tableOffset;
            std::vector<CReportDoc::ReadingKey> keys;
            for (const int row : selectedRows) {
                const CReportRow &r = f.list->rowWithoutTexts(row);
                keys.push_back({static_cast<std::uint16_t>(r.m_nReadingNo), r.m_DateTime});
            }
            nextTick();
            if (shape.afterOpening)
                writeInPlace(path, kShown, *shape.afterOpening);
            const int readingsBeforeSave = shape.afterOpening && shape.afterOpening->part != PartWritten::Header
                ? shape.afterOpening->readings
                : kShown;

            const auto copy = f.dir.file("copy.vdt");
            SaveResult result = SaveResult::Failed;
            const auto save = [&] {
                result = selected ? f.doc->SaveSelectedReadings(copy.string(), keys, {})
                                  : f.doc->SaveAs(copy.string(), {}, {});
            };
            if (shape.whileSaved) {
                const HeldRead held = runHoldingARead(
                    path, shownEnd, [&] { writeInPlace(path, readingsBeforeSave, *shape.whileSaved); }, save);
                if (held == HeldRead::Refused)
                    GTEST_SKIP() << "the system gives no notice of a thread's reads";
                ASSERT_EQ(held, HeldRead::Held) << "the other program wrote while the save read";
            } else {
                save();
            }
            ASSERT_EQ(result, SaveResult::Saved);
            EXPECT_TRUE(f.prompter.texts().empty());
            const std::vector<int> written =
                selected ? std::vector<int>{selectedRows[0] + 1, selectedRows[1] + 1} : shape.savedAs;
            EXPECT_EQ(readingsOfFileThatOpens(copy), written);
        }
    }
}

// Save As of a file whose end another program is writing: no whole name table follows
// the window's readings and those behind them, though the file is no shorter than it was
// when the window read it, or the table the walk of the records found was written over
// before Save As read it. Nothing is written: the user is told to save once that program
// is done.
TEST(ReportFileRace, SaveAsOfAFileWhoseEndAnotherProgramIsWritingIsRefused)
{
    constexpr int kShown = 200;
    const std::uint64_t tableOf201 = operatorReadings(kShown + 1).build().tableOffset;
    const struct {
        const char *what;
        InPlaceWrite afterOpening;
        std::optional<InPlaceWrite> whileTableRead; // once the walk found the table at tableOf201
    } shapes[] = {
        {"a reading written over the table, not yet the table behind it",
         {kShown + 1, PartWritten::ReadingsOnly}, std::nullopt},
        {"a reading added whole over the table the walk found", {kShown + 1, PartWritten::Whole},
         InPlaceWrite{kShown + 2, PartWritten::Whole}},
    };
    for (const auto &shape : shapes) {
        SCOPED_TRACE(shape.what);
        DocFixture f;
        const auto path = f.write(operatorReadings(kShown));
        ASSERT_TRUE(f.open(path));
        nextTick();
        writeInPlace(path, kShown, shape.afterOpening);

        const auto copy = f.dir.file("copy.vdt");
        SaveResult result = SaveResult::Saved;
        const auto saveAs = [&] { result = f.doc->SaveAs(copy.string(), {}, {}); };
        if (shape.whileTableRead) {
            struct stat file {};
            ASSERT_EQ(::stat(path.c_str(), &file), 0);
            const HeldRead held = runHoldingACall(
                __NR_read,
                [&](int fd) {
                    struct stat st {};
                    return ::fstat(fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino
                        && ::lseek(fd, 0, SEEK_CUR) == static_cast<off_t>(tableOf201);
                },
                [&] { writeInPlace(path, kShown + 1, *shape.whileTableRead); }, saveAs);
            if (held == HeldRead::Refused)
                GTEST_SKIP() << "the system gives no notice of a thread's reads";
            ASSERT_EQ(held, HeldRead::Held) << "the other program wrote before Save As read the table";
        } else {
            saveAs();
        }
        EXPECT_EQ(result, SaveResult::Failed);
        EXPECT_EQ(f.prompter.texts(),
                  std::vector<std::string>{formatText(msg::kSaveOfHalfWrittenFile, path.string().c_str())});
        EXPECT_FALSE(std::filesystem::exists(copy));
        EXPECT_EQ(f.doc->GetPathName(), path.string());
    }
}
