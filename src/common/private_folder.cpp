#include "common/private_folder.h"

#include "common/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folders' names: the prefix and the six characters mkdtemp puts in place of XXXXXX.
constexpr std::string_view kNamePrefix = "vorna-";
constexpr std::string_view kUniqueSuffix = "XXXXXX";
constexpr mode_t kPrivateMode = 0700;
// Tries at a new folder that another process's cleaning took for a stale one before this
// one held it.
constexpr int kMakeTries = 5;

bool isOurName(std::string_view name)
{
    return name.size() == kNamePrefix.size() + kUniqueSuffix.size() && name.starts_with(kNamePrefix);
}

// Locks the open folder for this process, waiting for another that holds it (only ever
// for a moment: one that cleans it); 0 or the errno.
int hold(int fd, int how)
{
    while (::flock(fd, how) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

// Removes the plain entries of an open folder; a folder inside is left, and the folder
// with it.
void removeEntries(int folderFd)
{
    const int listFd = ::dup(folderFd);
    if (listFd < 0)
        return;
    DIR *list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return;
    }
    while (const dirent *entry = ::readdir(list)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..")
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(list);
}

// Removes from the temporary folder the folders of ours whose process ended without
// removing them: this user's own folders (no links) of our name and mode that no process
// holds. The check and the removal are made on the folder opened, under its lock, so a
// process that makes or holds one meanwhile keeps it.
void removeStaleFolders(const std::filesystem::path &parent)
{
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    const int listFd = ::dup(parentFd);
    DIR *list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!list) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(parentFd);
        return;
    }
    while (const dirent *entry = ::readdir(list)) {
        if (!isOurName(entry->d_name))
            continue;
        struct stat named {}, opened {};
        if (::fstatat(parentFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(named.st_mode)
            || named.st_uid != ::geteuid() || (named.st_mode & 07777) != kPrivateMode)
            continue;
        const int fd = ::openat(parentFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A live process holds its folder: the lock is refused.
        if (::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            removeEntries(fd);
            ::unlinkat(parentFd, entry->d_name, AT_REMOVEDIR);
        }
        ::close(fd);
    }
    ::closedir(list);
    ::close(parentFd);
}

} // namespace

PrivateFolder::PrivateFolder()
{
    const std::filesystem::path parent = temporaryFolder();
    removeStaleFolders(parent);
    for (int attempt = 0; attempt < kMakeTries; ++attempt) {
        std::string pattern = (parent / (std::string(kNamePrefix) + std::string(kUniqueSuffix))).string();
        if (!::mkdtemp(pattern.data())) {
            m_errorCode = errno;
            return;
        }
        const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            m_errorCode = errno;
            ::rmdir(pattern.c_str());
            return;
        }
        struct stat held {};
        if (const int error = hold(fd, LOCK_EX)) {
            m_errorCode = error;
            ::close(fd);
            ::rmdir(pattern.c_str());
            return;
        }
        // Another process may have cleaned it away between its making and its lock.
        if (::fstat(fd, &held) == 0 && held.st_nlink > 0) {
            m_path = pattern;
            m_heldFd = fd;
            return;
        }
        ::close(fd);
    }
    m_errorCode = EAGAIN;
}

PrivateFolder::~PrivateFolder()
{
    if (m_path.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
    ::close(m_heldFd);
}

int PrivateFolder::roomFor(std::uint64_t bytes) const
{
    if (m_path.empty())
        return m_errorCode;
    std::string pattern = (m_path / "room-XXXXXX").string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::unlink(pattern.c_str());
    const int error = bytes == 0 ? 0 : ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    ::close(fd);
    return error;
}
