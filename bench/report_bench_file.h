#pragma once
// The reading file the report benchmarks open: 10,000 alloy readings with a 2048-channel
// spectrum each, as an analyzer stores a long survey.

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

inline constexpr int kReportReadings = 10000;
inline constexpr std::size_t kReportChannels = 2048;

// A reading as the analyzer stores an alloy measurement: three data fields, a few user
// fields and the usual dozen elements.
inline SyntheticReading alloyReading(std::uint32_t number, std::mt19937 &rng)
{
    SyntheticReading r = sampleReading(number);
    r.dataFields[1] = {"Flags", "OK", 0.0f};
    r.dataFields[2] = {"Marks", "", 3.0f};
    r.userFields = {{"Operator", "Lab"}, {"Heat", "H-" + std::to_string(number % 97)}, {"Alloy1", "316:1.5"}};
    std::uniform_real_distribution<float> value(0.01f, 80.0f);
    r.results.clear();
    for (const char *element : {"Fe", "Ni", "Cr", "Mo", "Mn", "Cu", "Co", "Ti", "V", "W", "Nb", "Zr"})
        r.results.push_back({element, value(rng), 0.05f, 3.0f});
    SyntheticSpectrum spectrum;
    spectrum.channels = alloySpectrum(rng, kReportChannels);
    r.spectra = {spectrum};
    return r;
}

inline void writeReportFile(const std::filesystem::path &path)
{
    std::mt19937 rng(42);
    ReadingFileBuilder file(5.0f);
    for (int i = 0; i < kReportReadings; ++i)
        file.add(alloyReading(static_cast<std::uint32_t>(i + 1), rng));
    file.writeTo(path);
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
