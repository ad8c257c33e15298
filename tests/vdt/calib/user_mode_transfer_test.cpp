// Send, Get and Reset of a user mode against the simulated analyzer on a pseudo-terminal.

#include "calib_test_support.h"
#include "user_mode_images.h"

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/sim_images.h"
#include "link/command_codes.h"
#include "link/link_test_support.h"
#include "link/serial_port.h"
#include "readings/mode_names.h"
#include "vdt/calib/user_mode_transfer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies each char as one byte; the callers build their strings with an explicit length, so
// embedded zero bytes are kept rather than ending the text.
Bytes bytesOf(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

// Adds the simulated analyzer, a serial port and the transfer under test to the dialog state of
// UserModeConfigFixture. start() must run before any transfer call. Members are destroyed in
// reverse order, so transfer goes before port and sim.
struct TransferFixture : ::testing::Test, UserModeConfigFixture {
    std::unique_ptr<AnalyzerSim> sim;
    CSerialPort port;
    std::unique_ptr<CUserModeTransfer> transfer;
    // Filled in call order by the callbacks start() installs, so a test can compare the whole
    // sequence of progress and button calls.
    std::vector<std::string> events; // what the window was told

    // A failed ASSERT here returns from start() only; the test body then goes on with whatever had
    // been set up.
    void start(AnalyzerGeneration generation = AnalyzerGeneration::V5_0)
    {
        sim = std::make_unique<AnalyzerSim>(defaultScenario(generation));
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        port.SetPortName(sim->devicePath());
        prompter.port = &port;
        transfer = std::make_unique<CUserModeTransfer>(config, port, prompter);
        // range is the number of steps announced; a send of brass() announces 3, one per reprogram
        // frame.
        transfer->m_Transmission.begin = [this](int range) { events.push_back("begin " + std::to_string(range)); };
        transfer->m_Transmission.step = [this] { events.push_back("step"); };
        transfer->m_Transmission.enableButtons = [this](bool on) { events.push_back(on ? "enable" : "disable"); };
        ASSERT_TRUE(transfer->OnConnect());
        // This value holds at the scenario's rate; at 57600 baud it becomes 17000.
        EXPECT_EQ(transfer->m_nReplyTimeout, 9000);
    }

    // Both members are checked because start() may have stopped early, and because a test can call
    // TearDown() itself before starting again. The transfer is disconnected before its simulator
    // stops.
    void TearDown() override
    {
        if (transfer)
            transfer->OnDisconnect();
        if (sim)
            sim->stop();
    }

    // Brass in user mode 2: two equations on the CuZn alloy table of the X-ray tube.
    void brass()
    {
        loadStandIn("XRT_ALLOYCUZN_MODE", "XRTUBE");
        // Index 1 is user mode 2, which is why the head's tag reads V2MU.
        config.m_Modes.select(1);
        config.m_strName = "Brass";
        config.m_strVersion = "1.05";
        // Row 1 stays empty: the image carries only the two filled rows, and reading it back puts
        // them in rows 0 and 1.
        setRow(0, "Cu = (Fe + Ni) / 2", "XRTUBE");
        setRow(2, "Zn = 2*(-Pb) + Sn", "CD109");
    }

    // Frames the analyzer received (logged as they arrive, before they are answered).
    std::size_t requests()
    {
        std::size_t n = 0;
        // Each bool adds 0 or 1, so replies and other log entries are not counted.
        for (const auto &entry : sim->log())
            n += entry.kind == SimLogEntry::Kind::Request;
        return n;
    }

    // The R_REPROGRAM frames the analyzer received: sub-command, address and data.
    std::vector<std::tuple<std::uint8_t, std::uint32_t, Bytes>> reprograms()
    {
        std::vector<std::tuple<std::uint8_t, std::uint32_t, Bytes>> out;
        for (const auto &entry : sim->log()) {
            if (entry.kind != SimLogEntry::Kind::Request || entry.command != R_REPROGRAM)
                continue;
            const Bytes &b = entry.bytes;
            // Little-endian address in bytes 7 to 10. The top byte is widened first, because a
            // byte promoted to int and shifted by 24 overflows when it is 0x80 or more, as 0xEC
            // is. For example, 30 00 49 00 gives 0x490030.
            const std::uint32_t address = b[7] | b[8] << 8 | b[9] << 16 | std::uint32_t(b[10]) << 24;
            // The data runs from byte 11 and leaves out the frame's last three bytes.
            out.emplace_back(b[6], address, Bytes(b.begin() + 11, b.end() - 3));
        }
        return out;
    }
};

// The image of brass() as the analyzer must hold it, written out by hand.
const Bytes kBrassHead = bytesOf(std::string("V2MU" "1.05" "\x00\x00\x49\x00" "\x28\x14\x02\x00" "\0\0\0\0"
                                             "Brass\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0" "\x08\0\0\0\0\0\0\0", 48));
// Head: tag at 0, version at 4, bytes 00 00 49 00 at 8 (the area address 0x490000), 0x28 at 12,
// base mode at 13, count 2 at 14, name padded to 20 bytes at 20, and source at 40. Each equation
// has a 2-byte field that follows its row's source (0x08 XRTUBE, 0x02 CD109), two more bytes, a
// 4-byte element, a 2-byte length and the postfix, where $ marks negation. For example, 0x0A
// covers the ten bytes of "Fe Ni +2 /".
const Bytes kBrassEquations = bytesOf(std::string("\x08\x00\x1D\x00" "Cu\0\0" "\x0A\x00" "Fe Ni +2 /"
                                                  "\x02\x00\x1E\x00" "Zn\0\0" "\x0C\x00" "2 $Pb *Sn  +", 42));

} // namespace

