#pragma once
// What the analyzer does with one request frame: the reply it writes and its effect on
// the state. No I/O and no faults here; the simulator around it adds both.

#include "analyzer_sim/sim_state.h"
#include "link/command_codes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct SimAnswer {
    std::vector<std::uint8_t> reply;                      // empty: nothing is answered
    std::string note;                                     // what the analyzer made of it
    std::vector<std::vector<std::uint8_t>> unsolicited;   // frames sent after the reply
    // What the analyzer tells its user after the reply (a firmware part programmed);
    // empty for nearly every request.
    std::string announcement = {};
};

// `frame` is a whole frame as the scanner cut it (end byte in place); its checksum is
// checked here.
SimAnswer answerRequest(SimState &state, std::span<const std::uint8_t> frame);

// The length of the reply to a remote-state frame, status byte and trailer included.
inline constexpr std::size_t kRemoteStateReply = 76;

// The 10-byte reply that carries only a status (R_FAIL replies, and the success of
// commands that return nothing).
std::vector<std::uint8_t> buildStatusReply(std::uint8_t command, std::uint8_t sequence, std::uint8_t status);

// The analyzer's information frame (0xB7), as it sends it when remote operation starts.
std::vector<std::uint8_t> buildAnalyzerInfoFrame(const SimState &state, std::uint8_t sequence);

// A compressed screen (0x81): the image (kScreenImageSize bytes, shorter ones padded with
// 0) run-length encoded, with the status word and display flags.
std::vector<std::uint8_t> buildScreenFrame(std::span<const std::uint8_t> image, std::uint16_t status,
                                           std::uint8_t displayFlags);
// A plain screen (0x82): the 10240-byte image as it is, for the display at kScreenAddress.
std::vector<std::uint8_t> buildPlainScreenFrame(std::span<const std::uint8_t> image);
// The run-length code of a screen image: 0xAA, a 16-bit big-endian count and the value for
// a run; other bytes as they are (0xAA itself always as a run).
std::vector<std::uint8_t> encodeScreenImage(std::span<const std::uint8_t> image);
// A finished reading as the analyzer pushes it (0x94): a status byte and the reading's body.
std::vector<std::uint8_t> buildReadingFrame(const SimReading &reading, std::uint8_t sequence);
