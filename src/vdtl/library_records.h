#pragma once
// The records of an alloy library as they lie in library files, in the data shared
// objects and in the analyzer's library areas: the tag, the header and the three kinds of
// alloy record. Text fields are kept as their raw bytes, so a file reads and writes back
// byte for byte; fixedFieldText and setFixedFieldText read a field up to its NUL and
// write it cut to fit.

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "readings/reading_records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class LibraryKind { Normal, Additional, SuperAlloy };

inline constexpr int kElementSlots = 32;
inline constexpr int kOldElementSlots = 22;
inline constexpr int kAlloyNameWidth = 20;     // 19 characters and the terminator
inline constexpr int kLibraryNameWidth = 32;   // 31 characters and the terminator
inline constexpr int kSymbolWidth = 4;

inline constexpr std::size_t LIBRARY_TAG_SIZE = 10;
inline constexpr std::size_t LIBRARY_HEADER_SIZE = 196;
inline constexpr std::size_t ALLOY_RECORD_SIZE = 216;
inline constexpr std::size_t SUPER_ALLOY_RECORD_SIZE = 152;
inline constexpr std::size_t OLD_ALLOY_RECORD_SIZE = 112;

// Tags of the kinds, first letter first as they stand in a file.
inline constexpr std::string_view kTagNormal = "WDRG";
inline constexpr std::string_view kTagAdditional = "VDRC";
inline constexpr std::string_view kTagSuperAlloy = "VDRS";
inline constexpr std::string_view kTagOldNormal = "VDRG";
inline constexpr std::string_view kVersionText400 = "4.00";

struct LIBRARY_TAG {
    std::array<char, 4> tag{};
    std::array<char, 4> version{};   // no terminator
    std::uint16_t alloyCount = 0;
};

struct LIBRARY_HEADER {
    std::array<char, kLibraryNameWidth> name{};
    std::int16_t alloyCount = 0;
    std::int16_t elementCount = 0;
    std::array<std::array<char, kSymbolWidth>, kElementSlots> symbols{};
    std::array<std::uint8_t, kElementSlots> atomicNumbers{};
};

struct ELEMENT_RANGE {
    std::int16_t min = 0;   // percent times 100
    std::int16_t max = 0;
    std::int16_t spare = 0;
};

struct ALLOY_RECORD {
    std::array<char, kAlloyNameWidth> name{};
    std::array<ELEMENT_RANGE, kElementSlots> elements{};
    std::int16_t reserved = 0;
    std::uint8_t sources = 0;
    std::uint8_t last = 0;
};

struct SUPER_ALLOY_RECORD {
    std::array<char, kAlloyNameWidth> name{};
    std::array<float, kElementSlots> values{};   // percent, not scaled
    std::uint8_t sources = 0;
    std::array<std::uint8_t, 3> tail{};
};

struct OLD_ELEMENT_RANGE {
    std::int16_t min = 0;
    std::int16_t max = 0;
};

struct OLD_ALLOY_RECORD {
    std::array<char, kAlloyNameWidth> name{};
    std::array<OLD_ELEMENT_RANGE, kOldElementSlots> elements{};
    std::int16_t reserved = 0;
    std::uint8_t sources = 0;
    std::uint8_t last = 0;
};

LIBRARY_TAG readLibraryTag(ByteReader &r);
void writeLibraryTag(ByteWriter &w, const LIBRARY_TAG &t);
LIBRARY_HEADER readLibraryHeader(ByteReader &r);
void writeLibraryHeader(ByteWriter &w, const LIBRARY_HEADER &h);
ALLOY_RECORD readAlloyRecord(ByteReader &r);
void writeAlloyRecord(ByteWriter &w, const ALLOY_RECORD &a);
SUPER_ALLOY_RECORD readSuperAlloyRecord(ByteReader &r);
void writeSuperAlloyRecord(ByteWriter &w, const SUPER_ALLOY_RECORD &a);
OLD_ALLOY_RECORD readOldAlloyRecord(ByteReader &r);

std::string tagText(const LIBRARY_TAG &t);
std::string versionText(const LIBRARY_TAG &t);
LIBRARY_TAG makeTag(std::string_view tag, std::string_view version, std::uint16_t alloyCount);
std::string_view tagOfKind(LibraryKind kind);
// The first four characters of the version printed with "%3.2f" (12.75 gives "12.7").
std::string versionTextOf(float version);

// The element count as the loops may use it: between 0 and the 32 slots.
int boundedElementCount(const LIBRARY_HEADER &h);

// The default element table: the working header's 32 slots.
LIBRARY_HEADER makeWorkingHeader();

// The 125-entry table of symbols by atomic number (" ", "H" ... "Cf", "COH" ... "Rt").
const std::array<const char *, 125> &symbolTable();
// Position of symbol in the table, comparing exactly once every blank is removed from
// both; 0 when absent.
int findAtomicNumber(std::string_view symbol);

// Names of the excitation-source bits, for the bits 1, 2, 4, 8, 16 and 32 in that order.
inline constexpr std::array<const char *, 6> kSourceNames = {"FE55", "CD109", "AM241", "XRTUBE", "AMONLY", "UNKNOWN"};
inline constexpr const char *kNoSourceName = "NOSOURCE";
// The names of the set bits joined by "|"; an unnamed bit gives nothing.
std::string sourceBitsText(std::uint8_t sources);
// "NOSOURCE" for 0, else sourceBitsText.
std::string SourcesToText(std::uint8_t sources);

ALLOY_RECORD makeAlloy(std::string_view name);
SUPER_ALLOY_RECORD makeSuperAlloy(std::string_view name);
