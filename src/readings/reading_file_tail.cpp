#include "readings/reading_file_tail.h"

#include <cerrno>
#include <vector>

#include <unistd.h>

int writeRecordAndTableAt(int fd, std::uint64_t at, std::span<const std::uint8_t> record,
                          std::span<const std::uint8_t> table)
{
    // One write for the record and the table behind it, then the length: a file longer
    // than its table would not read back.
    std::vector<std::uint8_t> tail;
    tail.reserve(record.size() + table.size());
    tail.insert(tail.end(), record.begin(), record.end());
    tail.insert(tail.end(), table.begin(), table.end());
    if (const int error = writeAllAt(fd, at, tail))
        return error;
    if (::ftruncate(fd, static_cast<off_t>(at + tail.size())) != 0)
        return errno;
    return 0;
}