TEST_F(TransferFixture, SendWritesTheImageByteForByteAndGetReadsItBack)
{
    start();
    brass();
    transfer->OnSendToAnalyzer();
    EXPECT_TRUE(prompter.texts().empty());
    // The same range is announced twice, and the three steps come after the second announcement,
    // one per frame.
    EXPECT_EQ(events, (std::vector<std::string>{"begin 3", "disable", "begin 3", "step", "step", "step", "enable"}));

    const auto frames = reprograms();
    ASSERT_EQ(frames.size(), 3u);
    // The erase frame carries the 48-byte head with address 0. The write goes to the area base
    // plus 48, just past the head. Finish carries the base and no data.
    EXPECT_EQ(frames[0], std::make_tuple(R_REPROGRAM_ERASE, 0u, kBrassHead));
    EXPECT_EQ(frames[1], std::make_tuple(R_REPROGRAM_WRITE, 0x490030u, kBrassEquations));
    EXPECT_EQ(frames[2], std::make_tuple(R_REPROGRAM_FINISH, 0x490000u, Bytes{}));
    Bytes image = kBrassHead;
    image.insert(image.end(), kBrassEquations.begin(), kBrassEquations.end());
    // Area 7 ends up with head and equations, 48 + 42 = 90 bytes.
    EXPECT_EQ(areaBytes(*sim, 7), image);

    // A fresh dialog reads it back: lists, fields and rows.
    UserModeConfigFixture other;
    other.loadStandIn();
    other.prompter.port = &port;
    CUserModeTransfer reader(other.config, port, other.prompter);
    other.config.m_Modes.select(1);
    // Row 5 is filled beforehand to show that reading clears the rows the image does not hold.
    other.setRow(5, "Fe = Ni");
    reader.OnGetFromAnalyzer();
    EXPECT_TRUE(other.prompter.texts().empty());
    EXPECT_EQ(other.config.m_strName, "Brass");
    EXPECT_EQ(other.config.m_strVersion, "1.05");
    EXPECT_EQ(other.config.m_Sources.text(), "XRTUBE");
    EXPECT_EQ(other.config.m_BaseModes.text(), "XRT_ALLOYCUZN_MODE");
    EXPECT_EQ(other.config.m_ElementList.size(), 9u);
    // Rows come back fully parenthesised from the postfix, in rows 0 and 1 although they were sent
    // from rows 0 and 2.
    EXPECT_EQ(other.config.m_Rows[0].text, "Cu = ((Fe + Ni) / 2)");
    EXPECT_EQ(other.config.m_Rows[0].sources.text(), "XRTUBE");
    EXPECT_EQ(other.config.m_Rows[1].text, "Zn = ((2 * (-Pb)) + Sn)");
    EXPECT_EQ(other.config.m_Rows[1].sources.text(), "CD109");
    EXPECT_EQ(other.config.m_Rows[5].text, "");
    // What was read verifies into the same equations; "Sn" no longer ends the fully
    // parenthesised text, so it is followed by one blank instead of two.
    EXPECT_EQ(other.config.VerifyAll(), kCheckPassed);
    EXPECT_EQ(Bytes(other.config.m_Buffer.body().begin(), other.config.m_Buffer.body().end()),
              bytesOf(std::string("\x08\x00\x1D\x00" "Cu\0\0" "\x0A\x00" "Fe Ni +2 /"
                                  "\x02\x00\x1E\x00" "Zn\0\0" "\x0B\x00" "2 $Pb *Sn +", 41)));
}

