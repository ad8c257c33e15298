// The analyzer-sim program: device path on the first line, the link, a scenario from a
// file, the frame log, and a clean end on SIGTERM.

#include "support/temp_dir.h"
#include "vdt/link/command_codes.h"
#include "vdt/link/frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr auto kGiveUp = std::chrono::seconds(10);

// The program with its stdout and stderr on pipes.
class Program {
public:
    explicit Program(std::vector<std::string> args)
    {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        args.insert(args.begin(), ANALYZER_SIM_PROGRAM);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, ANALYZER_SIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }
    ~Program()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
        ::close(m_err);
    }

    // The first line of stdout, without its newline; empty when the program ends first.
    std::string firstLine()
    {
        std::string line;
        const auto giveUp = std::chrono::steady_clock::now() + kGiveUp;
        while (std::chrono::steady_clock::now() < giveUp) {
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
    std::string allStderr()
    {
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = ::read(m_err, buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(n));
        return text;
    }
    // Sends the signal (when given) and returns the exit status.
    int end(int signal = 0)
    {
        if (signal)
            ::kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_out = -1;
    int m_err = -1;
};

std::vector<std::uint8_t> exchange(int fd, const std::vector<std::uint8_t> &request, std::size_t expected)
{
    EXPECT_EQ(::write(fd, request.data(), request.size()), ssize_t(request.size()));
    std::vector<std::uint8_t> reply;
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUp;
    while (reply.size() < expected && std::chrono::steady_clock::now() < giveUp) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 100);
        std::uint8_t buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            reply.insert(reply.end(), buffer, buffer + n);
    }
    return reply;
}

} // namespace

TEST(SimProgram, PrintsItsDeviceMakesTheLinkAndEndsCleanly)
{
    TempDir dir;
    const auto link = dir.file("analyzer");
    const auto log = dir.file("frames.log");
    const auto scenario = dir.file("scenario.json");
    std::ofstream(scenario) << R"({"generation": "4.0", "deviceStatus": 1})";

    Program program({"--scenario", scenario.string(), "--link", link.string(), "--log", log.string(), "--baud", "115200"});
    ASSERT_TRUE(program.started());
    const std::string device = program.firstLine();
    ASSERT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), device);

    const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    const auto reply = exchange(fd, encodeFrame(R_CONNECTION_STATUS, 1, {}), 18);
    ::close(fd);
    ASSERT_EQ(reply.size(), 18u);
    EXPECT_EQ(reply[6], R_SUCCESS);
    EXPECT_EQ(reply[7], 1) << "the scenario's device status";

    EXPECT_EQ(program.end(SIGTERM), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link))) << "the link is removed on exit";
    std::ifstream in(log);
    std::string first;
    std::getline(in, first);
    EXPECT_NE(first.find("R_CONNECTION_STATUS"), std::string::npos) << first;
}

TEST(SimProgram, RefusesABadScenarioWithItsReason)
{
    TempDir dir;
    const auto scenario = dir.file("bad.json");
    std::ofstream(scenario) << R"({"readings": [{"mode": "alloy"}]})";
    Program program({"--scenario", scenario.string()});
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.end(), 1);
    const std::string err = program.allStderr();
    EXPECT_NE(err.find("bad.json: readings[0].mode"), std::string::npos) << err;

    Program noValue({"--baud", "fast"});
    EXPECT_EQ(noValue.end(), 2);
}

TEST(SimProgram, WillNotReplaceAFileWithItsLink)
{
    TempDir dir;
    const auto taken = dir.file("taken");
    std::ofstream(taken) << "keep me";
    Program program({"--link", taken.string()});
    EXPECT_EQ(program.end(), 1);
    EXPECT_NE(program.allStderr().find("not a symbolic link"), std::string::npos);
    std::ifstream in(taken);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
}
