#pragma once
// Sizes of the compressed spectra that reading bodies carry.

#include <cstddef>

// Channels of an expanded spectrum; every compressed block expands to exactly this many.
inline constexpr std::size_t kSpectrumChannels = 4000;
// Groups of one tag byte and four differences in a compressed block.
inline constexpr std::size_t kSpectrumGroups = 1000;
// The analyzer keeps a compressed block (mode flag included) within this many bytes.
inline constexpr std::size_t kAnalyzerSpectrumBlockBytes = 10000;
