/*
 * Tests SendAndWait and the link helpers built on it against a pseudo-terminal peer. The fixture
 * opens the port on the peer's slave end and installs a pump that the wait runs on each turn; the
 * pump lets the peer serve the requests that have arrived through the `answer` callback, so no
 * second thread is needed. Replies come from encodeReply, and the prompter records every message
 * box and hands back scripted Retry or Cancel answers. The cases cover failed replies and their
 * retry limit, time-outs, the cancel flag, a closed port, the connection-test messages, the
 * calibration tag and library area addresses.
 */
#include "common/scripted_prompter.h"
#include "link/analyzer_memory.h"
#include "link/send_and_wait.h"

#include "link_test_support.h"
#include "pty_peer.h"

#include <gtest/gtest.h>

#include <memory>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Lowest byte first: 0x00A40000 becomes 00 00 A4 00.
Bytes u32le(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// a is taken by value, so appending to it leaves the caller's vector unchanged.
Bytes join(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A port on a pseudo-terminal whose far end answers from the port's own pump: every turn of
// the wait hands the requests that have arrived to `answer`. Single-threaded and quick.
struct LinkFixture : ::testing::Test {
    using Answer = std::function<std::optional<Bytes>(const Bytes &request)>;

    PtyPeer peer;
    RestoringPrompter prompter;
    CSerialPort port;
    Answer answer;
    std::unique_ptr<CRemoteCommand> command = std::make_unique<CRemoteCommand>();
    std::unique_ptr<CRemoteCommand> reply = std::make_unique<CRemoteCommand>();

    void SetUp() override
    {
        port.SetPortName(peer.slavePath());
        ASSERT_EQ(port.Open(prompter), 1);
        prompter.port = &port;
        // The pump reads `answer` on every turn, so a test can install or replace the callback
        // after SetUp.
        port.setPump([this] {
            if (answer)
                peer.serve(answer);
        });
    }

    // Answers with the replies in turn, then with the last one for ever.
    void answerWith(std::vector<Bytes> replies)
    {
        // The list and the cursor are held in shared pointers, so every copy of the std::function
        // advances the same position.
        auto list = std::make_shared<std::vector<Bytes>>(std::move(replies));
        auto next = std::make_shared<std::size_t>(0);
        answer = [list, next](const Bytes &) -> std::optional<Bytes> {
            // The index is clamped to the last reply. With {fail}, every request gets fail. With
            // six empty entries and then a reply, the seventh and every later request get that
            // reply. An empty entry means no answer at all.
            const Bytes &r = (*list)[std::min(*next, list->size() - 1)];
            ++*next;
            if (r.empty())
                return std::nullopt;
            return r;
        };
    }

    // Reads count bytes starting at the firmware tag address; the default of 4 matches the
    // four-byte tag.
    void buildReadMemory(std::uint32_t count = 4)
    {
        command->m_cCommand = R_READ_MEMORY;
        command->m_nAddress = kFirmwareTagAddress;
        command->m_nDataSize = count;
        ASSERT_EQ(command->BuildFrame(prompter), 1);
    }

    // The payload is the address, then the byte count of data, then the data. Because the count
    // always matches the data, a deliberately wrong count has to be built by hand.
    static Bytes memoryReply(const Bytes &data, std::uint8_t status = R_SUCCESS)
    {
        return encodeReply(R_READ_MEMORY, 0, status,
                           join(join(u32le(kFirmwareTagAddress), u32le(static_cast<std::uint32_t>(data.size()))), data));
    }

    // limit is the number of failed tries before the prompt: 5 gives "Failed 5 times" and 3 gives
    // "Failed 3 times". The time-out is 5000 ms.
    int sendAndWait(std::atomic<bool> &cancel, int limit = 5)
    {
        return port.SendAndWait(*command, cancel, 5000, limit, prompter, reply.get());
    }
};

const Bytes kTag{'V', 'L', 'A', 'C'};
const std::string kFailedFive = "Command Failed 5 times\n Do you want to resend again...   \n\nCancel will Abort";

} // namespace

TEST_F(LinkFixture, SuccessHandsBackTheReply)
{
    buildReadMemory();
    answerWith({memoryReply(kTag)});
    std::atomic<bool> cancel{false};
    EXPECT_EQ(sendAndWait(cancel), SEND_SUCCESS);
    EXPECT_EQ(Bytes(reply->data().begin(), reply->data().end()), kTag);
    EXPECT_EQ(peer.requests(), 1);
    EXPECT_TRUE(prompter.prompts().empty());
}

// Retry starts the count again, so the box appears after tries 5 and 10. Cancel then ends the call
// with 10 requests sent.
TEST_F(LinkFixture, RepeatedFailuresAskAndRetryCountsAfresh)
{
    buildReadMemory();
    const Bytes fail = memoryReply({}, R_FAIL);
    // Five failures, Retry, five more, Cancel.
    answerWith({fail});
    prompter.answer(PromptAnswer::Retry);
    prompter.answer(PromptAnswer::Cancel);
    std::atomic<bool> cancel{false};
    EXPECT_EQ(sendAndWait(cancel), SEND_ABORTED);
    EXPECT_EQ(peer.requests(), 10);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{kFailedFive, kFailedFive}));
    EXPECT_EQ(prompter.prompts()[0].caption, "Command Failed");
    EXPECT_TRUE(prompter.unexpected().empty());
    // The Cancel leaves the flag set: the next call with it ends at once.
    EXPECT_EQ(sendAndWait(cancel), SEND_ABORTED);
    EXPECT_EQ(peer.requests(), 10);
    // The abort that saw the flag already set also cleared it.
    EXPECT_FALSE(cancel);
}

