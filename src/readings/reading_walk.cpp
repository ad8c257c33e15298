#include "readings/reading_walk.h"

#include "common/read_only_file.h"
#include "common/scratch_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <unistd.h>

namespace {

// The largest record: the head and a body of the maximum length.
constexpr std::size_t kRecordBufferSize = READING_HEAD_SIZE + kMaxReadingBodyLength;

// Sources hand out views of their next bytes: peek(n) gives up to n contiguous bytes
// (fewer only at the end of the data or on a read error) without consuming them, and
// consume(n) steps over bytes peeked before. A span source gives views into the span
// itself; a file source reads ahead in large blocks into its own buffer, so a walk costs
// one system call per megabyte rather than one per record.
class SpanSource {
public:
    SpanSource(std::span<const std::uint8_t> bytes, std::uint64_t start)
        : m_bytes(bytes), m_pos(start < bytes.size() ? static_cast<std::size_t>(start) : bytes.size())
    {
    }
    std::span<const std::uint8_t> peek(std::size_t count) const
    {
        return m_bytes.subspan(m_pos, std::min(count, m_bytes.size() - m_pos));
    }
    void consume(std::size_t count) { m_pos += count; }
    bool failed() const { return false; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos;
};

class FileSource {
public:
    FileSource(const std::filesystem::path &path, std::uint64_t start)
        : m_file(path), m_seated(m_file.ok() && ::lseek(m_file.descriptor(), static_cast<off_t>(start), SEEK_SET) >= 0)
    {
    }

    bool ok() const { return m_seated; }
    bool failed() const { return m_failed; }

    std::span<const std::uint8_t> peek(std::size_t count)
    {
        if (m_end - m_begin < count && !m_eof && !m_failed)
            fill(count);
        return {m_buffer.data() + m_begin, std::min(count, m_end - m_begin)};
    }
    void consume(std::size_t count) { m_begin += count; }

private:
    static constexpr std::size_t kReadAhead = std::size_t{1} << 20;
    static constexpr std::size_t kBufferSize = kReadAhead + kRecordBufferSize;

    // Moves the unread bytes to the front and reads until count bytes are there (or the
    // buffer is full, or the file ends).
    void fill(std::size_t count)
    {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
        while (m_end < kBufferSize && (m_end < count || m_end < kReadAhead)) {
            const ssize_t n = ::read(m_file.descriptor(), m_buffer.data() + m_end, kBufferSize - m_end);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                m_failed = true;
                return;
            }
            if (n == 0) {
                m_eof = true;
                return;
            }
            m_end += static_cast<std::size_t>(n);
        }
    }

