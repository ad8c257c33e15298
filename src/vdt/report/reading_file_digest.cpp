#include "vdt/report/reading_file_digest.h"

#include "common/byte_digest.h"
#include "common/file_reader.h"

ReadingFileDigest::ReadingFileDigest(std::span<const std::uint8_t> header) : m_parts{byteDigest(header)}
{
}

std::uint64_t ReadingFileDigest::finish(std::span<const std::uint8_t> table)
{
    m_parts.push_back(byteDigest(table));
    const auto *parts = reinterpret_cast<const std::uint8_t *>(m_parts.data());
    return byteDigest({parts, m_parts.size() * sizeof(std::uint64_t)});
}

std::optional<std::uint64_t> readingFileDigest(const std::string &path)
{
    FileReader file;
    std::string error;
    std::vector<std::uint8_t> header(kReadingFileHeaderSize);
    if (!file.open(path, error) || !file.readExact(header))
        return std::nullopt;
    file.close();
    ReadingFileDigest digest(header);
    const WalkResult walk = walkRecordsInFile(path, [&digest](const WalkedRecord &walked) {
        digest.addRecord(byteDigest(walked.record));
        return true;
    });
    std::vector<std::uint8_t> table;
    if (walk.stop != WalkStop::TableSignature || !file.open(path, error) || file.size() < walk.offset
        || file.size() - walk.offset > kMaxReadingTableSize || !file.readToEnd(walk.offset, table))
        return std::nullopt;
    return digest.finish(table);
}
