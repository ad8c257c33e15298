#include "support/held_read.h"

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {

// Every call of the calling thread numbered one of `calls` goes to the listener returned;
// -1 when refused.
int holdThisThreadsCalls(const std::vector<long> &calls)
{
    // The number is compared with each call in turn; a match jumps past the others and
    // the "allow" to the notification at the end.
    std::vector<sock_filter> filter{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
    for (std::size_t i = 0; i < calls.size(); ++i)
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(calls[i]),
                                  static_cast<unsigned char>(calls.size() - i), 0));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    // Asked for this thread alone: the right to filter without privileges.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return -1;
    return static_cast<int>(
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
}

bool isTheFile(int fd, const struct stat &file)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}

} // namespace

namespace {

// Every call numbered one of `calls` of `work`, run on a thread of its own, waits for
// `atCall` on this thread, given the descriptor of its first argument; `atCall` says what the call does
// then: 0 goes on, -1 returns 0 at once without doing anything, any other number fails the
// call with that errno. False when the system gives no such notifications; the work did
// not run then.
bool runHoldingEveryCall(const std::vector<long> &calls, const std::function<int(int fd)> &atCall,
                         const std::function<void()> &work)
{
    std::promise<int> listening;
    std::atomic<bool> workDone{false};
    std::thread worker([&] {
        const int listener = holdThisThreadsCalls(calls);
        listening.set_value(listener);
        if (listener < 0)
            return;
        work();
        workDone = true;
    });
    const int listener = listening.get_future().get();
    if (listener < 0) {
        worker.join();
        return false;
    }

    for (;;) {
        pollfd wait{listener, POLLIN, 0};
        const int ready = ::poll(&wait, 1, 100);
        if (ready == 0) {
            if (workDone)
                break; // the thread is ending: nothing of its work calls any more
            continue;
        }
        if (ready < 0 || !(wait.revents & POLLIN))
            break; // the thread has ended
        seccomp_notif request;
        std::memset(&request, 0, sizeof request);
        if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0)
            continue; // the call was given up meanwhile
        // The thread is one of this process: its descriptor is ours to look at.
        const int goes = atCall(static_cast<int>(request.data.args[0]));
        seccomp_notif_resp response;
        std::memset(&response, 0, sizeof response);
        response.id = request.id;
        if (goes == 0)
            response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        else if (goes > 0)
            response.error = -goes;
        ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
    // Any call the thread still makes on its way out fails at once instead of waiting.
    ::close(listener);
    worker.join();
    return true;
}

} // namespace

HeldRead runHoldingACall(long call, const std::function<bool(int fd)> &pick, const std::function<void()> &meanwhile,
                         const std::function<void()> &work, int failWith)
{
    return runHoldingACall(std::vector<long>{call}, pick, meanwhile, work, failWith);
}

HeldRead runHoldingACall(const std::vector<long> &calls, const std::function<bool(int fd)> &pick,
                         const std::function<void()> &meanwhile, const std::function<void()> &work, int failWith)
{
    bool held = false;
    const bool ran = runHoldingEveryCall(
        calls,
        [&](int fd) {
            if (held || !pick(fd))
                return 0;
            meanwhile();
            held = true;
            return failWith;
        },
        work);
    if (!ran)
        return HeldRead::Refused;
    return held ? HeldRead::Held : HeldRead::NotReached;
}

bool runHoldingEveryRead(const std::function<HeldReadGoes(int fd)> &atRead, const std::function<void()> &work)
{
    return runHoldingEveryCall(
        {__NR_read}, [&](int fd) { return atRead(fd) == HeldReadGoes::On ? 0 : -1; }, work);
}

HeldRead runHoldingARead(const std::filesystem::path &file, std::uint64_t from, const std::function<void()> &meanwhile,
                         const std::function<void()> &work)
{
    struct stat target {};
    if (::stat(file.c_str(), &target) != 0)
        return HeldRead::NotReached;
    return runHoldingACall(
        __NR_read,
        [&](int fd) {
            if (!isTheFile(fd, target))
                return false;
            const off_t position = ::lseek(fd, 0, SEEK_CUR);
            return position >= 0 && static_cast<std::uint64_t>(position) >= from;
        },
        meanwhile, work);
}
