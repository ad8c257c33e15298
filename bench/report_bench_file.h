#pragma once
// The reading file the report benchmarks open: 10,000 alloy readings with a 2048-channel
// spectrum each, as an analyzer stores a long survey.

#include "bench_readings.h"
#include "bench_support.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdt/shell/ui/vdt_application.h"

#include <QApplication>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace bench {

// 10,000 readings; 200 on a quick run.
inline int reportReadings()
{
    return fullOrQuick(10000, 200);
}
inline constexpr std::size_t kReportChannels = 2048;

inline void writeReportFile(const std::filesystem::path &path)
{
    writeAlloyReadingFile(path, reportReadings(), kReportChannels);
}

// Qt on the offscreen platform unless another is asked for, and the "C" numbers the
// program runs with; call before the QApplication is made.
inline void prepareReportBench()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// The report file written to a fresh folder and VDT started with settings of its own.
struct ReportBenchApp {
    TempDir dir;
    std::filesystem::path path = dir.file("bench.vdt");
    MemoryProfile profile;
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    VdtApplication vdt{profile, prompter, files};

    ReportBenchApp()
    {
        std::setlocale(LC_NUMERIC, "C");
        writeReportFile(path);
        vdt.InitInstance({QStringLiteral("vdt")});
    }
};

} // namespace bench
