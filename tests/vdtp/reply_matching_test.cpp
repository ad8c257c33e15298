// Which reply acknowledges which frame of an upload, against analyzers of every kind: one
// that echoes the frame's sequence byte, ones that put another byte there (a fixed one, a
// count of their own, the frame's + 1, random bytes), and lines that repeat replies, bring
// noise, answer late or refuse a frame. An upload ends either with every byte in the part
// and the part reported updated, or with the part not programmed and a message that says
// why: never with a part reported updated that misses a byte.

#include "vdtp/firmware_upload.h"
#include "vdtp/messages.h"

#include "link/pty_peer.h"
#include "upload_rig.h"

#include <memory>
#include <optional>

namespace {

// A 460-byte TIX image: erase, write 1, write 2, finish.
const SimFirmwareImageSpec kImage{"TIXV", "5.01", 0x10000, 460, 0x10000, 9};
// The upload's own reply time-out: longer than any answer takes on a busy machine. A frame
// meant to time out gets no answer until it has been sent again.
constexpr int kReplyTimeoutMs = 4000;
// The analyzer's answer that follows another one, well within a reply's time.
constexpr int kSoonMs = 500;
const std::string kHardwareNotReady = "Hardware not ready";

// Faults on the R_REPROGRAM frames. Each fault is first met by the erase frame, which counts
// it down; the frame each one names is the first to find it due.

// Write 1 times out and is sent again (Retry); the late answer to its first try comes as the
// retry arrives, the answer to the retry while write 2 waits; write 2 is refused a moment
// later.
void lateAnswerThenRefusedWrite(AnalyzerSim &sim)
{
    sim.injectFault({SimFaultKind::HeldUntilNext, 1, 0, R_REPROGRAM, 0, 1});
    sim.injectFault({SimFaultKind::LateReply, 1, kSoonMs, R_REPROGRAM, 0, 1});
    sim.injectFault({SimFaultKind::Fail, 1, kSoonMs / 2, R_REPROGRAM, 0, 1});
}

// Write 1's R_SUCCESS comes again while write 2 waits, ahead of write 2's R_FAIL.
void repeatedAnswerThenRefusedWrite(AnalyzerSim &sim)
{
    sim.injectFault({SimFaultKind::Repeated, 1, kSoonMs, R_REPROGRAM, 0, 1});
    sim.injectFault({SimFaultKind::Fail, 1, 0, R_REPROGRAM, 0, 1});
}

// A well-formed R_SUCCESS reply that answers nothing comes while write 2 waits, ahead of
// write 2's R_FAIL.
void noiseThenRefusedWrite(AnalyzerSim &sim)
{
    sim.injectFault({SimFaultKind::Noise, 1, 50, R_REPROGRAM, 0, 1});
    sim.injectFault({SimFaultKind::Fail, 1, 150, R_REPROGRAM, 0, 1});
}

// Every reply goes out three times, 50 ms apart; write 6 of ten is refused, once copies of
// earlier replies come while frames wait.
void everyReplyThriceAndARefusedWrite(AnalyzerSim &sim)
{
    sim.setReplyCopies(3, 50);
    sim.injectFault({SimFaultKind::Fail, 1, 0, R_REPROGRAM, 0, 6});
}
constexpr std::uint32_t kTenBlocks = 2300;

void refusedWrite(AnalyzerSim &sim)
{
    sim.injectFault({SimFaultKind::Fail, 1, 0, R_REPROGRAM, 0, 1});
}

// Bytes clear of the program's next frames, so that no reply carries its frame's byte by chance.
std::uint8_t clearOfTheNextFrames()
{
    return std::uint8_t(currentSequence() + 0x80);
}

} // namespace

