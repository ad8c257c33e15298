/*
 * Bounds how long a reply of a given size may keep arriving, never assuming a line slower than
 * kSlowestReplyBaud.
 */
#include "link/reply_time.h"

#include <algorithm>

namespace {
constexpr long long kStartMs = 1000;
constexpr long long kBitsPerByte = 10; // 8N1
} // namespace

std::chrono::milliseconds longestLineTime(std::size_t bytes, int baud)
{
    const auto counted = static_cast<long long>(std::min<std::size_t>(bytes, 1u << 24));
    // Example: 1200 bytes at 9600 baud gives 1000 + 24000000 / 9600 = 3500 ms.
    return std::chrono::milliseconds(kStartMs + 2 * counted * kBitsPerByte * 1000 / std::max(baud, kSlowestReplyBaud));
}

std::chrono::milliseconds longestReplyTime(std::size_t bytes)
{
    return longestLineTime(bytes, kSlowestReplyBaud);
}