TEST_F(TransferFixture, NothingIsSentBeforeTheChecksPass)
{
    start();
    brass();
    // A trailing operator makes row 1 fail the syntax check.
    setRow(1, "Cu = Fe +");
    const std::size_t before = requests();
    transfer->OnSendToAnalyzer();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Syntax error(s) found in equation(s)\n\nPlease correct the "
                                                         "equation{s) marked in red"});
    // One letter per character of "Cu = Fe +": the first eight are B, and the dangling + at
    // position 8 is R.
    EXPECT_EQ(config.m_Rows[1].colours.pattern(), "BBBBBBBBR");

    setRow(1, "");
    // With the syntax fixed, the empty name is the next check to stop the send.
    config.m_strName.clear();
    prompter.clear();
    transfer->OnSendToAnalyzer();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Please enter name of the equation"});
    EXPECT_EQ(requests(), before);

    // No element list: nothing is checked.
    config.OnLoadDllChosen(startup.file("none.so").string());
    prompter.clear();
    transfer->OnSendToAnalyzer();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"The element list is empty"});

    // With the port closed, Send and Get both stop at the same warning and send nothing.
    transfer->OnDisconnect();
    prompter.clear();
    transfer->OnSendToAnalyzer();
    transfer->OnGetFromAnalyzer();
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Please Open the Port", "Please Open the Port"}));
    EXPECT_EQ(prompter.prompts()[0].caption, "Warning, Port Closed");
    EXPECT_EQ(requests(), before);
}

TEST_F(TransferFixture, EmptyRowsSendAHeadWithoutEquations)
{
    start();
    brass();
    // Clears the rows only; the name and the other fields stay, so the send still goes ahead.
    config.OnClear();
    transfer->OnSendToAnalyzer();
    const auto frames = reprograms();
    ASSERT_EQ(frames.size(), 3u);
    // The write frame is still sent, with no data, so the sequence keeps its three frames.
    EXPECT_EQ(std::get<2>(frames[1]), Bytes{});
    Bytes head = kBrassHead;
    // Only the count byte differs from the brass head.
    head[14] = 0;
    EXPECT_EQ(areaBytes(*sim, 7), head);

    config.OnClear();
    config.m_strName.clear();
    transfer->OnGetFromAnalyzer();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Zero Equations found"});
    // The fields are taken from the head even though the read reports zero equations.
    EXPECT_EQ(config.m_strName, "Brass");
    EXPECT_EQ(config.m_BaseModes.text(), "XRT_ALLOYCUZN_MODE");
}

TEST_F(TransferFixture, ResetLeavesAHeadWithTagAddressAndModeOnly)
{
    start();
    brass();
    transfer->OnSendToAnalyzer();
    events.clear();
    // Reset announces no range and no steps, only the button calls around it.
    transfer->OnResetMode();
    EXPECT_EQ(events, (std::vector<std::string>{"disable", "enable"}));
    Bytes head(48, 0);
    // Bytes 0 to 12 are kept (tag, zeroed version, address bytes, byte 12). Base mode, count, name
    // and source are zeroed.
    const std::string fixed("V2MU\0\0\0\0\x00\x00\x49\x00\x28", 13);
    std::copy(fixed.begin(), fixed.end(), head.begin());
    EXPECT_EQ(areaBytes(*sim, 7), head);
    EXPECT_EQ(std::get<0>(reprograms().back()), R_REPROGRAM_ERASE);

    // An analyzer that is not ready: the test's message and nothing else.
    sim->withState([](SimState &s) { s.deviceStatus = 1; });
    events.clear();
    const std::size_t before = requests();
    transfer->OnResetMode();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Device Not Ready"});
    EXPECT_TRUE(events.empty());
    // Only one frame reaches the not-ready analyzer, and the buttons are never touched.
    EXPECT_EQ(requests(), before + 1);
}

