/*
 * Checks the record walkers that step through a reading file after its header: walkRecords and
 * walkBodiesV1 over bytes in memory, and their InFile forms over a file on disk. Every case goes
 * through walkBoth, which runs both forms on the same bytes and demands the same stop reason,
 * record count, end offset and visited offsets. A test therefore states the expected outcome once.
 * The files come from ReadingFileBuilder, whose recorded offsets and patch and truncate helpers
 * produce each way a walk can end.
 */
#include "readings/reading_walk.h"

#include "support/reading_file_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

// Holds what one walker reported, plus each record's offset and the number read from its body, in
// visit order.
struct Walked {
    WalkResult result;
    std::vector<std::uint64_t> offsets;
    std::vector<std::uint32_t> numbers;
};

// Walks the same bytes in memory and from a file; both must agree.
Walked walkBoth(const std::vector<std::uint8_t> &bytes, bool v1 = false, int stopAfter = -1)
{
    Walked fromBytes;
    Walked fromFile;
    // The visitor reads the number at body offset 4 and checks that the body span equals the
    // length stored at body offset 0. It returns false once stopAfter records have been seen; -1
    // never stops.
    auto visitor = [stopAfter](Walked &into) {
        return [&into, stopAfter](const WalkedRecord &record) {
            into.offsets.push_back(record.offset);
            std::uint32_t number = 0;
            readU32At(record.body, 4, number);
            into.numbers.push_back(number);
            EXPECT_EQ(record.body.size(), [&] {
                std::uint32_t length = 0;
                readU32At(record.body, 0, length);
                return length;
            }());
            return stopAfter < 0 || static_cast<int>(into.offsets.size()) < stopAfter;
        };
    };
    TempDir dir;
    const auto path = dir.file("walk.vdt");
    writeFileBytes(path, bytes);
    if (v1) {
        fromBytes.result = walkBodiesV1(bytes, visitor(fromBytes));
        fromFile.result = walkBodiesV1InFile(path, visitor(fromFile));
    } else {
        fromBytes.result = walkRecords(bytes, visitor(fromBytes));
        fromFile.result = walkRecordsInFile(path, visitor(fromFile));
    }
    // Only the in-memory result is returned, and these checks let it stand for the file walk too.
    EXPECT_EQ(fromBytes.result.stop, fromFile.result.stop);
    EXPECT_EQ(fromBytes.result.records, fromFile.result.records);
    EXPECT_EQ(fromBytes.result.offset, fromFile.result.offset);
    EXPECT_EQ(fromBytes.offsets, fromFile.offsets);
    return fromBytes;
}

ReadingFileBuilder threeReadings(float version = 5.0f)
{
    ReadingFileBuilder file(version);
    file.add(sampleReading(11)).add(sampleReading(12)).add(sampleReading(13));
    return file;
}

TEST(RecordWalk, WalksEveryRecordUpToTheTable)
{
    const auto built = threeReadings().build();
    const auto walked = walkBoth(built.bytes);
    EXPECT_EQ(walked.result.stop, WalkStop::TableSignature);
    // Three readings numbered 11 to 13; the walk ends on the table signature at exactly the
    // builder's table offset.
    EXPECT_EQ(walked.result.records, 3u);
    EXPECT_EQ(walked.result.offset, built.tableOffset);
    EXPECT_EQ(walked.offsets, built.recordOffsets);
    EXPECT_EQ(walked.numbers, (std::vector<std::uint32_t>{11, 12, 13}));

    WalkedRecord first;
    // A second walk keeps only the first record and stops at once. It checks that the body span
    // starts right after the head, inside the same record span.
    walkRecords(built.bytes, [&](const WalkedRecord &r) {
        first = r;
        EXPECT_EQ(r.head.marker, READING_FILE_MARKER);
        EXPECT_EQ(r.head.readingNumber, 11);
        EXPECT_EQ(r.record.size(), READING_HEAD_SIZE + r.body.size());
        EXPECT_EQ(r.record.data() + READING_HEAD_SIZE, r.body.data());
        return false;
    });
}

TEST(RecordWalk, FileWithoutReadingsEndsAtTheTable)
{
    const auto built = ReadingFileBuilder(5.0f).build();
    const auto walked = walkBoth(built.bytes);
    EXPECT_EQ(walked.result.stop, WalkStop::TableSignature);
    EXPECT_EQ(walked.result.records, 0u);
    // With no readings, records would start right after the 1024-byte header, so the table sits at
    // 1024.
    EXPECT_EQ(walked.result.offset, 1024u);
}

