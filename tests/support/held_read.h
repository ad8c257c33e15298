#pragma once
// Another program's write made certain to fall inside a piece of work, with no special
// right: the work runs on a thread of its own whose every call of one kind (read(2),
// fsync(2), pwrite(2)...) waits until this thread lets it go on (a seccomp user
// notification, which any account may ask for). The first such call the test picks goes on
// only once `meanwhile` has run, so what the work does from that call on meets the files as
// `meanwhile` left them.
//
// The filter stays with the work's thread, which ends with the work, so nothing else of
// the test is held.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

enum class HeldRead {
    Held,       // the call was held and `meanwhile` ran
    NotReached, // the work ended without such a call; `meanwhile` did not run
    Refused,    // the system gives no such notifications; the work did not run
};

// Holds the work's first call of the system call numbered `call` (one whose first argument
// is a descriptor) for which `pick` answers true, given that descriptor (one of this
// process's, to look at with fstat or lseek). Once `meanwhile` ran, the call goes on, or,
// with `failWith`, fails with that errno as if the system had refused it.
HeldRead runHoldingACall(long call, const std::function<bool(int fd)> &pick, const std::function<void()> &meanwhile,
                         const std::function<void()> &work, int failWith = 0);
// The same for the first call of any of the numbers given (one job the C library or the
// system may do by more than one call: rename(2), renameat(2), renameat2(2)). A call whose
// first argument is no descriptor gives `pick` a number to pass over.
HeldRead runHoldingACall(const std::vector<long> &calls, const std::function<bool(int fd)> &pick,
                         const std::function<void()> &meanwhile, const std::function<void()> &work, int failWith = 0);

// The work's first read(2) of the file that starts at or past `from`: a reader that reads
// the file in order has then read every byte before `from` as it was, and reads every byte
// from there on as `meanwhile` left it. Reads through pread(2) (the report's held file) are
// not held.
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
