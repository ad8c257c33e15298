// analyzer-sim: the simulated analyzer as a console program. It prints the device path of
// its pseudo-terminal on the first line, then answers until SIGINT or SIGTERM.

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/sim_firmware_image.h"
#include "link/command_codes.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The text is kept in step with the options that main accepts.
void usage(std::FILE *out)
{
    std::fputs("usage: analyzer-sim [--scenario FILE] [--generation 3.5|4.0|5.0] [--link PATH]\n"
               "                    [--baud RATE] [--log FILE] [--sequence MODE] [--copies N[:MS]]\n"
               "                    [misbehaviours below]\n"
               "       analyzer-sim --demo-firmware FOLDER\n"
               "\n"
               "  --scenario FILE    the analyzer's state (JSON); without it an analyzer of the\n"
               "                     given generation (default 5.0) with no readings\n"
               "  --link PATH        make PATH a symbolic link to the device (removed on exit)\n"
               "  --baud RATE        send replies, and take requests, no faster than a line of\n"
               "                     RATE baud carries them\n"
               "  --log FILE         write every frame in and out to FILE\n"
               "  --sequence MODE    what the replies carry as their sequence byte: echo (the\n"
               "                     request's, as the instrument does; the default), fixed:N,\n"
               "                     counter:N (its own count from N), plus-one (the request's\n"
               "                     + 1) or random:SEED\n"
               "  --copies N[:MS]    send every reply N times, MS milliseconds apart (default 50)\n"
               "  --demo-firmware FOLDER\n"
               "                     write a firmware image (.tvl) for each part of the analyzer\n"
               "                     (TIX, SH4, FPGA) into FOLDER, print their paths and end\n"
               "\n"
               "Misbehaviours for the firmware programmer (a noise reply is a well-formed R_SUCCESS\n"
               "reply of the request's command that answers nothing: its sequence byte is the\n"
               "request's + 0x80):\n"
               "  --noise-before-check      every connection check's reply comes 50 ms after a\n"
               "                            noise reply\n"
               "  --late-check-twice MS     the first connection check is answered MS ms late,\n"
               "                            and the answer comes again 50 ms later\n"
               "  --programming-delay MS    every erase, write and finish frame is answered MS ms\n"
               "                            after it came, one frame at a time\n"
               "  --finish-delay MS         every finish frame is answered MS ms after it came,\n"
               "                            in place of --programming-delay (a slow commit)\n"
               "  --lost-write N            write frame N of the next upload is dropped, not\n"
               "                            acted on, and a noise reply comes in place of its\n"
               "                            answer\n"
               "  --stray-before-fail N     write frame N of the next upload is refused: a noise\n"
               "                            reply comes first, its R_FAIL 50 ms later\n"
               "  (write frame N is the N-th frame after the erase, counted as they come)\n"
               "\n"
               "Misbehaviours for the remote control:\n"
               "  --late-release MS         every release of remote operation is answered MS ms\n"
               "                            late; the frames that come meanwhile wait\n"
               "\n"
               "The first line of output is the device path to open. What the analyzer is\n"
               "programmed with is told on the error output as each upload finishes.\n",
               out);
}

// A whole number from min to max, all of text.
bool parseNumber(std::string_view text, long min, long max, long &value)
{
    // Copied because a string_view need not end in NUL. The end pointer must reach the copy's NUL,
    // so "12x" and "" are refused. strtol skips leading whitespace, so " 5" passes. A number too
    // large for long comes back clamped and then fails the range check.
    const std::string copy(text);
    char *end = nullptr;
    value = std::strtol(copy.c_str(), &end, 10);
    return !copy.empty() && end && *end == '\0' && value >= min && value <= max;
}

// "echo", "fixed:N", "counter:N", "plus-one" or "random:SEED".
bool parseSequenceMode(std::string_view text, SimSequenceMode &mode, std::uint8_t &value)
{
    // name is the whole text when there is no colon, since substr with npos takes everything.
    const auto colon = text.find(':');
    const std::string_view name = text.substr(0, colon);
    long number = 0;
    // The number after a colon must be 0 to 255. It is checked before the name, so "bogus:300"
    // fails here.
    if (colon != std::string_view::npos && !parseNumber(text.substr(colon + 1), 0, 255, number))
        return false;
    value = std::uint8_t(number);
    // Exactly fixed, counter and random need a value: "fixed" alone and "echo:3" are both refused.
    // Without a colon, value becomes 0.
    const bool takesValue = name == "fixed" || name == "counter" || name == "random";
    if (takesValue != (colon != std::string_view::npos))
        return false;
    if (name == "echo")
        mode = SimSequenceMode::Echo;
    else if (name == "fixed")
        mode = SimSequenceMode::Fixed;
    else if (name == "counter")
        mode = SimSequenceMode::OwnCounter;
    else if (name == "plus-one")
        mode = SimSequenceMode::FramePlusOne;
    else if (name == "random")
        mode = SimSequenceMode::Random;
    else
        return false;
    return true;
}

