// Unhide column and Customize Report load every row of a report again from its file.
// Target: on the 10,000-reading report each within 1.3 times what opening the report
// takes; the three are printed side by side.

#include "bench_support.h"
#include "report_bench_file.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdt/report/report_commands.h"
#include "vdt/report/ui/child_frame.h"
#include "vdt/report/ui/report_view.h"
#include "vdt/shell/ui/vdt_application.h"

#include <QApplication>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

// The best of 7 rounds on a full run, or 1 round on a quick run, for each of the three figures.
const int kRounds = bench::fullOrQuick(7, 1);
constexpr double kTarget = 1.3;

using bench::Clock;
using bench::seconds;

} // namespace

int main(int argc, char *argv[])
{
    bench::prepareReportBench();
    QApplication qapp(argc, argv);
    bench::ReportBenchApp app;
    const auto &path = app.path;
    ScriptedPrompter &prompter = app.prompter;
    VdtApplication &vdt = app.vdt;

    bool failed = false;
    // A wrong row count or any prompt marks the run failed. The rest of the current round still
    // runs, and the loop stops before the next one.
    auto check = [&](CReportView *view, const char *what) {
        if (view->model()->rowCount() != bench::reportReadings() || !prompter.prompts().empty()) {
            std::fprintf(stderr, "%s did not leave %d rows\n", what, bench::reportReadings());
            failed = true;
        }
    };
    // The hooks a report window gives its loads: events are let through between readings.
    auto hooksOf = [](CReportView *view) {
        // Only the pump is set. The other hooks keep their defaults.
        FileWorkHooks hooks;
        hooks.pump = [view] { view->PumpMessages(); };
        return hooks;
    };

    double open = 1e9, unhide = 1e9, customize = 1e9;
    for (int round = 0; round < kRounds && !failed; ++round) {
        // The report is reopened every round, because each round closes it at the end. The open
        // time includes painting the window.
        auto start = Clock::now();
        vdt.app().OpenFileByType(path.string());
        QCoreApplication::processEvents();
        open = std::min(open, seconds(Clock::now() - start));
        CChildFrame *frame = vdt.reportFrames().front();
        CReportView *view = frame->view();
        CReportDoc &doc = *frame->document();
        check(view, "opening");

        // A column hidden, then shown again from the hidden columns.
        const int heat = view->list().FindColumn("Heat");
        // Hiding is not timed. It only sets up the column for the timed unhide.
        HideColumn(view->list(), doc, heat, prompter);
        // Lets the repaint from the hide finish before the clock starts, so that repaint does not
        // count toward the unhide time.
        QCoreApplication::processEvents();
        start = Clock::now();
        UnhideColumn(view->list(), doc, heat, "Heat", prompter);
        // The unhide time covers the unhide, the reload of every row and the repaint that follows.
        view->ReloadRows(hooksOf(view));
        QCoreApplication::processEvents();
        unhide = std::min(unhide, seconds(Clock::now() - start));
        check(view, "Unhide column");

        // Every column kept, in another order.
        CStringArrayEx shown;
        // Collects the headers in reverse, so columns A, B, C become C, B, A and none is dropped.
        for (int c = static_cast<int>(view->list().columnCount()) - 1; c >= 0; --c)
            shown.push_back(view->list().columnHeader(c));
        start = Clock::now();
        view->CustomizeColumns(shown, {}, hooksOf(view));
        QCoreApplication::processEvents();
        customize = std::min(customize, seconds(Clock::now() - start));
        check(view, "Customize Report");

        // Clears the changes made by the hide and customize steps, so closing the frame has
        // nothing to ask about.
        doc.SetModifiedFlag(false);
        frame->close();
        // Deletes the closed frame now, before the next round opens the file again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (failed)
        return 1;

    std::printf("report of %d readings, best of %d rounds\n", bench::reportReadings(), kRounds);
    std::printf("                 open report   unhide column   customize report\n");
    std::printf("time            %8.2f ms     %8.2f ms       %8.2f ms\n", open * 1e3, unhide * 1e3, customize * 1e3);
    // Both ratios must be within 1.3. With a 200 ms open, a 250 ms unhide (1.25) passes but a 270
    // ms customize (1.35) fails the run.
    const bool within = unhide / open <= kTarget && customize / open <= kTarget;
    std::printf("ratio to open                  %8.2f         %8.2f     (target: within %.1f)%s\n", unhide / open,
                customize / open, kTarget, bench::targetWord(within));
    return bench::verdict(within);
}