TEST(RecordWalk, SaysWhyItStopped)
{
    const auto good = threeReadings().build();
    const auto second = good.recordOffsets[1];
    const auto secondBody = good.bodyOffsets[1];
    // Each case spoils a good three-reading file. A cut inside a head, before the body length or
    // inside a body is Truncated, but fewer than four bytes where the next record or table would
    // begin is EndOfFile. Patching body 1, the second reading, leaves one record counted. A cut at
    // tableOffset - 1 leaves the third body one byte short, so two count.
    const struct {
        const char *what;
        ReadingFileBuilder file;
        WalkStop stop;
        std::size_t records;
    } cases[] = {
        {"file ends after the last record", threeReadings().noTable(), WalkStop::EndOfFile, 3},
        {"file ends inside a head", threeReadings().truncateTo(second + 20), WalkStop::Truncated, 1},
        {"file ends before the body length", threeReadings().truncateTo(second + 50), WalkStop::Truncated, 1},
        {"file ends inside a body", threeReadings().truncateTo(secondBody + 100), WalkStop::Truncated, 1},
        {"file ends inside the next 4 bytes", threeReadings().tableBytes({'V', 'D'}), WalkStop::EndOfFile, 3},
        {"file ends on the last byte of a body", threeReadings().noTable().truncateTo(good.tableOffset - 1),
         WalkStop::Truncated, 2},
        {"body length above the maximum", threeReadings().patchBodyU32(1, 0, 100001), WalkStop::LengthTooLarge, 1},
        {"body length 0", threeReadings().patchBodyU32(1, 0, 0), WalkStop::LengthTooShort, 1},
        {"body length below its header", threeReadings().patchBodyU32(1, 0, 43), WalkStop::LengthTooShort, 1},
        {"neither marker nor table", threeReadings().tableBytes({'X', 'D', 'T', 'H'}), WalkStop::NotARecord, 3},
        {"file shorter than its header", ReadingFileBuilder(5.0f).truncateTo(1000), WalkStop::EndOfFile, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto walked = walkBoth(c.file.bytes());
        EXPECT_EQ(walked.result.stop, c.stop) << describeWalkStop(walked.result.stop);
        EXPECT_EQ(walked.result.records, c.records);
    }
}

TEST(RecordWalk, VisitorStopsTheWalk)
{
    // With stopAfter 1, the visitor refuses after the first record; the walk reports Stopped and
    // still counts that record.
    const auto walked = walkBoth(threeReadings().bytes(), false, 1);
    EXPECT_EQ(walked.result.stop, WalkStop::Stopped);
    EXPECT_EQ(walked.result.records, 1u);
}

TEST(RecordWalk, MissingFileIsAReadError)
{
    TempDir dir;
    // A file that cannot be opened ends with ReadError for both walkers.
    EXPECT_EQ(walkRecordsInFile(dir.file("none.vdt"), [](const WalkedRecord &) { return true; }).stop, WalkStop::ReadError);
    EXPECT_EQ(walkBodiesV1InFile(dir.file("none.vdt"), [](const WalkedRecord &) { return true; }).stop, WalkStop::ReadError);
}

TEST(RecordWalkV1, WalksBodiesUpToTheTable)
{
    const auto built = threeReadings(1.0f).build();
    const auto walked = walkBoth(built.bytes, true);
    EXPECT_EQ(walked.result.stop, WalkStop::TableSignature);
    EXPECT_EQ(walked.result.records, 3u);
    EXPECT_EQ(walked.result.offset, built.tableOffset);
    EXPECT_EQ(walked.offsets, built.recordOffsets);
    EXPECT_EQ(walked.numbers, (std::vector<std::uint32_t>{11, 12, 13}));
}

TEST(RecordWalkV1, SaysWhyItStopped)
{
    const auto good = threeReadings(1.0f).build();
    // Unlike the 5.0 walk, a body length of 0 is its own stop, ZeroLength, while 4 is
    // LengthTooShort. A cut two bytes into the third body's length is EndOfFile and a cut 30 bytes
    // into it is Truncated; both keep two records.
    const struct {
        const char *what;
        ReadingFileBuilder file;
        WalkStop stop;
        std::size_t records;
    } cases[] = {
        {"no table", threeReadings(1.0f).noTable(), WalkStop::EndOfFile, 3},
        {"length 0 ends the walk", threeReadings(1.0f).patchBodyU32(1, 0, 0), WalkStop::ZeroLength, 1},
        {"length below its header", threeReadings(1.0f).patchBodyU32(1, 0, 4), WalkStop::LengthTooShort, 1},
        {"length above the maximum", threeReadings(1.0f).patchBodyU32(2, 0, 100001), WalkStop::LengthTooLarge, 2},
        {"file ends inside a body", threeReadings(1.0f).truncateTo(good.bodyOffsets[2] + 30), WalkStop::Truncated, 2},
        {"file ends inside a length", threeReadings(1.0f).truncateTo(good.bodyOffsets[2] + 2), WalkStop::EndOfFile, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto walked = walkBoth(c.file.bytes(), true);
        EXPECT_EQ(walked.result.stop, c.stop) << describeWalkStop(walked.result.stop);
        EXPECT_EQ(walked.result.records, c.records);
    }
}

} // namespace
