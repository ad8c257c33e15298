/*
 * Maps a header name to the first column that holds it, using a linear-probing table of column
 * numbers whose size is a power of two. build fills the table from the headers, and find probes it
 * while comparing names against the same headers vector, so that vector must stay unchanged
 * between the two calls.
 */
#include "vdt/report/column_index.h"

#include <cstdint>
#include <cstring>

namespace {
// Eight bytes of the name at a time: column names are a few bytes long, and a report
// looks up dozens of them for each of its readings.
std::size_t nameHash(std::string_view name)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    // An empty name mixes nothing and hashes to 0.
    std::uint64_t hash = name.size() * kMultiplier;
    const auto mix = [&hash](std::uint64_t word) {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 32;
    };
    std::size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, name.data() + at, 8);
        mix(word);
    }
    // The last one to seven bytes are packed in string order, byte i at bit 8*(i-at), with the
    // upper bytes left zero.
    if (at < name.size()) {
        std::uint64_t word = 0;
        for (std::size_t i = at; i < name.size(); ++i)
            word |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * (i - at));
        mix(word);
    }
    return static_cast<std::size_t>(hash);
}
} // namespace

void ColumnIndex::build(const std::vector<std::string> &headers)
{
    std::size_t slots = 8;
    // There are at least twice as many slots as headers, so at least half stay free and every
    // probe ends at a free slot. For example, 5 headers give 16 slots and 3 headers give 8.
    while (slots < 2 * headers.size())
        slots *= 2;
    m_slots.assign(slots, -1);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        // find works on the partly built table because every slot starts at -1, and a name placed
        // earlier returns its earlier column.
        if (find(headers[i], headers) >= 0)
            continue; // keeps the first
        std::size_t slot = nameHash(headers[i]) & (slots - 1);
        while (m_slots[slot] >= 0)
            slot = (slot + 1) & (slots - 1);
        m_slots[slot] = static_cast<int>(i);
    }
}

int ColumnIndex::find(std::string_view name, const std::vector<std::string> &headers) const
{
    if (m_slots.empty())
        return -1;
    const std::size_t mask = m_slots.size() - 1;
    // There is no bound on the loop: it relies on the free slots that build leaves. After clear,
    // the empty check above answers -1 instead.
    for (std::size_t slot = nameHash(name) & mask;; slot = (slot + 1) & mask) {
        const int column = m_slots[slot];
        if (column < 0 || headers[static_cast<std::size_t>(column)] == name)
            return column;
    }
}
