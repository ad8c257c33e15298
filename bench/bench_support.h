#pragma once
// What the benchmarks share: their clock, a realistic reading and spectrum, a plain read
// of a file to compare against, and a way to make the next read come from the disk.

#include "support/reading_file_builder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

using Clock = std::chrono::steady_clock;

// A quick run (VDT_BENCH_QUICK set, as the test build runs each benchmark): the same work on
// small data, once, to show that the benchmark builds and runs. Its figures are printed but
// a missed target fails nothing; a failed job still does.
inline bool quickRun()
{
    const char *quick = std::getenv("VDT_BENCH_QUICK");
    return quick && *quick && std::string(quick) != "0";
}

// `full` in a measuring run, `quick` in a quick one.
template <class T>
T fullOrQuick(T full, T quick)
{
    return quickRun() ? quick : full;
}

// What is printed beside a figure held to a target: `met` when it meets it, `missed` when it
// does not, and nothing in a quick run, whose figures are not judged.
inline const char *targetWord(bool withinTarget, const char *missed = "   OVER TARGET", const char *met = "")
{
    if (quickRun())
        return "";
    return withinTarget ? met : missed;
}

// The exit status of a run whose figures were within their targets or not: 2 for a missed
// target, which a quick run does not judge.
inline int verdict(bool withinTargets)
{
    if (quickRun()) {
        std::printf("(a quick run on small data: the targets are not judged)\n");
        return 0;
    }
    return withinTargets ? 0 : 2;
}

inline double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A spectrum shaped like an alloy reading: a slow background with a few peaks and
// counting noise, so the compressed block has the analyzer's mix of difference sizes.
inline std::vector<std::int32_t> alloySpectrum(std::mt19937 &rng, std::size_t channelCount = 2048)
{
    std::vector<std::int32_t> channels(channelCount);
    const double peaks[][3] = {{256, 6.0, 4000}, {283, 6.5, 900}, {300, 7.0, 2500}, {330, 7.0, 600}};
    std::normal_distribution<double> noise(0.0, 1.0);
    for (std::size_t i = 1; i < channelCount; ++i) {
        double mean = 40.0 * std::exp(-double(i) / 900.0) + 5.0;
        for (const auto &p : peaks)
            mean += p[2] * std::exp(-0.5 * std::pow((double(i) - p[0]) / p[1], 2));
        channels[i] = std::max(0, static_cast<int>(std::lround(mean + std::sqrt(mean) * noise(rng))));
    }
    return channels;
}

// The file's bytes into one buffer of the file's size, in large reads; the bytes read.
inline std::size_t readFileBytesPlain(const std::filesystem::path &path, std::vector<std::uint8_t> &buffer)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return 0;
    buffer.resize(std::filesystem::file_size(path));
    std::size_t done = 0;
    while (done < buffer.size()) {
        const std::size_t n = std::fread(buffer.data() + done, 1, std::min<std::size_t>(1 << 20, buffer.size() - done), file);
        if (n == 0)
            break;
        done += n;
    }
    std::fclose(file);
    return done;
}

// Seconds of one plain read of the whole file, the measure the report jobs are held to;
// a read that did not bring expectedSize bytes sets failed.
inline double timePlainRead(const std::filesystem::path &path, std::size_t expectedSize, bool &failed)
{
    const auto start = Clock::now();
    std::vector<std::uint8_t> contents;
    if (readFileBytesPlain(path, contents) != expectedSize)
        failed = true;
    return seconds(Clock::now() - start);
}

// Asks the kernel to drop the file's pages from its cache, so the next read comes from
// the disk as it does when a user opens a file. Clean pages go at once; no rights needed.
inline void dropCachedPages(const std::filesystem::path &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace bench
