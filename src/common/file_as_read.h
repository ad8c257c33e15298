#pragma once
// What a reader knows of a file it read, and the one test of whether the file a path names
// now is still that file: the check a document makes before it writes, the checks of a save
// that read the file itself, and the writer's last check right before the rename (or the
// first byte written in place) all go through isStillTheFileRead.
//
// The file's identity (device, inode, size and times) tells a write only where the file's
// times can have moved: a file system keeps them in steps (a second on some disks, two on
// FAT, a clock tick on the finest), so another program's write of the same size in the step
// of the read leaves the identity as it was. While the read lies within one step of the
// file's last change, the bytes are weighed by their digest, when the reader kept one; a
// reader that kept none goes by the identity alone and cannot see such a write.

#include "common/file_identity.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The digest of the file at path as the reader digested what it read; nothing when it
// cannot be taken (the file is no longer one the reader could read).
using FileDigest = std::function<std::optional<std::uint64_t>(const std::string &path)>;

struct FileAsRead {
    // Taken before the first byte was read; nothing when there was no file.
    std::optional<FileIdentity> identity;
    // When identity was taken, and the step of the times of the file system holding it.
    std::chrono::system_clock::time_point readAt{};
    std::chrono::nanoseconds step{};
    // The digest of the bytes read, and the way to take it again; without both the identity
    // is all there is to go by.
    std::optional<std::uint64_t> digest;
    FileDigest digestOf;
    // A reader that kept the bytes themselves: their number. A file of another size then
    // holds other bytes without being weighed, and one whose size and modification time
    // moved but which holds the same bytes (saved again unchanged) is the file read.
    std::optional<std::uint64_t> sizeRead;
};

// The file at path as a reader about to read it finds it: its identity, the time it was
// taken and its file system's step. The caller fills in the digest of what it then reads.
FileAsRead fileAsFoundAt(const std::string &path);
// The same for a file that is to be written over as it stands (a writer's own look, a file
// the user was just asked about): where its times may hide a later write, the digest of
// its whole bytes as well, so that such a write is still told.
FileAsRead wholeFileAsFoundAt(const std::string &path);

// Whether the reader's read may lie within one step of the file's last change, so that
// another program's write after it may have left the identity as it was.
bool mayHideAWrite(const FileAsRead &read);

enum class StillTheFileRead {
    Yes,          // by its identity
    YesByItsBytes, // weighed: the same bytes under the identity `now`, which may stand for the read from here on
    No,           // written to, replaced or gone
};

// Whether the file whose identity is `now` (nothing when there is none) is still the file
// read. It is weighed through `path` (naming that file, or the descriptor of it the caller
// holds open) where the identity cannot tell: it stayed as it was but may hide a write, or,
// for a reader that kept a digest of its own reads, only the status-change time moved (a
// chmod, a name made or removed, a writer that put the modification time back); for a
// reader that kept the bytes, whenever the size is the same. The digest is read without
// any lock held by the caller: it may read the whole file.
StillTheFileRead isStillTheFileRead(const FileAsRead &read, const std::optional<FileIdentity> &now,
                                    const std::string &path);

// The digest of the whole file at path, for a reader that kept the bytes themselves;
// nothing when it cannot be read.
std::optional<std::uint64_t> digestOfWholeFile(const std::string &path);
