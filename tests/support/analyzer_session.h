#pragma once
// A simulated analyzer answering on a pseudo-terminal for one test, from a scenario file.

#include "analyzer_sim/analyzer_sim.h"

#include <memory>
#include <string>

// Null (with the reason in error) when the scenario cannot be read or the analyzer not
// started.
inline std::unique_ptr<AnalyzerSim> startAnalyzerSim(const std::string &scenarioFile, std::string &error)
{
    auto scenario = loadScenarioFile(scenarioFile, &error);
    if (!scenario)
        return nullptr;
    auto sim = std::make_unique<AnalyzerSim>(std::move(*scenario));
    if (!sim->start(&error))
        return nullptr;
    return sim;
}
