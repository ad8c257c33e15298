#pragma once
// The private clipboard format "CF_VDF": modes, fields or entries copied from one
// data-field window and pasted into another (or the same).
//
//   [0]      item type: 2 modes, 3 fields, 4 entries
//   [1..3]   not used
//   [4..7]   total (u32): the sum of name length + 4 (modes), name length + 14 (fields)
//            or text length (entries); no reader uses it
//   [8..9]   item count N (u16)   [10..11] zero
//   then N items: a mode is its name, mode word and spare word; a field its name, entry
//   count, three flags and reserved bytes (without its entries); an entry its text.
//   Names and texts are archive strings.
//
// Any program can put bytes on the clipboard under this name, so the reader believes no
// count: items are read only as far as the bytes reach.

#include "readings/vdf_file.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

inline constexpr const char *kVdfClipboardFormatName = "CF_VDF";
inline constexpr std::size_t kVdfClipboardHeaderSize = 12;
inline constexpr std::uint8_t kVdfClipModes = 2;
inline constexpr std::uint8_t kVdfClipFields = 3;
inline constexpr std::uint8_t kVdfClipEntries = 4;

// The clipboard type of a record's level; 0 for the root.
std::uint8_t VdfClipTypeOf(VdfLevel level);

// One block of the records in order; its type follows the first record and records of
// another level are left out. Empty for no records.
std::vector<std::uint8_t> EncodeVdfClipboard(const std::vector<const VDF_RECORD *> &records);

struct VdfClipboard {
    std::uint8_t type = 0;   // any value; only 2, 3 and 4 carry items
    VdfModeList modes;
    std::vector<std::unique_ptr<VDF_FIELD>> fields;
    std::vector<std::unique_ptr<VDF_ENTRY>> entries;
};

// Reads the header (type only) without the items; false when the 12 bytes are not there.
bool PeekVdfClipboardType(std::span<const std::uint8_t> bytes, std::uint8_t &type);
// Reads a block whole; false when the bytes end before the last item the count announces
// (nothing is kept then). A block of another type reads as its type without items.
bool DecodeVdfClipboard(std::span<const std::uint8_t> bytes, VdfClipboard &clip);
