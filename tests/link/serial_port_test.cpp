#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "link/instrument_link.h"
#include "link/serial.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include "pty_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes u32le(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

Bytes readMemoryReply(std::uint32_t address, const Bytes &data, std::uint8_t status = R_SUCCESS)
{
    Bytes payload = u32le(address);
    const Bytes count = u32le(static_cast<std::uint32_t>(data.size()));
    payload.insert(payload.end(), count.begin(), count.end());
    payload.insert(payload.end(), data.begin(), data.end());
    return encodeReply(R_READ_MEMORY, 0, status, payload);
}

// A port opened on the far end of a fresh pseudo-terminal.
struct PortFixture : ::testing::Test {
    PtyPeer peer;
    ScriptedPrompter prompter;
    CSerialPort port;
    std::unique_ptr<CRemoteCommand> command = std::make_unique<CRemoteCommand>();
    std::unique_ptr<CRemoteCommand> reply = std::make_unique<CRemoteCommand>();

    void SetUp() override
    {
        port.SetPortName(peer.slavePath());
        ASSERT_EQ(port.Open(prompter), 1);
        ASSERT_TRUE(prompter.prompts().empty()) << prompter.texts().front();
    }

    // The device goes away; true once the port's reader has reported it.
    bool hangUp()
    {
        std::mutex mutex;
        std::condition_variable arrived;
        bool reported = false;
        port.setReportNotifier([&] {
            std::lock_guard lock(mutex);
            reported = true;
            arrived.notify_all();
        });
        peer.closeMaster();
        std::unique_lock lock(mutex);
        const bool seen = arrived.wait_for(lock, std::chrono::seconds(5), [&] { return reported; });
        lock.unlock();
        port.setReportNotifier({});
        return seen;
    }

    // The port's reader reads its quiet gap: it changes only while the port is closed.
    void reopenWithQuietGap(int ms)
    {
        ASSERT_EQ(port.Close(prompter), 1);
        port.timing().quietGapMs = ms;
        ASSERT_EQ(port.Open(prompter), 1);
    }

    void sendReadMemory(std::uint32_t count)
    {
        command->m_cCommand = R_READ_MEMORY;
        command->m_nAddress = 0x1000;
        command->m_nDataSize = count;
        ASSERT_EQ(command->BuildFrame(prompter), 1);
        port.SendCommand(*command, prompter);
        const auto request = peer.readFrame();
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(*request, Bytes(command->frame().begin(), command->frame().end()));
    }
};

} // namespace

TEST(SerialPortSettings, PortNamesAndDefaults)
{
    CSerialPort port;
    MemoryProfile profile;
    port.LoadSettings(profile);
    EXPECT_EQ(port.GetPortName(), "COM1");
    EXPECT_EQ(port.devicePath(), "/dev/ttyS0");
    EXPECT_EQ(port.baudRate(), 115200);

    profile.setString("Settings", "COMMPort", "COM3:");
    profile.setInt("Settings", "BaudRate", 19200);
    port.LoadSettings(profile);
    EXPECT_EQ(port.GetPortName(), "COM3");
    EXPECT_EQ(port.devicePath(), "/dev/ttyS2");
    EXPECT_EQ(port.baudRate(), 19200);

    struct Case {
        const char *name;
        const char *stored;
        const char *device;
    };
    const Case cases[] = {
        {"com12", "com12", "/dev/ttyS11"},
        {"ttyUSB0", "ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/pts/7", "/dev/pts/7", "/dev/pts/7"},
        // Paths keep their colons: persistent device names are full of them.
        {"/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0", "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0",
         "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0"},
        {"COM0", "COM0", "/dev/COM0"},
    };
    for (const auto &c : cases) {
        port.SetPortName(c.name);
        EXPECT_EQ(port.GetPortName(), c.stored);
        EXPECT_EQ(port.devicePath(), c.device);
    }
}

