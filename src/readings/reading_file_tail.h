#pragma once
// The end of a reading file that grows in place, one record at a time: the new record and
// the table behind it are written where the old table began, the file is cut right after
// the table (a shorter table leaves nothing of the longer one behind), and then the
// header. Undoing a failed step is the same call with no record and the old table.
// Functions on an open file descriptor; each returns 0 or the errno of the failure.

#include "common/atomic_file.h" // writeAllAt

#include <cstdint>
#include <span>

// The record (may be empty) and the table from `at` on, then the file cut after them.
int writeRecordAndTableAt(int fd, std::uint64_t at, std::span<const std::uint8_t> record,
                          std::span<const std::uint8_t> table);
