#pragma once
// Another program's write made certain to fall inside a reader's work, with no special
// right: the work runs on a thread of its own whose every read(2) waits until this thread
// lets it go on (a seccomp user notification, which any account may ask for). The first of
// its reads of the file that starts at or past `from` goes on only once `meanwhile` has
// run: a reader that reads the file in order has then read every byte before `from` as it
// was, and reads every byte from there on as `meanwhile` left it.
//
// The filter stays with the work's thread, which ends with the work, so nothing else of
// the test is held. Reads through pread(2) (the report's held file) are not held.

#include <cstdint>
#include <filesystem>
#include <functional>

enum class HeldRead {
    Held,       // the read was held and `meanwhile` ran
    NotReached, // the work ended without such a read; `meanwhile` did not run
    Refused,    // the system gives no such notifications; the work did not run
};

HeldRead runHoldingARead(const std::filesystem::path &file, std::uint64_t from, const std::function<void()> &meanwhile,
                         const std::function<void()> &work);

// What a held read(2) does once the holder has looked at it.
enum class HeldReadGoes {
    On,             // it reads as it would have
    ReturnsNothing, // it returns 0 bytes without reading
};

// Every read(2) of `work`, run on a thread of its own, waits for `atRead` on this thread,
// given the descriptor it reads: `atRead` may act meanwhile (write to the other end of a
// line, drop its input) and says what the read does then. False when the system gives no
// such notifications; the work did not run then.
bool runHoldingEveryRead(const std::function<HeldReadGoes(int fd)> &atRead, const std::function<void()> &work);
