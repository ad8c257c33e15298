/*
 * Opens a path for reading only when it names a regular file, holds the descriptor in an owner
 * that closes it, and reads at explicit offsets with pread, so no shared file position is
 * involved. openErrorText turns the errno left by a refusal into text, and descriptorPath names
 * the open descriptor through /proc.
 */
#include "common/read_only_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int openRegularForReading(const std::filesystem::path &path)
{
    // O_NOCTTY: a terminal typed as a path must not become this program's controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    int refusal = 0;
    if (::fstat(fd, &st) != 0)
        refusal = errno;
    else if (S_ISDIR(st.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(st.st_mode))
        refusal = kNotARegularFile;
    else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        refusal = errno;
    if (refusal != 0) {
        ::close(fd);
        // close() may itself change errno, so the reason is kept in refusal and set again only
        // after the descriptor is gone.
        errno = refusal;
        return -1;
    }
    return fd;
}

std::string openErrorText(int errorCode)
{
    return errorCode == kNotARegularFile ? std::string("Not a regular file") : std::string(std::strerror(errorCode));
}

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path &path) : m_fd(openRegularForReading(path)) {}

ReadOnlyFile::~ReadOnlyFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::size_t readAt(int fd, std::uint64_t offset, std::span<std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // n == 0 is the end of the file and n < 0 any error but EINTR; either stops the loop, so
        // asking 10 bytes 4 before the end returns 4.
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::string descriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}
