#pragma once
// User-mode images as an analyzer might hold them, made by hand for the read-back tests,
// and the simulated analyzer's user-mode areas.

#include "analyzer_sim/analyzer_sim.h"
#include "readings/mode_names.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// An image of `count` equations "Cu = Fe" (postfix "Fe  ") after a head with the tag, base
// mode and source given, named "Crafted", version "2.0"; `equations` of them are actually there.
inline std::vector<std::uint8_t> craftedImage(const char *tag, int count, int equations,
                                              std::uint8_t baseMode = XRT_ALLOYCUZN_MODE,
                                              std::uint8_t source = XRTUBE)
{
    std::vector<std::uint8_t> image(48, 0);
    std::copy(tag, tag + 4, image.begin());
    std::copy_n("2.0", 3, image.begin() + 4);
    image[12] = 40;
    image[13] = baseMode;
    image[14] = std::uint8_t(count);
    std::copy_n("Crafted", 7, image.begin() + 20);
    image[40] = source;
    for (int i = 0; i < equations; ++i) {
        const std::string eq("\x08\x00\x1D\x00" "Cu\0\0" "\x04\x00" "Fe  ", 14);
        image.insert(image.end(), eq.begin(), eq.end());
    }
    return image;
}

// The bytes an area of the simulated analyzer holds.
inline std::vector<std::uint8_t> areaBytes(AnalyzerSim &sim, std::uint8_t type)
{
    return sim.withState([type](SimState &s) {
        const SimMemoryArea *a = s.findAreaByType(type);
        return std::vector<std::uint8_t>(a->bytes.begin(), a->bytes.begin() + a->used);
    });
}

// Puts an image into an area of the simulated analyzer, the rest of the area erased; false
// when it has no such area or the image does not fit.
inline bool putAreaBytes(AnalyzerSim &sim, std::uint8_t type, const std::vector<std::uint8_t> &image)
{
    return sim.withState([&](SimState &s) { return s.placeImage(type, image); });
}
