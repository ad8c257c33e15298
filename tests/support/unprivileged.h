#pragma once
// Runs a piece of a test in a child process as a user without special rights, so that
// file and folder permissions hold as they do for the people who use the programs (the
// tests may run as root, who may write anywhere). The child reports through its exit
// code only: return 0 for success and a small number for each way it can fail.

#include <functional>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// The child's exit code, or -1 when it did not end normally or could not drop its rights.
inline int runUnprivileged(const std::function<int()> &work)
{
    constexpr uid_t kNobody = 65534;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(126);
        ::_exit(work());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 126 ? -1 : WEXITSTATUS(status);
}
