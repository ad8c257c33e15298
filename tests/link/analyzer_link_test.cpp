// The link end to end against the simulated analyzer over a pseudo-terminal: frames on the
// wire, the connection test, the tag check and the area addresses of every analyzer
// generation, and every retry and prompt path of send-and-wait with injected faults.

#include "analyzer_sim/analyzer_sim.h"
#include "common/scripted_prompter.h"
#include "link/analyzer_memory.h"
#include "link/send_and_wait.h"

#include "link_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

using Bytes = std::vector<std::uint8_t>;

namespace {

struct SimLink {
    explicit SimLink(AnalyzerGeneration generation = AnalyzerGeneration::V5_0, SimOptions options = {})
        : sim(defaultScenario(generation), std::move(options))
    {
        std::string error;
        started = sim.start(&error);
        EXPECT_TRUE(started) << error;
        port.SetPortName(sim.devicePath());
        EXPECT_EQ(port.Open(prompter), 1);
        prompter.port = &port;
    }

    // The next time-out runs out in a fiftieth of its time.
    void shortenNextTimeOut() { port.timing().timeoutScale = kShortTimeOuts; }

    // The analyzer counts a request once it has answered it.
    std::size_t requestsSince(std::size_t before, std::size_t expected)
    {
        sim.waitForRequests(before + expected, 5000);
        return sim.requestCount() - before;
    }

    Bytes requestBytes(std::size_t index) const
    {
        std::size_t seen = 0;
        for (const auto &entry : sim.log()) {
            if (entry.kind == SimLogEntry::Kind::Request && seen++ == index)
                return entry.bytes;
        }
        return {};
    }

    std::uint32_t simAreaAddress(std::uint8_t type)
    {
        return sim.withState([&](SimState &s) {
            const SimMemoryArea *area = s.findAreaByType(type);
            return area ? area->address : 0u;
        });
    }

    AnalyzerSim sim;
    bool started = false;
    RestoringPrompter prompter;
    CSerialPort port;
};

std::unique_ptr<CRemoteCommand> readMemoryCommand(std::uint32_t address, std::uint32_t count, Prompter &prompter)
{
    auto command = std::make_unique<CRemoteCommand>();
    command->m_cCommand = R_READ_MEMORY;
    command->m_nAddress = address;
    command->m_nDataSize = count;
    EXPECT_EQ(command->BuildFrame(prompter), 1);
    return command;
}

Bytes dataOf(const CRemoteCommand &reply)
{
    return Bytes(reply.data().begin(), reply.data().end());
}

const std::string kFailedFive = "Command Failed 5 times\n Do you want to resend again...   \n\nCancel will Abort";

} // namespace

TEST(AnalyzerLink, GoldenFrameAndRawBytesPassUnchangedBothWays)
{
    SimLink link;
    setSequenceCounter(0xFF);
    auto command = readMemoryCommand(kFirmwareTagAddress, kFirmwareTagAndVersionSize, link.prompter);
    auto reply = std::make_unique<CRemoteCommand>();
    ASSERT_EQ(SendRemoteCommand(link.port, *command, link.prompter, reply.get()), SEND_SUCCESS);
    EXPECT_EQ(link.requestBytes(0), (Bytes{0x82, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF6, 0x00, 0x08, 0x00,
                                           0x00, 0x00, 0x23, 0x02, 0x92}));
    EXPECT_EQ(dataOf(*reply), (Bytes{'V', 'N', 'X', 'T', '5', '.', '0', '0'}));

    // Bytes a terminal would take for line ends, interrupts and flow control are data here,
    // in the request and in the reply.
    const Bytes raw{0x03, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0x0D, 0x0A, 0x92, 0x00, 0xFF, 0x1A};
    const std::uint32_t at = link.simAreaAddress(AREA_DATA_FIELDS) + 0x0D0A;
    auto write = std::make_unique<CRemoteCommand>();
    write->m_cCommand = R_WRITE_MEMORY;
    write->m_nAddress = at;
    write->m_nDataSize = static_cast<std::uint32_t>(raw.size());
    std::copy(raw.begin(), raw.end(), write->dataArea().begin());
    ASSERT_EQ(write->BuildFrame(link.prompter), 1);
    ASSERT_EQ(SendRemoteCommand(link.port, *write, link.prompter), SEND_SUCCESS);
    EXPECT_EQ(link.requestBytes(1), Bytes(write->frame().begin(), write->frame().end()));

    auto read = readMemoryCommand(at, static_cast<std::uint32_t>(raw.size()), link.prompter);
    ASSERT_EQ(SendRemoteCommand(link.port, *read, link.prompter, reply.get()), SEND_SUCCESS);
    EXPECT_EQ(dataOf(*reply), raw);
    EXPECT_TRUE(link.prompter.prompts().empty());
}

