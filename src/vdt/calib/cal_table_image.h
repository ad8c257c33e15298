#pragma once
// The analyzer's calibration tables as the empirical document keeps them: the 12-byte
// table header and an image of up to 500000 bytes holding the entry list (8 bytes an
// entry: where the entry's data lies in the image, and its size) and the tables' data
// packed in entry order. Entry 1 is the analyzer information block (serial number,
// excitation sources); the others are tables of 48-byte ELEMENT_DATA records.
//
// The tables are read from a connected analyzer in one go, kept in the .vde file, and
// asked which names a mode and source table holds and what one name's record is. The
// questions read the copy only; none of them talks to the analyzer.

#include "common/string_arrays.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class CSerialPort;
class Prompter;

inline constexpr std::size_t kCalTableHeaderSize = 12;
inline constexpr std::size_t kCalTableImageSize = 500000;
inline constexpr std::size_t kCalTableEntrySize = 8;
inline constexpr std::size_t kCalTableRecordSize = 48;
using CalTableRecord = std::array<std::uint8_t, kCalTableRecordSize>;

// What a reading shows while it runs: the bar's range and start, each block's end, and
// the pump that keeps the windows alive between blocks.
struct CalTableProgress {
    std::function<void(int range, int position)> begin;
    std::function<void(int position)> step;
    std::function<void()> pump;
};

class CCalTableImage {
public:
    CCalTableImage();
    virtual ~CCalTableImage() = default;

    // Reads the tables from the analyzer on an open port: 0, or 201 after a message (the
    // link's own prompts included). The copy is replaced only when every block arrived.
    int QueryFromAnalyzer(CSerialPort &port, Prompter &prompter, const CalTableProgress &progress = {});

    // The table of a mode for a source code (SOURCE_FLAGS: 1 or 32 FE, 2 CD, 4 or 16 AM,
    // anything else "other"); -1 after "Unsupported mode [%d]" for a mode without one.
    int GetTableIndex(int modeId, int sourceCode, Prompter &prompter) const;
    // The names of the table's non-empty records in record order (none for a mode without
    // a table, or without tables).
    void GetElementNames(int modeId, int sourceCode, CStringArrayEx &names, Prompter &prompter) const;
    // The first record of the table whose name, with trailing blanks removed, equals name;
    // false (record zeroed) when none does.
    bool GetElementRecord(int modeId, int sourceCode, const std::string &name, CalTableRecord &record,
                          Prompter &prompter) const;
    // The information block; empty while no tables are present.
    std::span<const std::uint8_t> GetInfoBlock() const;
    // The analyzer's serial number and source flags from the information block.
    std::string SerialNumber() const;
    std::uint32_t SourceFlags() const;

    // Lays the entry list out again after the header and image were loaded, and marks the
    // tables present when they are plausible: the tag "VLAC", at least two entries, no
    // negative size, everything inside the image. Otherwise the tables count as absent.
    bool RebuildPointers();
    bool present() const { return m_bPresent; }

    std::array<std::uint8_t, kCalTableHeaderSize> &header() { return m_Header; }
    const std::array<std::uint8_t, kCalTableHeaderSize> &header() const { return m_Header; }
    std::vector<std::uint8_t> &image() { return m_Image; }
    const std::vector<std::uint8_t> &image() const { return m_Image; }
    int entryCount() const { return static_cast<int>(m_Entries.size()); }
    // The data of entry index; empty outside the entry list.
    std::span<const std::uint8_t> GetTable(int index) const;

    // How long a try may wait, in milliseconds, and how many failed tries the user is
    // asked after: the list and header, and the data blocks.
    static constexpr int kListTimeoutMs = 10000;
    static constexpr int kListFailureLimit = 5;
    static constexpr int kBlockTimeoutMs = 9500;
    static constexpr int kBlockFailureLimit = 1;
    // A block read while more than one read's worth remains.
    static constexpr std::uint32_t kBlockSize = 99950;
    static constexpr std::uint32_t kLastBlockMax = 100000;

private:
    struct Entry {
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    // Entry sizes as signed 32-bit values from the list at the image's start; false when
    // one is negative or the list and data do not fit.
    static bool LayOut(std::span<const std::uint8_t> image, int count, std::vector<Entry> &entries,
                       long long &dataEnd);

    std::array<std::uint8_t, kCalTableHeaderSize> m_Header{};
    std::vector<std::uint8_t> m_Image;
    std::vector<Entry> m_Entries;
    bool m_bPresent = false;
};