TEST(SerialPortOpen, FailuresLeaveThePortClosedWithTheirMessage)
{
    TempDir dir;
    writeFileBytes(dir.file("plain"), {1, 2, 3});
    struct Case {
        std::string name;
        int baud;
        std::string message;
    };
    const Case cases[] = {
        {"/nonexistent/ttyX", 115200,
         "Couldn't open /nonexistent/ttyX\nError Code: 2\n"
         "There is no device of this name: check the port's name and that the analyzer's cable is plugged in."},
        {dir.file("plain").string(), 115200, "Error reading dcb\nError Code = 25\nThis is not a serial port."},
        {"/dev/ptmx", 9600, "Unexpeced baud rate"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPrompter prompter;
        CSerialPort port;
        port.SetPortName(c.name);
        port.setBaudRate(c.baud);
        EXPECT_EQ(port.Open(prompter), 0);
        EXPECT_FALSE(port.isOpen());
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(port.Close(prompter), 2);
    }
}

TEST(SerialPortOpen, ReplyTimeOutFollowsTheBaudRateAndAPortIsOpenedOnce)
{
    PtyPeer peer;
    for (const auto &[baud, timeout] : {std::pair{115200, 5000}, {57600, 12000}, {56000, 12000}, {38400, 12000},
                                        {19200, 12000}}) {
        SCOPED_TRACE(baud);
        ScriptedPrompter prompter;
        CSerialPort port;
        port.SetPortName(peer.slavePath());
        port.setBaudRate(baud);
        EXPECT_EQ(port.replyTimeoutMs(), 0);
        ASSERT_EQ(port.Open(prompter), 1);
        EXPECT_EQ(port.replyTimeoutMs(), timeout);
        EXPECT_TRUE(prompter.prompts().empty());

        // The device is taken: a second port on it is refused, the open one stays as it is.
        CSerialPort other;
        other.SetPortName(peer.slavePath());
        EXPECT_EQ(other.Open(prompter), 0);
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{"The port " + peer.slavePath() + " is in use"});
        port.setBaudRate(115200);
        EXPECT_EQ(port.Open(prompter), 1);
        EXPECT_EQ(port.replyTimeoutMs(), timeout);

        EXPECT_EQ(port.Close(prompter), 1);
        EXPECT_EQ(port.Close(prompter), 2);
        EXPECT_EQ(prompter.prompts().size(), 1u);
    }
}

// A normal user, unlike root, is kept out of a terminal that another has for exclusive
// use. The terminal outlives the port here, as it does for the simulated analyzer and a USB
// adapter: closing the port must let go of it, or every later Connect finds it in use.
TEST(SerialPortOpen, ANormalUserOpensThePortAgainOnceClosed)
{
    PtyPeer peer;
    ASSERT_TRUE(handToUnprivileged(peer.slavePath()));
    const int result = runUnprivileged([&] {
        ScriptedPrompter prompter;
        for (int round = 0; round < 2; ++round) {
            CSerialPort port;
            port.SetPortName(peer.slavePath());
            if (port.Open(prompter) != 1)
                return 1 + round;
            CSerialPort other;
            other.SetPortName(peer.slavePath());
            if (other.Open(prompter) != 0)
                return 3;
            if (port.Close(prompter) != 1)
                return 4;
        }
        // The editor's and the remote control's port on the same terminal after those.
        for (int round = 0; round < 2; ++round) {
            CSerial serial(prompter);
            serial.SetPortName(peer.slavePath());
            if (!serial.Open(false, false))
                return 5 + round;
            serial.Close();
        }
        return prompter.texts() == std::vector<std::string>(2, "The port " + peer.slavePath() + " is in use") ? 0 : 7;
    });
    EXPECT_EQ(result, 0);
}

