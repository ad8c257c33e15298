#pragma once
// What the transfer benchmarks share: their line's rate, the simulated analyzer at that
// rate, and what they print: a transfer's share of the line, or why it failed.

#include "analyzer_sim/analyzer_sim.h"
#include "bench_support.h"
#include "common/scripted_prompter.h"

#include <cstdio>
#include <memory>
#include <string>

namespace bench {

// The line the transfer benchmarks run at: the simulated analyzer writes its replies, and
// with paceRequests takes the program's bytes, no faster than 115200 baud carries them
// (a start and a stop bit with each byte).
inline constexpr int kLineBaud = 115200;
inline constexpr double kLineBytesPerSecond = kLineBaud / 10.0;

// Prints what a transfer moved as a share of the line beside its target; true when the
// share reaches it.
inline bool reportLineShare(const char *what, std::size_t payloadBytes, double seconds, double target)
{
    const double share = double(payloadBytes) / seconds / kLineBytesPerSecond;
    std::printf("%-34s %8zu bytes in %6.2f s: %.3f of the line (target: at least %.2f)%s\n", what, payloadBytes,
                seconds, share, target, bench::targetWord(share >= target, "   UNDER TARGET"));
    return share >= target;
}

// The analyzer answering no faster than the line carries its replies and taking the
// program's frames no faster either; null (after a message) when it did not start.
inline std::unique_ptr<AnalyzerSim> startAnalyzerOnTheLine(SimScenario scenario)
{
    SimOptions options;
    options.paceBaud = kLineBaud;
    options.paceRequests = true;
    auto sim = std::make_unique<AnalyzerSim>(std::move(scenario), options);
    std::string error;
    if (!sim->start(&error)) {
        std::fprintf(stderr, "analyzer-sim did not start: %s\n", error.c_str());
        return nullptr;
    }
    return sim;
}

// Says that a transfer failed, with what the program told its user; the exit status.
inline int transferFailed(const char *what, const ScriptedPrompter &prompter)
{
    std::fprintf(stderr, "%s failed\n", what);
    for (const auto &text : prompter.texts())
        std::fprintf(stderr, "  %s\n", text.c_str());
    return 1;
}

} // namespace bench
