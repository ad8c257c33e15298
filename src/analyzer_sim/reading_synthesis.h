#pragma once
// Readings described in code and built into the bytes the analyzer sends and reading
// files hold: a body of the current layout (any layout byte), a version-1.0 body, and a
// record (head and body). Used by the simulated analyzer and by every test that needs a
// reading file.

#include "readings/mode_names.h"
#include "readings/reading_records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SyntheticSpectrum {
    // Channel counts; channel 0 always expands to 0, channels beyond the vector are 0.
    std::vector<std::int32_t> channels;
    // Stored channel count; -1 stores the number of channels given.
    std::int32_t channelCount = -1;
    bool modeB = false;
    // Stored as given instead of compressing the channels (for bad spectra).
    std::optional<std::vector<std::uint8_t>> compressed;
    // Written as the stored length field instead of the data's own size.
    std::optional<std::uint16_t> storedLength;

    std::uint8_t sourceCode = FE55;
    float startEnergyKeV = 0.0f;
    float endEnergyKeV = 40.0f;
    float channelWidth = 1.0f;    // plot X units per channel
    float countingTime = 10.0f;   // layouts with a header divisor (1, 2, 5)
    float channelDensity = 4.0f;  // channels per 0.1 keV (layout 2; version-1.0 header)
    float channelOffset = 0.0f;   // layout 2
};

struct SyntheticResult {
    std::string name;         // up to 8 bytes; 8 characters leave no NUL
    float value = 0.0f;
    float error = 0.0f;
    float lodFactor = 0.0f;
};

struct SyntheticDataField {
    std::string name;         // up to 32 bytes each
    std::string text;
    float value = 0.0f;
};

struct SyntheticUserField {
    std::string name;         // up to 32 bytes each
    std::string value;
};

struct SyntheticReading {
    std::uint32_t number = 1;
    std::int32_t modeId = ALLOY_MODE;
    ReadingStamp stamp = encodeReadingStamp({2006, 5, 24, 9, 12, 30});
    float duration = 10.0f;
    float countingTime = 10.0f;
    std::array<SyntheticDataField, kDataFieldCount> dataFields{};
    std::int8_t unitCode = 2;
    std::int8_t sequenceCount = 1;
    std::int8_t sequencePosition = 0;
    std::uint32_t resultsHeaderWord4 = 0; // the results header's unread 32-bit value
    std::vector<SyntheticResult> results;
    std::vector<SyntheticUserField> userFields;
    bool hidden = false;
    std::uint8_t layout = 5;
    std::vector<SyntheticSpectrum> spectra;
    // The head's type byte; by default the reading type of the mode id (0xFF for none).
    std::optional<std::uint8_t> headReadingType;
};

// The body in the current layout of reading.layout: header, information block, data
// block, results, spectra directory, spectrum headers with their data, user fields.
std::vector<std::uint8_t> buildReadingBody(const SyntheticReading &reading);
// The body in the version-1.0 layout: header, information block, results, the first
// spectrum (an empty one when there is none), user fields with the hidden flag.
std::vector<std::uint8_t> buildReadingBodyV1(const SyntheticReading &reading);
// The 48-byte head of a record for the body.
READING_HEAD buildReadingHead(const SyntheticReading &reading);
// Head and current body.
std::vector<std::uint8_t> buildReadingRecord(const SyntheticReading &reading);
// The compressed block a spectrum is stored with.
std::vector<std::uint8_t> compressedSpectrum(const SyntheticSpectrum &spectrum);
