#pragma once
// What a crash of the remote control (SIGSEGV, SIGBUS, SIGFPE, SIGILL) still sends the
// analyzer before the program dies: the stop of a measurement that may run, then the
// release. Once the program is gone nothing else ends a measurement that the space bar,
// Start or a batch began: the analyzer measures until a stop comes.
//
// A crash comes anywhere: inside the allocator, with any lock held, half way through a
// change of any structure. So the handler touches nothing but atomics and frames built
// before it, and calls write(), poll(), clock_gettime() and nanosleep() alone: no lock, no
// heap, no Qt. It may come on a thread whose stack ran out (a runaway recursion), where no
// handler could start: every thread of the program that runs while a port is open keeps an
// alternate signal stack (signal_stack.h), and the handler runs there. Every stop and
// every release frame there can be (one per sequence byte) is built once, before the first
// handler is set, and never changes: a frame being rebuilt can never be caught half made.
// An open link keeps here its port's descriptor and the counters its next frames take
// their sequence bytes from, which it moves on as it sends. Then the handler puts back
// what handled the signal before (the default action in the program as shipped) and
// raises the signal again, so that the crash ends the program as it would have, core and
// all.
//
// A kill that runs no code (SIGKILL, a power cut) cannot reach the analyzer.

#include <atomic>
#include <chrono>
#include <cstdint>

// How long any way out of the program may spend writing what it owes to the port.
inline constexpr std::chrono::milliseconds kLinkEndWait{2000};

// One link's part: what the handler writes, to where. The link owns it and keeps the
// counters; the descriptor is -1 while no port is open.
struct CrashPort {
    std::atomic<int> descriptor{-1};
    const std::atomic<std::uint8_t> *nextSequence = nullptr;     // the stop's byte
    const std::atomic<std::uint32_t> *closingCounter = nullptr;  // the release's (low byte)
    const std::atomic<bool> *measurementMayRun = nullptr;        // a stop is owed
};

// Sets the handlers (once for the process) and lists the port for them. A process holds few
// links; past kMaxCrashPorts at once the others are not listed and a crash ends them
// without a word (false).
inline constexpr int kMaxCrashPorts = 8;
bool watchCrashes(CrashPort &port);
void unwatchCrashes(CrashPort &port);
