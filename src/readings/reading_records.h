#pragma once
// The records of a reading file (.vdt) and of a reading body, each with its size and one
// read/write pair. Readers take a ByteReader positioned at the record and leave it after
// it; a short source fails the reader (check ok() once per record). Writers append the
// record's exact bytes, so read then write gives back the bytes that were read.
//
// Text fields are kept as their raw fixed-width bytes: bytes after a field's NUL survive
// a rewrite, and fixedFieldText() gives the text (up to the NUL, or the whole field when
// it has none).

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "readings/reading_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// --- fixed-width text fields ---

template <std::size_t N>
std::string fixedFieldText(const std::array<char, N> &field)
{
    std::size_t length = 0;
    while (length < N && field[length] != '\0')
        ++length;
    return std::string(field.data(), length);
}

// At most N - 1 characters, zeros after them: the field always holds its terminating NUL.
template <std::size_t N>
void setFixedFieldText(std::array<char, N> &field, std::string_view text)
{
    field.fill('\0');
    const std::size_t length = text.size() < N ? text.size() : N - 1;
    for (std::size_t i = 0; i < length; ++i)
        field[i] = text[i];
}

// --- date-times ---

// A calendar date and time of day, as the analyzer and the file header carry them.
struct CivilDateTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const CivilDateTime &) const = default;
};

// Valid dates run from the year 100 to 9999, as the stored OLE dates allow.
bool isValidCivilDateTime(const CivilDateTime &dt);

// The 12-byte date-time of the file header: an OLE date (days since 30 December 1899,
// the fraction being the time of day) followed by a 32-bit status.
inline constexpr std::size_t OLE_DATE_TIME_SIZE = 12;
inline constexpr std::int32_t kOleDateTimeValid = 0;
inline constexpr std::int32_t kOleDateTimeInvalid = 1;
inline constexpr std::int32_t kOleDateTimeNull = 2;

struct OLE_DATE_TIME {
    double date = 0.0;
    std::int32_t status = kOleDateTimeValid;
};

OLE_DATE_TIME readOleDateTime(ByteReader &r);
void writeOleDateTime(ByteWriter &w, const OLE_DATE_TIME &dt);

// An invalid civil date-time gives date 0 with the invalid status.
OLE_DATE_TIME makeOleDateTime(const CivilDateTime &dt);
// False for a date outside the years 100..9999 or not a finite number. Times are
// rounded to the nearest second. Days before the epoch count downwards with the time
// of day as a positive fraction (-1.25 is 29 December 1899, 06:00), as OLE dates do.
bool oleDateToCivil(double date, CivilDateTime &out);
bool civilToOleDate(const CivilDateTime &dt, double &out);

// The 8-byte reading stamp at the start of the information block, packed BCD (each byte
// two decimal digits): second, minute, hour, day, month, one unused byte, year within
// the century, century. The bytes themselves, with the reading number, identify a reading.
inline constexpr std::size_t READING_STAMP_SIZE = 8;
using ReadingStamp = std::array<std::uint8_t, READING_STAMP_SIZE>;

// Decodes every byte as high half times 10 plus low half; the result may be an invalid
// date (all-zero bytes give 0000-00-00): check it with isValidCivilDateTime.
CivilDateTime decodeReadingStamp(std::span<const std::uint8_t, READING_STAMP_SIZE> stamp);
// Fields outside their two-digit range are stored modulo 100 (the year by century).
ReadingStamp encodeReadingStamp(const CivilDateTime &dt);

// --- the 1024-byte file header ---

