// The link against the analyzer-sim program as a user runs it: the program prints its
// device path, and the link opens it (here through the program's symbolic link), passes the
// connection test and reads the firmware tag and version.

#include "common/scripted_prompter.h"
#include "link/analyzer_memory.h"
#include "link/send_and_wait.h"
#include "support/child_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#ifdef ANALYZER_SIM_PROGRAM

TEST(AnalyzerProgram, LinkOpensThePrintedDeviceAndReadsTheFirmwareTag)
{
    TempDir dir;
    const std::string link = dir.file("analyzer").string();
    ChildProgram program(ANALYZER_SIM_PROGRAM, {"--generation", "4.0", "--link", link});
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
    program.end(SIGTERM);
}

#endif
