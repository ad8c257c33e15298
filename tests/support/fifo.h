#pragma once
// A FIFO that nobody writes to, typed where a file is expected: a reader that opens it the
// plain way waits in open() or read() for good. finishesOnFifo runs such a reader on a
// thread and gives it a bounded time; a reader still waiting then is let go by opening the
// FIFO's writing end and closing it (its read sees the end), so a failing test ends
// instead of hanging the test run.

#include <sys/stat.h>
#include <sys/types.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <unistd.h>

inline void makeFifo(const std::filesystem::path &path)
{
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << "mkfifo " << path;
}

// True when work returned within the bound; false when it had to be let go.
inline bool finishesOnFifo(const std::filesystem::path &fifo, std::function<void()> work)
{
    using namespace std::chrono_literals;
    auto done = std::async(std::launch::async, std::move(work));
    // Generous: the work is expected back at once, also under the sanitizers.
    if (done.wait_for(10s) == std::future_status::ready) {
        done.get();
        return true;
    }
    // The reader blocks in open() (then it counts as a reader already, and a non-blocking
    // writer may open) or in read() (which the writer's close ends).
    while (done.wait_for(100ms) != std::future_status::ready) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
    done.get();
    return false;
}
