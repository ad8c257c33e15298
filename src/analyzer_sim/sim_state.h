#pragma once
// What the simulated analyzer holds: its generation, its memory (the firmware tag and
// every area an upload can program), its readings, its firmware parts and the state of
// remote operation. Plain records; the simulator guards them with its lock.

#include "link/analyzer_memory.h"
#include "link/reading_list.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The three generations the programs tell apart. 3.5 and 4.0 analyzers carry "VLAC" at
// 0xF60000 and keep their areas at fixed addresses; a 3.5 analyzer lists its readings
// with R_STRUCT_MEMORY and sends version-1.0 bodies; from 5.0 the analyzer names its
// areas in answer to R_GET_LIBRARY_ADDRESS and sends a 300-byte information block.
enum class AnalyzerGeneration { V3_5, V4_0, V5_0 };

inline constexpr std::size_t kAnalyzerInfoSize = ANALYZER_INFO::kListSize;
inline constexpr std::size_t kVersionTextSize = kListVersionTextSize;
inline constexpr std::size_t kStateBlockSize = kListStateBlockSize;
inline constexpr std::size_t kReadingStampSize = kListStampSize;

// A stretch of the analyzer's memory. Bytes outside every area read as erased flash
// (0xFF) and cannot be written.
struct SimMemoryArea {
    std::string name;                  // for the log: "data fields", "user mode 1", ...
    std::uint8_t type = 0;             // R_GET_LIBRARY_ADDRESS type (1..10); 0 = not named
    std::uint32_t address = 0;
    // false: R_GET_LIBRARY_ADDRESS answers a non-zero area status (with the address
    // when reportAddress is set, else 0), as an analyzer that has no such area does.
    bool present = true;
    bool reportAddress = false;
    // Tags an R_REPROGRAM_ERASE head may carry to prepare this area ("CRAB", "V1MU",
    // "XDRG", ...). An area without tags is not programmable.
    std::vector<std::string> eraseTags;
    std::vector<std::uint8_t> bytes;   // contents; their size is the area's capacity
    // Bytes of image since the last erase: the head and every byte written after it
    // (the length an R_READ_USERMODE reply carries).
    std::uint32_t used = 0;

    bool contains(std::uint32_t at, std::uint32_t count) const
    {
        return at >= address && std::uint64_t(at - address) + count <= bytes.size();
    }
};

// One reading as the analyzer lists and sends it.
struct SimReading {
    std::uint16_t identifier = 0;      // sent back with R_READ_STRUCTURE
    std::uint16_t number = 0;          // shown reading number (0 on analyzers without numbers)
    std::uint16_t modeId = 0;          // ANALYZER_MODE
    std::array<std::uint8_t, kReadingStampSize> stamp{};   // packed BCD, as in the body
    std::vector<std::uint8_t> body;    // the body exactly as R_READ_STRUCTURE sends it
};

// A programmable firmware part (TIX, SH4, FPGA) and what the last sequence wrote into it.
struct SimFirmwarePart {
    std::string name;                  // "TIX", "SH4", "FPGA"
    std::array<char, 4> eraseTag{};    // as the erase frame carries it: "VXIT", "V4HS", "VGPF"
    std::uint32_t lowest = 0;          // addresses the part accepts, inclusive
    std::uint32_t highest = 0;

    // Filled by erase, write and finish.
    bool erased = false;
    bool finished = false;
    std::array<char, 4> field{};       // the four-character text of the erase frame
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t finishValue = 0;
    std::vector<std::uint8_t> image;   // end - start + 1 bytes, 0xFF until written
    std::uint32_t bytesWritten = 0;
};

