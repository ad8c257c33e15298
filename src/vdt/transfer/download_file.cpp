#include "vdt/transfer/download_file.h"

#include "common/atomic_file.h"
#include "readings/reading_file_tail.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

DownloadFile::CreateResult resultOfErrno(int error)
{
    switch (error) {
    case EEXIST:
        return DownloadFile::CreateResult::Exists;
    case ENOENT:
    case ENOTDIR:
        return DownloadFile::CreateResult::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return DownloadFile::CreateResult::AccessDenied;
    default:
        return DownloadFile::CreateResult::Failed;
    }
}

// More downloads kept beside one file than anyone would look through.
constexpr int kMaxIncompleteNames = 99;

// "run.vdt" becomes "run (incomplete).vdt", then "run (incomplete 2).vdt", ...
std::filesystem::path incompleteName(const std::filesystem::path &target, int n)
{
    const std::string mark = n == 1 ? " (incomplete)" : " (incomplete " + std::to_string(n) + ")";
    return target.parent_path() / (target.stem().string() + mark + target.extension().string());
}

// 0 or the errno; EEXIST when the new name is taken. Where the file system cannot rename
// without replacing, a hard link does the same.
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

} // namespace

DownloadFile::~DownloadFile()
{
    if (m_fd >= 0)
        abandon();
}

DownloadFile::CreateResult DownloadFile::create(const std::filesystem::path &path, bool replaceExisting)
{
    if (m_fd >= 0)
        abandon();
    m_target = path;
    m_writePath.clear();
    m_recordsEnd = 0;
    m_header.clear();
    m_table.clear();
    m_broken = false;
    m_error = 0;

    if (!replaceExisting) {
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            m_error = errno;
            return resultOfErrno(m_error);
        }
        m_writePath = path;
        return CreateResult::Created;
    }

    // A symbolic link stays a link: the file it leads to is the one replaced, as a save
    // through the link replaces it, and the replacement is built beside that file.
    m_target = followSymlinks(path);
    struct stat existing {};
    mode_t mode = 0644;
    const bool exists = ::stat(m_target.c_str(), &existing) == 0;
    if (exists) {
        if (!S_ISREG(existing.st_mode)) {
            m_error = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
            return CreateResult::Failed;
        }
        // The replacement would take the name of a file the user may not write.
        if (::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) {
            m_error = errno;
            return resultOfErrno(m_error);
        }
        mode = existing.st_mode & 07777;
    }
    std::string pattern = (m_target.parent_path() / ("." + m_target.filename().string() + ".XXXXXX")).string();
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        const CreateResult result = resultOfErrno(m_error);
        // The file itself may be written (checked above): only its folder refuses.
        return exists && result == CreateResult::AccessDenied ? CreateResult::FolderClosed : result;
    }
    // The replacement keeps the permissions of the file it replaces.
    ::fchmod(m_fd, mode);
    m_writePath = pattern;
    return CreateResult::Created;
}

bool DownloadFile::writeAll(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    if (const int error = writeAllAt(m_fd, offset, bytes)) {
        m_error = error;
        return false;
    }
    return true;
}

bool DownloadFile::writeTail(std::span<const std::uint8_t> record, std::span<const std::uint8_t> table)
{
    if (const int error = writeRecordAndTableAt(m_fd, m_recordsEnd, record, table)) {
        m_error = error;
        return false;
    }
    return true;
}

bool DownloadFile::begin(std::span<const std::uint8_t> header, std::span<const std::uint8_t> table)
{
    if (m_fd < 0)
        return false;
    m_recordsEnd = header.size();
    if (!writeAll(0, header) || !writeTail({}, table)) {
        m_broken = true;
        return false;
    }
    remember(header, table);
    return true;
}

void DownloadFile::remember(std::span<const std::uint8_t> header, std::span<const std::uint8_t> table)
{
    m_header.assign(header.begin(), header.end());
    m_table.assign(table.begin(), table.end());
}

void DownloadFile::restore()
{
    const int cause = m_error;
    if (!writeTail({}, m_table) || !writeAll(0, m_header))
        m_broken = true;
    m_error = cause;
}

bool DownloadFile::append(std::span<const std::uint8_t> record, std::span<const std::uint8_t> header,
                          std::span<const std::uint8_t> table)
{
    if (m_fd < 0 || m_broken)
        return false;
    if (writeTail(record, table) && writeAll(0, header)) {
        m_recordsEnd += record.size();
        remember(header, table);
        return true;
    }
    restore();
    return false;
}

bool DownloadFile::writeFinal(std::span<const std::uint8_t> header, std::span<const std::uint8_t> table)
{
    if (m_fd < 0 || m_broken)
        return false;
    if (!writeTail({}, table) || !writeAll(0, header)) {
        restore();
        return false;
    }
    remember(header, table);
    // A replacement must be on disk before its name hides the old file.
    if (m_writePath != m_target && ::fsync(m_fd) != 0) {
        m_error = errno;
        return false;
    }
    return true;
}

bool DownloadFile::finish(std::span<const std::uint8_t> header, std::span<const std::uint8_t> table)
{
    if (!writeFinal(header, table))
        return false;
    if (m_writePath != m_target) {
        if (::rename(m_writePath.c_str(), m_target.c_str()) != 0) {
            m_error = errno;
            return false;
        }
        m_writePath = m_target;
    }
    if (::close(m_fd) != 0) {
        m_fd = -1;
        m_error = errno;
        return false;
    }
    m_fd = -1;
    return true;
}

std::optional<std::filesystem::path> DownloadFile::finishBeside(std::span<const std::uint8_t> header,
                                                                std::span<const std::uint8_t> table)
{
    if (m_writePath == m_target || !writeFinal(header, table)) {
        abandon();
        return std::nullopt;
    }
    closeFile();
    for (int n = 1; n <= kMaxIncompleteNames; ++n) {
        const auto beside = incompleteName(m_target, n);
        // The name is taken only where no file has it: another download's kept readings
        // are never replaced.
        if (const int error = renameNoReplace(m_writePath, beside); error == 0) {
            m_writePath.clear();
            return beside;
        } else if (error != EEXIST) {
            m_error = error;
            break;
        }
    }
    abandon();
    return std::nullopt;
}

void DownloadFile::abandon()
{
    closeFile();
    if (m_writePath.empty())
        return;
    if (m_writePath != m_target || m_broken)
        ::unlink(m_writePath.c_str());
    m_writePath.clear();
}

void DownloadFile::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
