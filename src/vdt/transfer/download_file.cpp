#include "vdt/transfer/download_file.h"

#include "common/atomic_file.h"
#include "common/marked_name.h"
#include "readings/reading_file_tail.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// "run.vdt" becomes "run (incomplete).vdt", then "run (incomplete 2).vdt", ...; a whole
// download "run (downloaded).vdt", ...; fitted to the folder's longest name, as the
// file's own name may be near it.
std::filesystem::path besideName(const std::filesystem::path &target, bool whole, int n)
{
    return markedName(target.parent_path(), target, whole ? "downloaded" : "incomplete", n);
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
    m_replacement.reset();
    m_targetChanged = false;
    m_recordsEnd = 0;
    m_header.clear();
    m_table.clear();
    m_broken = false;
    m_error = 0;
    m_errorText.clear();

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
    // through the link replaces it.
    m_target = followSymlinks(path);
    struct stat existing {};
    if (::stat(m_target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        m_error = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return CreateResult::Failed;
    }
    // The common writer refuses a file the user may not write, and decides between a
    // rename and a rewrite in place; the download writes its contents file step by step.
    auto replacement = std::make_unique<AtomicFile>(m_target);
    if (!replacement->open()) {
        m_error = replacement->errorCode();
        return resultOfErrno(m_error);
    }
    const std::filesystem::path contents = replacement->contentsPath();
    if (contents.empty()) {
        m_error = replacement->errorCode();
        return CreateResult::Failed;
    }
    m_fd = ::open(contents.c_str(), O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = errno;
        return CreateResult::Failed;
    }
    m_writePath = contents;
    m_replacement = std::move(replacement);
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
    return true;
}

bool DownloadFile::finish(std::span<const std::uint8_t> header, std::span<const std::uint8_t> table)
{
    if (!writeFinal(header, table))
        return false;
    const int closed = ::close(m_fd) == 0 ? 0 : errno;
    m_fd = -1;
    if (closed != 0) {
        m_error = closed;
        return false;
    }
    if (m_replacement) {
        const bool replaced = m_replacement->commit();
        m_error = replaced ? 0 : m_replacement->errorCode();
        m_errorText = replaced || m_replacement->error() == std::strerror(m_error) ? "" : m_replacement->error();
        // Another program's write is not undone by the download: the readings wait for
        // keepBeside().
        if (!replaced && m_replacement->changedMeanwhile()) {
            m_targetChanged = true;
            return false;
        }
        m_replacement.reset();
        m_writePath.clear();
        return replaced;
    }
    return true;
}

std::optional<std::filesystem::path> DownloadFile::finishBeside(std::span<const std::uint8_t> header,
                                                                std::span<const std::uint8_t> table)
{
    if (!m_replacement || !writeFinal(header, table)) {
        abandon();
        return std::nullopt;
    }
    closeFile();
    return keepBeside(false);
}

std::filesystem::path DownloadFile::nameBeside(bool whole, int n) const
{
    return besideName(m_target, whole, n);
}

std::optional<std::filesystem::path> DownloadFile::keepBeside(bool whole)
{
    if (!m_replacement)
        return std::nullopt;
    for (int n = 1; n <= kNamesBeside; ++n) {
        const auto beside = nameBeside(whole, n);
        // The name is taken only where no file has it: another download's kept readings
        // are never replaced.
        if (const int error = m_replacement->keepContentsAs(beside); error == 0) {
            m_replacement.reset();
            m_writePath.clear();
            return beside;
        } else if (error != EEXIST) {
            m_error = error;
            abandon();
            return std::nullopt;
        }
    }
    // Every name is taken by readings kept from earlier downloads.
    m_error = EEXIST;
    abandon();
    return std::nullopt;
}

void DownloadFile::abandon()
{
    closeFile();
    if (m_replacement) {
        // Its temporary or scratch file goes with it; the target stays as it was.
        m_replacement.reset();
        m_writePath.clear();
        return;
    }
    if (!m_writePath.empty() && m_broken)
        ::unlink(m_writePath.c_str());
    m_writePath.clear();
}

void DownloadFile::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