// Each bad first reply counts as a failed try, and the request is sent again. The second, good
// reply then succeeds after exactly two requests and with no prompt.
TEST_F(LinkFixture, EveryKindOfFailedReplyIsSentAgain)
{
    Bytes badChecksum = memoryReply(kTag);
    // One bit of byte 8 flips while the length stays the same, so only the checksum check fails.
    badChecksum[8] ^= 0x01;
    Bytes noEnd = memoryReply(kTag);
    noEnd.back() = 0x93;
    struct Case {
        const char *name;
        Bytes first;
    };
    const Case cases[] = {
        {"R_FAIL", memoryReply(kTag, R_FAIL)},
        {"bad checksum", badChecksum},
        {"no end byte", noEnd},
        {"short frame", encodeFrame(R_READ_MEMORY, 0, {})},
        {"other command echoed", encodeReply(R_CONNECTION_STATUS, 0, R_SUCCESS, u32le(0))},
        {"fewer bytes than asked", memoryReply({'V', 'L'})},
        {"count past the frame",
         encodeReply(R_READ_MEMORY, 0, R_SUCCESS, join(join(u32le(kFirmwareTagAddress), u32le(400)), kTag))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        buildReadMemory();
        const int before = peer.requests();
        answerWith({c.first, memoryReply(kTag)});
        std::atomic<bool> cancel{false};
        EXPECT_EQ(sendAndWait(cancel), SEND_SUCCESS);
        EXPECT_EQ(peer.requests() - before, 2);
        EXPECT_EQ(Bytes(reply->data().begin(), reply->data().end()), kTag);
    }
    EXPECT_TRUE(prompter.prompts().empty());
}

// Another command builds its frame from the pump while this one waits. The peer answers correctly
// every time, yet all three tries count as failed, and Cancel ends the call.
TEST_F(LinkFixture, AnotherFrameBuiltDuringTheWaitMakesTheTryFail)
{
    buildReadMemory();
    bool built = false;
    answer = [&](const Bytes &) -> std::optional<Bytes> {
        if (!built) {
            // A handler run by the pump builds a frame of its own while this one waits.
            auto other = std::make_unique<CRemoteCommand>();
            other->m_cCommand = R_CONNECTION_STATUS;
            other->BuildFrame(prompter);
            built = true;
        }
        return memoryReply(kTag);
    };
    std::atomic<bool> cancel{false};
    prompter.answer(PromptAnswer::Cancel);
    EXPECT_EQ(sendAndWait(cancel, 3), SEND_ABORTED);
    EXPECT_EQ(peer.requests(), 3);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{
                                    "Command Failed 3 times\n Do you want to resend again...   \n\nCancel will Abort"});
}

