#include "vdt/report/saved_row_match.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Rows and records, each in its order: those of one key (indexes into all rows and
// records), or those of one key with equal bytes (places in the key's lists).
struct Places {
    std::vector<std::size_t> rows;
    std::vector<std::size_t> records;
};

// Pairs the rows and records of one key as far as the bytes, and with the counts
// unchanged the places, tell which record holds which row's reading.
void pairReadingsOfOneKey(std::span<const ReadingToMatch> rows, std::span<const ReadingToMatch> records,
                          const Places &key, std::vector<std::size_t> &taken)
{
    if (key.records.empty())
        return;
    if (key.rows.size() == 1 && key.records.size() == 1) {
        taken[key.records[0]] = key.rows[0];
        return;
    }
    std::unordered_map<std::uint64_t, Places> byBytes;
    for (std::size_t i = 0; i < key.rows.size(); ++i)
        byBytes[rows[key.rows[i]].digest].rows.push_back(i);
    for (std::size_t j = 0; j < key.records.size(); ++j)
        if (const auto it = byBytes.find(records[key.records[j]].digest); it != byBytes.end())
            it->second.records.push_back(j);
    // Bytes that as many records as rows of the key hold: the n-th such record is the
    // n-th such row (of like copies, nothing but their order tells them apart).
    std::vector<bool> rowLeft(key.rows.size(), true);
    std::vector<bool> recordLeft(key.records.size(), true);
    for (const auto &[digest, alike] : byBytes) {
        if (alike.rows.size() != alike.records.size())
            continue;
        for (std::size_t k = 0; k < alike.rows.size(); ++k) {
            taken[key.records[alike.records[k]]] = key.rows[alike.rows[k]];
            rowLeft[alike.rows[k]] = recordLeft[alike.records[k]] = false;
        }
    }
    const auto row = std::find(rowLeft.begin(), rowLeft.end(), true);
    if (row == rowLeft.end())
        return;
    const auto record = std::find(recordLeft.begin(), recordLeft.end(), true);
    if (std::count(row, rowLeft.end(), true) == 1 && std::count(record, recordLeft.end(), true) == 1) {
        // Every other reading of the key was found by its bytes: the one left is this one,
        // rewritten.
        taken[key.records[static_cast<std::size_t>(record - recordLeft.begin())]] =
            key.rows[static_cast<std::size_t>(row - rowLeft.begin())];
        return;
    }
    // With as many readings of the key as the window read, the n-th is the n-th, as long
    // as no more than one of them changed: two rewritten in place and two rewritten and
    // swapped look alike, and an edit would land in the other one.
    if (key.rows.size() != key.records.size())
        return;
    std::size_t rewritten = 0;
    for (std::size_t i = 0; i < key.rows.size(); ++i)
        if (rows[key.rows[i]].digest != records[key.records[i]].digest)
            ++rewritten;
    if (rewritten > 1)
        return;
    for (std::size_t i = 0; i < key.rows.size(); ++i)
        taken[key.records[i]] = key.rows[i];
}

} // namespace

std::vector<std::size_t> matchRecordsToRows(std::span<const ReadingToMatch> rows,
                                            std::span<const ReadingToMatch> records)
{
    std::vector<std::size_t> taken(records.size(), kNoRow);
    std::unordered_map<ReportRowKey, Places, ReportRowKeyHash> byKey;
    byKey.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        byKey[rows[i].key].rows.push_back(i);
    for (std::size_t r = 0; r < records.size(); ++r)
        if (const auto it = byKey.find(records[r].key); it != byKey.end())
            it->second.records.push_back(r);
    for (const auto &[key, places] : byKey)
        pairReadingsOfOneKey(rows, records, places, taken);
    return taken;
}
