#pragma once
// The readings the report benchmarks fill their files with.

#include "bench_support.h"
#include "support/reading_file_builder.h"

#include <filesystem>
#include <random>
#include <string>

namespace bench {

// An alloy measurement as the analyzer stores it: three data fields, a few user fields,
// the usual dozen elements and, when channels is not 0, one spectrum of that many
// channels.
inline SyntheticReading alloyReading(std::uint32_t number, std::mt19937 &rng, std::size_t channels = 0)
{
    SyntheticReading r = sampleReading(number);
    r.dataFields[1] = {"Flags", "OK", 0.0f};
    r.dataFields[2] = {"Marks", "", 3.0f};
    r.userFields = {{"Operator", "Lab"}, {"Heat", "H-" + std::to_string(number % 97)}, {"Alloy1", "316:1.5"}};
    std::uniform_real_distribution<float> value(0.01f, 80.0f);
    r.results.clear();
    for (const char *element : {"Fe", "Ni", "Cr", "Mo", "Mn", "Cu", "Co", "Ti", "V", "W", "Nb", "Zr"})
        r.results.push_back({element, value(rng), 0.05f, 3.0f});
    if (channels > 0) {
        SyntheticSpectrum spectrum;
        spectrum.channels = alloySpectrum(rng, channels);
        r.spectra = {spectrum};
    }
    return r;
}

// Writes readings alloy readings (numbered from 1, random values from a fixed seed) into
// the file that builder starts, at path.
inline void writeAlloyReadingFile(const std::filesystem::path &path, int readings, std::size_t channels = 0,
                                  ReadingFileBuilder builder = ReadingFileBuilder(5.0f))
{
    std::mt19937 rng(42);
    for (int i = 0; i < readings; ++i)
        builder.add(alloyReading(static_cast<std::uint32_t>(i + 1), rng, channels));
    builder.writeTo(path);
}

} // namespace bench