// An account that may not use the device is told so, and what usually gives it the right,
// under the message each program has always shown.
TEST(SerialPortOpen, AnAccountWithoutRightsToTheDeviceIsToldWhy)
{
    PtyPeer peer;
    ASSERT_EQ(::chmod(peer.slavePath().c_str(), 0600), 0);
    const std::string why = "\nThis account is not allowed to use the device: on most systems it has to be a member "
                            "of the dialout group (log in again after joining it).";
    const std::string name = peer.slavePath();
    const int result = runUnprivileged([&] {
        ScriptedPrompter prompter;
        CSerialPort port;
        port.SetPortName(name);
        if (port.Open(prompter) != 0)
            return 1;
        CSerial library(prompter, CSerial::Variant::Library);
        library.SetPortName(name);
        CSerial remote(prompter, CSerial::Variant::Remote);
        remote.SetPortName(name);
        if (library.Open(false, false) || remote.Open(false, false))
            return 2;
        const std::vector<std::string> expected{"Couldn't open " + name + "\nError Code: 13" + why,
                                                "Unable to open " + name + " 13" + why,
                                                "Unable to open " + name + "\nError Code: 13" + why};
        return prompter.texts() == expected ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(PortFixture, ControlBytesPassUnchangedBothWays)
{
    const Bytes raw{0x03, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0x0D, 0x0A, 0x1A, 0x00, 0xFF, 0x92};
    command->m_cCommand = R_WRITE_MEMORY;
    command->m_nAddress = 0x0A0D1113;
    command->m_nDataSize = static_cast<std::uint32_t>(raw.size());
    std::copy(raw.begin(), raw.end(), command->dataArea().begin());
    ASSERT_EQ(command->BuildFrame(prompter), 1);
    port.SendCommand(*command, prompter);
    const auto request = peer.readFrame();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(*request, Bytes(command->frame().begin(), command->frame().end()));

    // The sequence byte carries 0x11 and 0x13 as well: XON and XOFF are data here.
    setSequenceCounter(0x10);
    sendReadMemory(static_cast<std::uint32_t>(raw.size()));
    peer.write(readMemoryReply(0x0A0D1113, raw));
    ASSERT_EQ(port.WaitForReply(5000), CSerialPort::WaitResult::Reply);
    port.GetReplyCommand(*reply);
    EXPECT_TRUE(reply->m_bChecksumGood);
    EXPECT_EQ(reply->m_nAddress, 0x0A0D1113u);
    EXPECT_EQ(Bytes(reply->data().begin(), reply->data().end()), raw);
}

TEST_F(PortFixture, LargestReplyArrivesWhole)
{
    Bytes data(kMaxDataSize);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    sendReadMemory(static_cast<std::uint32_t>(data.size()));
    peer.write(readMemoryReply(0x1000, data));
    ASSERT_EQ(port.WaitForReply(5000), CSerialPort::WaitResult::Reply);
    port.GetReplyCommand(*reply);
    EXPECT_TRUE(reply->m_bChecksumGood);
    EXPECT_TRUE(reply->m_bReplyIntact);
    EXPECT_EQ(reply->m_nFrameLength, kMaxDataSize + 18);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), reply->data().begin(), reply->data().end()));
}

TEST_F(PortFixture, ReplyInPiecesWithPausesShorterThanTheGapIsOneReply)
{
    // A gap that no pause between the pieces comes near, however busy the machine.
    reopenWithQuietGap(2000);
    sendReadMemory(4);
    const Bytes frame = readMemoryReply(0x1000, {1, 2, 3, 4});
    std::size_t sent = 0;
    // The pump puts a few bytes on the line at each turn, about 10 ms apart.
    port.setPump([&] {
        if (sent < frame.size()) {
            const std::size_t n = std::min<std::size_t>(3, frame.size() - sent);
            peer.write(Bytes(frame.begin() + static_cast<std::ptrdiff_t>(sent),
                             frame.begin() + static_cast<std::ptrdiff_t>(sent + n)));
            sent += n;
        }
    });
    ASSERT_EQ(port.WaitForReply(5000), CSerialPort::WaitResult::Reply);
    EXPECT_EQ(sent, frame.size());
    EXPECT_TRUE(port.replySummary().checksumGood);
}

TEST_F(PortFixture, ReplyCutShortCountsAsBadChecksumOnceTheLineIsQuiet)
{
    sendReadMemory(4);
    const Bytes frame = readMemoryReply(0x1000, {1, 2, 3, 4});
    peer.write(Bytes(frame.begin(), frame.end() - 4));
    ASSERT_EQ(port.WaitForReply(5000), CSerialPort::WaitResult::Reply);
    const auto summary = port.replySummary();
    EXPECT_FALSE(summary.checksumGood);
}