inline constexpr std::size_t READING_FILE_HEADER_SIZE = 183;
inline constexpr std::size_t kReadingFileHeaderOffset = 4;    // after the version float
inline constexpr std::size_t kHeaderVersionFileOffset = 8;     // READING_FILE_HEADER::version
inline constexpr std::size_t kReadingCountFileOffset = 73;     // READING_FILE_HEADER::readingCount
inline constexpr std::size_t kConvertedFromFileOffset = 171;   // READING_FILE_HEADER::convertedFrom
inline constexpr std::size_t kTableOffsetFileOffset = 175;     // READING_FILE_HEADER::tableOffset
inline constexpr std::size_t kAnalyzerInfoFileOffset = 187;
inline constexpr std::size_t kAnalyzerVersionTextSize = 15;
inline constexpr std::size_t kPrintHeaderFileOffset = 518;
inline constexpr std::size_t kPrintFooterFileOffset = 646;
inline constexpr std::size_t kPrintTextSize = 128;
inline constexpr std::size_t kHeaderTailSize = kReadingFileHeaderSize - kPrintFooterFileOffset - kPrintTextSize;

// The analyzer information block holds 300 bytes from analyzer version 5.0 on, 100 before;
// the header's version field decides which one a file carries.
inline constexpr std::size_t kAnalyzerInfoSizeV5 = 300;
inline constexpr std::size_t kAnalyzerInfoSizeOld = 100;
constexpr std::size_t analyzerInfoSize(float headerVersion)
{
    return headerVersion >= 5.0f ? kAnalyzerInfoSizeV5 : kAnalyzerInfoSizeOld;
}

// Packed, at file offset 4. Fields marked not used are kept byte for byte and nobody
// reads them.
struct READING_FILE_HEADER {
    std::uint16_t reserved = 0;
    std::uint16_t compressedSpectra = 0; // not 0: spectra are delta-compressed
    float version = 0.0f;                // 1.0, 4.0 or 5.0; 4.0 after a version-1.0 conversion
    std::array<char, 7> notUsed8{};
    std::array<char, 7> notUsed15{};
    std::array<char, 7> cpuVersion{};    // the version text's first 5-byte part, up to its NUL
    std::array<char, 20> notUsed29{};
    std::array<char, 20> notUsed49{};
    std::uint32_t readingCount = 0;
    std::uint32_t notUsed73 = 0;
    std::uint32_t notUsed77 = 0;
    OLE_DATE_TIME notUsedDate81;
    OLE_DATE_TIME notUsedDate93;
    std::array<char, 50> notUsed105{};
    OLE_DATE_TIME downloadDate;
    std::uint32_t convertedFrom = 0;     // bits of the version float before a 1.0 conversion
    std::uint32_t tableOffset = 0;       // file offset of the "VDTH" table
    float writerVersion = 0.0f;          // 5.0 from the download; not read
    std::uint8_t writerFlag = 0;         // 1 from the download; not read
    std::array<std::uint8_t, 3> spare{};
};

READING_FILE_HEADER readReadingFileHeader(ByteReader &r);
void writeReadingFileHeader(ByteWriter &w, const READING_FILE_HEADER &h);

// The whole 1024 bytes in front of the records. Every byte has a field, so a header read
// from a file is written back unchanged.
struct ReadingFileHeaderBlock {
    float fileVersion = 0.0f;
    READING_FILE_HEADER header;
    // analyzerInfoSize(header.version) bytes; a writer pads with zeros or cuts to that size.
    std::vector<std::uint8_t> analyzerInfo;
    // Three 5-byte texts: CPU, GLIB and FPGA versions.
    std::array<char, kAnalyzerVersionTextSize> versionText{};
    float instrumentTemperature = 0.0f;
    float detectorTemperature = 0.0f;
    float xrayVoltage = 0.0f;
    float xrayCurrent = 0.0f;
    // The zero bytes between the state floats and the print header (200 bytes when the
    // information block is the short one, none otherwise); same size rule as analyzerInfo.
    std::vector<std::uint8_t> spare;
    std::array<char, kPrintTextSize> printHeader{};
    std::array<char, kPrintTextSize> printFooter{};
    std::array<std::uint8_t, kHeaderTailSize> tail{};

    // A header as a writer of a new file starts it: both version floats set.
    static ReadingFileHeaderBlock forVersion(float version);
};

