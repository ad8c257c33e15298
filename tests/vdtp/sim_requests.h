#pragma once
// What the simulated analyzer received and holds, as the programmer's tests look at it.

#include "analyzer_sim/analyzer_sim.h"

#include <cstdint>
#include <string>
#include <vector>

// The frames the analyzer received, in order; only those of `command` when given.
inline std::vector<std::vector<std::uint8_t>> receivedFrames(const AnalyzerSim &sim, std::uint8_t command = 0)
{
    std::vector<std::vector<std::uint8_t>> frames;
    for (const auto &entry : sim.log()) {
        if (entry.kind == SimLogEntry::Kind::Request && (command == 0 || entry.command == command))
            frames.push_back(entry.bytes);
    }
    return frames;
}

// The sub-commands of the R_REPROGRAM frames received.
inline std::vector<std::uint8_t> reprogramSteps(const AnalyzerSim &sim)
{
    std::vector<std::uint8_t> steps;
    for (const auto &frame : receivedFrames(sim, R_REPROGRAM))
        steps.push_back(frame.size() > 6 ? frame[6] : 0);
    return steps;
}

// A firmware part as the analyzer holds it now.
inline SimFirmwarePart firmwarePart(AnalyzerSim &sim, const std::string &name)
{
    return sim.withState([&](SimState &s) {
        for (const auto &part : s.firmware)
            if (part.name == name)
                return part;
        return SimFirmwarePart{};
    });
}
