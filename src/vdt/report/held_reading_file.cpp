#include "vdt/report/held_reading_file.h"

#include "readings/reading_walk.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;

std::uint64_t rotateLeft(std::uint64_t value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

// Each step is a bijection of the running value for a given word, and of the word for a
// given running value: a changed word changes every value after it.
std::uint64_t step(std::uint64_t value, std::uint64_t word)
{
    return (rotateLeft(value, 29) ^ word) * kMix;
}

std::uint64_t wordAt(const std::uint8_t *bytes)
{
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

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
    return it != records.end() && it->offset == offset ? it : records.end();
}

} // namespace

std::uint64_t recordDigest(std::span<const std::uint8_t> bytes)
{
    // Four lanes side by side: a record of a few kilobytes costs about a microsecond.
    std::uint64_t lanes[4] = {kMix, kMix ^ 1, kMix ^ 2, kMix ^ 3};
    const std::uint8_t *at = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 32; at += 32, left -= 32)
        for (int lane = 0; lane < 4; ++lane)
            lanes[lane] = step(lanes[lane], wordAt(at + 8 * lane));
    std::uint64_t digest = step(kMix, bytes.size());
    for (const std::uint64_t lane : lanes)
        digest = step(digest, lane);
    for (; left >= 8; at += 8, left -= 8)
        digest = step(digest, wordAt(at));
    std::uint64_t tail = 0;
    std::memcpy(&tail, at, left);
    digest = step(digest, tail);
    return digest ^ (digest >> 32);
}

HeldReadingFile::HeldReadingFile(const std::string &path) : m_file(path), m_loaded(fileIdentityOf(m_file.descriptor()))
{
    if (!m_loaded)
        m_changed = true;
}

std::string HeldReadingFile::readablePath() const
{
    return "/proc/self/fd/" + std::to_string(m_file.descriptor());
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
    return m_records.empty() ? kReadingFileHeaderSize : m_records.back().offset + m_records.back().size;
}

bool HeldReadingFile::readRecord(const Record &record, std::vector<std::uint8_t> &bytes) const
{
    bytes.resize(record.size);
    return m_file.ok() && readAt(m_file.descriptor(), record.offset, bytes) == bytes.size()
        && recordDigest(bytes) == record.digest;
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
    const bool sameWrites = now && m_loaded && now->sameFileAs(*m_loaded) && now->size == m_loaded->size
        && now->modifiedSeconds == m_loaded->modifiedSeconds
        && now->modifiedNanoseconds == m_loaded->modifiedNanoseconds;
    if (sameWrites)
        return true;
    if (now && m_ownWrite && m_ownWrite(*now)) {
        m_loaded = now;
        return true;
    }
    m_changed = true;
    return false;
}