TEST(AnalyzerLink, LargestMemoryReadComesWhole)
{
    SimLink link;
    const std::uint32_t base = link.simAreaAddress(AREA_CALIBRATION_TABLES);
    Bytes pattern(kMaxDataSize);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>(i % 251);
    link.sim.withState([&](SimState &s) {
        auto *area = s.findAreaByType(AREA_CALIBRATION_TABLES);
        std::copy(pattern.begin(), pattern.end(), area->bytes.begin());
        return 0;
    });
    auto command = readMemoryCommand(base, static_cast<std::uint32_t>(kMaxDataSize), link.prompter);
    auto reply = std::make_unique<CRemoteCommand>();
    ASSERT_EQ(SendRemoteCommand(link.port, *command, link.prompter, reply.get()), SEND_SUCCESS);
    EXPECT_EQ(dataOf(*reply), pattern);
}

TEST(AnalyzerLink, ReplyLongerThanTheWaitIsReadToItsEndAtTheLineRate)
{
    // At 115200 baud 13000 bytes take over a second on the line: more than a read limited
    // to one second could take, and more than the 600 ms this sender waits for a reply to
    // begin (time enough for the analyzer to start answering on a loaded machine). A reply
    // that is arriving is read until the line goes quiet.
    SimOptions options;
    options.paceBaud = 115200;
    SimLink link(AnalyzerGeneration::V5_0, options);
    link.port.timing().timeoutScale = 0.12;
    const std::uint32_t count = 13000;
    auto command = readMemoryCommand(link.simAreaAddress(AREA_CALIBRATION_TABLES), count, link.prompter);
    auto reply = std::make_unique<CRemoteCommand>();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(SendRemoteCommand(link.port, *command, link.prompter, reply.get()), SEND_SUCCESS);
    EXPECT_GT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    EXPECT_EQ(reply->m_nDataSize, count);
    EXPECT_TRUE(link.prompter.prompts().empty());
    EXPECT_EQ(link.requestsSince(0, 1), 1u);
}

