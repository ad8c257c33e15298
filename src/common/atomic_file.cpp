#include "common/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

AtomicFile::AtomicFile(std::filesystem::path target) : m_target(std::move(target)) {}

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
    const auto folder = m_target.has_parent_path() ? m_target.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + m_target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_fd = ::mkstemp(name.data());
    if (m_fd < 0) {
        m_errorCode = errno;
        m_error = std::strerror(errno);
        return false;
    }
    m_tempPath = name.data();
    m_size = 0;
    return true;
}

bool AtomicFile::write(std::span<const std::uint8_t> bytes)
{
    if (!writeAt(m_size, bytes))
        return false;
    return true;
}

bool AtomicFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    if (m_fd < 0) {
        m_error = "file not open";
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::pwrite(m_fd, bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        done += static_cast<std::size_t>(n);
    }
    m_size = std::max<std::uint64_t>(m_size, offset + bytes.size());
    return true;
}

bool AtomicFile::commit()
{
    if (m_fd < 0) {
        m_error = "file not open";
        return false;
    }
    // Keep the mode of a file being replaced; a new file gets the usual 0666 less umask.
    struct stat existing {};
    mode_t mode;
    if (m_ownerOnly) {
        mode = 0600;
    } else if (::stat(m_target.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(m_fd, mode) != 0 || ::fsync(m_fd) != 0)
        return fail();
    if (::close(m_fd) != 0) {
        m_fd = -1;
        return fail();
    }
    m_fd = -1;
    if (::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        return fail();
    m_tempPath.clear();
    return true;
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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
