#pragma once
// Writing a current reading file: the 1024-byte header, the records back to back, each
// exactly its head and body, then the "VDTH" table right after the last record, and the
// header again with the table's offset and the number of records.

#include "readings/byte_sink.h"
#include "readings/reading_records.h"

#include <cstdint>
#include <span>

class CDataFieldTable;

enum class RecordWriteStatus {
    Ok,
    NotARecord,    // shorter than a head, or the head lacks the marker
    BadLength,     // the body length is not within the body header size and the maximum,
                   // or the bytes given are not exactly the head and the body's length
    FileTooLarge,  // the table offset would no longer fit its 32 bits
    WriteFailed,
};

// The framing a record must have to be written.
RecordWriteStatus checkRecordFraming(std::span<const std::uint8_t> record);

class ReadingFileWriter {
public:
    explicit ReadingFileWriter(ByteSink &sink) : m_sink(sink) {}

    // Writes the header as a placeholder at the start of an empty sink.
    bool begin(const ReadingFileHeaderBlock &header);
    // Appends one record; a record with a bad framing is not written.
    RecordWriteStatus appendRecord(std::span<const std::uint8_t> record);
    // Writes the table after the last record, then the header with the table offset and
    // the reading count.
    bool finish(std::span<const std::uint8_t> table);
    bool finish(CDataFieldTable &table);

    std::uint32_t recordCount() const { return m_records; }
    const ReadingFileHeaderBlock &header() const { return m_header; }
    bool failed() const { return m_failed; }

private:
    ByteSink &m_sink;
    ReadingFileHeaderBlock m_header;
    std::uint32_t m_records = 0;
    bool m_failed = false;
};
