#pragma once
// One spectrum loaded into a plot, and the integer logical units the plot draws in.

#include "common/numeric.h"
#include "vdt/framework/plot_request.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// A colour as the settings and palette keep it: red in the low byte.
using PlotColor = std::uint32_t;

struct PLOT_SPECTRUM {
    std::vector<float> values;         // count rates, counts per second; size = channel count
    float m_fStartEnergy = 0.0f;       // keV
    float m_fEndEnergy = 0.0f;         // keV
    std::int32_t m_nChannels = 0;
    float m_fChannelWidth = 0.0f;      // X units per channel
    std::string m_szSource;            // at most 11 characters
    std::int32_t m_nMaxX = 0;          // X extent, X units
    std::int32_t m_nMaxY = 0;          // Y extent, Y units
    std::uint32_t m_nReading = 0;      // 0 marks the difference spectrum
    bool m_bShown = false;             // shown by the last screen drawing
    ReadingStamp m_stamp{};
    PlotColor m_color = 0;
    PLOT_READING_ID m_id{};
    std::string m_strPath;             // the reading file it came from (empty for the difference)
};

// The plot's logical units per keV and per count per second. Operating-system codes 1
// and 2 used coarser units, scaled so that the largest rate lands at 30000; every other
// system (this one included) keeps 1000 and 10000.
struct PlotScales {
    std::int32_t unitsPerKeV = 1000;
    std::int32_t unitsPerCps = 10000;
};
PlotScales plotScalesFor(int osCode, float largestRate);

// The extents of one spectrum: the X of its last channel with a rate of at least 0.0001
// (counting from startX in steps of the channel width) and its largest rate.
struct SpectrumExtents {
    std::int32_t maxX = 0;
    float largestRate = 0.0f;
};
SpectrumExtents measureSpectrum(const std::vector<float> &values, double startX, double channelWidth);

// The Y extent of a largest rate: rate in Y units, raised to the next multiple of 10.
std::int32_t yExtentOf(float largestRate, std::int32_t unitsPerCps);