// "N" or "N:MS".
bool parseCopies(std::string_view text, int &copies, int &gapMs)
{
    // Gives 1 to 100 copies, with a gap of 0 to 60000 ms that defaults to 50. For example "3"
    // gives 3 copies 50 ms apart and "3:0" gives them back to back. Neither output changes unless
    // both parts parse.
    const auto colon = text.find(':');
    long n = 0;
    long ms = 50;
    if (!parseNumber(text.substr(0, colon), 1, 100, n))
        return false;
    if (colon != std::string_view::npos && !parseNumber(text.substr(colon + 1), 0, 60000, ms))
        return false;
    copies = int(n);
    gapMs = int(ms);
    return true;
}

// The programmer's misbehaviours that take a number, each a fault met once.
struct ProgrammerMisbehaviour {
    // A row of kMisbehaviours: main finds the row by its option text and turns its number into one
    // SimFault.
    const char *option;
    SimFaultKind kind;
    std::uint8_t command;
    bool numberIsFrame; // the number is a write frame's, else a delay in ms
};
// The gap before the noise reply or the R_FAIL in frame-numbered faults, and the delay of the
// noise before every check.
constexpr int kMisbehaviourGapMs = 50;
constexpr ProgrammerMisbehaviour kMisbehaviours[] = {
    {"--late-check-twice", SimFaultKind::LateTwice, R_CONNECTION_STATUS, false},
    {"--lost-write", SimFaultKind::NoiseInPlace, R_REPROGRAM, true},
    {"--stray-before-fail", SimFaultKind::StrayBeforeFail, R_REPROGRAM, true},
};

// Accepts 1 to 10000000; zero, which SimOptions reads as unpaced, cannot be given here.
bool parseBaud(const char *text, int &baud)
{
    long value = 0;
    if (!parseNumber(text, 1, 10000000, value))
        return false;
    baud = int(value);
    return true;
}

} // namespace

