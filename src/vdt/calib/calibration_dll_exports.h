#pragma once
// What a calibration library exports, by name, both without arguments:
//   int GetArrayTableSize(void)                     the number of table entries
//   const ARRAY_TABLE_ENTRY *GetArrayTable(void)    the first entry
// The entries and every block they point to stay valid and unchanged while the library is
// loaded. Entry 1 is the analyzer information block; the other entries used are arrays of
// ELEMENT_DATA records (see CCalibrationDll::GetTableIndex). The stand-in library the
// project builds for demos and tests exports the same.

#include <cstddef>
#include <cstdint>

extern "C" {
// One table: where its bytes lie in the library's memory and how many there are. On this
// platform the pointer is a native one, so the entry is wider than its 8 bytes of old.
struct ARRAY_TABLE_ENTRY {
    const void *data;
    std::int32_t size;
};
using GetArrayTableSizeFunction = int (*)();
using GetArrayTableFunction = const ARRAY_TABLE_ENTRY *(*)();
}

inline constexpr char kGetArrayTableSizeExport[] = "GetArrayTableSize";
inline constexpr char kGetArrayTableExport[] = "GetArrayTable";

// Entry 1: the analyzer's serial number as NUL-terminated text at offset 0 and the source
// bits (SOURCE_FLAGS) as a little-endian word at offset 84. A block of exactly 100 bytes
// marks a version 4 library; any other size version 5 (300 bytes, the newer information
// block).
inline constexpr int kInformationBlockEntry = 1;
inline constexpr std::size_t kSourceFlagsOffset = 84;
inline constexpr std::size_t kInformationBlockMinSize = kSourceFlagsOffset + 4;
inline constexpr std::size_t kInformationBlockSizeV4 = 100;
inline constexpr std::size_t kInformationBlockSizeV5 = 300;

// ELEMENT_DATA: one calibration region of a mode and source. The element's name is
// NUL-terminated text at offset 0 (an empty name marks an empty slot); the region's low and
// high limits in keV x 100 are int32 at offsets 16 and 20.
inline constexpr std::size_t kElementDataSizeV4 = 44;
inline constexpr std::size_t kElementDataSizeV5 = 48;
inline constexpr std::size_t kElementDataLowOffset = 16;
inline constexpr std::size_t kElementDataHighOffset = 20;

// The highest table index a mode reaches (SUPER_PREC_TEACH_MODE and SUPER_PREC_MATCH_MODE).
inline constexpr int kHighestTableIndex = 164;
