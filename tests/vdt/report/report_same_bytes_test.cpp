// Another program that moves a file's status-change time but leaves its bytes (a chmod, a
// second name, a move away and back, a touch with the file's own time) changes nothing for
// a report of it, however large its name table: the exports and certificates that read the
// file by its name go on, Save asks nothing, and all of that holds again after the
// window's own Save. A writer that puts the modification time back is still found by the
// bytes it wrote.

#include "changed_reading_file.h"

#include "readings/data_field_table.h"
#include "vdt/report/excel_export.h"
#include "vdt/report/reading_file_digest.h"
#include "vdt/report/export_choice.h"
#include "vdt/report/export_file.h"
#include "vdt/report/report_commands.h"

namespace {

constexpr int kReadings = 40;

ExportChoice everything()
{
    ExportChoice all;
    all.m_bAll = true;
    return all;
}

// What reads the file by its name: the certificates' check, the spectra export and the
// workbook export. Each file is written anew.
void expectCommandsReadTheFile(DocFixture &f, const std::string &round)
{
    SCOPED_TRACE(round);
    EXPECT_TRUE(f.doc->CheckFileUnchanged());
    const auto spectra = f.dir.file(round + ".csv");
    EXPECT_EQ(f.doc->ExportSpectra(spectra.string(), everything(), {}), kExportDone);
    EXPECT_TRUE(std::filesystem::exists(spectra));

    CExcelExport workbook(CExcelExport::kReportLayout, f.profile, f.prompter);
    workbook.SetReportColumns(f.list->columnHeaders(), f.doc->GetResultNames());
    ExportHooks hooks;
    hooks.sourceUnchanged = [&f] { return f.doc->CheckFileUnchanged(); };
    const ExportChoice all = everything();
    const auto book = f.dir.file(round + ".xlsx");
    EXPECT_TRUE(workbook.Export(f.doc->GetPathName(), book.string(), &all, hooks));
    EXPECT_TRUE(std::filesystem::exists(book));
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{});
}

struct SameBytesChange {
    const char *what;
    const char *command; // %s is the file
};

// Another program runs the command on the file of a report of readings: nothing stops,
// before the window's own Save and after it; a record rewritten later still counts.
void expectNothingStops(const ReadingFileBuilder &readings, const SameBytesChange &c)
{
    SCOPED_TRACE(c.what);
    DocFixture f;
    const auto path = f.write(readings);
    ASSERT_TRUE(f.open(path));
    std::string command = c.command;
    for (auto at = command.find("%s"); at != std::string::npos; at = command.find("%s"))
        command.replace(at, 2, q(path));

    nextTick();
    ASSERT_EQ(runOtherProgram(command), 0);
    expectCommandsReadTheFile(f, "before");

    ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 1, f.list->FindColumn("Operator"), "Smith", "op2"));
    EXPECT_EQ(f.doc->OnFileSave({}, {}), SaveResult::Saved);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{});

    // The window's own Save is what the commands compare with from then on.
    nextTick();
    ASSERT_EQ(runOtherProgram(command), 0);
    expectCommandsReadTheFile(f, "after");
    EXPECT_TRUE(f.list->BuildAllRows());

    // A record rewritten since, its time put back, is still a change.
    ASSERT_EQ(rewriteRecordInPlace(path, operatorReadings(kReadings, [](SyntheticReading &r, int n) {
                                       if (n == 2)
                                           r.userFields[0].value = "Smith";
                                       if (n == 30)
                                           r.results[0].value = 99.0f;
                                   }),
                                   29, true),
              0);
    EXPECT_FALSE(f.doc->CheckFileUnchanged());
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{changedMessage(path)});
}

const SameBytesChange kChmod{"mode changed", "chmod 600 %s"};
const SameBytesChange kTouchWithOwnTime{"touched with its own time", "touch -r %s %s"};
const SameBytesChange kSecondName{"a second name made", "ln -f %s %s.link"};
const SameBytesChange kMovedAndBack{"moved away and back", "mv %s %s.x && mv %s.x %s"};

} // namespace

TEST(ReportSameBytes, ChangesThatLeaveTheBytesStopNoCommandBeforeOrAfterTheWindowsSave)
{
    for (const SameBytesChange &c : {kChmod, kTouchWithOwnTime, kSecondName, kMovedAndBack})
        expectNothingStops(operatorReadings(kReadings), c);
}

// A table too large to keep in memory is weighed by its bytes all the same, read in parts.
TEST(ReportSameBytes, AFileWithAVeryLargeNameTableIsWeighedByItsBytesToo)
{
    for (const SameBytesChange &c : {kChmod, kTouchWithOwnTime, kSecondName})
        expectNothingStops(withLargeTable(operatorReadings(kReadings)), c);
}

TEST(ReportSameBytes, AFileSavedUnderANewNameIsWeighedByTheBytesSavedThere)
{
    DocFixture f;
    ASSERT_TRUE(f.open(f.write(operatorReadings(kReadings))));
    ASSERT_TRUE(EndCellEdit(*f.list, *f.doc, 1, f.list->FindColumn("Operator"), "Smith", "op2"));
    const auto copy = f.dir.file("copy.vdt");
    ASSERT_EQ(f.doc->SaveAs(copy.string(), {}, {}), SaveResult::Saved);
    nextTick();
    ASSERT_EQ(runOtherProgram("chmod 600 " + q(copy)), 0);
    expectCommandsReadTheFile(f, "saved as");
}
