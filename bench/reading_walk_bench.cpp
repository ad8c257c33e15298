// Walks a reading file of 10,000 readings with one 2048-channel spectrum each and
// decodes every spectrum, beside a plain read of the same file's bytes. The walk and
// decode should stay within 3 times the plain read.

#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "vdt/app/reading_body.h"
#include "vdt/app/reading_walk.h"
#include "vdt/plot/spectrum_codec.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kReadings = 10000;
constexpr std::size_t kChannels = 2048;
constexpr int kRounds = 5;

using Clock = std::chrono::steady_clock;

// A spectrum shaped like an alloy reading: a slow background with a few peaks and
// counting noise, so the compressed block has the analyzer's mix of difference sizes.
std::vector<std::int32_t> alloySpectrum(std::mt19937 &rng)
{
    std::vector<std::int32_t> channels(kChannels);
    const double peaks[][3] = {{256, 6.0, 4000}, {283, 6.5, 900}, {300, 7.0, 2500}, {330, 7.0, 600}};
    std::normal_distribution<double> noise(0.0, 1.0);
    for (std::size_t i = 1; i < kChannels; ++i) {
        double mean = 40.0 * std::exp(-double(i) / 900.0) + 5.0;
        for (const auto &p : peaks)
            mean += p[2] * std::exp(-0.5 * std::pow((double(i) - p[0]) / p[1], 2));
        channels[i] = std::max(0, static_cast<int>(std::lround(mean + std::sqrt(mean) * noise(rng))));
    }
    return channels;
}

// The file's bytes into one buffer of the file's size, in large reads.
std::size_t readFileBytesPlain(const std::filesystem::path &path, std::vector<std::uint8_t> &buffer)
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

// Asks the kernel to drop the file's pages from its cache, so the next read comes from
// the disk as it does when a user opens a file. Clean pages go at once; no rights needed.
void dropCachedPages(const std::filesystem::path &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main()
{
    TempDir dir;
    const auto path = dir.file("bench.vdt");
    {
        std::mt19937 rng(42);
        ReadingFileBuilder file(5.0f);
        for (int i = 0; i < kReadings; ++i) {
            auto reading = sampleReading(static_cast<std::uint32_t>(i + 1));
            SyntheticSpectrum spectrum;
            spectrum.channels = alloySpectrum(rng);
            spectrum.countingTime = 10.0f;
            reading.spectra = {spectrum};
            file.add(reading);
        }
        file.writeTo(path);
    }

    struct Timing {
        double read = 1e9;
        double walk = 1e9;
    };
    Timing hot;
    Timing cold;
    std::size_t fileSize = 0;
    double checksum = 0;
    bool failed = false;

    const auto timeRead = [&] {
        const auto start = Clock::now();
        std::vector<std::uint8_t> contents;
        fileSize = readFileBytesPlain(path, contents);
        if (fileSize == 0 || fileSize != contents.size())
            failed = true;
        return seconds(Clock::now() - start);
    };
    const auto timeWalk = [&] {
        const auto start = Clock::now();
        std::size_t decoded = 0;
        SpectrumRates rates;
        const auto result = walkRecordsInFile(path, [&](const WalkedRecord &record) {
            const auto view = ReadingRecordView::open(record.record);
            if (!view)
                return false;
            for (int n = 0; n < view->body.spectraCount(); ++n) {
                if (CSpectrumCodec().DecodeSpectrum(view->body.bytes(), static_cast<std::uint8_t>(n), rates) != SpectrumStatus::Ok)
                    return false;
                checksum += rates[300];
                ++decoded;
            }
            return true;
        });
        const double elapsed = seconds(Clock::now() - start);
        if (result.stop != WalkStop::TableSignature || decoded != kReadings) {
            std::fprintf(stderr, "walk stopped early: %s after %zu records\n", describeWalkStop(result.stop), result.records);
            failed = true;
        }
        return elapsed;
    };

    for (int round = 0; round < kRounds && !failed; ++round) {
        hot.read = std::min(hot.read, timeRead());
        hot.walk = std::min(hot.walk, timeWalk());
        dropCachedPages(path);
        cold.read = std::min(cold.read, timeRead());
        dropCachedPages(path);
        cold.walk = std::min(cold.walk, timeWalk());
    }
    if (failed) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }

    std::printf("file: %d readings, %zu bytes (checksum %.1f)\n", kReadings, fileSize, checksum);
    std::printf("                       plain read   walk + decode   ratio (target: within 3)\n");
    std::printf("from the disk         %8.2f ms     %8.2f ms    %6.2f\n", cold.read * 1e3, cold.walk * 1e3, cold.walk / cold.read);
    std::printf("from the page cache   %8.2f ms     %8.2f ms    %6.2f\n", hot.read * 1e3, hot.walk * 1e3, hot.walk / hot.read);
    return 0;
}
