/*
 * Writes a reading file to a ByteSink through a fixed order of calls: begin once on an empty sink,
 * appendRecord for each record, then finish. The first header is a placeholder, and finish writes
 * it again with the real offset and count. After a failed write, appendRecord and finish return
 * failure and write nothing; only begin assigns m_failed afresh.
 */
#include "readings/reading_file_writer.h"

#include "readings/data_field_table.h"

#include <limits>

RecordWriteStatus checkRecordFraming(std::span<const std::uint8_t> record)
{
    std::uint32_t marker = 0;
    // A record under four bytes fails the first read, and one of 4 to 47 bytes fails the size
    // test; both give NotARecord.
    if (!readU32At(record, 0, marker) || record.size() < READING_HEAD_SIZE || marker != READING_FILE_MARKER)
        return RecordWriteStatus::NotARecord;
    std::uint32_t length = 0;
    if (!readU32At(record, READING_HEAD_SIZE, length))
        return RecordWriteStatus::BadLength;
    if (length < READING_BODY_HEADER_SIZE || length > kMaxReadingBodyLength || record.size() - READING_HEAD_SIZE != length)
        return RecordWriteStatus::BadLength;
    return RecordWriteStatus::Ok;
}

bool ReadingFileWriter::begin(const ReadingFileHeaderBlock &header)
{
    m_header = header;
    m_records = 0;
    ByteWriter w(kReadingFileHeaderSize);
    writeReadingFileHeaderBlock(w, m_header);
    m_failed = m_sink.size() != 0 || !m_sink.write(w.bytes());
    return !m_failed;
}

RecordWriteStatus ReadingFileWriter::appendRecord(std::span<const std::uint8_t> record)
{
    if (m_failed)
        return RecordWriteStatus::WriteFailed;
    const RecordWriteStatus status = checkRecordFraming(record);
    if (status != RecordWriteStatus::Ok)
        return status;
    // The table's offset is a 32-bit field and the table goes right after the last record, so the
    // file may not grow past that. This refusal writes nothing and leaves m_failed clear.
    if (m_sink.size() + record.size() > std::numeric_limits<std::uint32_t>::max()
        || m_records == std::numeric_limits<std::uint32_t>::max())
        return RecordWriteStatus::FileTooLarge;
    if (!m_sink.write(record)) {
        m_failed = true;
        return RecordWriteStatus::WriteFailed;
    }
    ++m_records;
    return RecordWriteStatus::Ok;
}

bool ReadingFileWriter::finish(std::span<const std::uint8_t> table)
{
    if (m_failed)
        return false;
    // The sink's size is where the table starts: a 1024-byte header and two 548-byte records give
    // 2120.
    m_header.header.tableOffset = static_cast<std::uint32_t>(m_sink.size());
    m_header.header.readingCount = m_records;
    ByteWriter w(kReadingFileHeaderSize);
    writeReadingFileHeaderBlock(w, m_header);
    m_failed = !m_sink.write(table) || !m_sink.writeAt(0, w.bytes());
    return !m_failed;
}

bool ReadingFileWriter::finish(CDataFieldTable &table)
{
    ByteWriter w;
    table.Write(w);
    return finish(w.bytes());
}
