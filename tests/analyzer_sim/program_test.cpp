// The analyzer-sim program: device path on the first line, the link, a scenario from a
// file, the frame log, and a clean end on SIGTERM.

#include "support/child_program.h"
#include "link/command_codes.h"
#include "link/frame.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Upper bound for one exchange; with polls of 100 ms this allows about a hundred rounds before
// giving up.
constexpr auto kGiveUp = std::chrono::seconds(10);

// The analyzer-sim program as built.
class Program : public ChildProgram {
public:
    // Runs the executable named by ANALYZER_SIM_PROGRAM with the given arguments; starting,
    // reading output and ending all come from ChildProgram.
    explicit Program(std::vector<std::string> args) : ChildProgram(ANALYZER_SIM_PROGRAM, std::move(args)) {}
};

// Writes the whole request at once, then gathers bytes until at least expected have arrived or
// kGiveUp passes. It returns whatever it has, so a short reply shows up as a size mismatch in the
// caller rather than a hang. Each read takes up to 256 bytes, so the result can run past expected.
std::vector<std::uint8_t> exchange(int fd, const std::vector<std::uint8_t> &request, std::size_t expected)
{
    EXPECT_EQ(::write(fd, request.data(), request.size()), ssize_t(request.size()));
    std::vector<std::uint8_t> reply;
    const auto giveUp = std::chrono::steady_clock::now() + kGiveUp;
    while (reply.size() < expected && std::chrono::steady_clock::now() < giveUp) {
        // The poll result is ignored: it only waits up to 100 ms so the loop does not spin, and
        // the read below decides.
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 100);
        std::uint8_t buffer[256];
        // The descriptor is non-blocking, so with nothing waiting this returns -1; any n of zero
        // or less is dropped and the loop tries again.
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

    // The fixed:7 sequence should put 7 in the reply's sequence byte, and a first copies value of
    // 2 should send each reply twice, giving the 36 bytes expected below.
    Program program({"--scenario", scenario.string(), "--link", link.string(), "--log", log.string(), "--baud", "115200",
                     "--sequence", "fixed:7", "--copies", "2:10"});
    ASSERT_TRUE(program.started());
    const std::string device = program.firstLine();
    // rfind from position 0 is a prefix test: it is 0 only if the line starts with /dev/pts/.
    ASSERT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), device);

    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal; O_NONBLOCK
    // is what the read loop in exchange expects.
    const int fd = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios tio{};
    tcgetattr(fd, &tio);
    // Raw mode stops the line discipline from echoing or translating the binary frame bytes.
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    const auto reply = exchange(fd, encodeFrame(R_CONNECTION_STATUS, 1, {}), 36);
    ::close(fd);
    ASSERT_EQ(reply.size(), 36u) << "the reply and its copy";
    EXPECT_EQ(reply[6], R_SUCCESS);
    EXPECT_EQ(reply[7], 1) << "the scenario's device status";
    EXPECT_EQ(reply[5], 7) << "the fixed sequence byte";
    // The two 18-byte halves must be identical, so the copy is byte for byte the same reply.
    EXPECT_TRUE(std::equal(reply.begin(), reply.begin() + 18, reply.begin() + 18));

    EXPECT_EQ(program.end(SIGTERM), 0);
    // symlink_status does not follow the link, so a link left dangling after exit would still
    // count as existing.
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

    // Exit status 2 marks a malformed command-line argument, apart from the 1 returned for a bad
    // scenario.
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--baud", "fast"},
                                                 {"--sequence", "fixed"}, {"--sequence", "echo:3"},
                                                 {"--sequence", "counter:256"}, {"--copies", "0"}, {"--copies", "3:x"}}) {
        Program refused(args);
        EXPECT_EQ(refused.end(), 2) << args[0] << " " << args[1];
    }
}

TEST(SimProgram, WillNotReplaceAFileWithItsLink)
{
    TempDir dir;
    const auto taken = dir.file("taken");
    std::ofstream(taken) << "keep me";
    // The link path is already a regular file; the program must exit with 1 and leave its contents
    // as they were.
    Program program({"--link", taken.string()});
    EXPECT_EQ(program.end(), 1);
    EXPECT_NE(program.allStderr().find("not a symbolic link"), std::string::npos);
    std::ifstream in(taken);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
}

TEST(SimProgram, WritesDemoFirmwareImages)
{
    TempDir dir;
    const auto folder = dir.file("demo");
    Program program({"--demo-firmware", folder.string()});
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.firstLine(), (folder / "demo-tix.tvl").string());
    EXPECT_EQ(program.end(), 0);
    for (const char *name : {"demo-tix.tvl", "demo-sh4.tvl", "demo-fpga.tvl"}) {
        const auto bytes = readFileBytes(folder / name);
        ASSERT_GT(bytes.size(), 34u) << name;
        // Tag, four characters, start, end and finish in hexadecimal, the check byte.
        const std::string header(bytes.begin(), bytes.begin() + 34);
        // The start and end addresses are bounds inclusive of both ends, so start 0x1000 and end
        // 0x10FF mean 256 data bytes and a file of 290.
        const std::uint32_t start = std::stoul(header.substr(8, 8), nullptr, 16);
        const std::uint32_t end = std::stoul(header.substr(16, 8), nullptr, 16);
        EXPECT_EQ(bytes.size(), 34u + (end - start + 1)) << name;
        // The check byte is the low byte of the complemented sum of the first 32 header bytes; a
        // sum of 0x1A3 gives 0x5C.
        unsigned sum = 0;
        for (int i = 0; i < 32; ++i)
            sum += bytes[std::size_t(i)];
        EXPECT_EQ(std::stoul(header.substr(32, 2), nullptr, 16), (~sum) & 0xFFu) << name;
    }
}
