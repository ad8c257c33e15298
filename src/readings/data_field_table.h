#pragma once
// The "VDTH" table at the end of every current reading file: the names of the data
// fields and results of its readings, over all reading types and per type, and the
// columns its reports hide. CDataFieldTable gathers the names while records are copied
// and writes the table once; the readers below take a table apart again.
//
// Bytes: "VDTH", the all-types data-field, result and hidden lists, then per type in
// order of first appearance 0x02, the 32-bit type code, the type's data-field and result
// lists, the hidden list, 0x03. A list is each name followed by a comma, then one NUL.

#include "readings/byte_sink.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using NameList = std::vector<std::string>;

inline constexpr std::uint8_t kTypeBlockStart = 0x02;
inline constexpr std::uint8_t kTypeBlockEnd = 0x03;

struct DataFieldTableEntry {
    std::int32_t type = -1;
    NameList results;
    NameList dataFields;
    NameList hidden; // only the all-types entry's is ever filled
};

class CDataFieldTable {
public:
    CDataFieldTable() = default;
    virtual ~CDataFieldTable() = default;

    // Drops the per-type entries; the all-types entry keeps its lists.
    void RemoveAll() { m_entries.clear(); }

    // Appends an entry for the code without looking for one; returns 0.
    int AddType(std::int32_t type);
    // The code when an entry for it exists, else -1.
    std::int32_t FindType(std::int32_t type) const;
    // Append to the first entry of the code without a duplicate check; the code, or -1
    // (nothing changed) when there is no such entry.
    std::int32_t AddTypeResult(std::int32_t type, const std::string &name);
    std::int32_t AddTypeDataField(std::int32_t type, const std::string &name);
    // The code when the first entry of the code holds the name (exact compare), else -1.
    std::int32_t TypeHasResult(std::int32_t type, const std::string &name) const;
    std::int32_t TypeHasDataField(std::int32_t type, const std::string &name) const;
    // The same questions answered by the entry itself. A reading without a reading type
    // has the code -1 (head byte 0xFF), which the answers above cannot tell from "none":
    // whoever gathers names asks these.
    bool HasType(std::int32_t type) const { return firstEntry(type) != nullptr; }
    bool TypeHoldsResult(std::int32_t type, const std::string &name) const;
    bool TypeHoldsDataField(std::int32_t type, const std::string &name) const;

    // Gathers the names of one record (48-byte head and body). The record is checked
    // with ReadingRecordView first: a record whose sections or counts reach outside its
    // body gives nothing and returns -1; otherwise 0.
    int AddReading(std::span<const std::uint8_t> record);

    // Puts every all-types data-field name holding "UserField" into the all-types hidden
    // list (without a duplicate check: call it once per table), then writes the table.
    void Write(ByteWriter &w);
    bool Write(ByteSink &sink);
    // The bytes Write would give now, leaving the lists as they are: for a file whose
    // table is written again after every record.
    void WriteCurrent(ByteWriter &w) const;

    const std::vector<DataFieldTableEntry> &entries() const { return m_entries; }
    const DataFieldTableEntry &allTypes() const { return m_all; }
    DataFieldTableEntry &allTypes() { return m_all; }

private:
    DataFieldTableEntry *firstEntry(std::int32_t type);
    const DataFieldTableEntry *firstEntry(std::int32_t type) const;
    void gatherDataFieldName(std::int32_t type, const std::string &rawName);
    // The all-types hidden list with the "UserField" data fields added.
    NameList hiddenWithUserFields() const;
    void writeWithHidden(ByteWriter &w, const NameList &hidden) const;

    std::vector<DataFieldTableEntry> m_entries;
    DataFieldTableEntry m_all;
};

// A name as the table can hold it: the readers split lists at commas, end them at NUL and
// skip a type block up to 0x03, so each of these bytes in a name becomes a blank.
std::string tableSafeName(std::string_view name);
// True when tableSafeName leaves the name as it is.
bool isTableSafeName(std::string_view name);
// A reading's own field or result name (trailing blanks dropped) as the table lists it:
// the name of its column in reports, workbooks and CSV copies. A name holding a comma is
// listed with a blank there, so looking its column up by the raw name finds nothing.
std::string tableNameOf(std::string_view rawName);

// One list, with every name made table-safe.
void writeNameList(ByteWriter &w, const NameList &names);
// One type block with the given lists.
void writeTypeBlock(ByteWriter &w, std::int32_t type, const NameList &dataFields, const NameList &results,
                     const NameList &hidden);

// --- reading a table ---

// One list as stored: its bytes up to the NUL. complete is false when the data end first
// (the text then holds what was there).
struct RawNameList {
    std::string text;
    bool complete = false;
};
RawNameList readRawNameList(std::span<const std::uint8_t> data, std::size_t &pos);
// The parts of a list between commas, in order; empty parts are skipped.
NameList splitNameList(std::string_view text);

enum class TableReadStatus {
    Ok,
    NoSignature,    // the data do not start with "VDTH"
    Truncated,      // the data end inside a list or a type block
    BadBlockStart,  // a type block that does not start with 0x02
};

struct DataFieldTableBlock {
    std::int32_t type = 0;
    NameList dataFields;
    NameList results;
    NameList hidden;
};

struct DataFieldTableContents {
    TableReadStatus status = TableReadStatus::Ok;
    NameList dataFields;
    NameList results;
    NameList hidden;
    std::vector<DataFieldTableBlock> blocks; // the blocks read before any failure
};

// The whole table of a current file (data from the signature to the end of the file).
// A list cut off by the end of the data keeps the names whose comma was read; a block cut
// off before its type code is complete is no block.
DataFieldTableContents readDataFieldTable(std::span<const std::uint8_t> table);

// One type's lists as a report window of that type reads them: blocks in turn until the
// first block of the type (which wins), the end of the data, or a block that does not
// start with 0x02 (BadBlockStart; the lists then stay empty). No block of the type is Ok
// with empty lists.
struct DataFieldTypeLists {
    TableReadStatus status = TableReadStatus::Ok;
    bool found = false;
    NameList dataFields;
    NameList results;
    NameList hidden;
};
DataFieldTypeLists readDataFieldTableType(std::span<const std::uint8_t> table, std::int32_t type);
// The lists a report window of the type takes from the table: the all-types lists for
// type -1, else readDataFieldTableType.
DataFieldTypeLists readDataFieldTableWindow(std::span<const std::uint8_t> table, std::int32_t type);
// Every type's lists as readDataFieldTableType gives them, read in one pass: the types a
// window finds a block of (any other type's window takes empty lists).
std::map<std::int32_t, DataFieldTypeLists> readDataFieldTableTypes(std::span<const std::uint8_t> table);
// Whether every report window takes the same lists from both tables (the all-types window
// and the window of every type either table has a block for), as readDataFieldTableWindow
// reads them. The hidden list of the window ownWindow, which a save replaces with its own,
// is not compared.
bool tablesShowTheSameLists(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                            std::int32_t ownWindow);

// The table of a version-1.0 file: "VDTH", then the data-field, result, hidden and
// excluded lists.
struct DataFieldTableV1Contents {
    TableReadStatus status = TableReadStatus::Ok;
    NameList dataFields;
    NameList results;
    NameList hidden;
    NameList excluded;
};
DataFieldTableV1Contents readDataFieldTableV1(std::span<const std::uint8_t> table);
void writeDataFieldTableV1(ByteWriter &w, const NameList &dataFields, const NameList &results, const NameList &hidden,
                           const NameList &excluded);
