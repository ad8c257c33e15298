/*
 * Reads the coarse monotonic clock as milliseconds. start() records a reading, and elapsed()
 * subtracts it from a fresh one.
 */
#include "common/coarse_timer.h"

#include <time.h>

namespace {
std::int64_t nowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    // Sub-millisecond nanoseconds are truncated.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
} // namespace

void CoarseTimer::start()
{
    m_startMs = nowMs();
}

std::int64_t CoarseTimer::elapsed() const
{
    return nowMs() - m_startMs;
}
