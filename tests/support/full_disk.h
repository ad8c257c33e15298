#pragma once
// A real small file system (tmpfs) mounted on a folder while it lives, which a test fills to
// its last block: writes there fail with ENOSPC as they do on a full disk. Mounting needs the
// right to mount (CI runs as root); where it is missing, mounted() is false and whyNot()
// says why, for the test's GTEST_SKIP.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class FullDisk {
public:
    FullDisk(std::filesystem::path folder, std::size_t bytes) : m_folder(std::move(folder))
    {
        std::filesystem::create_directories(m_folder);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        if (::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            m_whyNot = "cannot mount a small file system here (" + std::string(std::strerror(errno)) + ")";
        else
            m_mounted = true;
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool mounted() const { return m_mounted; }
    const std::string &whyNot() const { return m_whyNot; }
    const std::filesystem::path &path() const { return m_folder; }

    // Takes every block still free into a file of its own, then gives `leave` bytes of them
    // back (a nearly full disk); true when the disk was full.
    bool fill(std::size_t leave = 0)
    {
        const int fd = ::open((m_folder / ".filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::vector<char> block(4096, 'f');
        int error = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.data(), block.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                error = errno;
                break;
            }
        }
        // The last bytes of a page still go in one at a time.
        while (::write(fd, block.data(), 1) == 1) {
        }
        bool left = true;
        if (leave > 0) {
            const off_t size = ::lseek(fd, 0, SEEK_END);
            left = size >= static_cast<off_t>(leave) && ::ftruncate(fd, size - static_cast<off_t>(leave)) == 0;
        }
        ::close(fd);
        return error == ENOSPC && left;
    }
    // Gives the filler's blocks back.
    void empty() { std::filesystem::remove(m_folder / ".filler"); }

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_whyNot;
};
