#pragma once
// Another program at work on the files a test's documents show: a shell command run in a
// process of its own (cp, mv, rm, touch, dd...), waited for. Its exit status, or -1 when it
// could not be run or did not end normally.

#include <functional>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

inline int runOtherProgram(const std::string &shellCommand)
{
    std::vector<std::string> args = {"/bin/sh", "-c", shellCommand};
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A path as one word of a shell command.
inline std::string shellQuoted(const std::string &text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// Another instance of the program at work on the same files (a second VDT): a piece of the
// test run in a process of its own, forked with its own copy of everything, so that the
// test's documents learn of what it did only from the disk. It reports through its exit
// code (0 for success, a small number for each way it can fail); -1 when it did not end
// normally. Keep the piece plain work on documents it makes itself: no test assertions.
inline int runInOtherProcess(const std::function<int()> &work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
        ::_exit(work());
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
