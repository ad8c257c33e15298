#include "common/atomic_file.h"
#include "common/file_size_signal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The limit `ulimit -f 338` sets in bash, in bytes.
constexpr rlim_t kLimitBytes = 338 * 1024;

// A number from a line of a /proc/PID file ("SigIgn:\t0000000001001000"), after its label.
std::optional<std::string> procField(pid_t pid, const char *file, const std::string &label)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(label, 0) == 0)
            return line.substr(label.size());
    return std::nullopt;
}

bool ignoresFileSizeSignal(pid_t pid)
{
    const auto ignored = procField(pid, "status", "SigIgn:");
    return ignored && (std::stoull(*ignored, nullptr, 16) & (1ull << (SIGXFSZ - 1))) != 0;
}

} // namespace

// A process started with the signal's default, as a shell gives it, writes past the limit:
// the save fails with the system's reason, the process lives on, and the file and its
// folder are as they were.
TEST(FileSizeSignal, ASaveOverTheFileSizeLimitFailsAndTheProcessLives)
{
    TempDir dir;
    const auto path = dir.file("run.vdt");
    const std::vector<std::uint8_t> old(1000, 1);
    writeFileBytes(path, old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = kLimitBytes;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        ignoreFileSizeSignal();
        std::string error;
        if (writeWholeFile(path, std::vector<std::uint8_t>(350 * 1024, 2), error))
            ::_exit(1);
        ::_exit(error == std::strerror(EFBIG) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFileBytes(path), old);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"run.vdt"});
}

// Each program, started by a shell under `ulimit -f` with the signal's default, ignores it
// from its start: a file size limit makes its writes fail instead of ending it.
TEST(FileSizeSignal, EveryProgramIgnoresTheSignalFromItsStart)
{
    TempDir dir;
    const std::string config = "XDG_CONFIG_HOME=" + dir.file("config").string();
    const std::string home = "HOME=" + dir.path().string();
    for (const char *program : {VDT_PROGRAM, VDTL_PROGRAM, VDTR_PROGRAM, VDTP_PROGRAM}) {
        SCOPED_TRACE(program);
        std::vector<std::string> args = {"/bin/sh", "-c", "ulimit -f 338 && cd \"$1\" && exec \"$0\"", program,
                                         dir.path().string()};
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {config, home, "QT_QPA_PLATFORM=offscreen"};
        for (char **e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("XDG_CONFIG_HOME=", 0) != 0 && entry.rfind("HOME=", 0) != 0
                && entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
                env.push_back(entry);
        }
        std::vector<char *> envp;
        for (auto &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        const int spawned = ::posix_spawn(&pid, "/bin/sh", nullptr, &attributes, argv.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        ASSERT_EQ(spawned, 0);

        // The program's first step; the bound is for a program that never takes it.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        bool ended = false;
        bool ignores = false;
        while (!(ignores = ignoresFileSizeSignal(pid)) && std::chrono::steady_clock::now() < giveUp)
            if ((ended = ::waitpid(pid, &status, WNOHANG) == pid))
                break;
        EXPECT_TRUE(ignores) << (ended ? "the program ended first" : "not after a minute");
        if (!ended) {
            std::istringstream limits(procField(pid, "limits", "Max file size").value_or(""));
            std::string soft;
            limits >> soft;
            EXPECT_NE(soft, "unlimited") << "started under a limit";
            ::kill(pid, SIGXFSZ);
            ::kill(pid, SIGKILL);
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_EQ(WTERMSIG(status), SIGKILL) << "ended by the file size signal";
        }
    }
}
