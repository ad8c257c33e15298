#include "vdtr/crash_end.h"

#include "vdtr/remote_frames.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::uint8_t>::is_always_lock_free &&
                  std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<CrashPort *>::is_always_lock_free,
              "the crash handler reads these without a lock");

constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr long kWriteWaitMs = long(kLinkEndWait.count());

struct Frames {
    std::array<std::array<std::uint8_t, 9>, 256> stops;
    std::array<std::array<std::uint8_t, 10>, 256> releases;
};
// Built before the first handler is set; only read afterwards.
Frames g_frames;

std::array<std::atomic<CrashPort *>, kMaxCrashPorts> g_ports{};
struct sigaction g_previous[kCrashSignals.size()];

// Which thread writes: a crash of a second thread meanwhile waits for the first's frames
// instead of ending the program under them.
enum : int { kIdle, kWriting, kWritten };
std::atomic<int> g_writing{kIdle};

long nowMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void pauseBriefly()
{
    const timespec millisecond{0, 1000000};
    ::nanosleep(&millisecond, nullptr);
}

// The port is non-blocking: a full output buffer is waited on, up to `giveUpMs`.
bool writeWhole(int fd, const std::uint8_t *bytes, std::size_t size, long giveUpMs)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const long left = giveUpMs - nowMs();
        if (left <= 0)
            return false;
        pollfd line{fd, POLLOUT, 0};
        ::poll(&line, 1, int(left));
    }
    return true;
}

void writeOwed()
{
    const long giveUpMs = nowMs() + kWriteWaitMs;
    for (const auto &slot : g_ports) {
        const CrashPort *port = slot.load();
        if (!port)
            continue;
        const int fd = port->descriptor.load();
        if (fd < 0)
            continue;
        // After the release the analyzer refuses the stop: the stop goes first.
        if (port->measurementMayRun->load()) {
            const auto &stop = g_frames.stops[port->nextSequence->load()];
            if (!writeWhole(fd, stop.data(), stop.size(), giveUpMs))
                continue;
        }
        const auto &release = g_frames.releases[std::uint8_t(port->closingCounter->load())];
        writeWhole(fd, release.data(), release.size(), giveUpMs);
    }
}

extern "C" void onCrash(int signal)
{
    const int savedErrno = errno;
    int idle = kIdle;
    if (g_writing.compare_exchange_strong(idle, kWriting)) {
        writeOwed();
        g_writing = kWritten;
    } else {
        for (const long giveUpMs = nowMs() + kWriteWaitMs + 100; g_writing.load() == kWriting && nowMs() < giveUpMs;)
            pauseBriefly();
    }
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i) {
        if (kCrashSignals[i] != signal)
            continue;
        struct sigaction before = g_previous[i];
        // An ignored crash would run on from where it failed.
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN)
            before.sa_handler = SIG_DFL;
        ::sigaction(signal, &before, nullptr);
    }
    errno = savedErrno;
    // Blocked until the handler returns: then it ends the program. A fault the handler
    // returns to comes again as well.
    ::raise(signal);
}

void installHandlers()
{
    for (unsigned s = 0; s < 256; ++s) {
        g_frames.stops[s] = BuildStopMeasurement(std::uint8_t(s));
        g_frames.releases[s] = BuildRemoteControl(std::uint8_t(s), kRemoteRelease);
    }
    struct sigaction action {};
    action.sa_handler = onCrash;
    // On the thread's alternate stack: a stack overflow leaves no room on its own.
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // A second fault inside the handler ends the program at once.
    for (const int signal : kCrashSignals)
        sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < kCrashSignals.size(); ++i)
        ::sigaction(kCrashSignals[i], &action, &g_previous[i]);
}

} // namespace

bool watchCrashes(CrashPort &port)
{
    static std::once_flag installed;
    std::call_once(installed, installHandlers);
    for (auto &slot : g_ports) {
        CrashPort *empty = nullptr;
        if (slot.compare_exchange_strong(empty, &port))
            return true;
    }
    return false;
}

void unwatchCrashes(CrashPort &port)
{
    for (auto &slot : g_ports) {
        CrashPort *listed = &port;
        slot.compare_exchange_strong(listed, nullptr);
    }
}
