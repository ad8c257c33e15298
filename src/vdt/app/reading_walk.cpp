/*
 * Walks the reading records of a file, either from memory or from disk, in two layouts. In the
 * current layout each record is a marker, a fixed head and a body whose first word is its length;
 * the older V1 layout has bare length-prefixed bodies. Both walkers share one template over a
 * source whose read() returns how many bytes it gave, and sourceFailed tells a short read at the
 * end from an error. Each complete record goes to the visitor. The result says why the walk
 * stopped, how many records it passed and the offset it reached.
 */
#include "vdt/app/reading_walk.h"

#include <cstdio>
#include <sys/types.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Sequential sources: read() returns how many bytes it could give (fewer only at the end
// of the data or on an error).
class SpanSource {
public:
    SpanSource(std::span<const std::uint8_t> bytes, std::uint64_t start) : m_bytes(bytes), m_pos(start) {}
    bool ok() const { return true; }
    std::size_t read(std::uint8_t *into, std::size_t count)
    {
        // A start past the end reads nothing, which the walkers treat as the end of the file.
        if (m_pos >= m_bytes.size())
            return 0;
        const std::size_t n = std::min<std::uint64_t>(count, m_bytes.size() - m_pos);
        std::memcpy(into, m_bytes.data() + m_pos, n);
        m_pos += n;
        return n;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::uint64_t m_pos;
};

class FileSource {
public:
    FileSource(const std::filesystem::path &path, std::uint64_t start) : m_file(std::fopen(path.c_str(), "rb"))
    {
        // A failed seek closes the file, so ok() reports it the same way as a failed open.
        if (m_file && fseeko(m_file.get(), static_cast<off_t>(start), SEEK_SET) != 0)
            m_file.reset();
    }
    bool ok() const { return m_file != nullptr; }
    bool failed() const { return !m_file || std::ferror(m_file.get()); }
    std::size_t read(std::uint8_t *into, std::size_t count) { return std::fread(into, 1, count, m_file.get()); }

private:
    struct Closer {
        void operator()(std::FILE *f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> m_file;
};

// Memory never fails, so a short read from a span always means the data ended.
bool sourceFailed(const SpanSource &)
{
    return false;
}

bool sourceFailed(const FileSource &source)
{
    return source.failed();
}

// Little-endian: bytes 10 01 00 00 give 272.
std::uint32_t u32Of(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
        | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One buffer for the largest record: the head and a body of the maximum length.
constexpr std::size_t kRecordBufferSize = READING_HEAD_SIZE + kMaxReadingBodyLength;

template <typename Source>
WalkResult walkCurrent(Source &source, std::uint64_t start, const RecordVisitor &visit)
{
    WalkResult result;
    result.offset = start;
    // The record spans handed to the visitor point into this buffer, and the next record
    // overwrites it, so they are valid only during that call.
    std::vector<std::uint8_t> buffer(kRecordBufferSize);
    std::uint8_t *const head = buffer.data();
    std::uint8_t *const body = buffer.data() + READING_HEAD_SIZE;

    for (;;) {
        // The four bytes that decide what comes next: a record's marker or the table.
        if (source.read(head, 4) < 4) {
            result.stop = sourceFailed(source) ? WalkStop::ReadError : WalkStop::EndOfFile;
            return result;
        }
        if (u32Of(head) != READING_FILE_MARKER) {
            result.stop = isTableSignature({head, 4}) ? WalkStop::TableSignature : WalkStop::NotARecord;
            return result;
        }
        // One read takes the rest of the head together with the body's first four bytes, which
        // hold its length word.
        if (source.read(head + 4, READING_HEAD_SIZE - 4 + 4) < READING_HEAD_SIZE) {
            result.stop = sourceFailed(source) ? WalkStop::ReadError : WalkStop::Truncated;
            return result;
        }
        const std::uint32_t length = u32Of(body);
        // The length is checked against the buffer size before any body byte is read into it.
        if (length > kMaxReadingBodyLength) {
            result.stop = WalkStop::LengthTooLarge;
            return result;
        }
        if (length < READING_BODY_HEADER_SIZE) {
            result.stop = WalkStop::LengthTooShort;
            return result;
        }
        // The length counts the whole body, its own four bytes included: a length of 200 reads 196
        // more bytes, and the record spans the head plus 200.
        if (source.read(body + 4, length - 4) < length - 4) {
            result.stop = sourceFailed(source) ? WalkStop::ReadError : WalkStop::Truncated;
            return result;
        }

        WalkedRecord record;
        record.offset = result.offset;
        ByteReader r({head, READING_HEAD_SIZE});
        record.head = readReadingHead(r);
        record.record = {head, READING_HEAD_SIZE + length};
        record.body = {body, length};
        // The offset moves only past whole records. After any stop other than Stopped it is where
        // the unread record begins; after Stopped it is just past the record that was visited.
        result.offset += READING_HEAD_SIZE + length;
        ++result.records;
        if (!visit(record)) {
            result.stop = WalkStop::Stopped;
            return result;
        }
    }
}

template <typename Source>
WalkResult walkV1(Source &source, std::uint64_t start, const RecordVisitor &visit)
{
    WalkResult result;
    result.offset = start;
    std::vector<std::uint8_t> buffer(kMaxReadingBodyLength);
    std::uint8_t *const body = buffer.data();

    for (;;) {
        if (source.read(body, 4) < 4) {
            result.stop = sourceFailed(source) ? WalkStop::ReadError : WalkStop::EndOfFile;
            return result;
        }
        // The signature is tested before the four bytes are taken as a length.
        if (isTableSignature({body, 4})) {
            result.stop = WalkStop::TableSignature;
            return result;
        }
        const std::uint32_t length = u32Of(body);
        if (length == 0) {
            result.stop = WalkStop::ZeroLength;
            return result;
        }
        if (length > kMaxReadingBodyLength) {
            result.stop = WalkStop::LengthTooLarge;
            return result;
        }
        if (length < READING_BODY_V1_SIZE) {
            result.stop = WalkStop::LengthTooShort;
            return result;
        }
        if (source.read(body + 4, length - 4) < length - 4) {
            result.stop = sourceFailed(source) ? WalkStop::ReadError : WalkStop::Truncated;
            return result;
        }

        WalkedRecord record;
        record.offset = result.offset;
        record.record = {body, length};
        record.body = {body, length};
        result.offset += length;
        ++result.records;
        if (!visit(record)) {
            result.stop = WalkStop::Stopped;
            return result;
        }
    }
}

} // namespace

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
    // Reached only for a value outside the enumeration.
    return "unknown";
}

bool isTableSignature(std::span<const std::uint8_t> fourBytes)
{
    // Fewer than four bytes never match the signature.
    return fourBytes.size() >= 4 && std::memcmp(fourBytes.data(), kDataFieldTableSignature, 4) == 0;
}

WalkResult walkRecords(std::span<const std::uint8_t> file, const RecordVisitor &visit, std::uint64_t start)
{
    SpanSource source(file, start);
    return walkCurrent(source, start, visit);
}

WalkResult walkRecordsInFile(const std::filesystem::path &path, const RecordVisitor &visit, std::uint64_t start)
{
    FileSource source(path, start);
    // An open or seek failure counts as a read error with no records, at the start offset.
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
