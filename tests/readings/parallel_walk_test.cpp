#include "readings/parallel_walk.h"

#include "readings/reading_walk.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

// Readings with spectra of random counts: about two megabytes, many read-ahead blocks,
// with a reading near the largest body a file may hold among them.
ReadingFileBuilder manyReadings()
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> count(0, 60000);
    ReadingFileBuilder file(5.0f);
    for (std::uint32_t n = 1; n <= 300; ++n) {
        SyntheticReading reading = sampleReading(n);
        const int spectra = n == 150 ? 12 : 1 + static_cast<int>(n % 3);
        for (int s = 0; s < spectra; ++s) {
            SyntheticSpectrum spectrum;
            spectrum.channels.resize(2048);
            for (auto &c : spectrum.channels)
                c = count(rng);
            reading.spectra.push_back(std::move(spectrum));
        }
        file.add(reading);
    }
    return file;
}

// What a walk saw: its result and, for each record in the order it was taken, its offset
// and a sum of its bytes (worked out wherever the walk chose).
struct Seen {
    WalkResult result;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> records;
};

std::uint64_t sumOf(std::span<const std::uint8_t> bytes)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        sum += bytes[i] * (i % 7 + 1);
    return sum;
}

Seen walkInOrder(const std::filesystem::path &path, std::size_t stopAt)
{
    Seen seen;
    seen.result = walkRecordsInFile(path, [&](const WalkedRecord &record) {
        seen.records.emplace_back(record.offset, sumOf(record.record));
        return seen.records.size() != stopAt;
    });
    return seen;
}

Seen walkOnThePool(const std::filesystem::path &path, std::size_t stopAt)
{
    Seen seen;
    seen.result = walkRecordsInParallel<std::uint64_t>(
        path, [](const WalkedRecord &record, std::uint64_t &sum) { sum = sumOf(record.record); },
        [&](const WalkedRecord &record, std::uint64_t &sum) {
            seen.records.emplace_back(record.offset, sum);
            return seen.records.size() != stopAt;
        });
    return seen;
}

// Blocks are read 256 KiB at a time from the first record on.
constexpr std::uint64_t kBlockBytes = std::uint64_t{256} << 10;

// A record that runs on over the start of a read block, with bytes a little after that
// start (inside its data) that read as another record's head: the block's records start
// after it all the same.
ReadingFileBuilder falseHeadAfterABlockStart(const BuiltReadingFile &good)
{
    for (std::uint64_t start = kReadingFileHeaderSize + kBlockBytes;; start += kBlockBytes) {
        const auto next = std::upper_bound(good.recordOffsets.begin(), good.recordOffsets.end(), start);
        if (next == good.recordOffsets.end())
            break;
        if (*next - start < 400 || *(next - 1) >= start)
            continue;
        std::vector<std::uint8_t> head(READING_HEAD_SIZE + 4, 0);
        const std::uint32_t marker = READING_FILE_MARKER;
        const std::uint32_t length = 200;
        std::memcpy(head.data(), &marker, 4);
        std::memcpy(head.data() + READING_HEAD_SIZE, &length, 4);
        return manyReadings().patch(start + 16, head);
    }
    ADD_FAILURE() << "no record runs on over a block start";
    return manyReadings();
}

} // namespace

TEST(ParallelWalk, TakesWhatTheOrdinaryWalkVisitsInTheSameOrderAndStopsWhereItStops)
{
    const BuiltReadingFile good = manyReadings().build();
    ASSERT_GT(good.bytes.size(), std::size_t{2} << 20);
    const auto late = good.recordOffsets[250];
    const struct {
        const char *what;
        ReadingFileBuilder file;
        std::size_t stopAt; // the record at which take says stop (0: never)
    } cases[] = {
        {"every record up to the table", manyReadings(), 0},
        {"take stops the walk in a later block", manyReadings(), 200},
        {"take stops at the first record", manyReadings(), 1},
        {"no table after the last record", manyReadings().noTable(), 0},
        {"file ends inside a late body", manyReadings().truncateTo(late + 300), 0},
        {"file ends inside a late head", manyReadings().truncateTo(late + 20), 0},
        {"file ends where a block read ends", manyReadings().truncateTo(kReadingFileHeaderSize + 3 * kBlockBytes), 0},
        {"a record's data looks like a head after a block start", falseHeadAfterABlockStart(good), 0},
        {"a late body length above the maximum", manyReadings().patchBodyU32(250, 0, 100001), 0},
        {"a late body length below its header", manyReadings().patchBodyU32(250, 0, 43), 0},
        {"neither a record nor the table after the records", manyReadings().tableBytes({'X', 'D', 'T', 'H'}), 0},
        {"no readings", ReadingFileBuilder(5.0f), 0},
        {"a file shorter than its header", ReadingFileBuilder(5.0f).truncateTo(1000), 0},
    };
    TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = c.file.writeTo(dir.file("walk.vdt"));
        const Seen expected = walkInOrder(path, c.stopAt);
        const Seen seen = walkOnThePool(path, c.stopAt);
        EXPECT_EQ(seen.result.stop, expected.result.stop) << describeWalkStop(seen.result.stop);
        EXPECT_EQ(seen.result.records, expected.result.records);
        EXPECT_EQ(seen.result.offset, expected.result.offset);
        EXPECT_TRUE(seen.records == expected.records);
    }
    EXPECT_EQ(walkOnThePool(dir.file("none.vdt"), 0).result.stop, WalkStop::ReadError);
}

TEST(ParallelWalk, WorkThatThrowsEndsTheWalkWithItsException)
{
    TempDir dir;
    const auto path = manyReadings().writeTo(dir.file("walk.vdt"));
    std::size_t taken = 0;
    EXPECT_THROW(walkRecordsInParallel<int>(
                     path,
                     [](const WalkedRecord &record, int &) {
                         if (record.head.readingNumber == 222)
                             throw std::runtime_error("bad record");
                     },
                     [&](const WalkedRecord &, int &) { return ++taken > 0; }),
                 std::runtime_error);
    // Every record before the failing one's block may have been taken, none after it.
    EXPECT_LT(taken, 222u);
}
