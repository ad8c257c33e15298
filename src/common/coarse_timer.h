#pragma once
// Milliseconds since a moment, on the system's coarse monotonic clock: a few milliseconds'
// resolution, and far cheaper to read than the precise clock. For deciding whether the
// event queue or a progress bar is due, which a file's load asks after every reading.

#include <cstdint>

class CoarseTimer {
public:
    void start();
    bool isValid() const { return m_startMs >= 0; }
    // Since start(); meaningless before it.
    std::int64_t elapsed() const;

private:
    std::int64_t m_startMs = -1;
};
