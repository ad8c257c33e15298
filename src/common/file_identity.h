#pragma once
// What tells a file from the one a document read: its device and inode (a file put in its
// place by a rename is another file), its size and its modification time (a file written
// in place), and its status-change time, which every write, rename or change of links
// moves on and which no program can set back: a writer that restores the modification
// time afterwards (cp -p, rsync -t --inplace, unpackers) still changes it.

#include <cstdint>
#include <optional>
#include <string>

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t statusChangedSeconds = 0;
    std::int64_t statusChangedNanoseconds = 0;
    bool operator==(const FileIdentity &) const = default;
    // One file on the disk, whatever was written to it since.
    bool sameFileAs(const FileIdentity &other) const { return device == other.device && inode == other.inode; }
    // One file, not written to since: the size and modification time a write moves are
    // the same. Only its status-change time may have moved (a chmod, a name made or
    // removed, a move away and back, or a writer that put the modification time back).
    bool sameWritesAs(const FileIdentity &other) const
    {
        return sameFileAs(other) && size == other.size && modifiedSeconds == other.modifiedSeconds
            && modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

// Of an open file, by its descriptor: one system call, cheap enough before each batch of
// rows. Nothing when it cannot be asked.
std::optional<FileIdentity> fileIdentityOf(int fd);
// Of the file a path names now (symbolic links followed); nothing when there is none.
std::optional<FileIdentity> fileIdentityOf(const std::string &path);
