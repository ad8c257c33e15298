#pragma once
// Another program at work on the files a test's documents show: a shell command run in a
// process of its own (cp, mv, rm, touch, dd...), waited for. Its exit status, or -1 when it
// could not be run or did not end normally.

#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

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
