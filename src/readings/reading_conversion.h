#pragma once
// Conversion of a version-1.0 body (a version-1.0 file's, or a reading from an analyzer
// before firmware 4.0) into one record of the current layout 5.

#include "readings/reading_body.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

class Prompter;

// Layout-5 offsets of a converted body.
inline constexpr std::uint32_t kConvertedInfoOffset = READING_BODY_HEADER_SIZE;                 // 44
inline constexpr std::uint32_t kConvertedDataOffset = kConvertedInfoOffset + 128;               // 172
inline constexpr std::uint32_t kConvertedResultsOffset = kConvertedDataOffset + kConvertedDataBlockSize; // 460
inline constexpr std::uint8_t kConvertedLayout = 5;
inline constexpr float kConvertedStartEnergy = 100.0f; // spectrum header offset 12
inline constexpr float kConvertedChannelWidth = 25.0f; // spectrum header offset 16

// Builds the record (48-byte head and body) into record and returns Ok. An old body
// counts its user fields in an unsigned byte, up to 255; the record keeps the first
// kMaxCurrentUserFields of them, since its own readers would take a larger count as none,
// and userFieldsLeftOut (when given) tells how many were left out. The old body is
// first checked with ReadingBodyV1View; its spectrum data must lie inside it and its
// channel count must fit (ReadingBodyV1View::spectrumChannelsFit) too. A body
// that is refused, or whose converted form would exceed kMaxReadingBodyLength, leaves
// record untouched. An unknown mode id shows the vocabulary's message through prompter
// and gives the type byte 0xFF.
BodyStatus convertBodyV1(std::span<const std::uint8_t> oldBody, std::uint8_t hiddenFlag, Prompter &prompter,
                         std::vector<std::uint8_t> &record, int *userFieldsLeftOut = nullptr);

// The readings whose user fields past kMaxCurrentUserFields a download or a file
// conversion left out, gathered so the user is told once at the end.
class UserFieldLosses {
public:
    void note(std::uint32_t readingNumber, int leftOut);
    bool empty() const { return m_losses.empty(); }
    // Which reading lost how many; a long list names its first readings and counts the rest.
    std::string message() const;

private:
    std::vector<std::pair<std::uint32_t, int>> m_losses;
};