TEST(ReplyMatching, EveryKindOfAnalyzerEndsProgrammedByteForByteOrNotProgrammed)
{
    struct Kind {
        const char *what;
        std::function<void(AnalyzerSim &)> setUp;
        bool programmed; // else: stopped, not programmed, and told why
        std::vector<std::string> prompts;
        int waits; // each frame sent starts the reply timer, and so does each quiet (0: not counted)
        std::uint32_t imageSize = kImage.size;
    };
    const auto fixedByte = [](AnalyzerSim &sim) { sim.setSequenceMode(SimSequenceMode::Fixed, clearOfTheNextFrames()); };
    const auto plusOne = [](AnalyzerSim &sim) { sim.setSequenceMode(SimSequenceMode::FramePlusOne); };
    const auto random = [](AnalyzerSim &sim) { sim.setSequenceMode(SimSequenceMode::Random, 3); };
    const Kind kinds[] = {
        // The check, the erase, two writes and the finish: an echoing analyzer is never waited out.
        {"echoing", [](AnalyzerSim &) {}, true, {}, 5},
        // ... one that does not echo has the line go quiet after the finish.
        {"a fixed byte", fixedByte, true, {}, 6},
        {"its own count", [](AnalyzerSim &sim) { sim.setSequenceMode(SimSequenceMode::OwnCounter, clearOfTheNextFrames()); },
         true, {}, 6},
        {"its own count in step with the program's",
         [](AnalyzerSim &sim) { sim.setSequenceMode(SimSequenceMode::OwnCounter, std::uint8_t(currentSequence() + 1)); },
         true, {}, 5},
        {"the frame's byte + 1", plusOne, true, {}, 6},
        {"random bytes", random, true, {}, 6},
        {"echoing, one write refused", refusedWrite, true, {}, 6},
        {"a fixed byte, one write refused",
         [&](AnalyzerSim &sim) {
             fixedByte(sim);
             refusedWrite(sim);
         },
         true, {}, 7},
        // The check, the erase, write 1 twice, write 2 twice, the finish.
        {"echoing, a late answer to a retried write, a refused write", lateAnswerThenRefusedWrite, true,
         {kHardwareNotReady}, 7},
        // ... and a quiet after write 1, for the answer its other try owes.
        {"random bytes, a late answer to a retried write, a refused write",
         [&](AnalyzerSim &sim) {
             random(sim);
             lateAnswerThenRefusedWrite(sim);
         },
         true, {kHardwareNotReady}, 9},
        {"echoing, a repeated answer, a refused write", repeatedAnswerThenRefusedWrite, true, {}, 6},
        // (A copy of the refused write's R_FAIL may meet its second try: one more try, then.)
        {"echoing, every reply three times, a refused write", everyReplyThriceAndARefusedWrite, true, {}, 0,
         kTenBlocks},
        {"echoing, a noise reply, a refused write", noiseThenRefusedWrite, true, {}, 6},
        {"a fixed byte, every reply three times, a refused write",
         [&](AnalyzerSim &sim) {
             fixedByte(sim);
             everyReplyThriceAndARefusedWrite(sim);
         },
         false, {msg::kRepliesUnmatched}, 0, kTenBlocks},
        {"the frame's byte + 1, a noise reply, a refused write",
         [&](AnalyzerSim &sim) {
             plusOne(sim);
             noiseThenRefusedWrite(sim);
         },
         false, {msg::kRepliesUnmatched}, 0},
        {"random bytes, a repeated answer, a refused write",
         [&](AnalyzerSim &sim) {
             random(sim);
             repeatedAnswerThenRefusedWrite(sim);
         },
         false, {msg::kRepliesUnmatched}, 0},
    };
    SimOptions line;
    line.paceBaud = 115200;
    line.paceRequests = true;
    const std::string success = "label TIX TIX SUCCESSFULLY Updated";
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.what);
        // Every kind starts from the same frame byte, so that a random reply byte never meets
        // its frame's by the chance of how many frames earlier tests sent.
        setSequenceCounter(0);
        UploadRig rig(defaultScenario(AnalyzerGeneration::V5_0), line);
        kind.setUp(rig.sim);
        rig.prompter.answer(PromptAnswer::Retry);
        // An error message stays up a moment while replies go on coming.
        rig.prompter.whileShown = [&](const Prompt &prompt) {
            if (prompt.icon != PromptIcon::Error)
                return;
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            while (std::chrono::steady_clock::now() < until)
                rig.loop.dispatchNext(*rig.upload, std::chrono::milliseconds(50));
        };
        SimFirmwareImageSpec image = kImage;
        image.size = kind.imageSize;
        const int result = rig.run(rig.writeImage("tix.tvl", image), kReplyTimeoutMs);
        EXPECT_EQ(rig.prompter.texts(), kind.prompts);
        const auto &events = rig.observer.events;
        const bool reportedUpdated = std::find(events.begin(), events.end(), success) != events.end();
        const auto tix = rig.part("TIX");
        if (kind.programmed) {
            EXPECT_EQ(result, UPLOAD_DONE);
            EXPECT_TRUE(reportedUpdated);
            EXPECT_EQ(tix.image, firmwareImageBytes(image)) << "every byte in the part";
            EXPECT_TRUE(tix.finished);
        } else {
            EXPECT_EQ(result, UPLOAD_REPLIES_UNMATCHED);
            EXPECT_FALSE(reportedUpdated);
            EXPECT_EQ(events.back(), "finished 105");
        }
        if (kind.waits > 0) {
            EXPECT_EQ(rig.loop.timerStarts(), kind.waits);
        }
    }
}

