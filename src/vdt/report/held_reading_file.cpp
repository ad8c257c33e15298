/*
 * Holds the loaded reading file open and tells, for each record and for the file as a whole,
 * whether its bytes are still what the load read. The load registers records in file order through
 * addRecord, so m_records stays sorted by offset and recordIn can binary-search it. readRecord
 * demands the loaded digest, while readRecordAsItIs only demands a whole record of the same size.
 * StillAsLoaded compares the identity taken at construction with the file's identity now, and
 * takes this program's own writes through the test given to setOwnWriteTest.
 */
#include "vdt/report/held_reading_file.h"

#include "common/byte_digest.h"
#include "readings/reading_walk.h"

#include <algorithm>

namespace {

// The same rule as every current-version walk: a whole record of exactly this size.
bool holdsARecordOf(std::span<const std::uint8_t> bytes, std::size_t size)
{
    const NextRecord next = nextCurrentRecord(bytes, true);
    return next.kind == NextRecord::Kind::Record && next.size == size;
}

// The record at offset in a list in file order, or the list's end.
template <typename Records>
auto recordIn(Records &records, std::uint64_t offset)
{
    const auto it = std::lower_bound(records.begin(), records.end(), offset,
                                     [](const auto &record, std::uint64_t at) { return record.offset < at; });
    // Only an exact offset counts, so an offset that falls inside a record gives the end.
    return it != records.end() && it->offset == offset ? it : records.end();
}

} // namespace

HeldReadingFile::HeldReadingFile(const std::string &path) : m_file(path), m_loaded(fileIdentityOf(m_file.descriptor()))
{
    // With no identity from the open, nothing can later show the file unchanged, so it counts as
    // changed from the start.
    if (!m_loaded)
        m_changed = true;
}

std::string HeldReadingFile::readablePath() const
{
    return descriptorPath(m_file.descriptor());
}

void HeldReadingFile::addRecord(std::uint64_t offset, std::uint32_t size, std::uint64_t digest, bool shown)
{
    m_records.push_back({offset, size, digest, shown});
}

const HeldReadingFile::Record *HeldReadingFile::recordAt(std::uint64_t offset) const
{
    const auto it = recordIn(m_records, offset);
    return it != m_records.end() ? &*it : nullptr;
}

std::uint64_t HeldReadingFile::recordsEnd() const
{
    // The last record's end: one at offset 1000 of size 200 gives 1200.
    return m_records.empty() ? kReadingFileHeaderSize : m_records.back().offset + m_records.back().size;
}

bool HeldReadingFile::readRecord(const Record &record, std::vector<std::uint8_t> &bytes) const
{
    bytes.resize(record.size);
    // A short read and a different digest both give false; bytes keeps the record's size either
    // way.
    return m_file.ok() && readAt(m_file.descriptor(), record.offset, bytes) == bytes.size()
        && byteDigest(bytes) == record.digest;
}

bool HeldReadingFile::cutShort() const
{
    if (m_cutBeforeLoad)
        return true;
    const std::optional<FileIdentity> now = fileIdentityOf(m_file.descriptor());
    // Only a shrink counts here, and a file whose identity cannot be asked now is not called cut
    // short.
    return now && m_loaded && now->size < m_loaded->size;
}

void HeldReadingFile::noteOwnRecord(std::uint64_t offset, std::uint64_t digest)
{
    if (const auto it = recordIn(m_records, offset); it != m_records.end())
        it->digest = digest;
}

bool HeldReadingFile::readRecordAsItIs(const Record &record, std::vector<std::uint8_t> &bytes) const
{
    bytes.resize(record.size);
    return m_file.ok() && readAt(m_file.descriptor(), record.offset, bytes) == bytes.size()
        && holdsARecordOf(bytes, record.size);
}

bool HeldReadingFile::StillAsLoaded() const
{
    if (m_changed)
        return false;
    const std::optional<FileIdentity> now = fileIdentityOf(m_file.descriptor());
    if (now && m_loaded && now->sameWritesAs(*m_loaded))
        return true;
    if (now && m_ownWrite && m_ownWrite(*now)) {
        // An own write moves the baseline, so later checks compare with the file as this program
        // left it.
        m_loaded = now;
        return true;
    }
    m_changed = true;
    return false;
}
