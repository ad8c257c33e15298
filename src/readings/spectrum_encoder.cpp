#include "readings/spectrum_encoder.h"

namespace {

bool fitsSigned(std::int32_t v, int bits)
{
    const std::int64_t limit = std::int64_t{1} << (bits - 1);
    return v >= -limit && v < limit;
}

// Code 0..3 for a difference; the payload is (code + 1) bytes in mode B and
// 0, 1, 2 or 4 bytes in mode A.
int codeFor(std::int32_t d, bool modeB)
{
    if (modeB) {
        if (fitsSigned(d, 8))
            return 0;
        if (fitsSigned(d, 16))
            return 1;
        if (fitsSigned(d, 24))
            return 2;
        return 3;
    }
    if (d == 0)
        return 0;
    if (fitsSigned(d, 8))
        return 1;
    if (fitsSigned(d, 16))
        return 2;
    return 3;
}

int payloadBytes(int code, bool modeB)
{
    static constexpr int kModeA[4] = {0, 1, 2, 4};
    static constexpr int kModeB[4] = {1, 2, 3, 4};
    return modeB ? kModeB[code] : kModeA[code];
}

} // namespace

std::vector<std::uint8_t> encodeSpectrum(std::span<const std::int32_t> channels, bool modeB)
{
    auto channel = [&](std::size_t j) -> std::uint32_t {
        // Value 0 is fixed at 0; value 4000 is dropped by the decoder, so repeating
        // value 3999 gives it the cheapest difference.
        if (j == 0)
            return 0;
        if (j >= kSpectrumChannels)
            j = kSpectrumChannels - 1;
        return j < channels.size() ? static_cast<std::uint32_t>(channels[j]) : 0;
    };

    std::vector<std::uint8_t> out;
    out.reserve(1 + kSpectrumGroups * 17);
    out.push_back(modeB ? 1 : 0);
    std::uint32_t previous = 0;
    std::size_t j = 1;
    for (std::size_t group = 0; group < kSpectrumGroups; ++group) {
        std::int32_t diffs[4];
        std::uint8_t tag = 0;
        for (int slot = 0; slot < 4; ++slot, ++j) {
            const std::uint32_t value = channel(j);
            // The stored difference is the earlier value minus the later one, taken
            // modulo 2^32 as the decoder sums it.
            diffs[slot] = static_cast<std::int32_t>(previous - value);
            previous = value;
            tag = static_cast<std::uint8_t>(tag | (codeFor(diffs[slot], modeB) << (2 * slot)));
        }
        out.push_back(tag);
        for (int slot = 0; slot < 4; ++slot) {
            const int bytes = payloadBytes((tag >> (2 * slot)) & 3, modeB);
            const auto bits = static_cast<std::uint32_t>(diffs[slot]);
            for (int b = bytes - 1; b >= 0; --b)
                out.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
        }
    }
    return out;
}