// Remote operation, as far as the remote-control program's frames reach the analyzer.
struct SimRemoteState {
    bool acceptRemote = true;          // answer the '%' request with R_SUCCESS
    bool remoteOn = false;             // accepted and not yet released with '0'
    // Outside remote operation, refuse keys, touches, text, measurements and batches with
    // R_FAIL (a state frame's refusal is the short status reply), as the instrument does;
    // else take them as it does in remote operation, only without screens.
    bool refuseOutsideRemote = false;
    bool measuring = false;
    std::uint8_t lastStartParameter = 0;
    std::uint16_t batchCount = 0;
    std::uint16_t batchDuration = 0;
    std::uint16_t batchDelay = 0;
    std::uint32_t stateFrames = 0;     // R_REMOTE_STATE frames received
    std::uint16_t keysPressed = 0;     // changed-key bits, ORed over all state frames
    std::uint16_t touchX = 0;
    std::uint16_t touchY = 0;
    std::uint32_t touches = 0;
    std::string typed;                 // characters typed, in order
    std::uint16_t screenStatus = 0;    // status bits every screen carries besides the menu's own
    std::uint8_t displayFlags = 0;     // byte 5 of a compressed screen: 0x01 mirror, 0x40 turn
    // A fixed 10240-byte image (1 bit a pixel) sent in place of the menu; empty = the menu.
    std::vector<std::uint8_t> screen;
    // The n-th screen sent also carries statusScript[n] (the last entry from then on).
    std::vector<std::uint16_t> statusScript;
    // Screens whose status word is the last compressed screen's go out plain (0x82).
    bool plainScreens = false;
    // While remote operation is on the screen is sent again this often (0 = only when it
    // changes), as the instrument streams it.
    int refreshMs = 0;
    // Each measurement started in remote operation sends the next stored reading, in turn.
    std::size_t nextReading = 0;
    std::uint32_t readingsSent = 0;

    // The menu on the analyzer's screen (sim_remote_screen.h).
    int page = 0;                      // SimRemotePage
    int selected = 0;                  // main-menu entry
    std::string entry;                 // the text-entry page's field
    std::string lastEntry;             // the field as Enter took it
    bool shift = false;
    bool landscape = false;            // "Rotate Screen" turns the screen
    std::uint32_t measureTicks = 0;    // refreshes while measuring
    std::uint32_t screensSent = 0;
    std::uint16_t lastCompressedStatus = 0;
    bool compressedSent = false;
};

struct SimState {
    AnalyzerGeneration generation = AnalyzerGeneration::V5_0;

    // R_CONNECTION_STATUS: bytes 7-10 (0 = ready; VDTp names a non-zero answer TIX) and 11-14.
    std::uint32_t deviceStatus = 0;
    std::uint32_t deviceStatus2 = 0;

    std::vector<SimMemoryArea> areas;  // the firmware tag at 0xF60000 is one of them

    // The reading list and what travels with it.
    std::uint16_t listWord = 0;
    bool structListCarriesInfo = true; // R_STRUCT_MEMORY: blocks after the entries
    std::array<std::uint8_t, kAnalyzerInfoSize> analyzerInfo{};
    std::array<std::uint8_t, kVersionTextSize> versionText{};
    std::array<std::uint8_t, kStateBlockSize> stateBlock{};
    std::vector<SimReading> readings;

    std::vector<SimFirmwarePart> firmware;
    SimRemoteState remote;

    // The R_REPROGRAM sequence in progress: the area or firmware part its erase prepared
    // (indices into areas and firmware; -1 = none). Writes and the finish need one.
    int programmingArea = -1;
    int programmingPart = -1;

    SimMemoryArea *findAreaAt(std::uint32_t address, std::uint32_t count);
    const SimMemoryArea *findAreaAt(std::uint32_t address, std::uint32_t count) const;
    SimMemoryArea *findAreaByType(std::uint8_t type);
    SimMemoryArea *findAreaByName(const std::string &name);
    // Puts an image at the start of the area of `type`, the rest of the area erased; false
    // (nothing changed) when there is no such area or the image does not fit in it.
    bool placeImage(std::uint8_t type, const std::vector<std::uint8_t> &image);
    const SimReading *findReading(std::uint16_t identifier) const;
    // Bytes as an R_READ_MEMORY reads them: area contents, 0xFF elsewhere.
    std::vector<std::uint8_t> readMemory(std::uint32_t address, std::uint32_t count) const;
};
