// The small serial class of the library editor and the remote control, on a pseudo-terminal.

#include "common/scripted_prompter.h"
#include "link/serial.h"

#include "pty_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Each test gets a fresh pseudo-terminal, with the port opened on its slave side at 115200 and set
// to report received characters. The prompter is declared before the serial object so it already
// exists when the serial object is built with a reference to it.
struct SerialFixture : ::testing::Test {
    PtyPeer peer;
    ScriptedPrompter prompter;
    CSerial serial{prompter};

    void SetUp() override
    {
        serial.SetPortName(peer.slavePath());
        // The second argument true keeps a failed open quiet (see
        // AMissingPortIsReportedUnlessQuiet). Here it is false, so any failure in set-up also
        // leaves a prompt.
        ASSERT_TRUE(serial.Open(false, false));
        ASSERT_TRUE(serial.Configure(115200));
        ASSERT_TRUE(serial.SetEventMask(CSerial::EV_RXCHAR));
        // gtest evaluates the streamed message only when the assertion fails, so front() is
        // reached only when there is at least one prompt to show.
        ASSERT_TRUE(prompter.prompts().empty()) << prompter.texts().front();
    }
};

} // namespace

TEST(CSerialNames, RatesThePortTakesAndNamesOfBothPrograms)
{
    // Each pair gives a requested rate and the rate ChooseBaudRate returns. 14400 and 0 both come
    // back as 9600, while the listed standard rates pass through unchanged.
    const struct {
        std::uint32_t asked;
        std::uint32_t set;
    } rates[] = {{14400, 9600}, {128000, 128000}, {115200, 115200}, {56000, 56000}, {0, 9600}, {9600, 9600}};
    for (const auto &rate : rates)
        EXPECT_EQ(CSerial::ChooseBaudRate(rate.asked), rate.set) << rate.asked;

    ScriptedPrompter prompter;
    // The library variant keeps the trailing colon in the port name and maps COMn to
    // /dev/ttyS(n-1), so COM1: gives ttyS0 and COM3: gives ttyS2.
    CSerial library(prompter, CSerial::Variant::Library);
    EXPECT_EQ(library.GetPortName(), "COM1:");
    EXPECT_EQ(library.DevicePath(), "/dev/ttyS0");
    library.SetPortName("COM3:");
    EXPECT_EQ(library.GetPortName(), "COM3:");
    EXPECT_EQ(library.DevicePath(), "/dev/ttyS2");
    // The Windows device-namespace form is parsed for its number too: COM12 gives /dev/ttyS11.
    library.SetPortName("\\\\.\\COM12");
    EXPECT_EQ(library.DevicePath(), "/dev/ttyS11");

    CSerial remote(prompter, CSerial::Variant::Remote);
    remote.SetPortName("COM1:");
    // The remote variant drops the trailing colon from a COM name.
    EXPECT_EQ(remote.GetPortName(), "COM1");
    // A path keeps its colons: udev's by-path names carry them.
    remote.SetPortName("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0");
    EXPECT_EQ(remote.DevicePath(), "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0");
}

