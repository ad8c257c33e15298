#pragma once
// A folder of this process's own in the system's temporary folder ($TMPDIR, else /tmp),
// which only this user may enter (mode 0700), for a library that makes its scratch files
// by name. mkdtemp makes it under a name nothing held before, so no other account can
// have put a link there; and since no other account may enter it, none can read, replace
// or plant a name inside it. It goes, with whatever is left in it, when the object goes.

#include <cstdint>
#include <filesystem>

class PrivateFolder {
public:
    PrivateFolder();
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;

    // False when no folder could be made; errorCode() then says why.
    bool made() const { return !m_path.empty(); }
    const std::filesystem::path &path() const { return m_path; }
    int errorCode() const { return m_errorCode; }

    // 0 when the folder could take a file of `bytes` bytes now, else the system's reason (a
    // full disk, a file size limit, ...). The room is taken for a moment and given back.
    int roomFor(std::uint64_t bytes) const;

private:
    std::filesystem::path m_path;
    int m_errorCode = 0;
};
