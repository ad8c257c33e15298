// A stand-in for an analyzer's calibration library, so that the user-mode tools can be
// tried and tested without an analyzer's own: the two exports, an information block for
// the analyzer "TEST-0001" with four excitation sources, and element tables for the common
// modes. Built twice: STANDIN_VERSION 4 gives the 100-byte information block and 44-byte
// records, 5 the 300-byte block and 48-byte records.

#include "vdt/calib/calibration_dll_exports.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#ifndef STANDIN_VERSION
#define STANDIN_VERSION 5
#endif

namespace {

constexpr bool kVersion4 = STANDIN_VERSION == 4;
constexpr std::size_t kInfoSize = kVersion4 ? kInformationBlockSizeV4 : kInformationBlockSizeV5;
constexpr std::size_t kRecordSize = kVersion4 ? kElementDataSizeV4 : kElementDataSizeV5;
constexpr char kSerialNumber[] = "TEST-0001";
// AM241, XRTUBE, CD109 and FE55.
constexpr std::uint32_t kSources = 0x04 | 0x08 | 0x02 | 0x01;

struct Line {
    const char *symbol;
    int energyEv; // the line its region is centred on
};

// Ka lines up to Ba, La lines from Hf on.
constexpr Line kLines[] = {
    {"Al", 1487},  {"K", 3314},   {"Ca", 3692},  {"Ti", 4511},  {"V", 4952},   {"Cr", 5415},  {"Mn", 5899},
    {"Fe", 6404},  {"Co", 6930},  {"Ni", 7478},  {"Cu", 8048},  {"Zn", 8639},  {"As", 10544}, {"Se", 11222},
    {"Br", 11924}, {"Rb", 13395}, {"Sr", 14165}, {"Zr", 15775}, {"Nb", 16615}, {"Mo", 17479}, {"Rh", 20216},
    {"Pd", 21177}, {"Ag", 22163}, {"Cd", 23174}, {"Sn", 25271}, {"Sb", 26359}, {"Ba", 32194}, {"Hf", 7899},
    {"Ta", 8146},  {"W", 8398},   {"Re", 8652},  {"Ir", 9175},  {"Pt", 9442},  {"Au", 9713},  {"Hg", 9989},
    {"Pb", 10551}, {"Bi", 10839},
};

int energyOf(const char *symbol)
{
    for (const auto &line : kLines)
        if (std::strcmp(line.symbol, symbol) == 0)
            return line.energyEv;
    return 0;
}

void putU32(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// One record per symbol; "" leaves an empty slot. Regions span 200 eV either side.
std::vector<std::uint8_t> elementTable(std::initializer_list<const char *> symbols)
{
    std::vector<std::uint8_t> bytes(symbols.size() * kRecordSize, 0);
    std::size_t at = 0;
    for (const char *symbol : symbols) {
        std::memcpy(bytes.data() + at, symbol, std::strlen(symbol));
        if (*symbol) {
            const int energy = energyOf(symbol);
            putU32(bytes, at + kElementDataLowOffset, std::uint32_t((energy - 200) / 10));
            putU32(bytes, at + kElementDataHighOffset, std::uint32_t((energy + 200) / 10));
        }
        at += kRecordSize;
    }
    return bytes;
}

struct Library {
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<ARRAY_TABLE_ENTRY> entries;

    void set(int index, std::vector<std::uint8_t> bytes)
    {
        blocks[std::size_t(index)] = std::move(bytes);
    }

    Library() : blocks(kHighestTableIndex + 1), entries(kHighestTableIndex + 1)
    {
        std::vector<std::uint8_t> info(kInfoSize, 0);
        std::memcpy(info.data(), kSerialNumber, sizeof kSerialNumber);
        putU32(info, kSourceFlagsOffset, kSources);
        set(kInformationBlockEntry, std::move(info));

        const auto alloy = {"Ti", "V", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Nb",
                            "Mo", "W",  "Pb", "Sn", "Bi", "Zr", "Hf", "Ta", "Re"};
        set(24, elementTable({"Pb", "Ti", "Zn", "Ba"}));                                  // paint
        set(97, elementTable(alloy));                                                     // teach, match
        set(164, elementTable({"Au", "Ag", "Pt", "Pd", "Rh", "Ir", "Cu", "Zn", "Ni"}));   // precious
        set(11, elementTable({"Ag", "Cd", "Sn", "Sb", "Ba"}));                            // bulk, AM
        set(12, elementTable({"Mn", "Fe", "Co", "Ni", "Cu", "Zn", "", "As", "Se", "Rb",   // bulk, CD
                              "Sr", "Zr", "Mo", "Hg", "Pb"}));
        set(13, elementTable({"K", "Ca", "Ti", "Cr", "Ba"}));                             // bulk, FE
        for (int filters : {15, 18, 21})                                                  // filters, AM
            set(filters, elementTable({"Cd", "Sn", "Sb"}));
        for (int filters : {16, 19, 22})                                                  // filters, CD
            set(filters, elementTable({"Pb", "As", "Zn", "Cu", "Ni", "Fe", "Mn"}));
        for (int filters : {17, 20, 23})                                                  // filters, FE
            set(filters, elementTable({"Cr", "Ti", "Ca", "K"}));
        set(6, elementTable({"Cu", "Zn", "Pb", "Sn", "Fe", "Ni", "Mn", "Bi", "Al"}));    // CuZn alloys
        set(7, elementTable({"Ta", "Hf", "W", "Re", "Nb", "Mo", "Zr"}));                 // TaHf alloys
        set(8, elementTable({"Au", "Ag", "Pt", "Pd", "Cu", "Zn", "Ni", "Rh", "Ir"}));     // precious metals
        set(9, elementTable({"Cu", "Zn", "Pb", "Sn", "Fe", "Ni"}));                      // FP bulk CuZn
        set(10, elementTable({"Ta", "Hf", "W", "Nb", "Mo"}));                            // FP bulk TaHf
        set(14, elementTable({"Cd", "Pb", "Hg", "Br", "Cr", "Sn", "Sb"}));               // plastics
        for (int user = 109; user <= 120; ++user)                                         // user modes
            set(user, elementTable(alloy));

        for (std::size_t i = 0; i < blocks.size(); ++i)
            entries[i] = {blocks[i].empty() ? nullptr : blocks[i].data(), std::int32_t(blocks[i].size())};
    }
};

const Library &library()
{
    static const Library instance;
    return instance;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int GetArrayTableSize()
{
    return int(library().entries.size());
}

__attribute__((visibility("default"))) const ARRAY_TABLE_ENTRY *GetArrayTable()
{
    return library().entries.data();
}
}