TEST(CSerialClosed, DoesNothingAndSaysSo)
{
    ScriptedPrompter prompter;
    CSerial serial(prompter);
    Bytes buffer(4, 0xEE);
    // These sentinels show that a closed port leaves the caller's counts and mask untouched while
    // still reporting success.
    std::uint32_t got = 77;
    std::uint32_t sent = 88;
    std::uint32_t mask = 5;
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_TRUE(serial.Read(buffer, got));
    EXPECT_EQ(got, 77u);
    EXPECT_TRUE(serial.Write(buffer, sent));
    EXPECT_EQ(sent, 88u);
    EXPECT_TRUE(serial.Configure(115200));
    EXPECT_TRUE(serial.SetEventMask(CSerial::EV_RXCHAR));
    // With no port open, the pumping wait returns kWaitFailed without prompting, and the plain
    // wait returns false.
    EXPECT_EQ(serial.WaitForEventPumping(&mask), CSerial::kWaitFailed);
    EXPECT_FALSE(serial.WaitForEvent(&mask));
    EXPECT_EQ(mask, 5u);
    std::vector<std::string> rates;
    EXPECT_TRUE(serial.GetSupportedBauds(rates));
    EXPECT_TRUE(rates.empty());
    // Closing twice succeeds both times, and none of these calls on a closed port raises a prompt.
    EXPECT_TRUE(serial.Close());
    EXPECT_TRUE(serial.Close());
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST(CSerialOpen, AMissingPortIsReportedUnlessQuiet)
{
    ScriptedPrompter prompter;
    CSerial library(prompter, CSerial::Variant::Library);
    library.SetPortName("/dev/no-such-port");
    // A quiet open fails without a prompt. The same open made non-quiet produces exactly one
    // warning.
    EXPECT_FALSE(library.Open(false, true));
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_FALSE(library.Open(false, false));
    ASSERT_EQ(prompter.prompts().size(), 1u);
    const std::string why =
        "\nThere is no device of this name: check the port's name and that the analyzer's cable is plugged in.";
    // The library variant appends the error code after a space. The remote variant puts it on its
    // own "Error Code:" line and uses no icon. Both add the same explanation of a missing device.
    EXPECT_EQ(prompter.texts()[0], "Unable to open /dev/no-such-port 2" + why);
    EXPECT_EQ(prompter.prompts()[0].icon, PromptIcon::Warning);
    EXPECT_FALSE(library.IsOpen());

    // Clearing the recorded prompts makes the remote's message the only one checked below.
    prompter.clear();
    CSerial remote(prompter, CSerial::Variant::Remote);
    remote.SetPortName("/dev/no-such-port");
    EXPECT_FALSE(remote.Open(false, false));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Unable to open /dev/no-such-port\nError Code: 2" + why});
    EXPECT_EQ(prompter.prompts()[0].icon, PromptIcon::None);
}

TEST(CSerialOpen, APortHeldByAnotherIsRefused)
{
    PtyPeer peer;
    ScriptedPrompter prompter;
    CSerial first(prompter);
    CSerial second(prompter);
    first.SetPortName(peer.slavePath());
    second.SetPortName(peer.slavePath());
    ASSERT_TRUE(first.Open(false, false));
    // While the first object holds the slave side, a second open is refused, and quietly so. Once
    // the first closes, the same open succeeds.
    EXPECT_FALSE(second.Open(true, true));
    EXPECT_TRUE(prompter.prompts().empty());
    first.Close();
    EXPECT_TRUE(second.Open(true, true)) << "closing lets go of the device";
}

TEST_F(SerialFixture, ReadsEndWithWhatCameWhenTheLineFallsQuiet)
{
    // Ten bytes go into a 19-byte buffer. The read has to return those ten once the line goes
    // quiet, well within the bound below, rather than wait to fill the buffer.
    peer.write(Bytes(10, 0x5A));
    Bytes buffer(19, 0);
    std::uint32_t got = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(serial.Read(buffer, got));
    EXPECT_EQ(got, 10u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500 + 1900));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 10), Bytes(10, 0x5A));

    // Nothing at all: the whole time-out, then success with no bytes.
    serial.timing().timeoutScale = 0.02;
    // The sentinel shows that a read which gets nothing still writes zero into the count.
    got = 99;
    EXPECT_TRUE(serial.Read(buffer, got));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(SerialFixture, WritesReachTheLineAndPurgeDropsInput)
{
    const Bytes frame = encodeFrame(R_REMOTE_CONTROL, 1, Bytes{'%'});
    std::uint32_t sent = 0;
    EXPECT_TRUE(serial.Write(frame, sent));
    EXPECT_EQ(sent, frame.size());
    // The bytes the peer receives must match the encoded frame exactly.
    EXPECT_EQ(peer.readFrame(2000), frame);

    peer.write({1, 2, 3});
    std::uint32_t mask = 0;
    ASSERT_TRUE(serial.WaitForEvent(&mask));
    EXPECT_EQ(mask, CSerial::EV_RXCHAR);
    // After the wait has reported the three bytes, the purge discards them, so the shortened read
    // that follows finds none.
    serial.ClearAndPurge();
    serial.timing().timeoutScale = 0.02;
    Bytes buffer(3, 0);
    std::uint32_t got = 9;
    EXPECT_TRUE(serial.Read(buffer, got));
    EXPECT_EQ(got, 0u);
}

