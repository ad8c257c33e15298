#include "common/atomic_file.h"

#include "common/read_only_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// Links followed one after the other before the path is taken as it is (the system's
// own limit for a path lookup).
constexpr int kMaxLinksFollowed = 40;

// This process may write the file (its effective ids, as open() would judge); errno says
// why not.
bool mayWrite(const std::filesystem::path &path)
{
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// After a rewrite in place failed before any old byte was overwritten: a reservation that
// stopped part way may have grown the file, and growing it moved its modification time.
// Its contents never changed, so its size and times go back to what they were (the times
// only where this user may set them).
void putBack(int fd, const struct stat &before)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0)
        return;
    if (now.st_size != before.st_size && ::ftruncate(fd, before.st_size) != 0)
        return;
    if (now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec
        || now.st_size != before.st_size) {
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ::futimens(fd, times);
    }
}
} // namespace

std::filesystem::path followSymlinks(const std::filesystem::path &path)
{
    std::filesystem::path current = path;
    for (int i = 0; i < kMaxLinksFollowed; ++i) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(current, ec))
            return current;
        const std::filesystem::path next = std::filesystem::read_symlink(current, ec);
        if (ec)
            return current;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return path;
}

AtomicFile::AtomicFile(std::filesystem::path target) : m_target(followSymlinks(target)) {}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::fail()
{
    m_errorCode = errno;
    m_error = std::strerror(errno);
    discard();
    return false;
}

bool AtomicFile::open()
{
    discard();
    m_error.clear();
    m_errorCode = 0;
    m_size = 0;
    m_writeBackFrom = 0;
    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    // A file the user may not write stays as it is, even where the folder would let a new
    // file take its name.
    if (exists && S_ISREG(existing.st_mode) && !mayWrite(m_target)) {
        m_errorCode = errno;
        m_error = std::strerror(errno);
        return false;
    }
    if (exists && existing.st_nlink > 1) {
        m_inPlace = true;
        m_open = true;
        return true;
    }
    const auto folder = m_target.has_parent_path() ? m_target.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + m_target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = ::mkstemp(name.data());
    if (m_fd < 0) {
        const int error = errno;
        if (exists && S_ISREG(existing.st_mode)) {
            m_inPlace = true;
            m_open = true;
            return true;
        }
        m_errorCode = error;
        m_error = std::strerror(error);
        return false;
    }
    m_tempPath = name.data();
    m_open = true;
    return true;
}

bool AtomicFile::write(std::span<const std::uint8_t> bytes)
{
    return writeAt(m_size, bytes);
}

bool AtomicFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    if (!m_open) {
        m_error = "file not open";
        return false;
    }
    if (m_inPlace) {
        if (offset + bytes.size() > m_image.size())
            m_image.resize(static_cast<std::size_t>(offset + bytes.size()));
        std::copy(bytes.begin(), bytes.end(), m_image.begin() + static_cast<std::ptrdiff_t>(offset));
        m_size = std::max<std::uint64_t>(m_size, offset + bytes.size());
        return true;
    }
    if (const int error = writeAllAt(m_fd, offset, bytes)) {
        errno = error;
        return fail();
    }
    m_size = std::max<std::uint64_t>(m_size, offset + bytes.size());
    return true;
}

void AtomicFile::startWriteBack()
{
    if (!m_open || m_inPlace || m_fd < 0 || m_size <= m_writeBackFrom)
        return;
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(m_fd, static_cast<off_t>(m_writeBackFrom), static_cast<off_t>(m_size - m_writeBackFrom),
                      SYNC_FILE_RANGE_WRITE);
#endif
    m_writeBackFrom = m_size;
}

