// The remote control's link in a program of its own that then fails, for the tests of
// what the end of a program still sends the analyzer:
//
//     remote-link-crash DEVICE MEASUREMENT FAILURE
//
// It connects to DEVICE, waits until the analyzer accepts remote operation, starts
// MEASUREMENT (start: the Start button's; space: the space bar's; batch; none), prints
// "ready" and, once it gets SIGUSR1, fails as FAILURE says, on its main thread unless it
// names another:
//   segv                a write to an address no one mapped
//   bus                 a read of a mapped file past its end
//   fpe                 an integer division by zero
//   ill                 an invalid instruction
//   abort               abort(), as a failed check does
//   abort-in-allocator  abort() while the allocator's lock is held, as when free() finds
//                       the heap broken: this program's allocator takes a lock of its own
//                       that the failure leaves held; meanwhile the receive thread is busy
//                       with a screen (the analyzer must stream them)
//   overflow            a recursion without end, until the stack runs out
//   overflow-in-receiver         the same on the receive thread, at the next screen
//   overflow-in-download-worker  the same on a download's worker thread

#include "common/scripted_prompter.h"
#include "vdtr/download_worker.h"
#include "vdtr/remote_link.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

// A crash here ends the program by its signal, as in the program as shipped, not by a
// checked build's report of it; and the threads' alternate signal stacks are the program's
// own, as there, not the checked build's.
extern "C" const char *__asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:use_sigaltstack=0";
}

namespace {

pthread_mutex_t g_allocatorLock = PTHREAD_MUTEX_INITIALIZER;

void *allocate(std::size_t size)
{
    pthread_mutex_lock(&g_allocatorLock);
    void *memory = std::malloc(size ? size : 1);
    pthread_mutex_unlock(&g_allocatorLock);
    return memory;
}

void release(void *memory)
{
    if (!memory)
        return;
    pthread_mutex_lock(&g_allocatorLock);
    std::free(memory);
    pthread_mutex_unlock(&g_allocatorLock);
}

} // namespace

void *operator new(std::size_t size)
{
    if (void *memory = allocate(size))
        return memory;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *memory) noexcept { release(memory); }
void operator delete[](void *memory) noexcept { release(memory); }
void operator delete(void *memory, std::size_t) noexcept { release(memory); }
void operator delete[](void *memory, std::size_t) noexcept { release(memory); }
void operator delete(void *memory, const std::nothrow_t &) noexcept { release(memory); }
void operator delete[](void *memory, const std::nothrow_t &) noexcept { release(memory); }

namespace {

// A recursion without end that the compiler cannot make a loop of: every call keeps an
// array on the stack and reads it after the call below it returns. Not checked by the
// sanitizer, which could keep the arrays off the stack.
volatile bool g_deeper = true;

__attribute__((noinline, no_sanitize("address"))) int recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    frame[sizeof frame - 1] = char(depth);
    if (!g_deeper)
        return frame[0];
    const int below = recurse(depth + 1);
    return below + frame[sizeof frame - 1];
}

class Events : public RemoteEvents {
public:
    void RemoteAccepted() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_accepted = true;
        }
        m_changed.notify_all();
    }
    void LayoutChanged(bool) override {}
    void TextEntryChanged(bool) override {}
    void BarcodeAvailable(bool) override {}
    void BlinkChanged(bool) override {}
    void ScreenChanged(const DisplayImage &, std::uint16_t) override
    {
        if (m_overflowAtNextScreen)
            recurse(0);
        std::unique_lock lock(m_mutex);
        if (!m_holdAtNextScreen)
            return;
        m_receiverHeld = true;
        m_changed.notify_all();
        m_changed.wait(lock, [] { return false; });
    }
    void AnalyzerInfoArrived(const RemoteAnalyzerInfo &) override {}
    void ReadingArrived(std::span<const std::uint8_t>) override {}
    void ReceiverEnded() override {}

    bool waitForAcceptance() { return waitUntil([&] { return m_accepted; }); }
    // Keeps the receive thread at the next screen, busy as it is while it shows one: it
    // holds the port then only through the link.
    bool holdTheReceiver()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holdAtNextScreen = true;
        }
        return waitUntil([&] { return m_receiverHeld; });
    }
    void overflowAtNextScreen() { m_overflowAtNextScreen = true; }

private:
    template <class Done>
    bool waitUntil(Done done)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), done);
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_accepted = false;
    bool m_holdAtNextScreen = false;
    bool m_receiverHeld = false;
    std::atomic<bool> m_overflowAtNextScreen{false};
};

// The compilers and the sanitizers must not see what comes: the address and the division's
// terms are read at run time, and nothing checks the accesses first.
volatile std::uintptr_t g_unmapped = 8;
volatile int g_one = 1;
volatile int g_zero = 0;

__attribute__((no_sanitize("address", "undefined"))) void fail(const std::string &how, Events &events)
{
    if (how == "segv") {
        *reinterpret_cast<volatile int *>(g_unmapped) = 1;
    } else if (how == "bus") {
        char name[] = "/tmp/remote-link-crash-XXXXXX";
        const int fd = ::mkstemp(name);
        ::unlink(name);
        const auto *mapped = static_cast<volatile const char *>(::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
        if (mapped != MAP_FAILED) {
            [[maybe_unused]] const char beyondTheEnd = mapped[0];
        }
    } else if (how == "fpe") {
#if defined(__x86_64__) || defined(__i386__)
        [[maybe_unused]] volatile int quotient = g_one / g_zero;
#else
        std::raise(SIGFPE);
#endif
    } else if (how == "ill") {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_trap();
#else
        std::raise(SIGILL);
#endif
    } else if (how == "abort") {
        std::abort();
    } else if (how == "abort-in-allocator") {
        if (!events.holdTheReceiver())
            return;
        pthread_mutex_lock(&g_allocatorLock);
        std::abort();
    } else if (how == "overflow") {
        recurse(0);
    } else if (how == "overflow-in-receiver") {
        events.overflowAtNextScreen();
        for (;;)
            ::pause();
    } else if (how == "overflow-in-download-worker") {
        CDownloadWorker worker;
        worker.Post([] { recurse(0); });
        for (;;)
            ::pause();
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 4)
        return 2;
    const std::string measurement = argv[2];
    // A stack without a limit would take all memory before it runs out.
    rlimit stack{};
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur > (8u << 20)) {
        stack.rlim_cur = 8u << 20;
        ::setrlimit(RLIMIT_STACK, &stack);
    }
    // Every thread the link starts keeps it blocked: it comes to sigwait below.
    sigset_t go;
    sigemptyset(&go);
    sigaddset(&go, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &go, nullptr);

    ScriptedPrompter prompter;
    Events events;
    CRemoteLink link(prompter, events);
    if (!link.StartSender() || link.Connect(argv[1], "115200") != CRemoteLink::ConnectResult::Connected)
        return 3;
    link.SendRemoteRequest();
    if (!events.waitForAcceptance())
        return 4;
    if (measurement == "start")
        link.SendStartMeasurement(kStartFromButton);
    else if (measurement == "space")
        link.SendStartMeasurement(kStartFromSpaceBar);
    else if (measurement == "batch")
        link.SendStartBatch({2, 10, 0});
    std::printf("ready\n");
    std::fflush(stdout);

    int signal = 0;
    sigwait(&go, &signal);
    fail(argv[3], events);
    return 5;
}
