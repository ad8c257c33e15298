#pragma once
// Expansion of the delta-compressed spectra that reading bodies carry into 4000 count
// rates (counts per second), and the names of the excitation sources.
//
// Everything is read from the body through bounds checks: a spectrum whose directory,
// header, counting time or compressed block does not hold together is refused with a
// status (callers show msg::kCheckReceivedData), and nothing is ever written outside the
// caller's output array. No call allocates.

#include "readings/spectrum_format.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

using SpectrumRates = std::array<float, kSpectrumChannels>;
using ExpandedSpectrum = std::array<std::int32_t, kSpectrumChannels>;

// Body offsets of the fields the spectrum code reads.
inline constexpr std::size_t kBodyInfoBlockOffsetField = 12;
inline constexpr std::size_t kBodySpectraOffsetField = 20;
// Information-block offset of the counting time in seconds.
inline constexpr std::size_t kInfoCountingTimeOffset = 16;
// The spectra directory: a count byte, three spare bytes, then one 32-bit offset each.
inline constexpr std::size_t kSpectraDirectoryEntriesOffset = 4;
// A version-1.0 spectrum header; the compressed data follow it.
inline constexpr std::size_t V1_SPECTRUM_HEADER_SIZE = 16;

enum class SpectrumStatus {
    Ok,
    NoSpectrum,          // no spectra directory in the body, or the index is beyond its count
    HeaderOutsideBody,   // the spectrum header does not lie wholly inside the body
    BadChannelCount,     // channel count outside 0..4000
    BadCountingTime,     // counting time 0, negative or not finite
    BadChannelDensity,   // rebinning density 0, negative or not finite
    BlockOutsideBody,    // the compressed block runs past the body or ends before its groups
};

// One spectrum header of a version 4.0/5.0 body, as far as its layout carries it.
struct SPECTRUM_HEADER {
    std::int32_t channelCount = 0;
    std::uint8_t sourceCode = 0;
    std::uint16_t blockLength = 0;   // bytes of compressed data, mode flag included
    float startEnergy = 0;           // keV
    float endEnergy = 0;             // keV
    float channelWidth = 0;          // plot X units per channel
    float countingTime = 0;          // seconds; layouts 1, 2 and 5 only (0 otherwise)
    float channelDensity = 0;        // channels per 0.1 keV; layout 2 only
    float channelOffset = 0;         // channel of energy zero; layout 2 only
    std::size_t dataOffset = 0;      // body offset of the channel data after the header
};

// The single spectrum header of a version-1.0 body.
struct V1_SPECTRUM_HEADER {
    std::int32_t channelCount = 0;
    std::uint16_t blockLength = 0;
    float startEnergy = 0;           // keV
    float channelDensity = 0;        // channels per 0.1 keV (the plot reads it as tenths of a keV)
    std::size_t dataOffset = 0;
};

// Spectrum header size for the body's layout byte (20, 24, 32 or 84); 0 for a body too
// short to hold its layout byte.
std::size_t GetSpectrumHeaderSize(std::span<const std::uint8_t> body);

// Finds spectrum `index` of a version 4.0/5.0 body and reads its header. Checks that the
// directory and the whole header lie inside the body and that the channel count is
// within 0..4000; the channel data are not looked at.
[[nodiscard]] SpectrumStatus ReadSpectrumHeader(std::span<const std::uint8_t> body, std::uint8_t index,
                                                SPECTRUM_HEADER &header);
[[nodiscard]] SpectrumStatus ReadV1SpectrumHeader(std::span<const std::uint8_t> body, V1_SPECTRUM_HEADER &header);

// Stateless; callers make one on the stack for each call.
class CSpectrumCodec {
public:
    virtual ~CSpectrumCodec() = default;

    // Expands spectrum `index` of a version 4.0/5.0 body into count rates. When
    // sourceName is given and the header was found, it receives the source name first.
    // On any status but Ok the output is all zeros.
    [[nodiscard]] SpectrumStatus DecodeSpectrum(std::span<const std::uint8_t> body, std::uint8_t index,
                                                SpectrumRates &rates, std::string_view *sourceName = nullptr) const;
    // Expands and rebins the single spectrum of a version-1.0 body. On any status but Ok
    // the output is all zeros.
    [[nodiscard]] SpectrumStatus DecodeV1Spectrum(std::span<const std::uint8_t> body, SpectrumRates &rates) const;

    // The name of an excitation source code (at most 8 characters); a code without a name
    // of its own is named by the spectrum's index within its reading.
    static std::string_view SourceName(std::uint8_t sourceCode, std::uint8_t index);

    // The steps of a decode, public for the tests.
    //
    // Expands a compressed block (mode flag, then 1000 groups) into 4000 values. False
    // when the block ends before its last group; bytes after the last group are ignored.
    [[nodiscard]] static bool Decompress(std::span<const std::uint8_t> block, ExpandedSpectrum &values);
    // The same one difference at a time, as on a processor without byte shuffles; the
    // tests hold Decompress to it.
    [[nodiscard]] static bool DecompressPlainly(std::span<const std::uint8_t> block, ExpandedSpectrum &values);
    // Channels 0 .. count-1 become value / countingTime; the rest keep their values.
    // Layout 0 and the layouts without a counting time in their header pass the
    // information block's time; layouts 1 and 5 pass the header's own.
    static void ScaleLayout0(SpectrumRates &values, std::int32_t channelCount, float countingTime);
    static void ScaleLayout1(SpectrumRates &values, std::int32_t channelCount, float countingTime);
    // Rebins onto channels of 0.025 keV, smooths, and divides channels 0 .. count-1 by
    // the counting time; the rest keep their values.
    static void RebinLayout2(SpectrumRates &values, std::int32_t channelCount, float countingTime,
                             float channelDensity, float channelOffset);
    // Rebins a version-1.0 spectrum onto channels of 0.025 keV, without smoothing.
    static void RebinV1(SpectrumRates &values, std::int32_t channelCount, float countingTime, float channelDensity);
};