TEST_F(PortFixture, HeadsThatCannotBeFramesAreDroppedAndTheLineRecovers)
{
    for (const std::uint32_t length : {5u, 4u, 0u, static_cast<std::uint32_t>(kMaxFrameLength + 1)}) {
        SCOPED_TRACE(length);
        port.timing().timeoutScale = 0.02;
        sendReadMemory(4);
        Bytes head{R_READ_MEMORY};
        const Bytes field = u32le(length);
        head.insert(head.end(), field.begin(), field.end());
        head.insert(head.end(), {0x00, 0x90, 0x01});
        peer.write(head);
        EXPECT_EQ(port.WaitForReply(5000), CSerialPort::WaitResult::TimedOut);

        port.timing().timeoutScale = 1.0;
        sendReadMemory(4);
        peer.write(readMemoryReply(0x1000, {9, 8, 7, 6}));
        ASSERT_EQ(port.WaitForReply(5000), CSerialPort::WaitResult::Reply);
        EXPECT_TRUE(port.replySummary().checksumGood);
    }
    // A head shorter than five bytes wakes nobody.
    port.timing().timeoutScale = 0.02;
    sendReadMemory(4);
    peer.write({R_READ_MEMORY, 0x11});
    EXPECT_EQ(port.WaitForReply(5000), CSerialPort::WaitResult::TimedOut);
}

TEST_F(PortFixture, LeftoversOfAnEarlierReplyDoNotSpoilTheNextOne)
{
    auto spinUntil = [&](bool receiving) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (port.receivingReply() != receiving && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return port.receivingReply() == receiving;
    };
    reopenWithQuietGap(5000); // the half frame would otherwise end on its own
    const Bytes late = readMemoryReply(0x2000, {0xEE, 0xEE, 0xEE, 0xEE});
    // Half of a late reply is in the reader when the next command goes out: the reader lets
    // go of it at once, and the new reply arrives whole.
    peer.write(Bytes(late.begin(), late.begin() + 9));
    ASSERT_TRUE(spinUntil(true));
    sendReadMemory(4);
    ASSERT_TRUE(spinUntil(false));
    peer.write(readMemoryReply(0x1000, {1, 2, 3, 4}));
    ASSERT_EQ(port.WaitForReply(5000), CSerialPort::WaitResult::Reply);
    port.GetReplyCommand(*reply);
    EXPECT_TRUE(reply->m_bChecksumGood);
    EXPECT_EQ(reply->m_nAddress, 0x1000u);

    // A reply that came after its command timed out is not the next command's reply.
    port.timing().timeoutScale = 0.02;
    sendReadMemory(4);
    EXPECT_EQ(port.WaitForReply(5000), CSerialPort::WaitResult::TimedOut);
    peer.write(late);
    port.timing().timeoutScale = 1.0;
    ASSERT_EQ(port.WaitForReply(5000), CSerialPort::WaitResult::Reply);
    port.timing().timeoutScale = 0.02;
    sendReadMemory(4);
    EXPECT_EQ(port.WaitForReply(5000), CSerialPort::WaitResult::TimedOut);
}

