// Prints a report of 10,000 readings to a PDF file, as File > Print does, and times the
// page layout alone (page list and every page's items) beside the whole printout. The
// layout should stay under a tenth of the whole: the rest is Qt drawing the pages.

#include "bench_readings.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdt/report/ui/child_frame.h"
#include "vdt/report/ui/print_painter.h"
#include "vdt/report/ui/report_printing.h"
#include "vdt/report/ui/report_view.h"
#include "vdt/shell/ui/vdt_application.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPrinter>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// 10,000 readings on a full run and 200 on a quick run. The row check after the open uses the same
// count.
const int kReadings = bench::fullOrQuick(10000, 200);
const int kRounds = bench::fullOrQuick(3, 1);
// The layout's share of the whole printout must be strictly under this percentage.
constexpr double kTargetPercent = 10.0;

using bench::Clock;
using bench::seconds;

} // namespace

int main(int argc, char *argv[])
{
    // The platform is read when QApplication is constructed, so the variable has to be set before
    // it.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    // On Unix the QApplication constructor sets the locale from the environment, so this reset to
    // "C" numbers must follow it.
    std::setlocale(LC_NUMERIC, "C");

    TempDir dir;
    const auto path = dir.file("bench.vdt");
    {
        ReadingFileBuilder file(5.0f);
        // These header and footer texts are the same ones passed to OnBeginPrinting below. This
        // way the timed layout lays out the same page furniture as the real printout.
        file.printHeader("Harbour Lab intake").printFooter("Checked against CRM-7");
        bench::writeAlloyReadingFile(path, kReadings, 0, file);
    }

    MemoryProfile profile;
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    VdtApplication vdt(profile, prompter, files);
    vdt.InitInstance({QStringLiteral("vdt")});
    vdt.app().OpenFileByType(path.string());
    const auto frames = vdt.reportFrames();
    if (frames.size() != 1 || frames[0]->view()->model()->rowCount() != kReadings) {
        std::fprintf(stderr, "the report did not open with %d rows\n", kReadings);
        return 1;
    }
    CChildFrame *frame = frames[0];
    // Lets the window be laid out and painted before the first timing.
    QCoreApplication::processEvents();

    QPrinter &printer = vdt.printer();
    // Sends the printout to a PDF in the temporary folder, so no printer is needed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("bench.pdf").string()));

    int pages = 0;
    std::size_t items = 0;
    const auto timeLayout = [&] {
        const auto start = Clock::now();
        const ReportViewPrintTable table(*frame->view());
        QtPrintDevice device(printer);
        CReportPrinter layout(profile, prompter);
        // Returns the number of pages. That number, and the item count from the last round, are
        // what gets printed.
        pages = layout.OnBeginPrinting(device, printerMetricsOf(printer, frame->view()), table, PrintRange::All,
                                       {"Harbour Lab intake", "Checked against CRM-7"});
        items = 0;
        // Pages are numbered from 1 through pages inclusive. Each page's texts, lines and fills
        // are counted as items.
        for (int page = 1; page <= pages; ++page) {
            const PrintPage laidOut = layout.OnPrint(page);
            items += laidOut.texts.size() + laidOut.lines.size() + laidOut.fills.size();
        }
        layout.OnEndPrinting();
        return seconds(Clock::now() - start);
    };
    const auto timePrint = [&] {
        const auto start = Clock::now();
        const bool printed = frame->printing().printReport(printer, PrintRange::All);
        const double elapsed = seconds(Clock::now() - start);
        // -1 marks a printout that reported failure. The loop checks for it and stops.
        return printed ? elapsed : -1.0;
    };

    double layout = 1e9, whole = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        layout = std::min(layout, timeLayout());
        const double printed = timePrint();
        // A prompt raised during printing also counts as a failure.
        if (printed < 0 || !prompter.prompts().empty()) {
            std::fprintf(stderr, "the printout failed\n");
            return 1;
        }
        whole = std::min(whole, printed);
    }

    std::printf("report: %d readings, %d pages, %zu items laid out\n", kReadings, pages, items);
    std::printf("layout alone   %9.2f ms\n", layout * 1e3);
    std::printf("whole print    %9.2f ms (to PDF)\n", whole * 1e3);
    // For example, a 40 ms layout and a 500 ms printout give 8.0 %, which passes. Exactly 10 %
    // fails.
    const double share = 100.0 * layout / whole;
    std::printf("layout share   %9.1f %% (target: under %.0f %%)%s\n", share, kTargetPercent,
                bench::targetWord(share < kTargetPercent));
    return bench::verdict(share < kTargetPercent);
}
