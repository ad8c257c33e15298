/*
 * Makes a reading file's digest by digesting a list of part digests: the header's first, then one
 * per record, then the table's. The table's digest comes either from bytes already in memory or
 * from the open file, read in 1 MiB parts through ByteDigestStream. readingFileDigest drives the
 * whole sequence on one opened file.
 */
#include "vdt/report/reading_file_digest.h"

#include "common/byte_digest.h"
#include "common/file_identity.h"
#include "common/read_only_file.h"

namespace {
// What a table is read in.
constexpr std::size_t kTablePartSize = 1024 * 1024;
} // namespace

ReadingFileDigest::ReadingFileDigest(std::span<const std::uint8_t> header) : m_parts{byteDigest(header)}
{
}

std::uint64_t ReadingFileDigest::finishWith(std::uint64_t tableDigest)
{
    // The table's digest goes last. The 64-bit values are then digested as raw bytes, so n parts
    // give 8n bytes in host byte order.
    m_parts.push_back(tableDigest);
    const auto *parts = reinterpret_cast<const std::uint8_t *>(m_parts.data());
    return byteDigest({parts, m_parts.size() * sizeof(std::uint64_t)});
}

// The table at hand and the table read in parts give one digest (byte_digest.h).
std::uint64_t ReadingFileDigest::finish(std::span<const std::uint8_t> table)
{
    return finishWith(byteDigest(table));
}

std::optional<std::uint64_t> ReadingFileDigest::finish(int fd, std::uint64_t tableOffset, std::uint64_t fileSize)
{
    ByteDigestStream digest;
    std::vector<std::uint8_t> part;
    // A table at offset 0 in a 2.5 MiB file is read as 1 MiB, 1 MiB, then 0.5 MiB. When
    // tableOffset equals fileSize, an empty table is digested. Any short read gives nothing rather
    // than a digest of partial data.
    for (std::uint64_t at = tableOffset; at < fileSize; at += part.size()) {
        part.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kTablePartSize, fileSize - at)));
        if (readAt(fd, at, part) != part.size())
            return std::nullopt;
        digest.add(part);
    }
    return finishWith(digest.digest());
}

std::optional<std::uint64_t> readingFileDigest(const std::string &path)
{
    // Every part is read from the one file opened here, whatever the path names meanwhile.
    const ReadOnlyFile file(path);
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    if (!file.ok() || readAt(file.descriptor(), 0, header) != header.size())
        return std::nullopt;
    ReadingFileDigest digest(header);
    const WalkResult walk = walkRecordsInFile(descriptorPath(file.descriptor()),
                                              [&digest](const WalkedRecord &walked) {
                                                  // Record digests are added in walk order, and
                                                  // returning true keeps the walk going to its end.
                                                  digest.addRecord(byteDigest(walked.record));
                                                  return true;
                                              });
    const std::optional<FileIdentity> identity = fileIdentityOf(file.descriptor());
    // Only a walk that stopped at the table signature counts. A file now shorter than that offset
    // gives nothing instead of an underflowing size.
    if (walk.stop != WalkStop::TableSignature || !identity || identity->size < walk.offset)
        return std::nullopt;
    return digest.finish(file.descriptor(), walk.offset, identity->size);
}