namespace {

// The programmer's port on a pseudo-terminal whose far end is the test, which answers as an
// analyzer would that puts `byteFor(frame's byte)` in its replies.
struct PeerRig {
    explicit PeerRig(std::function<std::uint8_t(std::uint8_t)> byteFor) : byteFor(std::move(byteFor))
    {
        port.setPortName(peer.slavePath());
        EXPECT_EQ(port.port().Open(prompter), 1);
        writeFileBytes(path, buildFirmwareImage(kImage));
    }

    std::unique_ptr<CFirmwareUpload> start(int timeoutMs = 50000)
    {
        observer.events.clear();
        auto upload = std::make_unique<CFirmwareUpload>(port, prompter, loop, observer);
        upload->Start(path, timeoutMs);
        return upload;
    }
    Bytes reply(const Bytes &frame, std::uint8_t status = R_SUCCESS) const
    {
        return encodeReply(frame[0], byteFor(frame[5]), status, frame[0] == R_CONNECTION_STATUS ? Bytes(8, 0) : Bytes{});
    }
    // Answers the upload's connection check; the erase frame that follows (once the check's
    // wait has ended, when the reply did not carry the check's byte).
    std::optional<Bytes> checkedErase(CFirmwareUpload &upload)
    {
        const auto check = peer.readFrame();
        if (!check)
            return std::nullopt;
        peer.write(reply(*check));
        while (upload.progressCount() == 0 && !upload.finished()) {
            if (!loop.dispatchNext(upload))
                return std::nullopt;
        }
        return peer.readFrame();
    }
    // Answers every frame the upload sends with R_SUCCESS until it has ended; the
    // sub-commands of the R_REPROGRAM frames it sent meanwhile.
    std::vector<std::uint8_t> serve(CFirmwareUpload &upload)
    {
        std::vector<std::uint8_t> steps;
        while (!upload.finished()) {
            if (auto frame = peer.readFrame(100)) {
                steps.push_back((*frame)[6]);
                peer.write(reply(*frame));
            }
            if (!loop.dispatchNext(upload, std::chrono::seconds(5))) {
                ADD_FAILURE() << "the upload waits for nothing";
                break;
            }
        }
        return steps;
    }

    std::function<std::uint8_t(std::uint8_t)> byteFor;
    PtyPeer peer;
    ScriptedPrompter prompter;
    CProgrammerPort port;
    TestEventLoop loop{port.port()};
    RecordingObserver observer;
    TempDir dir;
    std::string path = dir.file("tix.tvl").string();
};

std::uint8_t echoed(std::uint8_t frameByte)
{
    return frameByte;
}

} // namespace