TEST(AnalyzerLink, EveryGenerationPassesTheTestAndTellsItsLayout)
{
    struct Case {
        AnalyzerGeneration generation;
        int tag;
        const char *version;
    };
    const Case cases[] = {
        {AnalyzerGeneration::V3_5, 0, "3.50"},
        {AnalyzerGeneration::V4_0, 0, "4.00"},
        {AnalyzerGeneration::V5_0, 1, "5.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        SimLink link(c.generation);
        link.port.timing().timeoutScale = 10; // the connection test's 100 ms, on a loaded machine
        EXPECT_EQ(TestRemoteConnection(link.port, link.prompter), 1);
        EXPECT_EQ(CheckCalibrationTag(link.port, link.prompter), c.tag);
        CRemoteCmdHelper helper(link.port, link.prompter);
        EXPECT_EQ(helper.CheckCalibrationTag(), c.tag);

        auto tagRead = readMemoryCommand(kFirmwareTagAddress, kFirmwareTagAndVersionSize, link.prompter);
        auto reply = std::make_unique<CRemoteCommand>();
        ASSERT_EQ(SendRemoteCommand(link.port, *tagRead, link.prompter, reply.get()), SEND_SUCCESS);
        EXPECT_EQ(std::string(reply->data().begin() + 4, reply->data().end()), c.version);
        EXPECT_TRUE(link.prompter.prompts().empty());

        if (c.tag == 1) {
            // Newer analyzers name their areas.
            for (std::uint8_t type = AREA_CALIBRATION_TABLES; type <= AREA_USERS; ++type) {
                SCOPED_TRACE(int(type));
                const std::uint32_t address = GetLibraryAddress(link.port, type, link.prompter).value_or(0);
                EXPECT_NE(address, 0u);
                EXPECT_EQ(address, link.simAreaAddress(type));
            }
            link.sim.withState([](SimState &s) {
                s.findAreaByType(AREA_USERS)->present = false;
                return 0;
            });
            EXPECT_EQ(GetLibraryAddress(link.port, AREA_USERS, link.prompter), 0u);
            EXPECT_TRUE(link.prompter.prompts().empty());
        } else {
            // Older ones keep them where the program has always looked, and refuse the query.
            for (std::uint8_t type = AREA_DATA_FIELDS; type <= AREA_USER_MODE4; ++type)
                EXPECT_EQ(olderLayoutAreaAddress(type), link.simAreaAddress(type)) << int(type);
            EXPECT_EQ(olderLayoutAreaAddress(AREA_USERS), 0u);
            link.prompter.answer(PromptAnswer::Cancel);
            EXPECT_EQ(GetLibraryAddress(link.port, AREA_USER_MODE1, link.prompter), std::nullopt);
            EXPECT_EQ(link.prompter.texts(), std::vector<std::string>{kFailedFive});
        }
    }
}

TEST(AnalyzerLink, InjectedFaultsAreSentAgainUntilTheAnalyzerAnswers)
{
    struct Case {
        const char *name;
        SimFault fault;
        std::size_t requests;                     // frames the analyzer saw
        std::vector<PromptAnswer> answers;        // to the prompts, in turn
        std::vector<std::string> prompts;
    };
    const Case cases[] = {
        {"R_FAIL twice", {SimFaultKind::Fail, 2}, 3, {}, {}},
        {"bad checksum", {SimFaultKind::BadChecksum}, 2, {}, {}},
        {"bad end byte", {SimFaultKind::BadEndByte}, 2, {}, {}},
        {"wrong echo", {SimFaultKind::WrongEcho}, 2, {}, {}},
        {"truncated", {SimFaultKind::Truncated}, 2, {}, {}},
        {"length one too long", {SimFaultKind::BadLength}, 2, {}, {}},
        // A length no frame can have: the port drops the input, and the wait runs out.
        {"length far too long", {SimFaultKind::BadLength, 1, 0, 0, 200000}, 2, {PromptAnswer::Retry},
         {"Hardware not ready"}},
        {"length too short", {SimFaultKind::BadLength, 1, 0, 0, 12}, 2, {}, {}},
        {"no reply", {SimFaultKind::NoReply}, 2, {PromptAnswer::Retry}, {"Hardware not ready"}},
        {"R_FAIL five times", {SimFaultKind::Fail, 5}, 6, {PromptAnswer::Retry}, {kFailedFive}},
        {"mixed faults", {SimFaultKind::BadChecksum, 4}, 6, {PromptAnswer::Retry}, {kFailedFive}},
    };
    SimLink link;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link.prompter.clear();
        for (const auto answer : c.answers)
            link.prompter.answer(answer);
        // Only a wait meant to run out is short: every other has the time a busy machine needs.
        if (std::count(c.prompts.begin(), c.prompts.end(), "Hardware not ready") > 0)
            link.shortenNextTimeOut();
        link.sim.injectFault(c.fault);
        if (std::string(c.name) == "mixed faults")
            link.sim.injectFault({SimFaultKind::Truncated});
        const std::size_t before = link.sim.requestCount();
        auto command = readMemoryCommand(kFirmwareTagAddress, kFirmwareTagSize, link.prompter);
        auto reply = std::make_unique<CRemoteCommand>();
        EXPECT_EQ(SendRemoteCommand(link.port, *command, link.prompter, reply.get()), SEND_SUCCESS);
        EXPECT_EQ(dataOf(*reply), (Bytes{'V', 'N', 'X', 'T'}));
        EXPECT_EQ(link.requestsSince(before, c.requests), c.requests);
        EXPECT_EQ(link.prompter.texts(), c.prompts);
        EXPECT_TRUE(link.prompter.unexpected().empty());
        EXPECT_EQ(link.sim.pendingFaults(), 0u);
    }
}

