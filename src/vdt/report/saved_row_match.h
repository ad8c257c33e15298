#pragma once
// Which of a report's rows each record of a reading file takes when a save writes the
// user's changes into it. Another program may have reordered the readings, deleted some,
// added others or rewritten some since the report read the file, and readings may share
// their key (a download that appended one twice, readings told apart only by a user
// field). A save must never write an edit into a reading the user did not edit, so, key
// by key:
//   1. Records whose bytes are those of rows' readings when the report read them (or last
//      saved them), as many records as rows, take those rows: the n-th of several
//      byte-equal copies takes the n-th row of them, in the order the report read them.
//   2. When one row and one record of the key are left, the record is that row's reading,
//      which another program rewrote in place.
//   3. Otherwise, when the file holds as many readings of the key as the report read and
//      no more than one of them changed its bytes, the n-th reading of the key takes the
//      n-th row: like copies of which another program rewrote one.
//   The other rows of the key take no record, since which of them is which cannot be
//   told: copies deleted or added, two or more rewritten (in place or swapped alike).
// A record that takes no row is written as it is; the edits of a row that got no record
// are not written, and the save says so.

#include "vdt/report/report_list.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A reading as the matching sees it: its key and the digest of its record's bytes.
struct ReadingToMatch {
    ReportRowKey key;
    std::uint64_t digest = 0;
};

inline constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);

// For each record (in file order), the index of the row (in the order the report read the
// rows) it takes, or kNoRow. Each row is taken at most once.
std::vector<std::size_t> matchRecordsToRows(std::span<const ReadingToMatch> rows,
                                            std::span<const ReadingToMatch> records);
