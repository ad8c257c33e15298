#pragma once
// How long a reply may take to come in once its first byte has. The analyzer does not
// always send at its line's rate: it may be slow to gather what it sends, or an adapter
// may pass the bytes on in bursts, so that a reply still coming in is not cut off at the
// time the line alone would take. A reply that stops coming is ended by its reader's
// quiet gap; this only bounds one that keeps trickling in.

#include <chrono>
#include <cstddef>

// The slowest a reply is taken to come: a line of this many bits a second.
inline constexpr int kSlowestReplyBaud = 1200;

// The longest `bytes` bytes may take on a line of `baud` bits a second (taken as at least
// the slowest rate): a second for the analyzer to get going, and twice the bytes' time at
// ten bits a byte, for a line the analyzer does not keep busy.
std::chrono::milliseconds longestLineTime(std::size_t bytes, int baud);

// The longest a reply of `bytes` bytes may take from its first byte: its line time at the
// slowest rate.
std::chrono::milliseconds longestReplyTime(std::size_t bytes);
