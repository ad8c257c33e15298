#pragma once
// The library file (.alb, .clb, .slb): the tag, the version, the header and the records,
// with the record count in its short or long form; and the pre-4.0 "VDRG" file, which has
// no header and shorter records and is converted when it is read.

#include "vdtl/library_records.h"

#include <cstdint>
#include <span>
#include <vector>

// The record count as the archive writes it: a uint16 below 0xFFFF, otherwise 0xFFFF
// followed by a uint32.
std::uint32_t readRecordCount(ByteReader &r);
void writeRecordCount(ByteWriter &w, std::uint32_t count);

struct LibraryFileContents {
    LibraryKind kind = LibraryKind::Normal;
    bool oldLibrary = false;                 // a "VDRG" file: oldRecords hold its records
    LIBRARY_TAG tag;
    float version = 0.0f;
    LIBRARY_HEADER header;                   // not in an old file
    std::vector<ALLOY_RECORD> alloys;
    std::vector<SUPER_ALLOY_RECORD> superAlloys;
    std::vector<OLD_ALLOY_RECORD> oldRecords;
};

// Reads a whole file in the layout of its kind (taken from the extension, not the tag);
// the "VDRG" tag counts only for normal and additional files. False when the file is
// shorter than its records say.
bool parseLibraryFile(std::span<const std::uint8_t> bytes, LibraryKind kind, LibraryFileContents &out);

std::vector<std::uint8_t> serializeLibraryFile(const LIBRARY_TAG &tag, float version, const LIBRARY_HEADER &header,
                                               const std::vector<ALLOY_RECORD> &alloys);
std::vector<std::uint8_t> serializeSuperLibraryFile(const LIBRARY_TAG &tag, float version,
                                                    const LIBRARY_HEADER &header,
                                                    const std::vector<SUPER_ALLOY_RECORD> &alloys);

// A pre-4.0 record of a file: old slots 0-11 stay, slot 12 is new and empty, old slots
// 12-21 move to 13-22, slots 23-31 are empty (with the default table: Se and Sb are new).
ALLOY_RECORD ConvertOldFileRecord(const OLD_ALLOY_RECORD &old);
// A pre-4.0 record downloaded from the analyzer: old slots 0-21 stay where they are.
ALLOY_RECORD ConvertOldRecord(const OLD_ALLOY_RECORD &old);

// A pre-4.0 file as the older editor wrote it: tag "VDRG" with the tag count, the version
// and the records. The editor never writes one; the demo and the tests make them.
void writeOldAlloyRecord(ByteWriter &w, const OLD_ALLOY_RECORD &a);
std::vector<std::uint8_t> serializeOldLibraryFile(std::uint16_t tagCount, float version,
                                                  const std::vector<OLD_ALLOY_RECORD> &records);
