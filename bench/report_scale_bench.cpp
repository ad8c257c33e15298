// Opens a report of 100,000 readings (2048-channel spectra) and sorts it once by "Fe",
// until its window has been painted, beside the same for the 10,000-reading report: the
// time and the peak resident memory of each. Target: both within 12 times the 10,000-
// reading figures, so the cost grows no faster than the file.
//
// Each file is measured in a process of its own (this program, started again), so that
// the peak memory is that of the open and the sort alone.

#include "bench_readings.h"
#include "bench_support.h"
#include "report_bench_file.h"
#include "vdt/report/ui/child_frame.h"
#include "vdt/report/ui/report_view.h"

#include <QAbstractItemModel>
#include <QApplication>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/resource.h>

namespace {

const int kSmallReadings = bench::reportReadings();
const int kLargeReadings = bench::fullOrQuick(100000, 2000);
const int kRounds = bench::fullOrQuick(2, 1);
constexpr double kTarget = 12.0;
constexpr const char *kSortColumn = "Fe";
constexpr const char *kMeasureArgument = "--measure";

using bench::Clock;
using bench::seconds;

struct Figures {
    double seconds = 0;
    long peakKiB = 0;
};

// In the process of its own: opens the file and sorts it, best of the rounds, and prints
// the time and the process's peak resident memory.
int measure(int argc, char *argv[], const std::filesystem::path &path, int readings)
{
    bench::prepareReportBench();
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    MemoryProfile profile;
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    VdtApplication vdt{profile, prompter, files};
    vdt.InitInstance({QStringLiteral("vdt")});

    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = Clock::now();
        vdt.app().OpenFileByType(path.string());
        QCoreApplication::processEvents();
        const auto frames = vdt.reportFrames();
        CReportView *view = frames.size() == 1 ? frames[0]->view() : nullptr;
        if (!view || view->model()->rowCount() != readings || !prompter.prompts().empty()) {
            std::fprintf(stderr, "the report did not open with %d rows\n", readings);
            return 1;
        }
        const auto &headers = view->list().columnHeaders();
        const auto found = std::find(headers.begin(), headers.end(), kSortColumn);
        if (found == headers.end())
            return 1;
        view->OnColumnClick(static_cast<int>(found - headers.begin()));
        QCoreApplication::processEvents();
        best = std::min(best, seconds(Clock::now() - start));
        for (auto *frame : frames)
            frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%.6f %ld\n", best, usage.ru_maxrss);
    return 0;
}

// This program started again to measure one file; false when it failed.
bool measureApart(const std::filesystem::path &self, const std::filesystem::path &path, int readings, Figures &out)
{
    const std::string command = "'" + self.string() + "' " + kMeasureArgument + " '" + path.string() + "' " +
                                std::to_string(readings);
    std::FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    const int got = std::fscanf(pipe, "%lf %ld", &out.seconds, &out.peakKiB);
    return ::pclose(pipe) == 0 && got == 2;
}

bool printRatio(const char *what, double ratio)
{
    std::printf("%-22s %6.2f   (target: within %.0f)%s\n", what, ratio, kTarget, bench::targetWord(ratio <= kTarget));
    return ratio <= kTarget;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], kMeasureArgument) == 0)
        return measure(1, argv, argv[2], std::atoi(argv[3]));

    TempDir dir;
    const auto small = dir.file("small.vdt");
    const auto large = dir.file("large.vdt");
    bench::writeReportFile(small);
    bench::writeAlloyReadingFile(large, kLargeReadings, bench::kReportChannels);
    const auto self = std::filesystem::read_symlink("/proc/self/exe");

    Figures smallFigures, largeFigures;
    if (!measureApart(self, small, kSmallReadings, smallFigures) ||
        !measureApart(self, large, kLargeReadings, largeFigures)) {
        std::fprintf(stderr, "a measuring process failed\n");
        return 1;
    }
    std::printf("%-10s %14s   %12s   %14s\n", "readings", "file bytes", "open + sort", "peak resident");
    for (const auto &[readings, path, figures] : {std::tuple{kSmallReadings, small, smallFigures},
                                                  std::tuple{kLargeReadings, large, largeFigures}}) {
        std::printf("%-10d %14ju   %9.2f ms   %11.1f MB\n", readings,
                    static_cast<std::uintmax_t>(std::filesystem::file_size(path)), figures.seconds * 1e3,
                    figures.peakKiB / 1024.0);
    }
    const bool time = printRatio("time, 100,000 : 10,000", largeFigures.seconds / smallFigures.seconds);
    const bool memory = printRatio("memory, 100,000 : 10,000", double(largeFigures.peakKiB) / double(smallFigures.peakKiB));
    return bench::verdict(time && memory);
}
