#pragma once
// Delta compression of a spectrum as the analyzer stores it in a reading body: the
// inverse of CSpectrumCodec::Decompress. Used to synthesise readings for the tests and
// for the simulated analyzer.

#include "readings/spectrum_format.h"

#include <cstdint>
#include <span>
#include <vector>

// Returns the compressed block (mode flag byte, then the 1000 groups) that expands to
// the given channels. Channel 0 always expands to 0, so channels[0] is ignored; channels
// beyond the span count as 0 and channels past 4000 are ignored. Each difference takes
// the smallest code of its mode that holds it. modeB selects the mode whose smallest
// code is a one-byte difference (mode A's smallest is "no change", without a payload).
// A block of large differences can exceed the 10000 bytes that the analyzer's blocks
// stay within; the decoder accepts it as long as it lies inside its body.
std::vector<std::uint8_t> encodeSpectrum(std::span<const std::int32_t> channels, bool modeB = false);
