#include "common/timestamp_step.h"

#include <algorithm>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <time.h>

namespace {

using namespace std::chrono_literals;

// Network and user-space file systems keep what their server keeps, which cannot be
// asked; two seconds covers FAT, the coarsest in common use. A server whose clock runs
// further apart from ours than that is not covered.
constexpr std::chrono::nanoseconds kUnknownStep = 2s;
constexpr std::chrono::nanoseconds kFatStep = 2s;

// What the file system keeps by its kind; 0 for nanoseconds, kUnknownStep when it is
// not one of those whose step is known.
std::chrono::nanoseconds stepOfKind(unsigned long kind)
{
    switch (kind) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3: whole seconds with small inodes, seen below
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
        return 0ns;
    // exFAT keeps hundredths of a second for some times, but not every writer fills them.
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
        return kFatStep;
    default:
        return kUnknownStep;
    }
}

// The tick of the clock the kernel takes file times from.
std::chrono::nanoseconds kernelClockTick()
{
    timespec resolution{};
    if (::clock_getres(CLOCK_REALTIME_COARSE, &resolution) != 0)
        return 10ms; // the tick of the slowest kernel clock (100 Hz)
    return std::chrono::seconds(resolution.tv_sec) + std::chrono::nanoseconds(resolution.tv_nsec);
}

} // namespace

std::chrono::nanoseconds timestampStepOf(const std::string &path, const FileIdentity &identity)
{
    struct statfs fs {};
    std::chrono::nanoseconds step = ::statfs(path.c_str(), &fs) == 0 ? stepOfKind(static_cast<unsigned long>(fs.f_type))
                                                                     : kUnknownStep;
    // The status-change time is set by the kernel alone: nanoseconds of zero in it and in
    // the modification time mean a file system that keeps whole seconds (one in a billion
    // on a finer one, which then only costs a digest more).
    if (identity.statusChangedNanoseconds == 0 && identity.modifiedNanoseconds == 0)
        step = std::max<std::chrono::nanoseconds>(step, 1s);
    return step + kernelClockTick();
}

std::chrono::system_clock::time_point lastChangeOf(const FileIdentity &identity)
{
    // The system clock counts nanoseconds in 64 bits, which reach from 1677 to 2262; a file
    // may be dated far beyond (a wrong clock, an archive's date, `touch -d`), and such a
    // time is taken as the clock's first or last point instead of wrapping round.
    using Clock = std::chrono::system_clock;
    using std::chrono::duration_cast;
    const auto at = [](std::int64_t seconds, std::int64_t nanoseconds) {
        constexpr std::int64_t latest = duration_cast<std::chrono::seconds>(Clock::duration::max()).count() - 1;
        constexpr std::int64_t earliest = duration_cast<std::chrono::seconds>(Clock::duration::min()).count() + 1;
        if (seconds > latest)
            return Clock::time_point::max();
        if (seconds < earliest)
            return Clock::time_point::min();
        return Clock::time_point(
            std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(seconds))
            + std::chrono::duration_cast<Clock::duration>(
                std::chrono::nanoseconds(std::clamp<std::int64_t>(nanoseconds, 0, 999'999'999))));
    };
    return std::max(at(identity.modifiedSeconds, identity.modifiedNanoseconds),
                    at(identity.statusChangedSeconds, identity.statusChangedNanoseconds));
}