// Reads the arguments into SimOptions, sequence and copy settings and a list of faults. Then it
// builds the scenario, blocks the stop signals, and configures the simulator fully before start().
// After that it prints the device path and waits for a signal before stop().
int main(int argc, char **argv)
{
    std::string scenarioPath;
    std::string generation = "5.0";
    SimOptions options;
    SimSequenceMode sequenceMode = SimSequenceMode::Echo;
    std::uint8_t sequenceValue = 0;
    int copies = 1;
    int copyGapMs = 0;
    std::vector<SimFault> faults;
    bool noiseBeforeCheck = false;
    int programmingDelayMs = 0;
    int finishDelayMs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and advances i past it. A missing value ends the program at once
        // with status 2.
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "analyzer-sim: %s needs a value\n", name);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--scenario") {
            scenarioPath = value("--scenario");
        } else if (arg == "--generation") {
            generation = value("--generation");
        } else if (arg == "--link") {
            options.linkPath = value("--link");
        } else if (arg == "--log") {
            options.logPath = value("--log");
        } else if (arg == "--baud") {
            if (!parseBaud(value("--baud"), options.paceBaud)) {
                std::fprintf(stderr, "analyzer-sim: --baud needs a positive whole number\n");
                return 2;
            }
            // A baud rate paces both directions: replies out and requests in.
            options.paceRequests = true;
        } else if (arg == "--sequence") {
            if (!parseSequenceMode(value("--sequence"), sequenceMode, sequenceValue)) {
                std::fprintf(stderr, "analyzer-sim: --sequence needs echo, fixed:N, counter:N, plus-one or random:SEED\n");
                return 2;
            }
        } else if (arg == "--copies") {
            if (!parseCopies(value("--copies"), copies, copyGapMs)) {
                std::fprintf(stderr, "analyzer-sim: --copies needs N (1 to 100) or N:MS\n");
                return 2;
            }
        } else if (arg == "--noise-before-check") {
            noiseBeforeCheck = true;
        } else if (arg == "--programming-delay" || arg == "--finish-delay") {
            long ms = 0;
            // One parse serves both options; the name picks the variable, and a repeated option
            // keeps its last value.
            if (!parseNumber(value(arg.c_str()), 0, 60000, ms)) {
                std::fprintf(stderr, "analyzer-sim: %s needs MS (0 to 60000)\n", arg.c_str());
                return 2;
            }
            (arg == "--finish-delay" ? finishDelayMs : programmingDelayMs) = int(ms);
        } else if (const auto *misbehaviour = std::find_if(std::begin(kMisbehaviours), std::end(kMisbehaviours),
                                                           [&](const auto &m) { return arg == m.option; });
                   misbehaviour != std::end(kMisbehaviours)) {
            long number = 0;
            // Frame numbers run from 1 to 1000000 and delays from 0 to 60000 ms.
            if (!parseNumber(value(misbehaviour->option), misbehaviour->numberIsFrame ? 1 : 0,
                             misbehaviour->numberIsFrame ? 1000000 : 60000, number)) {
                std::fprintf(stderr, "analyzer-sim: %s needs %s\n", misbehaviour->option,
                             misbehaviour->numberIsFrame ? "a write frame's number N (1 or more)" : "MS (0 to 60000)");
                return 2;
            }
            SimFault fault;
            fault.kind = misbehaviour->kind;
            fault.command = misbehaviour->command;
            // The erase is the first frame of its command: write N comes after N of them.
            fault.after = misbehaviour->numberIsFrame ? int(number) : 0;
            // Frame-numbered faults use the fixed 50 ms gap. For --late-check-twice the number is
            // the lateness, and value stays 0, so the repeat comes at LateTwice's default.
            fault.delayMs = misbehaviour->numberIsFrame ? kMisbehaviourGapMs : int(number);
            faults.push_back(fault);
        } else if (arg == "--late-release") {
            long ms = 0;
            if (!parseNumber(value("--late-release"), 0, 60000, ms)) {
                std::fprintf(stderr, "analyzer-sim: --late-release needs MS (0 to 60000)\n");
                return 2;
            }
            SimFault fault;
            fault.kind = SimFaultKind::LateReply;
            // With times at INT_MAX, every release is answered late, while param '0' leaves the
            // other R_REMOTE_CONTROL requests alone.
            fault.times = std::numeric_limits<int>::max();
            fault.delayMs = int(ms);
            fault.command = R_REMOTE_CONTROL;
            fault.param = '0';   // the release; the requests are answered at once
            faults.push_back(fault);
        } else if (arg == "--demo-firmware") {
            // Writes the images and ends at once. Options before it have no effect, and arguments
            // after it are never read.
            const std::string folder = value("--demo-firmware");
            std::vector<std::string> written;
            std::string error;
            if (!writeDemoFirmwareImages(folder, &written, &error)) {
                std::fprintf(stderr, "analyzer-sim: %s\n", error.c_str());
                return 1;
            }
            for (const auto &path : written)
                std::printf("%s\n", path.c_str());
            return 0;
        } else if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "analyzer-sim: unknown argument %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }

    std::string error;
    std::optional<SimScenario> scenario;
    // A scenario file wins, and --generation is then not even checked; loadScenarioFile writes its
    // reason into error.
    if (!scenarioPath.empty()) {
        scenario = loadScenarioFile(scenarioPath, &error);
    } else if (const auto parsed = parseGeneration(generation)) {
        scenario = defaultScenario(*parsed);
    } else {
        error = "--generation needs 3.5, 4.0 or 5.0";
    }
    if (!scenario) {
        std::fprintf(stderr, "analyzer-sim: %s\n", error.c_str());
        return 1;
    }

    // The signals are taken by sigwait below; blocked before the simulator's thread starts,
    // they stay blocked there too, so they always reach this thread.
    sigset_t signals;
    // SIGHUP is blocked and waited for as well, so it also ends the program through stop().
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Runs on the simulator's thread and writes to the error output, keeping the standard output
    // for the device path alone.
    options.announce = [](const std::string &line) { std::fprintf(stderr, "analyzer-sim: %s\n", line.c_str()); };
    AnalyzerSim sim(std::move(*scenario), options);
    // Every setting is made before start(), so the first request already meets it. The programming
    // delay applies to R_REPROGRAM, and a finish delay of 0 leaves finish frames under it.
    sim.setSequenceMode(sequenceMode, sequenceValue);
    sim.setReplyCopies(copies, copyGapMs);
    sim.setReplyDelay(R_REPROGRAM, programmingDelayMs);
    sim.setFinishDelay(finishDelayMs);
    // The noise before every check comes after the first check's own misbehaviour.
    for (const SimFault &fault : faults)
        sim.injectFault(fault);
    if (noiseBeforeCheck)
        sim.injectFault(
            {SimFaultKind::NoiseBefore, std::numeric_limits<int>::max(), kMisbehaviourGapMs, R_CONNECTION_STATUS});
    if (!sim.start(&error)) {
        std::fprintf(stderr, "analyzer-sim: %s\n", error.c_str());
        return 1;
    }
    // The flush sends the path out at once even when the standard output is a pipe, where it would
    // otherwise be buffered.
    std::printf("%s\n", sim.devicePath().c_str());
    std::fflush(stdout);
    if (!options.linkPath.empty())
        std::fprintf(stderr, "analyzer-sim: %s -> %s\n", options.linkPath.c_str(), sim.devicePath().c_str());

    int received = 0;
    // Returns on any of the three blocked signals; which one came does not matter, as each leads
    // to stop(), which closes the pseudo-terminal and removes the link.
    sigwait(&signals, &received);
    sim.stop();
    return 0;
}