TEST(ReplyMatching, ALateReplyToAFrameGivenUpOnIsPassedOver)
{
    // A first upload gives up on its erase frame at a time-out. In the next one, that frame's
    // late reply, a reply with another command's code and one with a byte no frame carried
    // arrive while the new erase frame is outstanding, and none acknowledges it; its own does.
    PeerRig rig(echoed);
    std::uint8_t givenUp = 0;
    {
        auto first = rig.start(50);
        const auto erase = rig.checkedErase(*first);
        ASSERT_TRUE(erase);
        givenUp = (*erase)[5];
        rig.prompter.answer(PromptAnswer::Cancel);
        ASSERT_TRUE(rig.loop.dispatchNext(*first));
        EXPECT_EQ(first->result(), UPLOAD_TIMEOUT_CANCELLED);
        EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{kHardwareNotReady});
    }
    rig.prompter.clear();

    auto upload = rig.start();
    const auto erase = rig.checkedErase(*upload);
    ASSERT_TRUE(erase);
    ASSERT_EQ((*erase)[6], R_REPROGRAM_ERASE);
    ASSERT_NE((*erase)[5], givenUp);
    const Bytes passedOver[] = {
        encodeReply(R_REPROGRAM, givenUp, R_SUCCESS, {}),                                 // the late reply
        encodeReply(R_CONNECTION_STATUS, (*erase)[5], R_SUCCESS, Bytes(8, 0)),            // another command's code
        encodeReply(R_REPROGRAM, std::uint8_t((*erase)[5] + 0x40), R_SUCCESS, {}),        // noise
    };
    for (const auto &reply : passedOver) {
        rig.peer.write(reply);
        ASSERT_TRUE(rig.loop.dispatchNext(*upload));
        EXPECT_EQ(upload->progressCount(), 16u) << "the erase is still outstanding";
        EXPECT_TRUE(rig.loop.timerArmed());
    }
    rig.peer.write(rig.reply(*erase));
    ASSERT_TRUE(rig.loop.dispatchNext(*upload));
    EXPECT_EQ(upload->progressCount(), 16u + 230u);
    EXPECT_EQ(rig.serve(*upload), (std::vector<std::uint8_t>{R_REPROGRAM_WRITE, R_REPROGRAM_WRITE, R_REPROGRAM_FINISH}));
    EXPECT_EQ(upload->result(), UPLOAD_DONE);
    EXPECT_TRUE(rig.prompter.prompts().empty());
}

