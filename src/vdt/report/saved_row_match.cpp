#include "vdt/report/saved_row_match.h"

#include <unordered_map>
#include <utility>

namespace {

struct KeyAndBytes {
    ReportRowKey key;
    std::uint64_t digest = 0;
    bool operator==(const KeyAndBytes &) const = default;
};

struct KeyAndBytesHash {
    std::size_t operator()(const KeyAndBytes &k) const
    {
        return ReportRowKeyHash{}(k.key) ^ static_cast<std::size_t>(k.digest * 0x9E3779B97F4A7C15ULL);
    }
};

// Rows in the order the report read them, handed out from the front.
struct RowQueue {
    std::vector<std::size_t> rows;
    std::size_t next = 0;
};

// The rows and records of one key that the bytes paired with nothing.
struct LeftOver {
    std::vector<std::size_t> rows;
    std::vector<std::size_t> records;
};

} // namespace

std::vector<std::size_t> matchRecordsToRows(std::span<const ReadingToMatch> rows,
                                            std::span<const ReadingToMatch> records)
{
    std::vector<std::size_t> taken(records.size(), kNoRow);
    std::vector<bool> rowTaken(rows.size(), false);

    std::unordered_map<KeyAndBytes, RowQueue, KeyAndBytesHash> byBytes;
    byBytes.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        byBytes[{rows[i].key, rows[i].digest}].rows.push_back(i);
    for (std::size_t r = 0; r < records.size(); ++r) {
        const auto it = byBytes.find({records[r].key, records[r].digest});
        if (it == byBytes.end() || it->second.next == it->second.rows.size())
            continue;
        taken[r] = it->second.rows[it->second.next++];
        rowTaken[taken[r]] = true;
    }

    std::unordered_map<ReportRowKey, LeftOver, ReportRowKeyHash> leftOver;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rowTaken[i])
            leftOver[rows[i].key].rows.push_back(i);
    for (std::size_t r = 0; r < records.size(); ++r)
        if (taken[r] == kNoRow)
            if (const auto it = leftOver.find(records[r].key); it != leftOver.end())
                it->second.records.push_back(r);
    for (const auto &[key, left] : leftOver)
        if (left.rows.size() == left.records.size())
            for (std::size_t k = 0; k < left.rows.size(); ++k)
                taken[left.records[k]] = left.rows[k];
    return taken;
}
