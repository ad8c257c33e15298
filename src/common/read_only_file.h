#pragma once
// A file opened for reading by its descriptor, closed with its owner. Reads at an offset
// leave no position behind, so several threads may read one file at once.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::filesystem::path &path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool ok() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }

private:
    int m_fd;
};

// Up to bytes.size() bytes of fd from offset on; the number read, less at the end of the
// file or on an error.
std::size_t readAt(int fd, std::uint64_t offset, std::span<std::uint8_t> bytes);
