#pragma once
// The list of readings stored in the analyzer, in the two forms the analyzer sends it,
// and the analyzer information that travels with it.
//
// Newer analyzers answer R_READING_LIST with 14-byte entries that carry a date-time;
// older ones answer R_STRUCT_MEMORY with 6-byte entries and sometimes without the
// blocks after them. The firmware tag and version text at 0xF60000 decide which
// command an analyzer understands.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The analyzer information block: 300 bytes in every list reply; a reading file keeps
// all of them from analyzer version 5.0 on and the first 100 before. Only the serial
// number and the detector bits mean something to the programs; the rest is kept as
// received.
struct ANALYZER_INFO {
    static constexpr std::size_t kListSize = 300;
    static constexpr std::size_t kSerialNumberSize = 32;
    static constexpr std::size_t kDetectorBitsOffset = 32;

    std::array<std::uint8_t, kListSize> bytes{};

    // 300 when the analyzer version is 5.0 or more, else 100.
    static int GetSize(float analyzerVersion);
    std::string SerialNumber() const;
    std::uint32_t DetectorTypeBits() const;
};

// Three 5-byte texts: CPU, GLIB and FPGA software versions.
inline constexpr std::size_t kListVersionTextSize = 15;
// Four floats: instrument temperature, detector temperature, X-ray voltage and current.
inline constexpr std::size_t kListStateBlockSize = 16;

using AnalyzerVersionText = std::array<std::uint8_t, kListVersionTextSize>;
using AnalyzerStateBlock = std::array<std::uint8_t, kListStateBlockSize>;

// The blocks that follow the entries of a list reply.
struct AnalyzerListBlocks {
    ANALYZER_INFO info;
    AnalyzerVersionText versionText{};
    AnalyzerStateBlock stateBlock{};
};

// The analyzer version: the version text's leading decimal number ("5.00" gives 5.0),
// 0 when it starts with none.
float AnalyzerVersionFromText(const AnalyzerVersionText &versionText);

// --- the firmware tag and version at 0xF60000 ---

enum class ReadingListForm {
    ReadingList,   // R_READING_LIST: 14-byte entries with date-times
    StructMemory,  // R_STRUCT_MEMORY: 6-byte entries of older analyzers
};

struct FirmwareInfo {
    std::array<std::uint8_t, 4> tag{};
    std::string versionText;   // the four characters at bytes 4-7, as they are ("4.00")
};

// Tag := bytes 0-3, version text := bytes 4-7. nullopt when fewer than 8 bytes came.
std::optional<FirmwareInfo> ParseFirmwareInfo(std::span<const std::uint8_t> bytes);

// R_READING_LIST unless the analyzer has the older layout and a firmware other than
// exactly "4.00".
ReadingListForm ChooseReadingListForm(const FirmwareInfo &firmware);

// --- the list reply ---

inline constexpr std::size_t kReadingListEntrySize = 14;
inline constexpr std::size_t kStructListEntrySize = 6;
inline constexpr std::size_t kListStampSize = 8;

struct ReadingListEntry {
    std::uint16_t identifier = 0;    // sent back with R_READ_STRUCTURE
    std::uint16_t readingNumber = 0; // 0 on analyzers that keep no numbers
    std::uint16_t modeId = 0;        // ANALYZER_MODE
    // Packed BCD: second, minute, hour, day, month, unused, year in century, century.
    // Only R_READING_LIST entries carry one.
    std::optional<std::array<std::uint8_t, kListStampSize>> stamp;
};

struct ReadingListReply {
    std::uint16_t count = 0;
    std::uint16_t listWord = 0;      // goes into the reading file's header
    std::vector<ReadingListEntry> entries;
    // R_STRUCT_MEMORY lists whose first entry has reading number 0 have no numbers:
    // their rows show the identifiers instead.
    bool hasReadingNumbers = true;
    // Absent when an R_STRUCT_MEMORY reply ends right after its entries.
    std::optional<AnalyzerListBlocks> blocks;
};

enum class ReadingListStatus {
    Ok,
    // The count announces more entries (and blocks) than the reply holds.
    CountDoesNotFit,
};

// Parses the payload of a list reply (the bytes between the status byte and the
// checksum). Nothing is read past the payload: a count that does not fit it is refused.
ReadingListStatus ParseReadingList(ReadingListForm form, std::span<const std::uint8_t> payload,
                                   ReadingListReply &out);
