#pragma once
// Writes a file through a temporary file in the target's own folder and renames it over
// the target only when everything was written. A failure, or an object destroyed without
// commit(), leaves the target as it was and removes the temporary file.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

class AtomicFile {
public:
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // The file is written readable and writable by its owner only (mode 0600), also when
    // it replaces a file with a wider mode. Call before commit().
    void setOwnerOnly() { m_ownerOnly = true; }

    bool open();
    bool write(std::span<const std::uint8_t> bytes);
    // Overwrites bytes already written (a header whose counts are known at the end).
    bool writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    std::uint64_t size() const { return m_size; }
    bool commit();
    void discard();

    const std::filesystem::path &target() const { return m_target; }
    const std::filesystem::path &temporaryPath() const { return m_tempPath; }
    // The system's description of the last failure (errno text); empty when none.
    const std::string &error() const { return m_error; }
    // The errno of the last failure; 0 when none.
    int errorCode() const { return m_errorCode; }

private:
    bool fail();

    std::filesystem::path m_target;
    std::filesystem::path m_tempPath;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::string m_error;
    int m_errorCode = 0;
    bool m_ownerOnly = false;
};

// True when both paths name one existing file (same device and inode), whatever their text.
bool isSameFile(const std::filesystem::path &a, const std::filesystem::path &b);

// Writes the whole file through an AtomicFile (owner-only when asked); false with the errno
// text in error when it cannot, the target then left as it was.
bool writeWholeFile(const std::filesystem::path &path, std::span<const std::uint8_t> bytes, std::string &error,
                    bool ownerOnly = false);

// Reads a whole file; false with the errno text in error when it cannot.
bool readWholeFile(const std::filesystem::path &path, std::string &contents, std::string &error);
