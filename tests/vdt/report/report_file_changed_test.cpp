// A report shows its file as it was when opened, or says that it changed: another program
// writing to the file (in place, or a new file put in its place) after the report read it
// never makes rows of empty fields, exports of them, or a save of old values into new
// readings. Each case changes a real file on disk while the report is open.

#include "changed_reading_file.h"

#include "common/file_identity.h"
#include "common/file_messages.h"
#include "common/text.h"
#include "vdt/report/export_choice.h"
#include "vdt/report/export_file.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_commands.h"
#include "support/coarse_time_disk.h"

#include <chrono>
#include <fstream>
#include <numeric>
#include <thread>

namespace {

constexpr int kReadings = 200;
constexpr int kRowsShownAtOnce = 10;
constexpr int kChangedReading = 100; // the reading another program rewrites

ReadingFileBuilder readings(int count, const std::function<void(SyntheticReading &)> &change = {})
{
    return operatorReadings(count, [&change](SyntheticReading &r, int n) {
        if (change && n == kChangedReading)
            change(r);
    });
}

// As another program writes a file it has open: the same file, its bytes replaced.
void rewriteInPlace(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    {
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(out.is_open());
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::resize_file(path, bytes.size());
}

// As a second download into the same name does: a new file renamed over the old one.
void replaceByRename(DocFixture &f, const std::filesystem::path &path, const ReadingFileBuilder &file)
{
    std::filesystem::rename(f.write(file, "incoming.vdt"), path);
}

// A file last written an hour ago, so that any write now gives it another time.
std::filesystem::path writeOldFile(DocFixture &f, const ReadingFileBuilder &file)
{
    const auto path = f.write(file);
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    return path;
}

struct Change {
    std::string what;
    std::function<void(DocFixture &, const std::filesystem::path &)> apply;
};

// The three ways another program changed the file in the field, and a record rewritten
// with its own number and stamp, which only the file's time gives away.
const std::vector<Change> &changesInPlace()
{
    static const std::vector<Change> changes = {
        {"a record rewritten with another number",
         [](DocFixture &, const std::filesystem::path &path) {
             rewriteInPlace(path, readings(kReadings, [](SyntheticReading &r) { r.number = 900; }).bytes());
         }},
        {"a record replaced by a longer one",
         [](DocFixture &, const std::filesystem::path &path) {
             rewriteInPlace(path, readings(kReadings, [](SyntheticReading &r) {
                                      r.userFields.push_back({"Heat", "H-2291"});
                                  }).bytes());
         }},
        {"the file cut short",
         [](DocFixture &, const std::filesystem::path &path) {
             const BuiltReadingFile built = readings(kReadings).build();
             auto bytes = built.bytes;
             bytes.resize(static_cast<std::size_t>(built.recordOffsets[kChangedReading + 3]));
             rewriteInPlace(path, bytes);
         }},
        {"a record rewritten with its own number and stamp",
         [](DocFixture &, const std::filesystem::path &path) {
             rewriteInPlace(path, readings(kReadings, [](SyntheticReading &r) {
                                      r.results[0].value = 99.0f;
                                  }).bytes());
         }},
    };
    return changes;
}

} // namespace

TEST(ReportFileChanged, RowsNotYetBuiltAreNeverShownAsEmptyReadings)
{
    for (const Change &change : changesInPlace()) {
        SCOPED_TRACE(change.what);
        DocFixture f;
        const auto path = writeOldFile(f, readings(kReadings));
        ASSERT_TRUE(f.open(path, -1, kRowsShownAtOnce));
        ASSERT_EQ(f.list->itemCount(), kReadings);
        EXPECT_EQ(f.cell(150, "Operator"), "op151") << "a row built before the change";
        change.apply(f, path);

        // The rows read before the change keep what the file held when it was opened; no
        // other row gets texts from the file as it is now, nor shows empty ones as its own.
        EXPECT_EQ(f.cell(3, "Operator"), "op4");
        EXPECT_EQ(f.cell(150, "Operator"), "op151");
        EXPECT_FALSE(f.list->BuildAllRows());
        for (int i = 0; i < kReadings; ++i) {
            const CReportRow &row = f.list->row(i);
            if (i < kRowsShownAtOnce || i == 150) {
                EXPECT_FALSE(row.m_bTextsLost) << i;
                EXPECT_EQ(f.cell(i, "Operator"), "op" + std::to_string(i + 1)) << i;
            } else {
                EXPECT_TRUE(row.m_bTextsLost) << i;
                EXPECT_TRUE(row.m_UserFieldValues.empty()) << i;
            }
        }
        // Copy and sort stop; the rows stay in their order.
        EXPECT_FALSE(BuildCopyText(*f.list, {0, 120}, f.doc->GetResultNames(), f.doc->GetSeparator()));
        EXPECT_TRUE(BuildCopyText(*f.list, {0, 150}, f.doc->GetResultNames(), f.doc->GetSeparator()))
            << "rows read before the change are still theirs";
        EXPECT_FALSE(f.list->Sort(f.list->FindColumn("Operator"), true));
        EXPECT_EQ(f.list->rowWithoutTexts(0).m_nReadingNo, 1);
        EXPECT_TRUE(f.prompter.texts().empty());
    }
}

TEST(ReportFileChanged, DataExportsStopWithAMessageAndWriteNoFile)
{
    for (const Change &change : changesInPlace()) {
        for (const char *name : {"out.csv", "out.txt"}) {
            SCOPED_TRACE(change.what + " " + name);
            DocFixture f;
            const auto path = writeOldFile(f, readings(kReadings));
            ASSERT_TRUE(f.open(path, -1, kRowsShownAtOnce));
            change.apply(f, path);
            ExportChoice all;
            all.m_bAll = true;
            EXPECT_EQ(f.doc->ExportData(f.dir.file(name).string(), all, *f.list, allColumns(*f.list), {}),
                      kExportFailed);
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{changedMessage(path)});
            EXPECT_FALSE(std::filesystem::exists(f.dir.file(name)));
            // Neither do the exports that read the file by its name again.
            f.prompter.clear();
            EXPECT_EQ(f.doc->ExportSpectra(f.dir.file("spectra.csv").string(), all, {}), kExportFailed);
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{changedMessage(path)});
            EXPECT_FALSE(std::filesystem::exists(f.dir.file("spectra.csv")));
        }
    }
}