TEST_F(TransferFixture, AreaAddressOfBothMemoryLayouts)
{
    start(AnalyzerGeneration::V4_0);
    brass();
    transfer->OnSendToAnalyzer();
    EXPECT_TRUE(prompter.texts().empty());
    const auto frames = reprograms();
    ASSERT_EQ(frames.size(), 3u);
    // The older layout puts the area at 0xEC0000, so the write lands at 0xEC0030.
    EXPECT_EQ(std::get<1>(frames[1]), 0xEC0000u + 48);
    EXPECT_EQ(std::get<1>(frames[2]), 0xEC0000u);

    // A newer analyzer that reports no area: nothing is sent.
    TearDown();
    // Drops the old transfer before start() builds a new simulator and transfer on the same port;
    // TearDown runs again at the end for the new pair.
    transfer.reset();
    start();
    // Area 7 stays in the state but is marked absent, so the analyzer reports no address for it.
    sim->withState([](SimState &s) { s.findAreaByType(7)->present = false; });
    transfer->OnSendToAnalyzer();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Unexpected Usermode Address"});
    EXPECT_TRUE(reprograms().empty());
    prompter.clear();
    transfer->OnResetMode();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Unexpected Usermode Address"});
}

TEST_F(TransferFixture, RetryAfterTimeOutAndGiveUpAfterFailures)
{
    start();
    brass();
    // The erase is answered; the first try of the write is not, and only that try is made
    // short. The user retries and the sequence completes.
    transfer->m_Transmission.step = [this] {
        // events already holds begin 3, disable, begin 3, so its size reaches 4 at the first step,
        // after the erase; from then on the port waits with short time-outs.
        events.push_back("step");
        if (events.size() == 4)
            port.timing().timeoutScale = kShortTimeOuts;
    };
    // Each fault covers one R_REPROGRAM frame: the erase gets a late reply and the first write
    // gets none.
    sim->injectFault({SimFaultKind::LateReply, 1, 0, R_REPROGRAM});
    sim->injectFault({SimFaultKind::NoReply, 1, 0, R_REPROGRAM});
    prompter.answer(PromptAnswer::Retry);
    transfer->OnSendToAnalyzer();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Hardware not ready"});
    EXPECT_EQ(prompter.prompts()[0].caption, "VORNA Data Transfer");
    EXPECT_EQ(prompter.prompts()[0].buttons, PromptButtons::RetryCancel);
    Bytes image = kBrassHead;
    image.insert(image.end(), kBrassEquations.begin(), kBrassEquations.end());
    EXPECT_EQ(areaBytes(*sim, 7), image);
    // The frames are the erase, the timed-out write, its retry, and finish.
    EXPECT_EQ(reprograms().size(), 4u);

    // The write keeps failing: after five tries the user gives up, and the analyzer keeps
    // the erased head without equations.
    transfer->m_Transmission.step = [this] { events.push_back("step"); };
    prompter.clear();
    events.clear();
    sim->injectFault({SimFaultKind::LateReply, 1, 0, R_REPROGRAM});
    // Five failed writes raise the prompt; Cancel ends the send there, so no finish frame follows.
    sim->injectFault({SimFaultKind::Fail, 5, 0, R_REPROGRAM});
    prompter.answer(PromptAnswer::Cancel);
    transfer->OnSendToAnalyzer();
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Command Failed 5 times\n Do you want to resend again...   "
                                                             "\n\nCancel will Abort"});
    // Six more frames: one erase and five writes.
    EXPECT_EQ(reprograms().size(), 4u + 6u);
    EXPECT_EQ(areaBytes(*sim, 7), kBrassHead);
    // Only the erase gets a step, and the buttons are enabled again after the abort.
    EXPECT_EQ(events, (std::vector<std::string>{"begin 3", "disable", "begin 3", "step", "enable"}));
}

TEST_F(TransferFixture, ConnectTwiceWarnsAndTheTimeOutFollowsTheRate)
{
    start();
    // Connecting a port that is already open still returns true, but warns.
    EXPECT_TRUE(transfer->OnConnect());
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text, "Serial Port Already Opened");
    EXPECT_EQ(prompter.prompts()[0].caption, "Serial Port Warning");
    EXPECT_TRUE(transfer->OnDisconnect());
    port.setBaudRate(57600);
    EXPECT_TRUE(transfer->OnConnect());
    EXPECT_EQ(transfer->m_nReplyTimeout, 17000);
}


