#pragma once
// Faulty frames the analyzer can send unasked in remote operation, so the remote control's
// receiver can be shown each fault it must survive: a bad checksum, a wrong end byte, an
// unknown type, a length below or above its type's bounds, a screen for another address,
// a frame split by a pause or cut short, runs of 0 and a run that overfills the image.
// (A hang-up is the simulator stopping.) Every fault but BadChecksum keeps the checksum
// consistent with the bytes sent, so each shows only itself.

#include "analyzer_sim/sim_state.h"

#include <cstdint>
#include <vector>

enum class SimRemoteFault {
    BadChecksum,
    BadEndByte,
    UnknownType,
    LengthBelow,     // one byte below the type's shortest frame
    LengthAbove,     // one byte above the type's longest frame
    OtherAddress,    // a screen (0x81 or 0x82) for the address after the display's
    Split,           // the frame in two halves with a pause between them
    Truncated,       // the first half of the frame only
    ZeroRuns,        // a compressed screen whose code holds runs of 0 and of negative counts
    OverfilledRuns,  // a compressed screen whose run reaches past the image's end
};

struct SimFaultFrames {
    std::vector<std::vector<std::uint8_t>> pieces;
    int pauseMs = 0;   // before each piece after the first
};

// The fault on a frame of `type` (0x81, 0x82, 0x94, 0xA6, 0xA8, 0xB2, 0xB3, 0xB4, 0xB7)
// built from the state as it stands. The screen faults ignore `type`.
SimFaultFrames buildRemoteFault(SimRemoteFault fault, std::uint8_t type, const SimState &state);

// A good frame of `type` as the analyzer would send it now.
std::vector<std::uint8_t> buildRemoteFrame(std::uint8_t type, const SimState &state);
