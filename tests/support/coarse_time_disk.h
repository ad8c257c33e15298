#pragma once
// A real small file system that keeps file times in whole seconds, mounted on a folder while
// it lives: ext4 made with 128-byte inodes, as on many older disks, in an image file on a loop
// device. Two writes within one second leave a file's times as they were there. Making and
// mounting it needs mkfs.ext4, a free loop device and the right to mount (CI runs as root);
// where one is missing, mounted() is false and whyNot() says why, for the test's GTEST_SKIP.

#include "support/loop_device.h"
#include "support/other_program.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class CoarseTimeDisk {
public:
    // The image lies in `work`; the file system is mounted on `work`/disk.
    explicit CoarseTimeDisk(const std::filesystem::path &work) : m_folder(work / "disk")
    {
        const std::filesystem::path image = work / "disk.img";
        std::filesystem::create_directories(m_folder);
        {
            const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || ::ftruncate(fd, kImageBytes) != 0) {
                m_whyNot = "cannot make the disk image (" + std::string(std::strerror(errno)) + ")";
                if (fd >= 0)
                    ::close(fd);
                return;
            }
            ::close(fd);
        }
        const int made = runOtherProgram("PATH=\"$PATH:/usr/sbin:/sbin\" mkfs.ext4 -q -F -I 128 "
                                         + shellQuoted(image.string()) + " >/dev/null 2>&1");
        if (made != 0) {
            m_whyNot = made == 127 ? "mkfs.ext4 is not installed (e2fsprogs)"
                                   : "mkfs.ext4 failed with " + std::to_string(made);
            return;
        }
        const std::string device = attachLoop(image);
        if (device.empty())
            return;
        if (::mount(device.c_str(), m_folder.c_str(), "ext4", MS_NOSUID | MS_NODEV, nullptr) != 0)
            m_whyNot = "cannot mount a small file system here (" + std::string(std::strerror(errno)) + ")";
        else
            m_mounted = true;
        // The mount holds the loop device now; it goes with the unmount.
        ::close(m_loop);
        m_loop = -1;
    }
    ~CoarseTimeDisk()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
        if (m_loop >= 0)
            ::close(m_loop);
    }
    CoarseTimeDisk(const CoarseTimeDisk &) = delete;
    CoarseTimeDisk &operator=(const CoarseTimeDisk &) = delete;

    bool mounted() const { return m_mounted; }
    const std::string &whyNot() const { return m_whyNot; }
    const std::filesystem::path &path() const { return m_folder; }

private:
    static constexpr off_t kImageBytes = 8 * 1024 * 1024;

    // A free loop device holding the image; its path, or empty with whyNot said.
    std::string attachLoop(const std::filesystem::path &image)
    {
        std::string device;
        m_loop = attachLoopDevice(image, device, m_whyNot);
        return device;
    }

    std::filesystem::path m_folder;
    int m_loop = -1;
    bool m_mounted = false;
    std::string m_whyNot;
};

// Sleeps until just after the system clock's next whole second, so that what a test does
// within the next second lies in one step of a file system that keeps whole seconds.
inline void waitForTheNextSecond()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    std::this_thread::sleep_until(ceil<seconds>(now) + milliseconds(10));
}

// Runs `round` on a new file in folder (named by `count` and `extension`) at the start of a
// second, until a round's rewrite left the file's times as they were (it returns true then):
// up to five rounds on a disk that keeps whole seconds, where a busy machine may run a round
// into the next second; one round elsewhere. True when a round left the times as they were.
inline bool roundsInOneSecond(const std::filesystem::path &folder, bool wholeSeconds, int &count,
                              const std::string &extension,
                              const std::function<bool(const std::filesystem::path &file)> &round)
{
    for (int attempt = 0; attempt < (wholeSeconds ? 5 : 1); ++attempt) {
        const auto file = folder / ("rewritten " + std::to_string(++count) + extension);
        if (wholeSeconds)
            waitForTheNextSecond();
        if (round(file))
            return true;
    }
    return false;
}
