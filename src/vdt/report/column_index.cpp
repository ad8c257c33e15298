#include "vdt/report/column_index.h"

#include <cstdint>

namespace {
// FNV-1a: column names are a few bytes long.
std::size_t nameHash(std::string_view name)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}
} // namespace

void ColumnIndex::build(const std::vector<std::string> &headers)
{
    std::size_t slots = 8;
    while (slots < 2 * headers.size())
        slots *= 2;
    m_slots.assign(slots, -1);
    for (std::size_t i = 0; i < headers.size(); ++i) {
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
    for (std::size_t slot = nameHash(name) & mask;; slot = (slot + 1) & mask) {
        const int column = m_slots[slot];
        if (column < 0 || headers[static_cast<std::size_t>(column)] == name)
            return column;
    }
}
