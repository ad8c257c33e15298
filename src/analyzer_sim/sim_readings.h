#pragma once
// Reading bodies for the simulated analyzer, from a scenario's description of a reading,
// in the body layout of the analyzer's generation.

#include "analyzer_sim/sim_json_reader.h"
#include "analyzer_sim/sim_state.h"

// Reads the body-describing keys of one reading (everything but id, number, mode and
// stamp, which the scenario reads) and builds reading.body. A "body" key gives the bytes
// as they stand, for readings the programs must refuse.
bool readSimReadingBody(JsonObjectReader &spec, AnalyzerGeneration generation, SimReading &reading, SimParseStatus &status);
