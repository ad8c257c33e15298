#pragma once
// Which of a report's rows each record of a reading file takes when a save writes the
// user's changes into it. Another program may have reordered the readings, deleted some,
// added others or rewritten some since the report read the file, and readings may share
// their key (a download that appended one twice, readings told apart only by a user
// field). A save must never write an edit into a reading the user did not edit, so:
//   1. A record whose bytes are those a row's reading had when the report read it (or
//      last saved it) takes that row; the n-th of several byte-equal copies takes the
//      n-th row of them, in the order the report read them.
//   2. The records and rows of one key that found none that way pair off in their order,
//      but only when as many records as rows of the key are left: the readings another
//      program rewrote in place. Otherwise none of them is paired, since which of them is
//      which cannot be told.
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
