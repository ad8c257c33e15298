#pragma once
// Finds a report column by its header text: open addressing over a power-of-two table of
// column numbers, the first column of each name only. Building a row looks up a column for
// each of its fields, ten thousand rows at a time when a report opens, so this is kept
// cheaper than a general-purpose map.

#include <string>
#include <string_view>
#include <vector>

class ColumnIndex {
public:
    // Indexes headers, which the caller keeps and passes to find unchanged.
    void build(const std::vector<std::string> &headers);
    void clear() { m_slots.clear(); }
    // The first column of headers named name, else -1.
    int find(std::string_view name, const std::vector<std::string> &headers) const;

private:
    std::vector<int> m_slots; // column numbers; -1 for a free slot
};
