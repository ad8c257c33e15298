// Walks a reading file of 10,000 readings with one 2048-channel spectrum each and
// decodes every spectrum (on the worker pool, as the spectra export does), beside a plain
// read of the same file's bytes. Target: the walk and decode from the page cache within
// 1.5 times the plain read from it.

#include "bench_support.h"
#include "readings/reading_body.h"
#include "readings/parallel_walk.h"
#include "readings/reading_walk.h"
#include "readings/spectrum_codec.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// Channel 300, which the decode reads from every spectrum, lies inside these 2048 channels.
constexpr std::size_t kChannels = 2048;
// The walk passes when hot walk time divided by hot read time is at most 1.5. The test is <=, so a
// 20 ms read and a 30 ms walk pass exactly.
constexpr double kTarget = 1.5;

using bench::Clock;
using bench::seconds;

} // namespace

int main()
{
    // Each reading carries exactly one spectrum, so this count is also the number of channel-300
    // values the walk must hand back.
    const int readingCount = bench::fullOrQuick(10000, 200);
    const int rounds = bench::fullOrQuick(5, 1);
    TempDir dir;
    const auto path = dir.file("bench.vdt");
    {
        // A fixed seed makes every run write the same spectra, so the printed checksum can be
        // compared between runs.
        std::mt19937 rng(42);
        ReadingFileBuilder file(5.0f);
        for (int i = 0; i < readingCount; ++i) {
            auto reading = sampleReading(static_cast<std::uint32_t>(i + 1));
            SyntheticSpectrum spectrum;
            spectrum.channels = bench::alloySpectrum(rng, kChannels);
            spectrum.countingTime = 10.0f;
            // Exactly one spectrum per reading. The check after the walk relies on this.
            reading.spectra = {spectrum};
            file.add(reading);
        }
        file.writeTo(path);
    }

    // Both times start at 1e9 seconds, so the first std::min of each round replaces them.
    struct Timing {
        double read = 1e9;
        double walk = 1e9;
    };
    Timing hot;
    Timing cold;
    std::size_t fileSize = 0;
    // Adds up across every walk of every round. It consumes the decoded values and is printed with
    // the file size.
    double checksum = 0;
    bool failed = false;

    const auto timeRead = [&] {
        const auto start = Clock::now();
        std::vector<std::uint8_t> contents;
        fileSize = bench::readFileBytesPlain(path, contents);
        // A zero-byte file or a read shorter than the file counts as a failure.
        if (fileSize == 0 || fileSize != contents.size())
            failed = true;
        return seconds(Clock::now() - start);
    };
    // What the walk hands back for a record: one channel of each spectrum, or why it
    // could not be expanded.
    struct Decoded {
        bool ok = false;
        std::vector<float> channel300;
    };
    const auto timeWalk = [&] {
        const auto start = Clock::now();
        std::size_t decoded = 0;
        const auto result = walkRecordsInParallel<Decoded>(
            path,
            [](const WalkedRecord &record, Decoded &out) {
                // One rates buffer per worker thread, reused for every record that thread decodes,
                // rather than one per record.
                thread_local SpectrumRates rates;
                out.channel300.clear();
                const auto view = ReadingRecordView::open(record.record);
                // When the record cannot be opened, the loop never runs and channel300 stays
                // empty. The decoded count then falls short of readingCount.
                out.ok = view.has_value();
                // Checking ok first stops at the first spectrum that fails to decode.
                for (int n = 0; out.ok && n < view->body.spectraCount(); ++n) {
                    out.ok = CSpectrumCodec().DecodeSpectrum(view->body.bytes(), static_cast<std::uint8_t>(n), rates) ==
                        SpectrumStatus::Ok;
                    out.channel300.push_back(rates[300]);
                }
            },
            [&](const WalkedRecord &, Decoded &in) {
                for (const float v : in.channel300)
                    checksum += v;
                decoded += in.channel300.size();
                return in.ok;
            });
        const double elapsed = seconds(Clock::now() - start);
        // The walk succeeds only if it stops at TableSignature and yields one value per reading,
        // for example 10,000 values for 10,000 readings.
        if (result.stop != WalkStop::TableSignature || decoded != std::size_t(readingCount)) {
            std::fprintf(stderr, "walk stopped early: %s after %zu records\n", describeWalkStop(result.stop), result.records);
            failed = true;
        }
        return elapsed;
    };

    // The hot read runs first so the file is in the page cache for the hot walk. The cache is
    // dropped again before the cold walk because the cold read would have refilled it.
    for (int round = 0; round < rounds && !failed; ++round) {
        hot.read = std::min(hot.read, timeRead());
        hot.walk = std::min(hot.walk, timeWalk());
        bench::dropCachedPages(path);
        cold.read = std::min(cold.read, timeRead());
        bench::dropCachedPages(path);
        cold.walk = std::min(cold.walk, timeWalk());
    }
    // Any failure reaches this message, including a walk that stopped early.
    if (failed) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }

    // Only the page-cache ratio is judged. The disk ratio is printed for reference.
    const double ratio = hot.walk / hot.read;
    std::printf("file: %d readings, %zu bytes (checksum %.1f)\n", readingCount, fileSize, checksum);
    std::printf("                       plain read   walk + decode   ratio\n");
    std::printf("from the disk         %8.2f ms     %8.2f ms    %6.2f\n", cold.read * 1e3, cold.walk * 1e3, cold.walk / cold.read);
    std::printf("from the page cache   %8.2f ms     %8.2f ms    %6.2f   (target: within %.1f)%s\n", hot.read * 1e3,
                hot.walk * 1e3, ratio, kTarget, bench::targetWord(ratio <= kTarget));
    return bench::verdict(ratio <= kTarget);
}