TEST(AnalyzerLink, GivingUpAfterFailuresOrATimeOut)
{
    SimLink link;
    auto command = readMemoryCommand(kFirmwareTagAddress, kFirmwareTagSize, link.prompter);

    // Cancel at the failure limit: 100, and the dialog's flag stays set for its next call.
    link.sim.injectFault({SimFaultKind::Fail, 5});
    link.prompter.answer(PromptAnswer::Cancel);
    CRemoteCmdHelper helper(link.port, link.prompter);
    EXPECT_EQ(helper.SendAndWait(*command), SEND_ABORTED);
    EXPECT_TRUE(helper.m_bCancel);
    const std::size_t sent = link.requestsSince(0, 5);
    EXPECT_EQ(helper.SendAndWait(*command), SEND_ABORTED);
    EXPECT_EQ(link.sim.requestCount(), sent);
    EXPECT_EQ(helper.SendAndWait(*command), SEND_SUCCESS);

    // Cancel at a time-out: 101.
    link.prompter.clear();
    link.sim.injectFault({SimFaultKind::NoReply});
    link.prompter.answer(PromptAnswer::Cancel);
    link.shortenNextTimeOut();
    EXPECT_EQ(SendRemoteCommand(link.port, *command, link.prompter), SEND_CANCELLED);
    EXPECT_EQ(link.prompter.texts(), std::vector<std::string>{"Hardware not ready"});

    // A reply later than the wait: Retry, and the late answer, arriving halfway through the
    // second try, is taken for the same command.
    link.prompter.clear();
    link.shortenNextTimeOut(); // 100 ms, then 5 s after the Retry
    link.sim.injectFault({SimFaultKind::LateReply, 1, 300});
    link.prompter.answer(PromptAnswer::Retry);
    auto reply = std::make_unique<CRemoteCommand>();
    EXPECT_EQ(SendRemoteCommand(link.port, *command, link.prompter, reply.get()), SEND_SUCCESS);
    EXPECT_EQ(dataOf(*reply), (Bytes{'V', 'N', 'X', 'T'}));
    EXPECT_EQ(link.prompter.texts(), std::vector<std::string>{"Hardware not ready"});
}

TEST(AnalyzerLink, ConnectionTestMessages)
{
    struct Case {
        const char *name;
        std::optional<SimFault> fault;
        std::uint32_t deviceStatus;
        int result;
        std::string text;
    };
    const Case cases[] = {
        {"ready", std::nullopt, 0, 1, ""},
        {"not ready", std::nullopt, 2, 0, "Device Not Ready"},
        {"R_FAIL", SimFault{SimFaultKind::Fail}, 0, 0, "Hardware Connected - Command Failed"},
        {"bad checksum", SimFault{SimFaultKind::BadChecksum}, 0, 1, "Invalid Checksum recieved"},
        {"bad end byte", SimFault{SimFaultKind::BadEndByte}, 0, 1, "Invalid Checksum recieved"},
        {"wrong echo", SimFault{SimFaultKind::WrongEcho, 1, 0, 0, R_READ_MEMORY}, 0, 0, "Command ID Mismatch"},
        {"no reply", SimFault{SimFaultKind::NoReply}, 0, 0, "Hardware Not Ready"},
    };
    SimLink link;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link.prompter.clear();
        link.sim.withState([&](SimState &s) {
            s.deviceStatus = c.deviceStatus;
            return 0;
        });
        if (c.fault)
            link.sim.injectFault(*c.fault);
        // The test waits 100 ms; ten times that where an answer is due, on a loaded machine.
        link.port.timing().timeoutScale = c.text == "Hardware Not Ready" ? 1.0 : 10.0;
        EXPECT_EQ(TestRemoteConnection(link.port, link.prompter), c.result);
        EXPECT_EQ(link.prompter.texts(), c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text});
    }
    link.sim.withState([](SimState &s) {
        s.deviceStatus = 0;
        return 0;
    });
    link.prompter.clear();
    link.port.timing().timeoutScale = 10.0;
    CRemoteCmdHelper(link.port, link.prompter).TestConnection();
    EXPECT_EQ(link.prompter.texts(), std::vector<std::string>{"Hardware successfully communicating"});
}
