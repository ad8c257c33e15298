#pragma once
// A disk image on a free loop device, for the tests that mount a real file system from an
// image file. Needs /dev/loop-control and the right to use it (CI runs as root).

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Attaches the image to a free loop device, which the kernel lets go of once nothing uses it
// any more (the descriptor returned closed, and whatever mounted it gone). The device's
// descriptor, with its path in `device`; -1 with `whyNot` said.
inline int attachLoopDevice(const std::filesystem::path &image, std::string &device, std::string &whyNot)
{
    device.clear();
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        whyNot = "no loop devices here (" + std::string(std::strerror(errno)) + ")";
        return -1;
    }
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    int loop = -1;
    // Another process may take the device found free before this one does.
    for (int attempt = 0; backing >= 0 && attempt < 20 && device.empty(); ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            whyNot = "no free loop device (" + std::string(std::strerror(errno)) + ")";
            break;
        }
        const std::string candidate = "/dev/loop" + std::to_string(number);
        loop = ::open(candidate.c_str(), O_RDWR | O_CLOEXEC);
        if (loop < 0) {
            whyNot = "cannot open " + candidate + " (" + std::string(std::strerror(errno)) + ")";
            break;
        }
        if (::ioctl(loop, LOOP_SET_FD, backing) != 0) {
            const int error = errno;
            whyNot = "cannot attach the image to " + candidate + " (" + std::strerror(error) + ")";
            ::close(loop);
            loop = -1;
            if (error == EBUSY)
                continue;
            break;
        }
        loop_info64 info{};
        info.lo_flags = LO_FLAGS_AUTOCLEAR;
        ::ioctl(loop, LOOP_SET_STATUS64, &info);
        device = candidate;
        whyNot.clear();
    }
    if (backing < 0)
        whyNot = "cannot open the disk image (" + std::string(std::strerror(errno)) + ")";
    else
        ::close(backing);
    ::close(control);
    return loop;
}