TEST(ReportFileChanged, AnExportOfOnlyTheRowsReadBeforeTheChangeIsWritten)
{
    DocFixture f;
    const auto path = writeOldFile(f, readings(kReadings));
    ASSERT_TRUE(f.open(path, -1, kRowsShownAtOnce));
    changesInPlace()[0].apply(f, path);
    ExportChoice firstRows;
    firstRows.AddReading({2, f.list->rowWithoutTexts(1).m_DateTime});
    EXPECT_EQ(f.doc->ExportData(f.dir.file("out.csv").string(), firstRows, *f.list, allColumns(*f.list), {}),
              kExportDone);
    const auto bytes = readFileBytes(f.dir.file("out.csv"));
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(",op2,"), std::string::npos);
    EXPECT_TRUE(f.prompter.texts().empty());
}

TEST(ReportFileChanged, ARecordThatNoLongerHoldsItsReadingIsFoundEvenWhenTheFileLooksTheSame)
{
    DocFixture f;
    const auto path = writeOldFile(f, readings(kReadings));
    ASSERT_TRUE(f.open(path));
    const auto time = std::filesystem::last_write_time(path);
    // The same size, and the time put back: only the record tells.
    rewriteInPlace(path, readings(kReadings, [](SyntheticReading &r) { r.number = 900; }).bytes());
    std::filesystem::last_write_time(path, time);
    EXPECT_TRUE(f.list->BuildRows({50}));
    EXPECT_EQ(f.cell(50, "Operator"), "op51");
    EXPECT_FALSE(f.list->BuildRows({kChangedReading - 1}));
    EXPECT_TRUE(f.list->row(kChangedReading - 1).m_bTextsLost);
    // The file is not trusted for any row after that.
    EXPECT_FALSE(f.list->BuildRows({60}));
    EXPECT_TRUE(f.list->row(60).m_bTextsLost);
}

