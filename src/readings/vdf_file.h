#pragma once
// The data-field file (.vdf): per analyzer mode, the user fields the analyzer asks for
// with a reading, the entries each field allows and three flags per field. VDT edits,
// uploads and downloads it; the remote control reads and writes it too.
//
//   [0..99]  VDF_HEADER: format mark 100.23 (float) at 0, the analyzer image's version at
//            4 when a download wrote it, the mode count (u16) at 12, three 12-byte
//            date-times at 30, 42 and 54; every other byte is carried as read
//   per mode:  name (archive string), mode word (u16), field count (u16), the fields
//   per field: name, entry count (u16), ClearEveryReading, Required and Incremental (one
//              byte each), 9 reserved bytes, then the entries (archive strings)
//
// The model keeps no counts of its own: a count written is always the size of its list.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class ByteReader;
class ByteWriter;

inline constexpr std::size_t VDF_HEADER_SIZE = 100;
inline constexpr std::size_t kVdfVersionOffset = 4;
inline constexpr std::size_t kVdfModeCountOffset = 12;
inline constexpr std::size_t kVdfReservedSize = 9;
// 100.23 as a single-precision float: bytes C3 75 C8 42.
inline constexpr std::uint32_t kVdfFormatMarkBits = 0x42C875C3;

struct VDF_HEADER {
    std::array<std::uint8_t, VDF_HEADER_SIZE> bytes{};

    // A header the program builds itself: the format mark and zeros (the three
    // date-times thus hold 0.0 with a valid status).
    static VDF_HEADER makeNew();
    bool hasFormatMark() const;
    std::uint16_t modeCount() const;
    void setFormatMark();
    void setModeCount(std::uint16_t count);
};

// The tree's levels: the document itself, its modes, their fields, the fields' entries.
enum class VdfLevel { Root = 0, Mode = 1, Field = 2, Entry = 3 };

// What the editors point at: a mode, a field or an entry.
struct VDF_RECORD {
    virtual ~VDF_RECORD() = default;
    virtual VdfLevel level() const = 0;
};

// One allowed value of a field.
struct VDF_ENTRY : VDF_RECORD {
    std::string text;

    VdfLevel level() const override { return VdfLevel::Entry; }
};

struct VDF_FIELD : VDF_RECORD {
    std::string name;
    std::uint8_t clearEveryReading = 0;
    std::uint8_t required = 0;
    std::uint8_t incremental = 0;
    std::array<std::uint8_t, kVdfReservedSize> reserved{};   // zero in a new field, else carried
    std::vector<std::unique_ptr<VDF_ENTRY>> entries;

    VdfLevel level() const override { return VdfLevel::Field; }
    // A copy with the name, flags and reserved bytes, and copies of the entries when asked.
    std::unique_ptr<VDF_FIELD> clone(bool withEntries) const;
};

struct VDF_MODE : VDF_RECORD {
    std::string name;                  // one of the analyzer's mode names
    std::uint16_t modeWord = 1;        // 1 for a mode the user adds
    std::uint16_t spareWord = 0;       // carried by the clipboard only, never by the file
    std::vector<std::unique_ptr<VDF_FIELD>> fields;

    VdfLevel level() const override { return VdfLevel::Mode; }
};

using VdfModeList = std::vector<std::unique_ptr<VDF_MODE>>;

struct VdfFile {
    VDF_HEADER header = VDF_HEADER::makeNew();
    VdfModeList modes;
};

enum class VdfReadStatus {
    Ok,
    NotVdf,    // the format mark is not 100.23: no mode was read
    Damaged,   // the bytes end inside a mode: the modes before it were read whole
};

// Reads a whole file. Every count is checked against the bytes present, so a count larger
// than the data ends the reading; only modes read completely are kept.
VdfReadStatus readVdfFile(std::span<const std::uint8_t> bytes, VdfFile &file);
// The file's bytes; the header's format mark and mode count are brought up to date first.
std::vector<std::uint8_t> writeVdfFile(VdfFile &file);

// The head of a field record as the file and the clipboard hold it: name, entry count,
// the three flags and the reserved bytes; the entries follow it in the file only. False
// when the bytes end inside the head.
bool readVdfFieldHead(ByteReader &r, VDF_FIELD &field, std::uint16_t &entryCount);
void writeVdfFieldHead(ByteWriter &w, const VDF_FIELD &field, std::uint16_t entryCount);
