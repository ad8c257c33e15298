// Uploads against the analyzer-sim program as a user runs it, misbehaving in the ways its
// options name. Whatever the analyzer does, the part is reported updated only when it holds
// the whole image, as the program tells on its error output once the part is finished.

#include "vdtp/firmware_upload.h"
#include "vdtp/messages.h"

#include "support/child_program.h"
#include "upload_rig.h"

#include <csignal>
#include <memory>
#include <numeric>

#ifdef ANALYZER_SIM_PROGRAM

namespace {

const std::string kHardwareNotReady = "Hardware not ready";
const std::string kHardwareNotResponding = "Hardware not responding";
const std::string kUpdated = "label TIX TIX SUCCESSFULLY Updated";

// The programmer's port on the device the program prints, at the line rate of the real one.
struct ProgramRig {
    explicit ProgramRig(std::vector<std::string> args)
        : program(ANALYZER_SIM_PROGRAM, withLineRate(std::move(args)))
    {
        port.setPortName(program.firstLine());
        EXPECT_EQ(port.port().Open(prompter), 1);
        prompter.port = &port.port();
    }
    static std::vector<std::string> withLineRate(std::vector<std::string> args)
    {
        args.insert(args.end(), {"--baud", "115200"});
        return args;
    }

    int upload(const std::string &path, int timeoutMs)
    {
        observer.events.clear();
        machine = std::make_unique<CFirmwareUpload>(port, prompter, loop, observer);
        machine->Start(path, timeoutMs);
        loop.runUntil(*machine, [this] { return machine->finished(); });
        return machine->result();
    }
    bool reportedUpdated() const
    {
        return std::find(observer.events.begin(), observer.events.end(), kUpdated) != observer.events.end();
    }
    // What the analyzer says the part was programmed with ("460 of 460 bytes ... byte sum
    // 0x..."); ends the program.
    std::string programmed()
    {
        port.Disconnect(prompter);
        program.end(SIGTERM);
        const std::string told = program.allStderr();
        const auto from = told.find("TIX programmed: ");
        if (from == std::string::npos)
            return told;
        const std::string line = told.substr(from, told.find('\n', from) - from);
        const auto count = line.find(": ") + 2;
        const auto sum = line.find("byte sum ");
        return line.substr(count, line.find(" bytes written") - count) + " " + line.substr(sum);
    }

    ChildProgram program;
    RigPrompter prompter;
    CProgrammerPort port;
    TestEventLoop loop{port.port()};
    RecordingObserver observer;
    TempDir dir;
    std::unique_ptr<CFirmwareUpload> machine;
};

// What the analyzer says of a part that holds the whole image.
std::string wholeImage(const SimFirmwareImageSpec &spec)
{
    const auto bytes = firmwareImageBytes(spec);
    const unsigned sum = std::accumulate(bytes.begin(), bytes.end(), 0u);
    return formatText("%zu of %zu byte sum 0x%X", bytes.size(), bytes.size(), sum);
}

std::string imageIn(ProgramRig &rig, const SimFirmwareImageSpec &spec)
{
    writeFileBytes(rig.dir.file("tix.tvl"), buildFirmwareImage(spec));
    return rig.dir.file("tix.tvl").string();
}

// A byte clear of the program's next frames, so that no reply carries its frame's by chance.
std::string fixedByteClearOfTheNextFrames()
{
    return formatText("fixed:%u", unsigned(std::uint8_t(currentSequence() + 0x80)));
}

} // namespace