// A silence raises a Retry/Cancel "Hardware not ready" box and does not count toward the failure
// limit: six silences give six boxes but no "Command Failed" box.
TEST_F(LinkFixture, TimeOutsAskAndAreNotCountedAsFailures)
{
    port.timing().timeoutScale = kShortTimeOuts;
    buildReadMemory();
    // Silent six times, then an answer: six Retry prompts and no "Command Failed" box.
    answerWith({{}, {}, {}, {}, {}, {}, memoryReply(kTag)});
    for (int i = 0; i < 6; ++i)
        prompter.answer(PromptAnswer::Retry);
    prompter.scalesAfterPrompts = {kShortTimeOuts, kShortTimeOuts, kShortTimeOuts, kShortTimeOuts, kShortTimeOuts};
    std::atomic<bool> cancel{false};
    EXPECT_EQ(sendAndWait(cancel), SEND_SUCCESS);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>(6, "Hardware not ready"));
    EXPECT_EQ(prompter.prompts()[0].caption, "VORNA Data Transfer");
    EXPECT_EQ(prompter.prompts()[0].buttons, PromptButtons::RetryCancel);

    // Cancel gives 101 and leaves the flag set; the next call returns 100 without sending.
    prompter.clear();
    answerWith({{}});
    prompter.answer(PromptAnswer::Cancel);
    port.timing().timeoutScale = kShortTimeOuts;
    const int before = peer.requests();
    EXPECT_EQ(sendAndWait(cancel), SEND_CANCELLED);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(sendAndWait(cancel), SEND_ABORTED);
    // Only the cancelled call sent a request; the aborted call that followed sent nothing.
    EXPECT_EQ(peer.requests() - before, 1);
}

// Status 0x55 is neither success nor failure. SendAndWait aborts at once with an error box, even
// though a good reply would come next, whereas the helper retries and succeeds silently.
TEST_F(LinkFixture, StatusNeitherSuccessNorFail)
{
    buildReadMemory();
    const Bytes bouncing = memoryReply(kTag, 0x55);
    answerWith({bouncing, memoryReply(kTag)});
    std::atomic<bool> cancel{false};
    EXPECT_EQ(sendAndWait(cancel), SEND_ABORTED);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text, "Hardware Not Ready (port bouncing)");
    EXPECT_EQ(prompter.prompts()[0].caption, "Error");

    // The dialogs' helper counts it as a failed try instead.
    prompter.clear();
    answerWith({bouncing, memoryReply(kTag)});
    CRemoteCmdHelper helper(port, prompter);
    EXPECT_EQ(helper.SendAndWait(*command, reply.get()), SEND_SUCCESS);
    EXPECT_TRUE(prompter.prompts().empty());
}

// The callback sets the flag on the first request and sends nothing. The wait ends without any
// prompt, and the flag is cleared on return.
TEST_F(LinkFixture, ClosedPortAndCancelDuringTheWait)
{
    buildReadMemory();
    std::atomic<bool> cancel{false};
    // The Abort button, pressed while the analyzer keeps silent, ends the wait at once.
    answer = [&](const Bytes &) -> std::optional<Bytes> {
        cancel = true;
        return std::nullopt;
    };
    EXPECT_EQ(sendAndWait(cancel), SEND_ABORTED);
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(prompter.prompts().empty());

    // After Close, each of the two send paths aborts and shows the open-the-port message once.
    ASSERT_EQ(port.Close(prompter), 1);
    EXPECT_EQ(sendAndWait(cancel), SEND_ABORTED);
    EXPECT_EQ(SendRemoteCommand(port, *command, prompter), SEND_ABORTED);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>(2, "Please open the port before starting communication"));
}

// --- connection test ---