TEST_F(SerialFixture, PumpingWaitEndsOnCharactersCloseQuitOrSilence)
{
    std::uint32_t mask = 0;
    int pumps = 0;
    // The pump supplies a byte on its second call, so the wait can only end with characters after
    // at least two pumps.
    serial.setPump([&] {
        if (++pumps == 2)
            peer.write({0x42});
        return CSerial::PumpOutcome::Continue;
    });
    EXPECT_EQ(serial.WaitForEventPumping(&mask), CSerial::kWaitCharacters);
    EXPECT_EQ(mask, CSerial::EV_RXCHAR);
    EXPECT_GE(pumps, 2);
    // Purging drops the 0x42 byte so that it cannot end the waits that follow.
    serial.ClearAndPurge();

    // A pump that asks to close or to quit ends the wait with the matching code and no prompt.
    serial.setPump([] { return CSerial::PumpOutcome::CloseRequested; });
    EXPECT_EQ(serial.WaitForEventPumping(&mask), CSerial::kWaitClose);
    serial.setPump([] { return CSerial::PumpOutcome::QuitRequested; });
    EXPECT_EQ(serial.WaitForEventPumping(&mask), CSerial::kWaitQuit);
    EXPECT_TRUE(prompter.prompts().empty());

    serial.timing().timeoutScale = 0.02;
    serial.setPump([] { return CSerial::PumpOutcome::Continue; });
    EXPECT_EQ(serial.WaitForEventPumping(&mask), CSerial::kWaitNoAnswer);
    // Both a pump that keeps going and no pump at all reach the shortened time-out. Each raises
    // its own "not responding" prompt, told apart by the bracketed tag.
    serial.setPump({});
    EXPECT_EQ(serial.WaitForEventPumping(&mask), CSerial::kWaitNoAnswer);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Hardware Not responding[7]", "Hardware Not responding[8]"}));
}

TEST_F(SerialFixture, CancelWaitsEndsAnotherThreadsWaitAndCloseIsHarmlessTwice)
{
    bool waited = true;
    // This thread blocks in WaitForEvent while the main thread cancels. The cancelled wait must
    // return false, raise no prompt and leave the port closable.
    std::thread waiter([&] {
        std::uint32_t mask = 0;
        waited = serial.WaitForEvent(&mask);
    });
    serial.CancelWaits();
    waiter.join();
    EXPECT_FALSE(waited);
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_TRUE(serial.Close());
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_TRUE(serial.Close());
}

TEST_F(SerialFixture, AHungUpLineFailsTheWaitAndStaysFailed)
{
    // Closing the master hangs up the line. The wait fails with one prompt, and afterwards
    // ClearErrors fails as well.
    peer.closeMaster();
    std::uint32_t mask = 0;
    EXPECT_FALSE(serial.WaitForEvent(&mask));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"While WaitCommEvent, close the application 5\nThe device is "
                                                         "no longer there: its cable may have been unplugged or the "
                                                         "analyzer switched off."});
    EXPECT_FALSE(serial.ClearErrors());
}

// The remote control connects again once the analyzer is back: its advice to close the
// application does not stand alone.
TEST(CSerialLostDevice, TheRemoteControlSaysThatConnectingAgainIsEnough)
{
    PtyPeer peer;
    ScriptedPrompter prompter;
    CSerial remote(prompter, CSerial::Variant::Remote);
    remote.SetPortName(peer.slavePath());
    ASSERT_TRUE(remote.Open(false, false));
    peer.closeMaster();
    std::uint32_t mask = 0;
    EXPECT_FALSE(remote.WaitForEvent(&mask));
    // The remote variant puts the error code on its own line and adds a last line saying that
    // pressing Connect is enough once the analyzer is back.
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"While WaitCommEvent, close the application\nError Code: 5\nThe device is no "
                                       "longer there: its cable may have been unplugged or the analyzer switched off.\n"
                                       "Closing the application is not needed: once the analyzer is back, press "
                                       "Connect."});
}

TEST_F(SerialFixture, ListsTheRatesFromNineteenThousandUp)
{
    std::vector<std::string> rates;
    // Only rates from 19200 up are listed, highest first.
    ASSERT_TRUE(serial.GetSupportedBauds(rates));
    // A pseudo-terminal takes every rate.
    EXPECT_EQ(rates, (std::vector<std::string>{"128000", "115200", "57600", "56000", "38400", "19200"}));
    EXPECT_TRUE(serial.Configure(128000));
    EXPECT_EQ(serial.baudRate(), 128000u);
    // Configure goes through the same choice as ChooseBaudRate: a request for 14400 leaves the
    // port at 9600.
    EXPECT_TRUE(serial.Configure(14400));
    EXPECT_EQ(serial.baudRate(), 9600u);
    EXPECT_TRUE(prompter.prompts().empty());
}
