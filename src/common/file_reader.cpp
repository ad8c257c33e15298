/*
 * Wraps a stdio stream opened over a descriptor from openRegularForReading. Reads, seeks, tell and
 * size all go through that one stream, and each gives zero or false once the reader is closed.
 */
#include "common/file_reader.h"

#include "common/read_only_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

bool FileReader::open(const std::string &path, std::string &error)
{
    close();
    const int fd = openRegularForReading(path);
    if (fd < 0) {
        error = openErrorText(errno);
        return false;
    }
    // Once fdopen succeeds, the stream owns fd and close() releases it through fclose; only on
    // failure is the descriptor closed here.
    m_file = ::fdopen(fd, "rb");
    if (!m_file) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    return true;
}

void FileReader::close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

std::size_t FileReader::read(std::span<std::uint8_t> into)
{
    if (!m_file || into.empty())
        return 0;
    return std::fread(into.data(), 1, into.size(), m_file);
}

bool FileReader::readToEnd(std::uint64_t offset, std::vector<std::uint8_t> &into)
{
    const std::uint64_t end = size();
    if (offset > end || !seek(offset))
        return false;
    // Example: a 1000-byte file read from offset 200 sizes the buffer to 800 bytes, and the call
    // fails if fewer bytes arrive.
    into.resize(static_cast<std::size_t>(end - offset));
    return readExact(into);
}

bool FileReader::seek(std::uint64_t pos)
{
    return m_file && ::fseeko(m_file, static_cast<off_t>(pos), SEEK_SET) == 0;
}

std::uint64_t FileReader::tell() const
{
    if (!m_file)
        return 0;
    const off_t pos = ::ftello(m_file);
    return pos < 0 ? 0 : static_cast<std::uint64_t>(pos);
}

std::uint64_t FileReader::size() const
{
    struct stat st {};
    if (!m_file || ::fstat(::fileno(m_file), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}