TEST_F(PortFixture, RepliesNotTakenAreKeptInOrderAndThoseDroppedAreCounted)
{
    std::atomic<int> notified{0};
    port.setReplyNotifier([&] { ++notified; });
    const auto notifiedOf = [&](int replies) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (notified < replies && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return notified >= replies;
    };
    ReplySummary summary;
    // A reply taken drops nothing.
    sendReadMemory(4);
    peer.write(readMemoryReply(0x1000, {1, 2, 3, 4}));
    ASSERT_TRUE(notifiedOf(1));
    ASSERT_TRUE(port.takeReply(summary));
    sendReadMemory(4);
    EXPECT_EQ(port.inputDropped(), 0u);

    // The command's reply and a stray one right behind it, both in before the sender takes
    // either: each is taken in its turn, the command's first.
    peer.write(readMemoryReply(0x1000, {1, 2, 3, 4}, R_SUCCESS));
    peer.write(readMemoryReply(0x2000, {5, 6, 7, 8}, R_FAIL));
    ASSERT_TRUE(notifiedOf(3));
    ASSERT_TRUE(port.takeReply(summary, reply.get()));
    EXPECT_EQ(summary.status, R_SUCCESS);
    EXPECT_EQ(reply->m_nAddress, 0x1000u);
    ASSERT_TRUE(port.takeReply(summary));
    EXPECT_EQ(summary.status, R_FAIL);
    EXPECT_FALSE(port.takeReply(summary));
    EXPECT_EQ(port.inputDropped(), 0u);

    // More than the port keeps: the oldest goes, counted.
    for (std::size_t i = 0; i <= CSerialPort::kRepliesKept; ++i)
        peer.write(readMemoryReply(0x1000, {1, 2, 3, 4}));
    ASSERT_TRUE(notifiedOf(3 + int(CSerialPort::kRepliesKept) + 1));
    EXPECT_EQ(port.inputDropped(), 1u);

    // At a send: each reply not taken, then half a reply in the reader.
    sendReadMemory(4);
    EXPECT_EQ(port.inputDropped(), 1u + CSerialPort::kRepliesKept);
    reopenWithQuietGap(5000);
    const Bytes reply = readMemoryReply(0x1000, {1, 2, 3, 4});
    peer.write(Bytes(reply.begin(), reply.begin() + 9));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!port.receivingReply() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    sendReadMemory(4);
    EXPECT_EQ(port.inputDropped(), 2u + CSerialPort::kRepliesKept);
    port.setReplyNotifier({});
}

TEST_F(PortFixture, UnexpectedCodeIsReportedAndTheSenderStillWakes)
{
    std::atomic<int> notified{0};
    port.setReportNotifier([&] { ++notified; });
    sendReadMemory(4);
    peer.write(encodeReply(R_ANALYZER_INFO, 0, R_SUCCESS, Bytes(20, 0)));
    ASSERT_EQ(port.WaitForReply(5000), CSerialPort::WaitResult::Reply);
    EXPECT_EQ(port.replySummary().status, R_SUCCESS);
    const auto reports = port.takeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].statusCode, kSerialStatusUnknownCommand);
    EXPECT_EQ(reports[0].errorCode, 0);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(port.takeReports().empty());
}

TEST_F(PortFixture, DeviceThatGoesAwayIsReportedOnceAndCloseStillWorks)
{
    ASSERT_TRUE(hangUp());
    const auto reports = port.takeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].statusCode, 0);
    EXPECT_EQ(reports[0].text, "WaitCommEvent Failed: Error Code = 5\n"
                               "The device is no longer there: its cable may have been unplugged or the analyzer "
                               "switched off.");
    EXPECT_EQ(port.Close(prompter), 1);
    EXPECT_TRUE(prompter.prompts().empty());
}

// A port open on a fresh pseudo-terminal and a connection-status command built for it.
struct OpenPortWithCommand {
    PtyPeer peer;
    ScriptedPrompter prompter;
    CSerialPort port;
    std::unique_ptr<CRemoteCommand> command = std::make_unique<CRemoteCommand>();
    bool ready = [this] {
        port.SetPortName(peer.slavePath());
        command->m_cCommand = R_CONNECTION_STATUS;
        return port.Open(prompter) == 1 && command->BuildFrame(prompter) == 1;
    }();
};

// The user closes the port (Disconnect) while a reply is awaited, right after a command the
// writer may not have taken yet: the wait runs its time and ends. Rounds are run, since
// which of the two comes first is the machine's choice.
TEST(SerialPortClosed, AWaitForAReplyEndsWhenThePortClosesUnderIt)
{
    int roundsClosedUnderTheWait = 0;
    for (int round = 0; round < 500 && roundsClosedUnderTheWait < 50; ++round) {
        OpenPortWithCommand rig;
        ASSERT_TRUE(rig.ready);
        auto &[peer, prompter, port, command, ready] = rig;
        bool closed = false;
        port.setPump([&] {
            if (closed)
                return;
            closed = true;
            port.SendCommand(*command, prompter);
            port.Close(prompter);
        });
        port.SendCommand(*command, prompter);
        const auto result = port.WaitForReply(20);
        // A test thread held back past the wait's time before the wait first looked ends it
        // before any close: such a round shows nothing.
        if (!closed)
            continue;
        ++roundsClosedUnderTheWait;
        EXPECT_EQ(result, CSerialPort::WaitResult::TimedOut) << "round " << round;
    }
    EXPECT_EQ(roundsClosedUnderTheWait, 50);
}

