/*
 * Each function here refuses every body: both decoders empty the rates and return false, and the
 * source name comes back empty.
 */
#include "vdt/plot/spectrum_decode.h"

bool decodeSpectrum(std::span<const std::uint8_t>, std::uint8_t, std::vector<float> &rates)
{
    rates.clear();
    return false;
}

bool decodeV1Spectrum(std::span<const std::uint8_t>, std::vector<float> &rates)
{
    rates.clear();
    return false;
}

std::string spectrumSourceName(std::uint8_t, std::uint8_t)
{
    return {};
}