TEST(UploadToTheAnalyzerProgram, AStrayReplyAheadOfTheChecksOwnLeavesAnEchoingAnalyzerEchoing)
{
    // An analyzer that echoes, with a noise reply just before its reply to the check, or the
    // answer to a check given up on coming twice before it. Write 1 of the upload is then
    // lost with a noise reply in its place: only a programmer that still takes the analyzer
    // for one that echoes passes it over, runs into the time-out and sends write 1 again.
    const SimFirmwareImageSpec image{"TIXV", "5.01", 0x10000, 460, 0x10000, 11};
    struct Case {
        const char *what;
        std::vector<std::string> args;
        bool checkGivenUpFirst;
    };
    const Case cases[] = {
        {"noise before the check's reply", {"--noise-before-check", "--lost-write", "1"}, false},
        // The late answer comes after the first check's half second and well within the
        // second's, which has four times the time.
        {"a late answer to a check twice", {"--late-check-twice", "1000", "--lost-write", "1"}, true},
    };
    // Every wait but the first check's has four times its time: the lost write's time-out of
    // 500 ms runs out after 2 s, and no other reply comes near it on a busy machine.
    constexpr double kScale = 4.0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRig rig(c.args);
        const auto path = imageIn(rig, image);
        rig.prompter.scalesAfterPrompts = {kScale, kScale};
        std::vector<std::string> prompts;
        if (c.checkGivenUpFirst) {
            EXPECT_EQ(rig.upload(path, 500), UPLOAD_NOT_CONNECTED);
            prompts.push_back(kHardwareNotResponding);
        } else {
            rig.port.port().timing().timeoutScale = kScale;
        }
        rig.prompter.answer(PromptAnswer::Retry);
        EXPECT_EQ(rig.upload(path, 500), UPLOAD_DONE);
        prompts.push_back(kHardwareNotReady);
        EXPECT_EQ(rig.prompter.texts(), prompts);
        EXPECT_TRUE(rig.reportedUpdated());
        EXPECT_EQ(rig.programmed(), wholeImage(image));
    }
}

TEST(UploadToTheAnalyzerProgram, ASlowAnalyzerThatDoesNotEchoIsProgrammedOnlyWhenNoReplyWasStray)
{
    // An analyzer that does not echo and takes its time: over every programming frame, or
    // over the finish alone, as a flash commit slower than the erase does. With a stray
    // R_SUCCESS ahead of an R_FAIL, every reply after it is taken for the frame after its
    // own, and the finish frame's own reply comes only after the upload took the one before
    // for it: late, whatever the upload measured of the replies before, but within a reply's
    // time-out, and it must be heard.
    struct Case {
        const char *what;
        std::vector<std::string> misbehaviours;
        std::uint32_t size;
        bool programmed;
    };
    const Case cases[] = {
        {"every frame slow", {"--programming-delay", "550"}, 460, true},
        {"every frame slow, a stray reply ahead of an R_FAIL",
         {"--programming-delay", "550", "--stray-before-fail", "2"}, 3 * 230, false},
        {"a slow finish", {"--finish-delay", "900"}, 6000, true},
        {"a slow finish, a stray reply ahead of an R_FAIL midway",
         {"--finish-delay", "900", "--stray-before-fail", "13"}, 6000, false},
    };
    // Longer than any of these answers takes on a busy machine.
    constexpr int kReplyTimeoutMs = 6000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args{"--sequence", fixedByteClearOfTheNextFrames()};
        args.insert(args.end(), c.misbehaviours.begin(), c.misbehaviours.end());
        ProgramRig rig(args);
        const SimFirmwareImageSpec image{"TIXV", "5.01", 0x10000, c.size, 0x10000, 12};
        const int result = rig.upload(imageIn(rig, image), kReplyTimeoutMs);
        if (c.programmed) {
            EXPECT_EQ(result, UPLOAD_DONE);
            EXPECT_TRUE(rig.prompter.prompts().empty()) << rig.prompter.texts().front();
            EXPECT_TRUE(rig.reportedUpdated());
            EXPECT_EQ(rig.programmed(), wholeImage(image));
        } else {
            EXPECT_EQ(result, UPLOAD_REPLIES_UNMATCHED);
            EXPECT_EQ(rig.prompter.texts(), std::vector<std::string>{msg::kRepliesUnmatched});
            EXPECT_FALSE(rig.reportedUpdated());
            EXPECT_NE(rig.programmed(), wholeImage(image));
        }
    }
}

#endif
