#pragma once
// What the transfer benchmarks share: the simulated analyzer at their line's rate, and
// what they print when a transfer fails instead of a figure.

#include "analyzer_sim/analyzer_sim.h"
#include "bench_support.h"
#include "common/scripted_prompter.h"

#include <cstdio>
#include <memory>
#include <string>

namespace bench {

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
