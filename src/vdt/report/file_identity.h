#pragma once
// What tells a file from the one a report read: its device and inode (a file put in its
// place by a rename is another file), its size and its modification time (a file written
// in place). Another program's write changes at least one of them.

#include <cstdint>
#include <optional>
#include <string>

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity &) const = default;
};

// Of an open file, by its descriptor: one system call, cheap enough before each batch of
// rows. Nothing when it cannot be asked.
std::optional<FileIdentity> fileIdentityOf(int fd);
// Of the file a path names now (symbolic links followed); nothing when there is none.
std::optional<FileIdentity> fileIdentityOf(const std::string &path);
