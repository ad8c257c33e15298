#pragma once
// Bounds-checked views of one reading body. A view is made only from a body whose length
// covers its header and whose every section (with its counts) lies inside that length;
// after that every accessor reads inside the body, whatever its bytes say. A refused body
// gives the reason, which the caller turns into its message for a corrupt reading.

#include "readings/reading_records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class BodyStatus {
    Ok,
    Truncated,          // fewer bytes than the body header, or than the body's own length
    LengthTooShort,     // the length does not cover the body header
    LengthTooLarge,     // above kMaxReadingBodyLength
    InfoOutside,
    DataOutside,
    ResultsOutside,     // the results header or one of its entries
    UserFieldsOutside,  // the section's count or one of its entries
    SpectraOutside,     // the spectra directory, its entries or a spectrum header
    NotARecord,         // a record whose head does not start with the marker
};

// A short English description for logs and test output.
const char *describeBodyStatus(BodyStatus status);

struct DataFieldView {
    std::string name; // up to its NUL (or all 32 bytes); trailing blanks kept
    std::string text;
    float value = 0.0f;
};

struct ResultView {
    std::string name; // up to its NUL (or all 8 bytes)
    float value = 0.0f;
    float error = 0.0f;
    float lodFactor = 0.0f; // 0 in version-1.0 bodies, which have none
};

struct UserFieldView {
    std::string name;
    std::string value;
};

// The same fields as views of the body's bytes, which must outlive them: for readers that
// go through many readings and keep none of their texts.
struct DataFieldRef {
    std::string_view name;
    std::string_view text;
    float value = 0.0f;
};

struct ResultRef {
    std::string_view name;
    float value = 0.0f;
    float error = 0.0f;
    float lodFactor = 0.0f;
};

struct UserFieldRef {
    std::string_view name;
    std::string_view value;
};

// The reading stamp of a current body, read only through the body header's information
// block offset: a body damaged elsewhere still tells which reading it is. Nothing when
// the body is too short for its header or the stamp lies outside the body's length.
std::optional<ReadingStamp> readBodyStamp(std::span<const std::uint8_t> body);

// A body of the current layout (files of version 4.0 and 5.0).
class ReadingBodyView {
public:
    // body starts at the length field and may run on past the body (only length bytes
    // are looked at).
    static BodyStatus check(std::span<const std::uint8_t> body);
    static std::optional<ReadingBodyView> open(std::span<const std::uint8_t> body, BodyStatus *status = nullptr);

    std::span<const std::uint8_t> bytes() const { return m_body; }
    const READING_BODY_HEADER &header() const { return m_header; }
    std::uint32_t length() const { return m_header.length; }
    std::uint32_t number() const { return m_header.readingNumber; }
    std::int32_t modeId() const { return static_cast<std::int32_t>(m_header.modeId); }
    std::uint8_t layout() const { return m_header.layout; }

    std::span<const std::uint8_t, READING_STAMP_SIZE> stamp() const;
    float duration() const;
    float countingTime() const;

    DataFieldView dataField(std::size_t index) const; // index < kDataFieldCount
    DataFieldRef dataFieldRef(std::size_t index) const;

    std::int8_t sequenceCount() const;
    std::int8_t sequencePosition() const;
    std::int8_t unitCode() const;
    // The results header's count byte, signed; a negative count is no results.
    int resultCount() const { return m_resultCount; }
    ResultView result(int index) const; // 0 <= index < resultCount()
    ResultRef resultRef(int index) const;

    // The section's first byte; 0x80 or more counts as 0.
    int userFieldCount() const { return m_userFieldCount; }
    UserFieldView userField(int index) const;
    UserFieldRef userFieldRef(int index) const;

    int spectraCount() const { return m_spectraCount; }
    // Body offset of spectrum n's header; the header (spectrumHeaderSize() bytes) lies
    // inside the body. Its compressed data are the codec's to bound.
    std::uint32_t spectrumHeaderOffset(int index) const;
    std::size_t spectrumHeaderSize() const { return ReadingLayout::SpectrumHeaderSize(layout()); }

private:
    ReadingBodyView() = default;

    std::span<const std::uint8_t> m_body;
    READING_BODY_HEADER m_header;
    int m_resultCount = 0;
    int m_userFieldCount = 0;
    int m_spectraCount = 0;
};

// A record of a current file: the 48-byte head and its body, checked as one.
struct ReadingRecordView {
    READING_HEAD head;
    ReadingBodyView body;

    // The record's bytes must hold the head and exactly the body's length after it
    // (more bytes after the body are allowed and ignored).
    static std::optional<ReadingRecordView> open(std::span<const std::uint8_t> record, BodyStatus *status = nullptr);
};

// A body of the version-1.0 layout (version-1.0 files, and readings of analyzers before
// firmware 4.0).
class ReadingBodyV1View {
public:
    static BodyStatus check(std::span<const std::uint8_t> body);
    static std::optional<ReadingBodyV1View> open(std::span<const std::uint8_t> body, BodyStatus *status = nullptr);

    std::span<const std::uint8_t> bytes() const { return m_body; }
    const READING_BODY_V1 &header() const { return m_header; }
    std::uint32_t length() const { return m_header.length; }
    std::uint32_t number() const { return m_header.readingNumber; }
    std::int32_t modeId() const { return static_cast<std::int32_t>(m_header.modeId); }

    // The 68-byte information block, as a converter copies it.
    std::span<const std::uint8_t> infoBlock() const;
    std::span<const std::uint8_t, READING_STAMP_SIZE> stamp() const;
    float duration() const;
    float countingTime() const;

    // The 8-byte results header (byte 3 is not a unit code here).
    std::span<const std::uint8_t> resultsHeader() const;
    std::int8_t sequenceCount() const;
    std::int8_t sequencePosition() const;
    int resultCount() const { return m_resultCount; }
    ResultView result(int index) const;
    ResultRef resultRef(int index) const;
    // The raw 8 name bytes of result entry index.
    std::span<const std::uint8_t> resultNameBytes(int index) const;

    // The section's first byte, unsigned.
    int userFieldCount() const { return m_userFieldCount; }
    UserFieldView userField(int index) const;
    UserFieldRef userFieldRef(int index) const;
    std::span<const std::uint8_t> userFieldBytes(int index) const; // the 64-byte entry
    // Byte 2 of the user-field section; 1 marks a hidden reading.
    std::uint8_t hiddenFlag() const;

    // The 16-byte spectrum header, and its compressed data when they lie inside the body.
    std::span<const std::uint8_t> spectrumHeader() const;
    std::optional<std::span<const std::uint8_t>> spectrumData() const;
    // The channel count of the spectrum header (its first 32 bits, unsigned).
    std::uint32_t spectrumChannelCount() const;
    // Whether one 32-bit word per channel after the spectrum header would still lie within
    // the largest body a reading may have (kMaxReadingBodyLength). The analyzer's own check
    // of an old reading: the channels are compressed, so the words need not lie inside this
    // body, but a count that reaches past any body is a broken spectrum.
    bool spectrumChannelsFit() const;

private:
    ReadingBodyV1View() = default;

    std::span<const std::uint8_t> m_body;
    READING_BODY_V1 m_header;
    int m_resultCount = 0;
    int m_userFieldCount = 0;
};