// The device goes away as a command goes out: the writer and the reader may each run into
// the dead line, and the user is told of the loss once. Rounds are run until the writer did
// run into it in some of them.
TEST(SerialPortLoss, ADeviceGoneUnderAWriteAndAWaitIsToldOnce)
{
    int writesThatFailed = 0;
    for (int round = 0; round < 200 && writesThatFailed < 3; ++round) {
        OpenPortWithCommand rig;
        ASSERT_TRUE(rig.ready);
        auto &[peer, prompter, port, command, ready] = rig;
        peer.closeMaster();
        port.SendCommand(*command, prompter);
        for (int i = 0; i < 500 && port.isOpen(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(port.isOpen());
        // Close waits for both threads: every report they make is queued by then.
        const std::uint64_t failures = [&] {
            port.Close(prompter);
            return port.ioFailures();
        }();
        writesThatFailed += failures > 1;
        EXPECT_EQ(port.takeReports().size(), 1u) << "round " << round << ", " << failures << " failures";
    }
    EXPECT_EQ(writesThatFailed, 3);
}

TEST_F(PortFixture, PortWhoseDeviceHungUpCountsAsClosedAndOpensAgain)
{
    ASSERT_TRUE(hangUp());
    port.takeReports();
    EXPECT_FALSE(port.isOpen());

    // A command is refused at once, not left to time out.
    command->m_cCommand = R_CONNECTION_STATUS;
    ASSERT_EQ(command->BuildFrame(prompter), 1);
    port.SendCommand(*command, prompter);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Port is Closed.\nHardware may not respond"});
    prompter.clear();

    // The device is back (here: another pseudo-terminal): Open connects again.
    PtyPeer again;
    port.SetPortName(again.slavePath());
    ASSERT_EQ(port.Open(prompter), 1);
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(prompter.prompts().empty());
    port.SendCommand(*command, prompter);
    const auto request = again.readFrame();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(*request, Bytes(command->frame().begin(), command->frame().end()));
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST(SerialPortSend, SendingOnAClosedPortShowsItsMessageAndSendsNothing)
{
    ScriptedPrompter prompter;
    CSerialPort port;
    auto command = std::make_unique<CRemoteCommand>();
    command->m_cCommand = R_CONNECTION_STATUS;
    command->BuildFrame(prompter);
    port.SendCommand(*command, prompter);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Port is Closed.\nHardware may not respond"});
    port.timing().timeoutScale = 0.001;
    EXPECT_EQ(port.WaitForReply(5000), CSerialPort::WaitResult::TimedOut);
}

TEST(InstrumentLinkSettings, PortChoiceGoesToThePortAndTheProfileAndDisconnects)
{
    PtyPeer peer;
    MemoryProfile profile;
    ScriptedPrompter prompter;
    InstrumentLink link;
    link.loadSettings(profile);
    link.port().SetPortName(peer.slavePath());
    ASSERT_EQ(link.port().Open(prompter), 1);

    EXPECT_EQ(link.applyPortChoice(profile, "COM4:", 38400, prompter), 1);
    EXPECT_FALSE(link.port().isOpen());
    EXPECT_EQ(link.port().GetPortName(), "COM4");
    EXPECT_EQ(link.port().baudRate(), 38400);
    EXPECT_EQ(profile.getString("Settings", "COMMPort", ""), "COM4");
    EXPECT_EQ(profile.getInt("Settings", "BaudRate", 0), 38400);

    InstrumentLink restarted;
    restarted.loadSettings(profile);
    EXPECT_EQ(restarted.port().devicePath(), "/dev/ttyS3");
    EXPECT_EQ(restarted.port().baudRate(), 38400);
    EXPECT_TRUE(prompter.prompts().empty());
}
