#pragma once
// One digest of a current reading file's bytes, made of the digests of its parts: its
// header, each of its records in file order, and its table. A report's load takes every
// record's digest anyway (HeldReadingFile), so the digest of the file it loaded costs it
// only its header's and table's; the same digest of the file at a path later is one read
// of it, which tells whether a file whose status-change time alone moved still holds the
// bytes the report showed. A table is digested a part at a time, so a file of any size
// behind its records is weighed without being held in memory.

#include "readings/reading_walk.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A name table lists the names of a file's data fields, results and hidden columns, some
// kilobytes: the load keeps one of at most this size for Save As (another program may cut
// the file short of it later), and only digests a larger one.
inline constexpr std::uint64_t kMaxReadingTableSize = 4 * 1024 * 1024;

class ReadingFileDigest {
public:
    explicit ReadingFileDigest(std::span<const std::uint8_t> header);
    void addRecord(std::uint64_t recordDigest) { m_parts.push_back(recordDigest); }
    // Once the walk of the records ended at the table: the digest, with the table's bytes
    // (from its signature to the end of the file) at hand...
    std::uint64_t finish(std::span<const std::uint8_t> table);
    // ...or read from the open file fd, from tableOffset to fileSize, a part at a time;
    // nothing when a read falls short.
    std::optional<std::uint64_t> finish(int fd, std::uint64_t tableOffset, std::uint64_t fileSize);

private:
    std::uint64_t finishWith(std::uint64_t tableDigest);

    std::vector<std::uint64_t> m_parts;
};

// The digest of the current reading file at path, read through once; nothing when it is
// none whose records end at its table.
std::optional<std::uint64_t> readingFileDigest(const std::string &path);