// Images go straight to TakeUserModeImage on a port that is never opened, so the bytes alone
// decide the result.
TEST(UserModeImage, ReadBackStaysWithinTheBytesReceived)
{
    // Each case gives an image, the return code, the exact prompts, and how many rows must read
    // "Cu = Fe", the text a crafted equation reads back as. Zero equations raise no prompt here,
    // unlike Get. When the count exceeds the equations present, the rows read before the shortfall
    // are kept. A refused base mode still loads its row.
    struct Case {
        Bytes image;
        int result;
        std::vector<std::string> messages;
        int rowsFilled;
    } cases[] = {
        {{}, kUserModeEmpty, {}, 0},
        {Bytes(47, 0), kTransferFailed, {"Unexpected equation length"}, 0},
        {craftedImage("V2MU", 32, 0), kTransferFailed, {"Unexpected number of equations recieved [32]"}, 0},
        {craftedImage("XDRG", 1, 1), kTransferFailed, {"This usermode is not programmed"}, 0},
        {craftedImage("V4MU", 0, 0), kNoEquations, {}, 0},
        {craftedImage("V4MU", 3, 2), kTransferFailed, {"Unexpected equation length"}, 2},
        {craftedImage("V1MU", 20, 20), kTransferDone,
         {"The user mode holds 20 equations, but only 16 can be shown.\nThe last 4 were left out."}, 16},
        {craftedImage("V1MU", 1, 1, ALLOY_MODE), kTransferDone,
         {"The Base Mode couldn't be updated!\nThe recieved mode 'ALLOY_MODE' is not allowed in the given "
          "configuration"},
         1},
    };
    // A fresh fixture per case, so rows filled by one case are not counted in the next.
    for (auto &c : cases) {
        UserModeConfigFixture f;
        f.loadStandIn();
        CSerialPort port;
        CUserModeTransfer transfer(f.config, port, f.prompter);
        EXPECT_EQ(transfer.TakeUserModeImage(c.image), c.result);
        EXPECT_EQ(f.prompter.texts(), c.messages);
        int filled = 0;
        for (const auto &row : f.config.m_Rows)
            filled += row.text == "Cu = Fe";
        EXPECT_EQ(filled, c.rowsFilled);
    }

    // A postfix longer than the analyzer takes is refused even when the bytes are there.
    UserModeConfigFixture f;
    f.loadStandIn();
    CSerialPort port;
    CUserModeTransfer transfer(f.config, port, f.prompter);
    Bytes image = craftedImage("V1MU", 1, 0);
    // The length bytes 0xF4 0x01 give 500, and 500 blanks follow, so the refusal comes from the
    // length limit and not from running short.
    const std::string head("\x08\x00\x1D\x00" "Cu\0\0" "\xF4\x01", 10);
    image.insert(image.end(), head.begin(), head.end());
    image.resize(image.size() + 500, ' ');
    EXPECT_EQ(transfer.TakeUserModeImage(image), kTransferFailed);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Unexpected equation length"});
    // A source the library does not offer joins the lists; the fields are read bounded.
    f.prompter.clear();
    image = craftedImage("V3MU", 1, 1, STD_PAINT_MODE, XRTUBE2);
    // Version and name fill their full width with no terminating zero; they read back as all 4
    // version bytes and the first 10 name bytes.
    std::fill(image.begin() + 4, image.begin() + 8, 'x');
    std::fill(image.begin() + 20, image.begin() + 40, 'n');
    EXPECT_EQ(transfer.TakeUserModeImage(image), kTransferDone);
    EXPECT_EQ(f.config.m_Sources.text(), "XRTUBE2");
    EXPECT_EQ(f.config.m_Sources.data(), XRTUBE2);
    // XRTUBE2 is also appended to the rows' source lists, as row 7's last item shows.
    EXPECT_EQ(f.config.m_Rows[7].sources.items().back().text, "XRTUBE2");
    EXPECT_EQ(f.config.m_strVersion, "xxxx");
    EXPECT_EQ(f.config.m_strName, "nnnnnnnnnn");
    // Row 0 keeps the source its equation carries, 0x08 as craftedImage writes it, not the head's
    // XRTUBE2.
    EXPECT_EQ(f.config.m_Rows[0].sources.text(), "XRTUBE");
}
