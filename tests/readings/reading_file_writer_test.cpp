/*
 * Tests ReadingFileWriter, which is driven as begin with a header block, then appendRecord for
 * each record, then finish with a data-field table, writing into a MemorySink or an
 * AtomicFileSink. The result is compared with a ReadingFileBuilder fixture and read back through
 * the header and the record walk. The writer must fill in the header's reading count and table
 * offset, and it refuses records whose framing is wrong before writing any byte of them.
 */
#include "readings/reading_file_writer.h"

#include "common/atomic_file.h"
#include "readings/data_field_table.h"
#include "readings/reading_walk.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadingFileWriter, WritesHeaderRecordsTableAndCounts)
{
    const std::vector<SyntheticReading> readings = {sampleReading(1), sampleReading(2)};
    ReadingFileBuilder fixture(5.0f);
    for (const auto &r : readings)
        fixture.add(r);
    const auto expected = fixture.build();

    MemorySink sink;
    ReadingFileWriter writer(sink);
    ASSERT_TRUE(writer.begin(fixture.header()));
    CDataFieldTable table;
    for (const auto &r : readings) {
        const auto record = buildReadingRecord(r);
        ASSERT_EQ(writer.appendRecord(record), RecordWriteStatus::Ok);
        // The table gathers each record's names and is written by finish after the last record.
        table.AddReading(record);
    }
    ASSERT_TRUE(writer.finish(table));
    EXPECT_EQ(writer.recordCount(), 2u);
    // The fixture builder follows the same rules, so both files agree byte for byte.
    EXPECT_EQ(sink.bytes(), expected.bytes);

    ByteReader r(sink.bytes());
    const auto header = readReadingFileHeaderBlock(r);
    EXPECT_EQ(header.header.readingCount, 2u);
    EXPECT_EQ(header.header.tableOffset, expected.tableOffset);
    // Walking the written bytes must end at the table's signature exactly at the offset the header
    // gives.
    const auto walk = walkRecords(sink.bytes(), [](const WalkedRecord &) { return true; });
    EXPECT_EQ(walk.stop, WalkStop::TableSignature);
    EXPECT_EQ(walk.offset, header.header.tableOffset);
}

// The header block takes the first 1024 bytes, so with no records the table starts there and is 7
// bytes long.
TEST(ReadingFileWriter, EmptyFileHasItsTableAt1024)
{
    MemorySink sink;
    ReadingFileWriter writer(sink);
    ASSERT_TRUE(writer.begin(ReadingFileHeaderBlock::forVersion(5.0f)));
    CDataFieldTable table;
    ASSERT_TRUE(writer.finish(table));
    ASSERT_EQ(sink.bytes().size(), 1024u + 7);
    std::uint32_t offset = 0;
    ASSERT_TRUE(readU32At(sink.bytes(), kTableOffsetFileOffset, offset));
    EXPECT_EQ(offset, 1024u);
    // Preset to 1, so a 0 read back shows the writer wrote the count.
    std::uint32_t count = 1;
    ASSERT_TRUE(readU32At(sink.bytes(), kReadingCountFileOffset, count));
    EXPECT_EQ(count, 0u);
}

TEST(ReadingFileWriter, RefusesBadlyFramedRecordsWithoutWritingThem)
{
    const auto good = buildReadingRecord(sampleReading());
    auto noMarker = good;
    noMarker[0] = 0;
    auto longer = good;
    longer.push_back(0);
    auto zeroLength = good;
    // Bytes 48 to 51 are the first word after the 48-byte head, the body's length.
    std::fill(zeroLength.begin() + 48, zeroLength.begin() + 52, 0);
    const struct {
        const char *what;
        std::vector<std::uint8_t> record;
        RecordWriteStatus expected;
    } cases[] = {
        {"no marker", noMarker, RecordWriteStatus::NotARecord},
        {"shorter than a head", {good.begin(), good.begin() + 40}, RecordWriteStatus::NotARecord},
        {"head only", {good.begin(), good.begin() + 48}, RecordWriteStatus::BadLength},
        {"bytes after the body", longer, RecordWriteStatus::BadLength},
        {"cut body", {good.begin(), good.end() - 1}, RecordWriteStatus::BadLength},
        {"length 0", zeroLength, RecordWriteStatus::BadLength},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        MemorySink sink;
        ReadingFileWriter writer(sink);
        ASSERT_TRUE(writer.begin(ReadingFileHeaderBlock::forVersion(5.0f)));
        EXPECT_EQ(writer.appendRecord(c.record), c.expected);
        // After a refusal the sink holds only the 1024-byte header, and the count stays 0.
        EXPECT_EQ(sink.size(), 1024u);
        EXPECT_EQ(writer.recordCount(), 0u);
    }
}

TEST(ReadingFileWriter, WritesThroughAnAtomicFile)
{
    TempDir dir;
    const auto path = dir.file("out.vdt");
    AtomicFile file(path);
    ASSERT_TRUE(file.open());
    AtomicFileSink sink(file);
    ReadingFileWriter writer(sink);
    ASSERT_TRUE(writer.begin(ReadingFileHeaderBlock::forVersion(4.0f)));
    ASSERT_EQ(writer.appendRecord(buildReadingRecord(sampleReading(7))), RecordWriteStatus::Ok);
    CDataFieldTable table;
    ASSERT_TRUE(writer.finish(table));
    // The file on disk holds the output only after commit.
    ASSERT_TRUE(file.commit());

    ReadingFileBuilder expected(4.0f);
    expected.header() = ReadingFileHeaderBlock::forVersion(4.0f);
    expected.add(sampleReading(7));
    // Only the table differs: the fixture gathers the reading's names, this writer did not.
    const auto onDisk = readFileBytes(path);
    const auto built = expected.build();
    ASSERT_GE(onDisk.size(), built.tableOffset);
    // The records from byte 1024 up to the table must match the fixture exactly.
    EXPECT_TRUE(std::equal(built.bytes.begin() + 1024, built.bytes.begin() + static_cast<std::ptrdiff_t>(built.tableOffset),
                           onDisk.begin() + 1024));
    EXPECT_EQ(walkRecordsInFile(path, [](const WalkedRecord &) { return true; }).records, 1u);
}

} // namespace