ReadingFileHeaderBlock readReadingFileHeaderBlock(ByteReader &r);
void writeReadingFileHeaderBlock(ByteWriter &w, const ReadingFileHeaderBlock &h);

// --- records and body sections ---

struct READING_HEAD {
    std::uint32_t marker = READING_FILE_MARKER;
    std::uint16_t readingNumber = 0;
    std::uint8_t hidden = 0;       // 1: hidden in the file's reports
    std::uint8_t readingType = 0;  // READING_TYPE of the body's mode id; 0xFF when it has none
    std::uint8_t spectraCount = 0; // equal to the spectra directory's first byte
    std::array<std::uint8_t, 39> spare{};
};

READING_HEAD readReadingHead(ByteReader &r);
void writeReadingHead(ByteWriter &w, const READING_HEAD &h);

// Offsets count from the body's first byte, the one that holds its length.
struct READING_BODY_HEADER {
    std::uint32_t length = 0;          // the whole body, this field included
    std::uint32_t readingNumber = 0;
    std::uint32_t modeId = 0;          // ANALYZER_MODE
    std::uint32_t infoOffset = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t spectraOffset = 0;
    std::uint32_t resultsOffset = 0;
    std::uint32_t userFieldOffset = 0;
    std::array<std::uint8_t, 9> spare32{};
    std::uint8_t layout = 0;
    std::array<std::uint8_t, 2> spare42{};

    static constexpr std::size_t InfoBlockSize(std::uint8_t layout) { return ReadingLayout::InfoBlockSize(layout); }
    static constexpr std::size_t ResultsHeaderSize(std::uint8_t layout) { return ReadingLayout::ResultsHeaderSize(layout); }
    static constexpr std::size_t ResultEntrySize(std::uint8_t layout) { return ReadingLayout::ResultEntrySize(layout); }
};

READING_BODY_HEADER readReadingBodyHeader(ByteReader &r);
void writeReadingBodyHeader(ByteWriter &w, const READING_BODY_HEADER &h);

// Information block: 68 bytes, or 128 with layouts above 4.
struct READING_INFO_BLOCK {
    ReadingStamp stamp{};
    float duration = 0.0f;           // the report's "Duration"
    std::array<std::uint8_t, 4> notRead12{};
    float countingTime = 0.0f;       // seconds; divisor of the spectra
    std::vector<std::uint8_t> rest;  // size - 20 bytes, carried as they are
};

inline constexpr std::size_t kInfoBlockFixedSize = 20;
READING_INFO_BLOCK readReadingInfoBlock(ByteReader &r, std::size_t size);
void writeReadingInfoBlock(ByteWriter &w, const READING_INFO_BLOCK &b, std::size_t size);

// Data block: the analyzer's three data fields. The fields end at 204; a block written
// by a converter takes kConvertedDataBlockSize bytes.
inline constexpr std::size_t READING_DATA_BLOCK_SIZE = 204;
inline constexpr std::size_t kConvertedDataBlockSize = 288;
inline constexpr std::size_t kDataFieldCount = 3;
inline constexpr std::size_t kDataFieldTextSize = 32;

struct READING_DATA_BLOCK {
    std::array<std::array<char, kDataFieldTextSize>, kDataFieldCount> names{}; // trailing blanks not significant
    std::array<std::array<char, kDataFieldTextSize>, kDataFieldCount> texts{};
    std::array<float, kDataFieldCount> values{};
};

READING_DATA_BLOCK readReadingDataBlock(ByteReader &r);
void writeReadingDataBlock(ByteWriter &w, const READING_DATA_BLOCK &b);

// Results header: 8 bytes, or 68 with layout 5.
struct RESULTS_HEADER {
    std::int8_t sequenceCount = 0;    // readings in the measurement sequence
    std::int8_t sequencePosition = 0; // 0: the final reading
    std::int8_t resultCount = 0;
    std::int8_t unitCode = 0;         // not read in version-1.0 bodies
    std::uint32_t notRead4 = 0;       // carried over by the conversion
    std::vector<std::uint8_t> rest;   // size - 8 bytes
};

