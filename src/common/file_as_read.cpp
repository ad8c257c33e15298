#include "common/file_as_read.h"

#include "common/atomic_file.h"
#include "common/byte_digest.h"
#include "common/timestamp_step.h"

FileAsRead fileAsFoundAt(const std::string &path)
{
    FileAsRead read;
    // The time first: no later than any byte read after the identity.
    read.readAt = std::chrono::system_clock::now();
    read.identity = fileIdentityOf(path);
    if (read.identity)
        read.step = timestampStepOf(path, *read.identity);
    return read;
}

FileAsRead wholeFileAsFoundAt(const std::string &path)
{
    FileAsRead found = fileAsFoundAt(path);
    if (!mayHideAWrite(found))
        return found;
    found.digest = digestOfWholeFile(path);
    found.digestOf = digestOfWholeFile;
    found.sizeRead = found.identity->size;
    // Bytes another program wrote while they were read are not the file found.
    if (fileIdentityOf(path) != found.identity)
        found.digest.reset();
    return found;
}

bool mayHideAWrite(const FileAsRead &read)
{
    // A write after the read moves the status-change time on (and the modification time,
    // unless the writer put it back) once the read lies a step behind the file's last
    // change; the latest of the two times is taken, as some file systems leave the
    // status-change time alone on a write. Counted back from the read, which is a time of
    // now, so that a file dated at the end of the clock cannot make it wrap.
    return read.identity && read.readAt - read.step < lastChangeOf(*read.identity);
}

StillTheFileRead isStillTheFileRead(const FileAsRead &read, const std::optional<FileIdentity> &now,
                                    const std::string &path)
{
    if (!now)
        return read.identity ? StillTheFileRead::No : StillTheFileRead::Yes;
    const bool sameIdentity = now == read.identity;
    if (sameIdentity && !mayHideAWrite(read))
        return StillTheFileRead::Yes;
    if (!read.digest || !read.digestOf)
        return sameIdentity ? StillTheFileRead::Yes : StillTheFileRead::No;
    if (read.sizeRead) {
        if (now->size != *read.sizeRead)
            return StillTheFileRead::No;
    } else if (!read.identity || !now->sameWritesAs(*read.identity)) {
        // A reader that keeps only a digest reads the file again later by its identity: a
        // write that moved its size or modification time is a change whatever it wrote.
        return StillTheFileRead::No;
    }
    // The digest is of the bytes under `now` only if nothing moved it while it was taken.
    if (read.digestOf(path) != read.digest || fileIdentityOf(path) != now)
        return StillTheFileRead::No;
    return StillTheFileRead::YesByItsBytes;
}

std::optional<std::uint64_t> digestOfWholeFile(const std::string &path)
{
    std::string contents;
    std::string error;
    if (!readWholeFile(path, contents, error))
        return std::nullopt;
    return byteDigest(std::span(reinterpret_cast<const std::uint8_t *>(contents.data()), contents.size()));
}
