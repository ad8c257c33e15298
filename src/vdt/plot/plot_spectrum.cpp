/*
 * Derives the scales and extents the plot draws by from a spectrum's channel rates.
 */
#include "vdt/plot/plot_spectrum.h"

PlotScales plotScalesFor(int osCode, float largestRate)
{
    PlotScales s;
    if (osCode == 1 || osCode == 2) {
        s.unitsPerKeV = 100;
        // A spectrum without counts has nothing to scale by; keep the largest-rate
        // position of a rate of one count per second.
        const std::int32_t u = largestRate > 0.0f ? saturateToInt(30000.0 / largestRate) : 30000;
        s.unitsPerCps = u > 0 ? u : 1;
    }
    return s;
}

SpectrumExtents measureSpectrum(const std::vector<float> &values, double startX, double channelWidth)
{
    SpectrumExtents e;
    double p = startX;
    for (float r : values) {
        // The x extent is the position of the last channel whose rate times 10000 converts to a
        // positive integer.
        if (saturateToInt(static_cast<double>(r) * 10000.0) > 0)
            e.maxX = saturateToInt(p);
        if (r > e.largestRate)
            e.largestRate = r;
        p += channelWidth;
    }
    return e;
}

std::int32_t yExtentOf(float largestRate, std::int32_t unitsPerCps)
{
    const std::int64_t y = saturateToInt(static_cast<double>(unitsPerCps) * static_cast<double>(largestRate));
    const std::int64_t rem = y % 10;
    // Positive y rounds up to a multiple of 10, 123 to 130; negative y rounds toward zero, -123 to
    // -120.
    std::int64_t up = rem == 0 ? y : y + (y > 0 ? 10 - rem : -rem);
    if (up > std::numeric_limits<std::int32_t>::max())
        up = y - rem;
    return static_cast<std::int32_t>(up);
}
