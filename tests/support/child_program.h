#pragma once
// A program the tests start, with its stdout and stderr on pipes and the signals that end a
// program at their defaults, as a shell starts it. It is killed when the test ends without
// having ended it.

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

class ChildProgram {
public:
    ChildProgram(const std::string &program, std::vector<std::string> args)
    {
        int out[2], err[2];
        if (::pipe(out) != 0)
            return;
        if (::pipe(err) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        // The test runner may ignore or block them; a program keeps an ignored one ignored.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t signalSet;
        sigemptyset(&signalSet);
        for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT})
            sigaddset(&signalSet, signal);
        posix_spawnattr_setsigdefault(&attributes, &signalSet);
        sigemptyset(&signalSet);
        posix_spawnattr_setsigmask(&attributes, &signalSet);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        args.insert(args.begin(), program);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    ~ChildProgram()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
        if (m_err >= 0)
            ::close(m_err);
    }
    ChildProgram(const ChildProgram &) = delete;
    ChildProgram &operator=(const ChildProgram &) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // The first line of stdout, without its newline; empty when the program ends first or
    // prints no whole line within ten seconds.
    std::string firstLine()
    {
        std::string line;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (m_out >= 0 && std::chrono::steady_clock::now() < giveUp) {
            pollfd p{m_out, POLLIN, 0};
            ::poll(&p, 1, 100);
            char c;
            const ssize_t n = ::read(m_out, &c, 1);
            if (n == 0)
                break;
            if (n < 0)
                continue;
            if (c == '\n')
                return line;
            line += c;
        }
        return {};
    }

    // All of stderr, once the program has ended.
    std::string allStderr()
    {
        std::string text;
        char buffer[512];
        ssize_t n;
        while (m_err >= 0 && (n = ::read(m_err, buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(n));
        return text;
    }

    // Sends the signal (when given), waits for the end and returns the exit status
    // (128 + the signal when a signal ended it).
    int end(int signal = 0)
    {
        if (m_pid <= 0)
            return -1;
        if (m_reaped)
            return m_status;
        if (signal)
            ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_reaped = true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }

    // True once the program has ended by itself (its status then kept for end()); does not
    // wait.
    bool ended()
    {
        if (m_pid <= 0 || m_reaped)
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid)
            return false;
        m_reaped = true;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = -1;
    int m_out = -1;
    int m_err = -1;
};
