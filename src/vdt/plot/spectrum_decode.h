#pragma once
// The plot's access to the spectrum codec: one spectrum of a body expanded into count
// rates, refused when the body does not hold it whole.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Spectrum index of a version 4.0/5.0 body; false when the body does not hold it.
bool decodeSpectrum(std::span<const std::uint8_t> body, std::uint8_t index, std::vector<float> &rates);
// The single spectrum of a version-1.0 body.
bool decodeV1Spectrum(std::span<const std::uint8_t> body, std::vector<float> &rates);
// The name of a spectrum's excitation source.
std::string spectrumSourceName(std::uint8_t sourceCode, std::uint8_t index);
