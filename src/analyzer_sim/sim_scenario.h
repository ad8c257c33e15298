#pragma once
// A scenario: the analyzer's state described in a small JSON text, so that a test or a
// demo can stand up an analyzer of any generation with its readings, memory areas and
// firmware parts. Unknown keys and wrong types are errors, reported with the key's path.

#include "analyzer_sim/sim_state.h"

#include <optional>
#include <string>
#include <string_view>

struct SimScenario {
    std::string description;
    SimState state;
};

// nullopt and *error set ("readings[2].mode: expected a number") when the text is not a
// valid scenario.
std::optional<SimScenario> parseScenario(std::string_view text, std::string *error);
std::optional<SimScenario> loadScenarioFile(const std::string &path, std::string *error);

// The analyzer of a generation with its standard areas, firmware tag and version text,
// and no readings: what an empty scenario gives.
SimScenario defaultScenario(AnalyzerGeneration generation);
