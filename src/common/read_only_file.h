#pragma once
// A file opened for reading by its descriptor, closed with its owner. Reads at an offset
// leave no position behind, so several threads may read one file at once.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

// Opens a path for reading without ever waiting on it. A FIFO that nobody writes to, or a
// device, typed where a file is expected would hold open() or the first read for good, so
// the path is opened non-blocking and refused unless it is a regular file: a folder with
// EISDIR, anything else with kNotARegularFile. The descriptor returned is blocking again
// and close-on-exec; -1 with errno set when the path is refused. Every reader of a path the
// user chose opens it here.
int openRegularForReading(const std::filesystem::path &path);
// The errno openRegularForReading gives a FIFO, a device or a socket. open() itself never
// fails with it for a plain read.
inline constexpr int kNotARegularFile = EINVAL;
// The text of an errno from openRegularForReading: the system's, or "Not a regular file".
std::string openErrorText(int errorCode);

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

// A path that opens the file behind fd again, wherever its name went since (the process's
// link to its open descriptor), for readers that take a path.
std::string descriptorPath(int fd);
