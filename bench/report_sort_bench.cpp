// Sorts the 10,000-reading report (2048-channel spectra) by a header click on "Fe" until
// the window has been painted: the first sort, which gives every row its texts, and a
// second click, which sorts the other way, each beside a plain read of the file from the
// page cache, as the open is measured. Targets: the first sort within 5 times the read,
// the second within 1.5 times.

#include "bench_support.h"
#include "report_bench_file.h"
#include "vdt/report/ui/child_frame.h"
#include "vdt/report/ui/report_view.h"

#include <QAbstractItemModel>
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int kRounds = bench::fullOrQuick(3, 1);
constexpr double kFirstSortTarget = 5.0;
constexpr double kSecondSortTarget = 1.5;
constexpr const char *kSortColumn = "Fe";

using bench::Clock;
using bench::seconds;

// The printed line of one figure against its target; true when it is within.
bool printAgainstRead(const char *what, double elapsed, double read, double target)
{
    const double ratio = elapsed / read;
    std::printf("%-14s %8.2f ms   %6.2f   (target: within %.1f)%s\n", what, elapsed * 1e3, ratio, target,
                bench::targetWord(ratio <= target));
    return ratio <= target;
}

} // namespace

int main(int argc, char *argv[])
{
    bench::prepareReportBench();
    QApplication qapp(argc, argv);
    bench::ReportBenchApp app;
    const auto &path = app.path;
    const auto fileSize = std::filesystem::file_size(path);

    bool failed = false;
    const auto timeRead = [&] { return bench::timePlainRead(path, fileSize, failed); };
    // A click on the column's header, until the window has been painted again.
    const auto timeSort = [](CReportView *view, int column) {
        const auto start = Clock::now();
        view->OnColumnClick(column);
        QCoreApplication::processEvents();
        return seconds(Clock::now() - start);
    };
    const auto sortedBy = [](CReportView *view, int column, bool ascending) {
        const CReportListModel &list = view->list();
        const double first = std::atof(list.cellText(0, column).c_str());
        const double last = std::atof(list.cellText(static_cast<int>(list.itemCount()) - 1, column).c_str());
        return ascending ? first <= last : first >= last;
    };

    double read = 1e9, firstSort = 1e9, secondSort = 1e9;
    for (int round = 0; round < kRounds && !failed; ++round) {
        read = std::min(read, timeRead());
        app.vdt.app().OpenFileByType(path.string());
        QCoreApplication::processEvents();
        const auto frames = app.vdt.reportFrames();
        CReportView *view = frames.size() == 1 ? frames[0]->view() : nullptr;
        const auto &headers = view ? view->list().columnHeaders() : std::vector<std::string>{};
        const auto found = std::find(headers.begin(), headers.end(), kSortColumn);
        if (!view || view->model()->rowCount() != bench::reportReadings() || found == headers.end()) {
            std::fprintf(stderr, "the report did not open with %d rows and a column %s\n", bench::reportReadings(),
                         kSortColumn);
            return 1;
        }
        const int column = static_cast<int>(found - headers.begin());
        // A newly chosen column sorts descending first, the next click ascending.
        firstSort = std::min(firstSort, timeSort(view, column));
        failed = failed || !sortedBy(view, column, false);
        secondSort = std::min(secondSort, timeSort(view, column));
        failed = failed || !sortedBy(view, column, true);
        if (failed || !app.prompter.prompts().empty()) {
            std::fprintf(stderr, "the report was not sorted by %s\n", kSortColumn);
            return 1;
        }
        for (auto *frame : frames)
            frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (failed)
        return 1;

    std::printf("file: %d readings, %ju bytes; sorted by %s\n", bench::reportReadings(),
                static_cast<std::uintmax_t>(fileSize), kSortColumn);
    std::printf("%-14s %8.2f ms   (from the page cache)\n", "plain read", read * 1e3);
    std::printf("%-14s %11s   %6s\n", "", "", "ratio");
    const bool first = printAgainstRead("first sort", firstSort, read, kFirstSortTarget);
    const bool second = printAgainstRead("second sort", secondSort, read, kSecondSortTarget);
    return bench::verdict(first && second);
}
