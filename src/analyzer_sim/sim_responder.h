#pragma once
// What the analyzer does with one request frame: the reply it writes and its effect on
// the state. No I/O and no faults here; the simulator around it adds both.

#include "analyzer_sim/sim_state.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct SimAnswer {
    std::vector<std::uint8_t> reply;                      // empty: nothing is answered
    std::string note;                                     // what the analyzer made of it
    std::vector<std::vector<std::uint8_t>> unsolicited;   // frames sent after the reply
};

// `frame` is a whole frame as the scanner cut it (end byte in place); its checksum is
// checked here.
SimAnswer answerRequest(SimState &state, std::span<const std::uint8_t> frame);

// The 10-byte reply that carries only a status (R_FAIL replies, and the success of
// commands that return nothing).
std::vector<std::uint8_t> buildStatusReply(std::uint8_t command, std::uint8_t sequence, std::uint8_t status);

// The analyzer's information frame (0xB7), as it sends it when remote operation starts.
std::vector<std::uint8_t> buildAnalyzerInfoFrame(const SimState &state, std::uint8_t sequence);
