// Opens a reading file of 10,000 readings (one 2048-channel spectrum each) into a report
// window, as File > Open does, until it has been laid out and painted, beside a plain read
// of the same file's bytes. Target: the open from the page cache within 1.5 times the
// plain read from it (the rows get their texts when first shown).

#include "bench_support.h"
#include "report_bench_file.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdt/report/ui/child_frame.h"
#include "vdt/report/ui/report_view.h"
#include "vdt/shell/ui/vdt_application.h"

#include <QAbstractItemModel>
#include <QApplication>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

const int kReadings = bench::reportReadings();
const int kRounds = bench::fullOrQuick(3, 1);
constexpr double kTarget = 1.5;

using bench::Clock;
using bench::seconds;

} // namespace

int main(int argc, char *argv[])
{
    bench::prepareReportBench();
    QApplication qapp(argc, argv);
    bench::ReportBenchApp app;
    const auto &path = app.path;
    const auto fileSize = std::filesystem::file_size(path);
    ScriptedPrompter &prompter = app.prompter;
    VdtApplication &vdt = app.vdt;

    bool failed = false;
    const auto timeRead = [&] { return bench::timePlainRead(path, fileSize, failed); };
    const auto timeOpen = [&] {
        const auto start = Clock::now();
        vdt.app().OpenFileByType(path.string());
        // Until the window has been laid out and painted once, the user sees nothing.
        QCoreApplication::processEvents();
        const double elapsed = seconds(Clock::now() - start);
        const auto frames = vdt.reportFrames();
        if (frames.size() != 1 || frames[0]->view()->model()->rowCount() != kReadings || !prompter.prompts().empty()) {
            std::fprintf(stderr, "the report did not open with %d rows\n", kReadings);
            failed = true;
        }
        for (auto *frame : frames)
            frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return elapsed;
    };

    // The document and list alone, without a window: the cost of the row texts.
    const auto timeRows = [&] {
        const auto start = Clock::now();
        CReportListModel list;
        CReportDoc doc(app.profile, prompter);
        doc.SetReportList(&list);
        if (!doc.OnOpenDocument({path.string(), -1}))
            failed = true;
        list.InsertColumns(doc.GetResultNames());
        doc.LoadReadings({});
        if (list.itemCount() != kReadings)
            failed = true;
        return seconds(Clock::now() - start);
    };

    double hotRead = 1e9, hotOpen = 1e9, coldRead = 1e9, coldOpen = 1e9, hotRows = 1e9;
    for (int round = 0; round < kRounds && !failed; ++round) {
        hotRead = std::min(hotRead, timeRead());
        hotOpen = std::min(hotOpen, timeOpen());
        hotRows = std::min(hotRows, timeRows());
        bench::dropCachedPages(path);
        coldRead = std::min(coldRead, timeRead());
        bench::dropCachedPages(path);
        coldOpen = std::min(coldOpen, timeOpen());
    }
    if (failed)
        return 1;

    const double ratio = hotOpen / hotRead;
    std::printf("file: %d readings, %ju bytes\n", kReadings, static_cast<std::uintmax_t>(fileSize));
    std::printf("                       plain read   open report   ratio\n");
    std::printf("from the disk         %8.2f ms   %8.2f ms   %6.2f\n", coldRead * 1e3, coldOpen * 1e3, coldOpen / coldRead);
    std::printf("from the page cache   %8.2f ms   %8.2f ms   %6.2f   (target: within %.1f)%s\n", hotRead * 1e3,
                hotOpen * 1e3, ratio, kTarget, bench::targetWord(ratio <= kTarget));
    std::printf("of which the rows alone (no window): %.2f ms\n", hotRows * 1e3);
    return bench::verdict(ratio <= kTarget);
}