inline constexpr std::size_t kResultsHeaderFixedSize = 8;
RESULTS_HEADER readResultsHeader(ByteReader &r, std::size_t size);
void writeResultsHeader(ByteWriter &w, const RESULTS_HEADER &h, std::size_t size);

// Unit code 100 is what a converted reading carries: no unit.
inline constexpr std::int8_t kNoUnitCode = 100;
// The unit text of a results header's code; "Undefined" for any other code. Code 8 is
// "%" shown with three decimals.
std::string_view readingUnitText(int unitCode);

// Result entry: 20 bytes, or 80 with layouts above 4.
inline constexpr std::size_t kResultNameSize = 8;
inline constexpr std::size_t kResultEntryFixedSize = 20;

struct RESULT_ENTRY {
    std::array<char, kResultNameSize> name{}; // element name
    float value = 0.0f;
    float error = 0.0f;
    float lodFactor = 0.0f;                   // limit of detection = lodFactor × error
    std::vector<std::uint8_t> rest;           // entry size - 20 bytes
};

RESULT_ENTRY readResultEntry(ByteReader &r, std::size_t entrySize);
void writeResultEntry(ByteWriter &w, const RESULT_ENTRY &e, std::size_t entrySize);

// User-field section: a 32-bit count (readers of current bodies take its first byte as a
// signed count, so 0x80 or more counts as 0; version-1.0 bodies count in an unsigned byte),
// then the entries.
inline constexpr std::size_t kUserFieldSectionHeaderSize = 4;
inline constexpr std::size_t kUserFieldTextSize = 32;
// The most user fields a current body can hold so that its readers see them all.
inline constexpr int kMaxCurrentUserFields = 127;

struct USER_FIELD_ENTRY {
    std::array<char, kUserFieldTextSize> name{};
    std::array<char, kUserFieldTextSize> value{};
};

USER_FIELD_ENTRY readUserFieldEntry(ByteReader &r);
void writeUserFieldEntry(ByteWriter &w, const USER_FIELD_ENTRY &e);

// The count a reader of a current body takes from a user-field section's first byte.
constexpr int userFieldCountFromByte(std::uint8_t countByte) { return countByte >= 0x80 ? 0 : countByte; }
// A version-1.0 body (and a reading of an analyzer before firmware 4.0) counts its user
// fields in an unsigned byte: 130 fields are 130.
constexpr int userFieldCountFromByteV1(std::uint8_t countByte) { return countByte; }

// --- version-1.0 bodies (also what analyzers before firmware 4.0 send) ---

inline constexpr std::size_t READING_BODY_V1_SIZE = 28;
inline constexpr std::size_t kV1InfoBlockSize = 68;
inline constexpr std::size_t kV1ResultsHeaderSize = 8;
inline constexpr std::size_t RESULT_ENTRY_V1_SIZE = 16;
inline constexpr std::size_t kV1SpectrumHeaderSize = 16;
inline constexpr std::size_t kV1HiddenFlagOffset = 2; // in the user-field section

struct READING_BODY_V1 {
    std::uint32_t length = 0;
    std::uint32_t readingNumber = 0;
    std::uint32_t modeId = 0;
    std::uint32_t infoOffset = 0;       // 28 in every body the analyzer writes
    std::uint32_t resultsOffset = 0;
    std::uint32_t spectrumOffset = 0;   // the single spectrum: its header and data
    std::uint32_t userFieldOffset = 0;
};

READING_BODY_V1 readReadingBodyV1(ByteReader &r);
void writeReadingBodyV1(ByteWriter &w, const READING_BODY_V1 &b);

struct RESULT_ENTRY_V1 {
    std::array<char, kResultNameSize> name{};
    float value = 0.0f;
    float error = 0.0f;
};

RESULT_ENTRY_V1 readResultEntryV1(ByteReader &r);
void writeResultEntryV1(ByteWriter &w, const RESULT_ENTRY_V1 &e);