TEST(ReportFileChanged, SaveAsksBeforeWritingIntoAFileAnotherProgramReplaced)
{
    for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
        SCOPED_TRACE(answer == PromptAnswer::Yes ? "Yes" : "No");
        DocFixture f;
        const auto path = writeOldFile(f, readings(3));
        ASSERT_TRUE(f.open(path));
        ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 1, f.list->FindColumn("Operator"), "Smith", "op2"));
        // A second download into the same name: other values for the same readings.
        replaceByRename(f, path, readings(3).add([] {
            SyntheticReading r = sampleReading(4);
            r.userFields = {{"Operator", "new"}};
            return r;
        }()));
        const auto replaced = readFileBytes(path);
        f.prompter.answer(answer);
        const SaveResult result = f.doc->OnFileSave({}, {});
        ASSERT_EQ(f.prompter.prompts().size(), 1u);
        EXPECT_EQ(f.prompter.prompts()[0].text, formatText(msg::kWriteOverChangedFile, path.string().c_str()));
        EXPECT_EQ(f.prompter.prompts()[0].buttons, PromptButtons::YesNo);
        if (answer == PromptAnswer::No) {
            EXPECT_EQ(result, SaveResult::Cancelled);
            EXPECT_EQ(readFileBytes(path), replaced);
            EXPECT_TRUE(f.doc->IsModified());
            continue;
        }
        EXPECT_EQ(result, SaveResult::Saved);
        DocFixture saved;
        ASSERT_TRUE(saved.open(path));
        ASSERT_EQ(saved.list->itemCount(), 4);
        EXPECT_EQ(saved.cell(1, "Operator"), "Smith");
        EXPECT_EQ(saved.cell(3, "Operator"), "new");
        // Saved over it, the file is the report's own: the next save asks nothing.
        f.prompter.clear();
        EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
        EXPECT_TRUE(f.prompter.texts().empty());
    }
}

TEST(ReportFileChanged, TheReportsOwnSavesAreNoChangeByAnotherProgram)
{
    DocFixture f;
    const auto path = writeOldFile(f, readings(40));
    // A second name for the file has a save rewrite it in place, where the rows read it.
    std::filesystem::create_hard_link(path, f.dir.file("link.vdt"));
    ASSERT_TRUE(f.open(path));
    ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 1, f.list->FindColumn("Operator"), "Smith", "op2"));
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
    EXPECT_EQ(f.doc->SaveAs(path.string(), {}, {}), SaveResult::Saved);
    std::array<std::uint8_t, 256> block{};
    ASSERT_TRUE(f.doc->ReadPrintHeaderFooter(block));
    ASSERT_TRUE(f.doc->WritePrintHeaderFooter(block));
    EXPECT_TRUE(f.doc->FileUnchanged());
    EXPECT_TRUE(f.list->BuildAllRows());
    EXPECT_EQ(f.cell(30, "Operator"), "op31");
    EXPECT_TRUE(f.prompter.texts().empty());
    EXPECT_EQ(f.doc->ExportSpectra(f.dir.file("s.csv").string(), [] {
        ExportChoice all;
        all.m_bAll = true;
        return all;
    }(), {}), kExportDone);
}

namespace {

// Another program writes a record again with as many bytes in the second the file was
// written and read in: right after the report opened it, or with the report opening it a
// third of a second after it was written. On a disk that keeps whole seconds the file's times stay
// as they were and only its bytes tell: the commands that read the file by its name stop
// with the message. Gives for each case whether one of its rounds left the file's times as
// they were.
std::vector<bool> expectRecordRewrittenInTheStepOfTheReadSeen(const std::filesystem::path &folder, bool wholeSeconds)
{
    using namespace std::chrono_literals;
    const ReadingFileBuilder rewritten = readings(kReadings, [](SyntheticReading &r) { r.number = 900; });
    std::vector<bool> hidden;
    int files = 0;
    for (const auto readAfter : {0ms, 300ms}) {
        SCOPED_TRACE("read after " + std::to_string(readAfter.count()) + " ms");
        hidden.push_back(roundsInOneSecond(folder, wholeSeconds, files, ".vdt", [&](const std::filesystem::path &path) {
            DocFixture f;
            readings(kReadings).writeTo(path);
            std::this_thread::sleep_for(readAfter);
            EXPECT_TRUE(f.open(path));
            const auto before = fileIdentityOf(path.string());
            EXPECT_EQ(rewriteRecordInPlace(path, rewritten, kChangedReading - 1, false), 0);
            const bool timesKept = fileIdentityOf(path.string()) == before;
            EXPECT_FALSE(f.doc->CheckFileUnchanged());
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{changedMessage(path)});
            return timesKept;
        }));
    }
    return hidden;
}

} // namespace

TEST(ReportFileChanged, ARecordRewrittenInTheSecondOfTheReadIsSeenOnADiskThatKeepsWholeSeconds)
{
    TempDir dir;
    CoarseTimeDisk disk(dir.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    EXPECT_EQ(expectRecordRewrittenInTheStepOfTheReadSeen(disk.path(), true), std::vector<bool>(2, true));
}

// The same in the test's own folder, whatever step its file system keeps.
TEST(ReportFileChanged, ARecordRewrittenInTheStepOfTheReadIsSeen)
{
    TempDir dir;
    expectRecordRewrittenInTheStepOfTheReadSeen(dir.path(), false);
}
