// The link against the analyzer-sim program as a user runs it: the program prints its
// device path, and the link opens it (here through the program's symbolic link), passes the
// connection test and reads the firmware tag and version.

#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "vdt/link/analyzer_memory.h"
#include "vdt/link/send_and_wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef ANALYZER_SIM_PROGRAM

extern char **environ;

namespace {

// The program with its output on a pipe; killed when the test ends.
class SimProgram {
public:
    explicit SimProgram(std::vector<std::string> args)
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        args.insert(args.begin(), ANALYZER_SIM_PROGRAM);
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, ANALYZER_SIM_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        m_out = out[0];
    }
    ~SimProgram()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
    }

    // The first line the program prints, waiting up to ten seconds for it.
    std::string firstLine()
    {
        std::string line;
        char c = 0;
        pollfd p{m_out, POLLIN, 0};
        while (::poll(&p, 1, 10000) > 0 && ::read(m_out, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

} // namespace

TEST(AnalyzerProgram, LinkOpensThePrintedDeviceAndReadsTheFirmwareTag)
{
    TempDir dir;
    const std::string link = dir.file("analyzer").string();
    SimProgram program({"--generation", "4.0", "--link", link});
    const std::string device = program.firstLine();
    ASSERT_EQ(device.rfind("/dev/", 0), 0u) << device;

    ScriptedPrompter prompter;
    CSerialPort port;
    port.SetPortName(link);
    ASSERT_EQ(port.Open(prompter), 1);
    port.timing().timeoutScale = 10; // the connection test's 100 ms, on a loaded machine
    EXPECT_EQ(TestRemoteConnection(port, prompter), 1);
    EXPECT_EQ(CheckCalibrationTag(port, prompter), 0);

    auto command = std::make_unique<CRemoteCommand>();
    command->m_cCommand = R_READ_MEMORY;
    command->m_nAddress = kFirmwareTagAddress;
    command->m_nDataSize = kFirmwareTagAndVersionSize;
    ASSERT_EQ(command->BuildFrame(prompter), 1);
    auto reply = std::make_unique<CRemoteCommand>();
    ASSERT_EQ(SendRemoteCommand(port, *command, prompter, reply.get()), SEND_SUCCESS);
    EXPECT_EQ(std::string(reply->data().begin(), reply->data().end()), "VLAC4.00");
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(port.Close(prompter), 1);
}

#endif