std::filesystem::path AtomicFile::contentsPath()
{
    if (!m_open) {
        m_error = "file not open";
        return {};
    }
    if (!m_inPlace || !m_scratchPath.empty())
        return m_inPlace ? m_scratchPath : m_tempPath;
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    std::string pattern = (folder / ("." + m_target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        m_errorCode = errno;
        m_error = std::strerror(errno);
        return {};
    }
    ::close(fd);
    m_scratchPath = pattern;
    return m_scratchPath;
}

bool AtomicFile::takeScratchContents()
{
    std::string contents;
    std::string error;
    if (!readWholeFile(m_scratchPath, contents, error)) {
        m_errorCode = EIO;
        m_error = error;
        return false;
    }
    m_image.assign(contents.begin(), contents.end());
    m_size = m_image.size();
    ::unlink(m_scratchPath.c_str());
    m_scratchPath.clear();
    return true;
}

bool AtomicFile::commitInPlace()
{
    if (!m_scratchPath.empty() && !takeScratchContents()) {
        discard();
        return false;
    }
    // The file keeps its inode, so its owner and every hard link stay as they are. Its
    // mode stays too, unless the contents are for the owner only: then the mode is
    // narrowed before a byte is written, and a file whose mode cannot be narrowed (it
    // belongs to someone else) is not written at all. The file is opened for reading as
    // well where it may be: the C library's reservation on a file system without one of
    // its own reads the blocks it fills.
    int fd = ::open(m_target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return fail();
    struct stat before {};
    if (::fstat(fd, &before) != 0)
        return failClosing(fd);
    // Every block the image needs is taken before an old byte is overwritten, so a full
    // disk fails here with the old contents whole. What can still fail after this point
    // is the device itself (an I/O error), or a file system that copies on write and
    // finds no room for the copy of a block it already holds; either may leave the file
    // incomplete.
    if (const int error = reserveRoom(fd, m_image.size())) {
        errno = error;
        return failClosing(fd);
    }
    if (m_ownerOnly && ::fchmod(fd, 0600) != 0) {
        const int error = errno;
        putBack(fd, before);
        errno = error;
        return failClosing(fd);
    }
    if (const int error = writeAllAt(fd, 0, m_image)) {
        errno = error;
        return failClosing(fd);
    }
    if (::ftruncate(fd, static_cast<off_t>(m_image.size())) != 0 || ::fsync(fd) != 0)
        return failClosing(fd);
    if (::close(fd) != 0)
        return fail();
    m_image.clear();
    m_image.shrink_to_fit();
    m_open = false;
    m_inPlace = false;
    return true;
}

bool AtomicFile::failClosing(int fd)
{
    const int error = errno;
    ::close(fd);
    errno = error;
    return fail();
}

bool AtomicFile::commit()
{
    if (!m_open) {
        m_error = "file not open";
        return false;
    }
    if (m_inPlace)
        return commitInPlace();
    if (::fchmod(m_fd, modeForContents()) != 0 || ::fsync(m_fd) != 0)
        return fail();
    if (::close(m_fd) != 0) {
        m_fd = -1;
        return fail();
    }
    m_fd = -1;
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        return fail();
    m_tempPath.clear();
    m_open = false;
    return true;
}

unsigned AtomicFile::modeForContents() const
{
    // Keep the mode of a file being replaced; a new file gets the usual 0666 less umask.
    if (m_ownerOnly)
        return 0600;
    struct stat existing {};
    if (::stat(m_target.c_str(), &existing) == 0)
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

int AtomicFile::keepContentsAs(const std::filesystem::path &kept)
{
    if (!m_open)
        return EBADF;
    const mode_t mode = modeForContents();
    int error = 0;
    if (!m_inPlace) {
        if (::fchmod(m_fd, mode) != 0 || ::fsync(m_fd) != 0)
            error = errno;
        else
            error = renameNoReplace(m_tempPath, kept);
        if (error == 0) {
            m_tempPath.clear();
            discard();
            return 0;
        }
    } else {
        // The contents of a rewrite in place are in memory or in a scratch file in another
        // folder (maybe on another disk): they go into a new file of that name.
        std::string scratch;
        std::span<const std::uint8_t> bytes = m_image;
        std::string readError;
        if (!m_scratchPath.empty()) {
            if (!readWholeFile(m_scratchPath, scratch, readError))
                return EIO;
            bytes = {reinterpret_cast<const std::uint8_t *>(scratch.data()), scratch.size()};
        }
        const int fd = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
            return errno;
        error = writeAllAt(fd, 0, bytes);
        if (error == 0 && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0))
            error = errno;
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0) {
            discard();
            return 0;
        }
        ::unlink(kept.c_str());
    }
    m_errorCode = error;
    m_error = std::strerror(error);
    return error;
}

void AtomicFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
    if (!m_scratchPath.empty()) {
        ::unlink(m_scratchPath.c_str());
        m_scratchPath.clear();
    }
    m_image.clear();
    m_image.shrink_to_fit();
    m_inPlace = false;
    m_open = false;
}

int reserveRoom(int fd, std::uint64_t size)
{
    if (size == 0)
        return 0;
    struct stat before {};
    if (::fstat(fd, &before) != 0)
        return errno;
    if (const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size))) {
        putBack(fd, before);
        return error;
    }
    return 0;
}

int renameNoReplace(const std::filesystem::path &from, const std::filesystem::path &to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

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

bool isSameFile(const std::filesystem::path &a, const std::filesystem::path &b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool writeWholeFile(const std::filesystem::path &path, std::span<const std::uint8_t> bytes, std::string &error,
                    bool ownerOnly)
{
    AtomicFile file(path);
    if (ownerOnly)
        file.setOwnerOnly();
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    error = file.error();
    return false;
}

bool readWholeFile(const std::filesystem::path &path, std::string &contents, std::string &error)
{
    contents.clear();
    const int fd = openRegularForReading(path);
    if (fd < 0) {
        error = openErrorText(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        contents.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}