TEST(ReplyMatching, AnAnswerFromBeforeDisconnectAndConnectAcknowledgesNoFrameOfTheNextUpload)
{
    // Upload; Cancel while write 1 waits; Disconnect; Connect; upload again: write 1's late
    // R_SUCCESS arrives while the new erase frame waits, ahead of the erase's own R_FAIL.
    struct Case {
        const char *what;
        std::uint8_t (*byteFor)(std::uint8_t);
        int result;
        std::vector<std::uint8_t> steps; // the second upload's R_REPROGRAM frames, when told
        std::vector<std::string> prompts;
    };
    const Case cases[] = {
        // The late answer carries a byte of the connection before: passed over, and the
        // refused erase is sent again.
        {"echoing", echoed, UPLOAD_DONE,
         {R_REPROGRAM_ERASE, R_REPROGRAM_ERASE, R_REPROGRAM_WRITE, R_REPROGRAM_WRITE, R_REPROGRAM_FINISH}, {}},
        // The byte tells nothing: one of the two replies is taken for the erase's, and the
        // other, which no frame waits for, ends the upload before the finish frame.
        {"not echoing", [](std::uint8_t b) { return std::uint8_t(b + 0x40); }, UPLOAD_REPLIES_UNMATCHED, {},
         {msg::kRepliesUnmatched}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PeerRig rig(c.byteFor);
        Bytes write1;
        {
            auto first = rig.start();
            const auto erase = rig.checkedErase(*first);
            ASSERT_TRUE(erase);
            rig.peer.write(rig.reply(*erase));
            ASSERT_TRUE(rig.loop.dispatchNext(*first));
            const auto write = rig.peer.readFrame();
            ASSERT_TRUE(write);
            ASSERT_EQ((*write)[6], R_REPROGRAM_WRITE);
            write1 = *write;
            // The Cancel button, and the dialog closes.
            first->Cancel();
        }
        ASSERT_EQ(rig.port.Disconnect(rig.prompter), 1);
        ASSERT_EQ(rig.port.Connect(rig.prompter), 1);

        auto upload = rig.start();
        const auto erase = rig.checkedErase(*upload);
        ASSERT_TRUE(erase);
        rig.peer.write(rig.reply(write1));
        rig.peer.write(rig.reply(*erase, R_FAIL));
        auto steps = rig.serve(*upload);
        steps.insert(steps.begin(), R_REPROGRAM_ERASE);
        EXPECT_EQ(upload->result(), c.result);
        if (!c.steps.empty()) {
            EXPECT_EQ(steps, c.steps);
        }
        EXPECT_EQ(std::count(steps.begin(), steps.end(), R_REPROGRAM_FINISH), c.result == UPLOAD_DONE ? 1 : 0);
        EXPECT_EQ(rig.prompter.texts(), c.prompts);
    }
}

TEST(ReplyMatching, AfterARetriedFinishTheNextFrameOfAnyKindIsNotAnsweredByTheOtherTry)
{
    // An analyzer that does not echo answers the finish frame late; it is sent again and the
    // late answer acknowledges it. The line goes quiet before the upload ends, and the answer
    // to the finish frame's retry (an R_FAIL: the part is finished already) comes meanwhile;
    // the Test button's frame that follows is answered by its own reply.
    UploadRig rig;
    rig.sim.setSequenceMode(SimSequenceMode::FramePlusOne);
    rig.sim.injectFault({SimFaultKind::HeldUntilNext, 1, 0, R_REPROGRAM, 0, 3});
    rig.sim.injectFault({SimFaultKind::LateReply, 1, kSoonMs, R_REPROGRAM, 0, 3});
    rig.prompter.answer(PromptAnswer::Retry);
    ASSERT_EQ(rig.run(rig.writeImage("tix.tvl", kImage), kReplyTimeoutMs), UPLOAD_DONE)
        << testing::PrintToString(rig.prompter.texts());
    EXPECT_EQ(rig.loop.timerStarts(), 7) << "the check, the erase, two writes, the finish twice, the quiet";
    EXPECT_EQ(rig.part("TIX").image, firmwareImageBytes(kImage));

    CConnectionTest test(rig.port, rig.prompter, rig.loop);
    std::optional<bool> outcome;
    test.Start(CConnectionTest::Mode::Test, [&](bool ok) { outcome = ok; });
    rig.loop.runUntil(test, [&] { return outcome.has_value(); });
    EXPECT_EQ(outcome, true);
    EXPECT_EQ(rig.prompter.texts(), (std::vector<std::string>{kHardwareNotReady,
                                                               "SH4 successfully communicating\r\nResult: SUCCESS"}));
    EXPECT_EQ(rig.loop.timerStarts(), 8) << "the test's frame at once";
    EXPECT_EQ(rig.requests(R_CONNECTION_STATUS).size(), 2u);
}

TEST(ReplyMatching, AnAnalyzerTakenToEchoFromTheCheckAloneIsToldHowToBeHeard)
{
    // An analyzer that puts one fixed byte in its replies, and the check's frame carries that
    // byte: it is taken for one that echoes, and its replies to the erase frame are passed
    // over. The time-out's box says how to have them heard; after Cancel, Disconnect and
    // Connect the upload programs the part.
    UploadRig rig;
    rig.sim.setSequenceMode(SimSequenceMode::Fixed, std::uint8_t(currentSequence() + 1));
    const auto path = rig.writeImage("tix.tvl", kImage);
    rig.prompter.answer(PromptAnswer::Cancel);
    EXPECT_EQ(rig.run(path, kReplyTimeoutMs), UPLOAD_TIMEOUT_CANCELLED);
    ASSERT_EQ(rig.prompter.prompts().size(), 1u);
    EXPECT_EQ(rig.prompter.prompts()[0].text, msg::kHardwareNotReadyRepliesUnheard);
    EXPECT_EQ(rig.prompter.prompts()[0].buttons, PromptButtons::RetryCancel);
    EXPECT_EQ(rig.prompter.prompts()[0].caption, "VORNA Data Transfer");

    ASSERT_EQ(rig.port.Disconnect(rig.prompter), 1);
    ASSERT_EQ(rig.port.Connect(rig.prompter), 1);
    rig.prompter.clear();
    EXPECT_EQ(rig.run(path, kReplyTimeoutMs), UPLOAD_DONE);
    EXPECT_TRUE(rig.prompter.prompts().empty()) << rig.prompter.texts().front();
    EXPECT_EQ(rig.part("TIX").image, firmwareImageBytes(kImage));
}
