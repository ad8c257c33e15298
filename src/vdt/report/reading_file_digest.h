#pragma once
// One digest of a current reading file's bytes, made of the digests of its parts: its
// header, each of its records in file order, and its table. A report's load takes every
// record's digest anyway (HeldReadingFile), so the digest of the file it loaded costs it
// only its header's and table's; the same digest of the file at a path later is one read
// of it, which tells whether a file whose status-change time alone moved still holds the
// bytes the report showed.

#include "readings/reading_walk.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A name table lists the names of a file's data fields, results and hidden columns, some
// kilobytes: a file with more than this behind its records has no table to digest or keep.
inline constexpr std::uint64_t kMaxReadingTableSize = 4 * 1024 * 1024;

class ReadingFileDigest {
public:
    explicit ReadingFileDigest(std::span<const std::uint8_t> header);
    void addRecord(std::uint64_t recordDigest) { m_parts.push_back(recordDigest); }
    // Once the walk of the records ended at the table: the digest, with the table's bytes
    // (from its signature to the end of the file).
    std::uint64_t finish(std::span<const std::uint8_t> table);

private:
    std::vector<std::uint64_t> m_parts;
};

// The digest of the current reading file at path, read through once; nothing when it is
// none whose records end at its table.
std::optional<std::uint64_t> readingFileDigest(const std::string &path);
