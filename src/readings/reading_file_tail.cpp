#include "readings/reading_file_tail.h"

#include <cerrno>
#include <vector>

#include <unistd.h>

int writeAllAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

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