TEST_F(LinkFixture, ConnectionTestMessages)
{
    Bytes badChecksum = encodeReply(R_CONNECTION_STATUS, 0, R_SUCCESS, u32le(0));
    // Flips bit 0x40 of byte 7 without changing the frame's length.
    badChecksum[7] ^= 0x40;
    struct Case {
        const char *name;
        Bytes reply;
        int result;
        std::string text;    // empty: silent
        std::string caption;
    };
    // A bad checksum or a bouncing status still returns 1, each with its own box. A success reply
    // with status value 2, or with no status value, returns 0. Silence returns 0 with an empty
    // caption.
    const Case cases[] = {
        {"ready", encodeReply(R_CONNECTION_STATUS, 0, R_SUCCESS, join(u32le(0), u32le(7))), 1, "", ""},
        {"not ready", encodeReply(R_CONNECTION_STATUS, 0, R_SUCCESS, u32le(2)), 0, "Device Not Ready",
         "Remote Device Status"},
        {"bad checksum", badChecksum, 1, "Invalid Checksum recieved", "CheckSum Error"},
        {"R_FAIL", encodeReply(R_CONNECTION_STATUS, 0, R_FAIL, {}), 0, "Hardware Connected - Command Failed", "Error"},
        {"bouncing", encodeReply(R_CONNECTION_STATUS, 0, 0x55, u32le(0)), 1, "Hardware Not Ready (port bouncing)",
         "VORNA Data Transfer"},
        {"other command echoed", encodeReply(R_READ_MEMORY, 0, R_SUCCESS, join(u32le(0), u32le(0))), 0,
         "Command ID Mismatch", "Error"},
        {"no status value", encodeReply(R_CONNECTION_STATUS, 0, R_SUCCESS, {}), 0,
         "Hardware Connected - Command Failed", "Error"},
        {"silent", {}, 0, "Hardware Not Ready", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        answerWith({c.reply});
        // The test waits 100 ms; ten times that where an answer is due, on a loaded machine.
        port.timing().timeoutScale = c.reply.empty() ? 1.0 : 10.0;
        EXPECT_EQ(TestRemoteConnection(port, prompter), c.result);
        if (c.text.empty()) {
            EXPECT_TRUE(prompter.prompts().empty());
        } else {
            ASSERT_EQ(prompter.prompts().size(), 1u);
            EXPECT_EQ(prompter.prompts()[0].text, c.text);
            EXPECT_EQ(prompter.prompts()[0].caption, c.caption);
        }
    }
}

TEST_F(LinkFixture, ConnectionTestOfTheButtonsAndOnAClosedPort)
{
    // Through the helper, a ready reply shows a success box. On a closed port the connection test
    // returns 0 and shows a warning.
    answerWith({encodeReply(R_CONNECTION_STATUS, 0, R_SUCCESS, u32le(0))});
    port.timing().timeoutScale = 10.0;
    CRemoteCmdHelper helper(port, prompter);
    helper.TestConnection();
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text, "Hardware successfully communicating");
    EXPECT_EQ(prompter.prompts()[0].caption, "VORNA Data Transfer");

    prompter.clear();
    ASSERT_EQ(port.Close(prompter), 1);
    EXPECT_EQ(TestRemoteConnection(port, prompter), 0);
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].text, "Please Open the Port");
    EXPECT_EQ(prompter.prompts()[0].caption, "Warning, Port Closed");
}

// --- tag and areas ---

TEST_F(LinkFixture, TagCheckAndAreaAddresses)
{
    // The tag check returns 0 for VLAC and 1 for "4.00". It returns -1 when five failed tries end
    // in Cancel.
    answerWith({memoryReply(kTag)});
    EXPECT_EQ(CheckCalibrationTag(port, prompter), 0);
    answerWith({memoryReply({'4', '.', '0', '0'})});
    EXPECT_EQ(CheckCalibrationTag(port, prompter), 1);
    CRemoteCmdHelper helper(port, prompter);
    EXPECT_EQ(helper.CheckCalibrationTag(), 1);
    answerWith({memoryReply({}, R_FAIL)});
    prompter.answer(PromptAnswer::Cancel);
    EXPECT_EQ(CheckCalibrationTag(port, prompter), -1);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{kFailedFive});

    prompter.clear();
    struct Case {
        const char *name;
        Bytes reply;
        std::uint32_t address;
    };
    // The address is returned only when the first payload byte is kAreaPresent. Any other first
    // byte, or an empty payload, gives 0.
    const Case cases[] = {
        {"present", encodeReply(R_GET_LIBRARY_ADDRESS, 0, R_SUCCESS, join({kAreaPresent}, u32le(0x00A40000))),
         0x00A40000},
        {"absent with an address", encodeReply(R_GET_LIBRARY_ADDRESS, 0, R_SUCCESS, join({1}, u32le(0x00A40000))), 0},
        {"bare 4.0 answer", encodeReply(R_GET_LIBRARY_ADDRESS, 0, R_SUCCESS, {}), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t askedType = 0;
        answer = [&](const Bytes &request) -> std::optional<Bytes> {
            // Byte 6 of the request holds the area type that GetLibraryAddress asked for.
            askedType = request[6];
            return c.reply;
        };
        EXPECT_EQ(GetLibraryAddress(port, AREA_USERS, prompter), c.address);
        EXPECT_EQ(askedType, AREA_USERS);
    }
    EXPECT_TRUE(prompter.prompts().empty());
}
