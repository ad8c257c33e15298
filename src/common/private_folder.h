#pragma once
// A folder of this process's own in the system's temporary folder ($TMPDIR, else /tmp),
// which only this user may enter (mode 0700), for a library that makes its scratch files
// by name. mkdtemp makes it under a name nothing held before, so no other account can
// have put a link there; and since no other account may enter it, none can read, replace
// or plant a name inside it. It goes, with whatever is left in it, when the object goes.
//
// A process killed while it had one (during a workbook export) cannot remove it: the
// folder is held (an flock(2) lock, which the system lets go of when the process ends) for
// as long as the object lives, and making a new one removes every folder of ours that no
// process holds any more. Only those are touched: a folder (not a link) with our name,
// this user's, of mode 0700, which no live process holds, another program's of this user
// included.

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
    int m_heldFd = -1; // holds the lock that says the folder is in use
    int m_errorCode = 0;
};