    ReadOnlyFile m_file;
    // Open, and at the walk's first byte.
    bool m_seated;
    // Only bytes read into it are ever handed out, so what it held before does not matter.
    ScratchBuffer m_buffer{kBufferSize};
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_eof = false;
    bool m_failed = false;
};

std::uint32_t u32Of(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

template <typename Source>
WalkStop shortData(const Source &source, WalkStop atEnd)
{
    return source.failed() ? WalkStop::ReadError : atEnd;
}

// Why a body length ends the walk, if it does: above the maximum, or too short for the
// body header of its layout.
std::optional<WalkStop> bodyLengthStop(std::uint32_t length, std::size_t bodyHeaderSize)
{
    if (length > kMaxReadingBodyLength)
        return WalkStop::LengthTooLarge;
    if (length < bodyHeaderSize)
        return WalkStop::LengthTooShort;
    return std::nullopt;
}

// Hands the next size bytes (a head of headSize bytes, then the body) to the visitor and
// steps over them; why the walk stops, or nothing to go on.
template <typename Source>
std::optional<WalkStop> visitNext(Source &source, std::size_t size, std::size_t headSize, WalkResult &result,
                                  const RecordVisitor &visit)
{
    const auto bytes = source.peek(size);
    if (bytes.size() < size)
        return shortData(source, WalkStop::Truncated);

    const WalkedRecord record = walkedRecordAt(result.offset, bytes, headSize);
    source.consume(size);
    result.offset += size;
    ++result.records;
    if (!visit(record))
        return WalkStop::Stopped;
    return std::nullopt;
}

template <typename Source>
WalkResult walkCurrent(Source &source, std::uint64_t start, const RecordVisitor &visit)
{
    WalkResult result;
    result.offset = start;
    for (;;) {
        // The head and the length field decide how many bytes the record takes.
        auto bytes = source.peek(READING_HEAD_SIZE + 4);
        NextRecord next = nextCurrentRecord(bytes, bytes.size() < READING_HEAD_SIZE + 4);
        if (next.kind == NextRecord::Kind::NeedBytes) {
            bytes = source.peek(next.size);
            next = nextCurrentRecord(bytes, bytes.size() < next.size);
        }
        if (next.kind != NextRecord::Kind::Record) {
            result.stop = next.stop == WalkStop::EndOfFile || next.stop == WalkStop::Truncated
                ? shortData(source, next.stop)
                : next.stop;
            return result;
        }
        if (const auto stop = visitNext(source, next.size, READING_HEAD_SIZE, result, visit)) {
            result.stop = *stop;
            return result;
        }
    }
}

template <typename Source>
WalkResult walkV1(Source &source, std::uint64_t start, const RecordVisitor &visit)
{
    WalkResult result;
    result.offset = start;
    for (;;) {
        const auto bytes = source.peek(4);
        if (bytes.size() < 4) {
            result.stop = shortData(source, WalkStop::EndOfFile);
            return result;
        }
        if (isTableSignature(bytes)) {
            result.stop = WalkStop::TableSignature;
            return result;
        }
        const std::uint32_t length = u32Of(bytes.data());
        if (length == 0) {
            result.stop = WalkStop::ZeroLength;
            return result;
        }
        if (const auto stop = bodyLengthStop(length, READING_BODY_V1_SIZE)) {
            result.stop = *stop;
            return result;
        }
        if (const auto stop = visitNext(source, length, 0, result, visit)) {
            result.stop = *stop;
            return result;
        }
    }
}

} // namespace

WalkedRecord walkedRecordAt(std::uint64_t offset, std::span<const std::uint8_t> bytes, std::size_t headSize)
{
    WalkedRecord record;
    record.offset = offset;
    if (headSize != 0) {
        ByteReader r(bytes.first(headSize));
        record.head = readReadingHead(r);
    }
    record.record = bytes;
    record.body = bytes.subspan(headSize);
    return record;
}

const char *describeWalkStop(WalkStop stop)
{
    switch (stop) {
    case WalkStop::TableSignature:
        return "table signature";
    case WalkStop::EndOfFile:
        return "end of file";
    case WalkStop::NotARecord:
        return "neither a record nor the table";
    case WalkStop::LengthTooLarge:
        return "body length above the maximum";
    case WalkStop::LengthTooShort:
        return "body length too short";
    case WalkStop::ZeroLength:
        return "body length 0";
    case WalkStop::Truncated:
        return "file ends inside a record";
    case WalkStop::Stopped:
        return "stopped";
    case WalkStop::ReadError:
        return "read error";
    }
    return "unknown";
}

bool isTableSignature(std::span<const std::uint8_t> fourBytes)
{
    return fourBytes.size() >= 4 && std::memcmp(fourBytes.data(), kDataFieldTableSignature, 4) == 0;
}

NextRecord nextCurrentRecord(std::span<const std::uint8_t> bytes, bool atEnd)
{
    const auto end = [](WalkStop stop) { return NextRecord{NextRecord::Kind::End, 0, stop}; };
    const auto wanted = [&](std::size_t size, WalkStop short_) {
        return atEnd ? end(short_) : NextRecord{NextRecord::Kind::NeedBytes, size, WalkStop::EndOfFile};
    };
    // The four bytes that decide what comes next: a record's marker or the table.
    if (bytes.size() < 4)
        return wanted(4, WalkStop::EndOfFile);
    if (u32Of(bytes.data()) != READING_FILE_MARKER)
        return end(isTableSignature(bytes) ? WalkStop::TableSignature : WalkStop::NotARecord);
    if (bytes.size() < READING_HEAD_SIZE + 4)
        return wanted(READING_HEAD_SIZE + 4, WalkStop::Truncated);
    const std::uint32_t length = u32Of(bytes.data() + READING_HEAD_SIZE);
    if (const auto stop = bodyLengthStop(length, READING_BODY_HEADER_SIZE))
        return end(*stop);
    const std::size_t size = READING_HEAD_SIZE + length;
    if (bytes.size() < size)
        return wanted(size, WalkStop::Truncated);
    return {NextRecord::Kind::Record, size, WalkStop::EndOfFile};
}

WalkResult walkRecords(std::span<const std::uint8_t> file, const RecordVisitor &visit, std::uint64_t start)
{
    SpanSource source(file, start);
    return walkCurrent(source, start, visit);
}

WalkResult walkRecordsInFile(const std::filesystem::path &path, const RecordVisitor &visit, std::uint64_t start)
{
    FileSource source(path, start);
    if (!source.ok())
        return {WalkStop::ReadError, 0, start};
    return walkCurrent(source, start, visit);
}

WalkResult walkBodiesV1(std::span<const std::uint8_t> file, const RecordVisitor &visit, std::uint64_t start)
{
    SpanSource source(file, start);
    return walkV1(source, start, visit);
}

WalkResult walkBodiesV1InFile(const std::filesystem::path &path, const RecordVisitor &visit, std::uint64_t start)
{
    FileSource source(path, start);
    if (!source.ok())
        return {WalkStop::ReadError, 0, start};
    return walkV1(source, start, visit);
}
