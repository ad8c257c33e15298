#pragma once
// A file opened for reading, read in pieces with the end of the file always in view:
// every read says how much it got, so a truncated file never makes a caller loop.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

class FileReader {
public:
    FileReader() = default;
    ~FileReader() { close(); }
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    // False with the failure's text in error. Only a regular file opens (a FIFO, a device or
    // a folder is refused at once: openRegularForReading).
    bool open(const std::string &path, std::string &error);
    void close();
    bool isOpen() const { return m_file != nullptr; }

    // The number of bytes read: less than asked at the end of the file or on an error.
    std::size_t read(std::span<std::uint8_t> into);
    bool readExact(std::span<std::uint8_t> into) { return read(into) == into.size(); }

    // The bytes from offset to the end of the file (a reading file's "VDTH" table);
    // false when the offset lies past the end or the read falls short.
    bool readToEnd(std::uint64_t offset, std::vector<std::uint8_t> &into);

    bool seek(std::uint64_t pos);
    std::uint64_t tell() const;
    std::uint64_t size() const;

private:
    std::FILE *m_file = nullptr;
};
