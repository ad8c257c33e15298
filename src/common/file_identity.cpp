/*
 * Fills a FileIdentity from one stat call, on an open descriptor or on a path, through one shared
 * field copy, so both lookups of the same unchanged file compare equal.
 */
#include "common/file_identity.h"

#include <sys/stat.h>

namespace {
FileIdentity identityOf(const struct stat &st)
{
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.inode = static_cast<std::uint64_t>(st.st_ino);
    identity.size = static_cast<std::uint64_t>(st.st_size);
    // Both times are copied to the nanosecond, so two writes within the same second still differ.
    identity.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    identity.statusChangedSeconds = static_cast<std::int64_t>(st.st_ctim.tv_sec);
    identity.statusChangedNanoseconds = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
    return identity;
}
} // namespace

std::optional<FileIdentity> fileIdentityOf(int fd)
{
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

std::optional<FileIdentity> fileIdentityOf(const std::string &path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}
