/*
 * Reads and writes the binary library file: a tag, a float version, a LIBRARY_HEADER in current
 * files, then a record count and the records. A count below 0xFFFF takes two bytes; any larger
 * count takes the 0xFFFF marker followed by four bytes. parseLibraryFile recognises the old normal
 * tag and reads old records, which have no header. ConvertOldFileRecord and ConvertOldRecord turn
 * those old records into current ones. The serialize functions write the same layout that parsing
 * expects.
 */
#include "vdtl/library_file.h"

namespace {
constexpr std::uint16_t kLongCountMarker = 0xFFFF;

template <typename Record, typename Read>
bool readRecords(ByteReader &r, std::size_t recordSize, std::vector<Record> &out, Read read)
{
    const std::uint32_t count = readRecordCount(r);
    // The count is checked against the bytes left before reserving, and dividing avoids
    // overflowing count * recordSize. For example, 1000 records of 100 bytes with 500 bytes left
    // fail without allocating.
    if (!r.ok() || count > r.remaining() / recordSize)
        return false;
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        out.push_back(read(r));
    // This is false when any record read ran past the end.
    return r.ok();
}

// Copies every field except the element ranges, which stay default until the caller fills them.
ALLOY_RECORD convertedBase(const OLD_ALLOY_RECORD &old)
{
    ALLOY_RECORD a;
    a.name = old.name;
    a.reserved = old.reserved;
    a.sources = old.sources;
    a.last = old.last;
    return a;
}
} // namespace

std::uint32_t readRecordCount(ByteReader &r)
{
    const std::uint16_t shortCount = r.u16();
    // A count of 12 reads as 12; the marker 0xFFFF means the real count follows as a uint32.
    if (shortCount != kLongCountMarker)
        return shortCount;
    return r.u32();
}

void writeRecordCount(ByteWriter &w, std::uint32_t count)
{
    // A count of exactly 0xFFFF also takes the long form, since its short form would read back as
    // the marker.
    if (count < kLongCountMarker) {
        w.u16(static_cast<std::uint16_t>(count));
        return;
    }
    w.u16(kLongCountMarker);
    w.u32(count);
}

bool parseLibraryFile(std::span<const std::uint8_t> bytes, LibraryKind kind, LibraryFileContents &out)
{
    ByteReader r(bytes);
    // Resetting out means nothing from an earlier parse survives a failure.
    out = {};
    out.kind = kind;
    out.tag = readLibraryTag(r);
    out.version = r.f32();
    if (!r.ok())
        return false;
    // The old tag is looked for only outside super-alloy files; such a file is treated as Normal
    // whatever kind was asked for, and has no header.
    if (kind != LibraryKind::SuperAlloy && tagText(out.tag) == kTagOldNormal) {
        out.oldLibrary = true;
        out.kind = LibraryKind::Normal;
        return readRecords(r, OLD_ALLOY_RECORD_SIZE, out.oldRecords, readOldAlloyRecord);
    }
    out.header = readLibraryHeader(r);
    if (!r.ok())
        return false;
    if (kind == LibraryKind::SuperAlloy)
        return readRecords(r, SUPER_ALLOY_RECORD_SIZE, out.superAlloys, readSuperAlloyRecord);
    return readRecords(r, ALLOY_RECORD_SIZE, out.alloys, readAlloyRecord);
}

namespace {
template <typename Record, typename Write>
std::vector<std::uint8_t> serializeFile(const LIBRARY_TAG &tag, float version, const LIBRARY_HEADER &header,
                                        const std::vector<Record> &records, std::size_t recordSize, Write write)
{
    // The capacity allows 4 bytes for the version and 6 for the longest count form (2 + 4).
    ByteWriter w(LIBRARY_TAG_SIZE + 4 + LIBRARY_HEADER_SIZE + 6 + records.size() * recordSize);
    writeLibraryTag(w, tag);
    w.f32(version);
    writeLibraryHeader(w, header);
    writeRecordCount(w, static_cast<std::uint32_t>(records.size()));
    for (const auto &r : records)
        write(w, r);
    return w.take();
}
} // namespace

std::vector<std::uint8_t> serializeLibraryFile(const LIBRARY_TAG &tag, float version, const LIBRARY_HEADER &header,
                                               const std::vector<ALLOY_RECORD> &alloys)
{
    return serializeFile(tag, version, header, alloys, ALLOY_RECORD_SIZE, writeAlloyRecord);
}

std::vector<std::uint8_t> serializeSuperLibraryFile(const LIBRARY_TAG &tag, float version,
                                                    const LIBRARY_HEADER &header,
                                                    const std::vector<SUPER_ALLOY_RECORD> &alloys)
{
    return serializeFile(tag, version, header, alloys, SUPER_ALLOY_RECORD_SIZE, writeSuperAlloyRecord);
}

ALLOY_RECORD ConvertOldFileRecord(const OLD_ALLOY_RECORD &old)
{
    ALLOY_RECORD a = convertedBase(old);
    for (int i = 0; i < kOldElementSlots; ++i) {
        // Old slots 0 to 11 keep their index and later ones move up by one, e.g. old 12 goes to
        // 13, so new slot 12 stays default.
        const int slot = i < 12 ? i : i + 1;
        a.elements[static_cast<std::size_t>(slot)].min = old.elements[static_cast<std::size_t>(i)].min;
        a.elements[static_cast<std::size_t>(slot)].max = old.elements[static_cast<std::size_t>(i)].max;
    }
    return a;
}

ALLOY_RECORD ConvertOldRecord(const OLD_ALLOY_RECORD &old)
{
    ALLOY_RECORD a = convertedBase(old);
    // Unlike the file conversion, each old slot keeps its index here.
    for (int i = 0; i < kOldElementSlots; ++i) {
        a.elements[static_cast<std::size_t>(i)].min = old.elements[static_cast<std::size_t>(i)].min;
        a.elements[static_cast<std::size_t>(i)].max = old.elements[static_cast<std::size_t>(i)].max;
    }
    return a;
}

void writeOldAlloyRecord(ByteWriter &w, const OLD_ALLOY_RECORD &a)
{
    // The name is written as all of its bytes, with no length prefix.
    w.bytes({reinterpret_cast<const std::uint8_t *>(a.name.data()), a.name.size()});
    for (const auto &e : a.elements) {
        w.i16(e.min);
        w.i16(e.max);
    }
    w.i16(a.reserved);
    w.u8(a.sources);
    w.u8(a.last);
}

std::vector<std::uint8_t> serializeOldLibraryFile(std::uint16_t tagCount, float version,
                                                  const std::vector<OLD_ALLOY_RECORD> &records)
{
    ByteWriter w;
    // The old layout has a fixed "3.50" tag and no header between the version and the count, which
    // matches what parseLibraryFile reads for old files.
    writeLibraryTag(w, makeTag(kTagOldNormal, "3.50", tagCount));
    w.f32(version);
    writeRecordCount(w, static_cast<std::uint32_t>(records.size()));
    for (const auto &r : records)
        writeOldAlloyRecord(w, r);
    return w.take();
}
