/*
 * Gathers the data-field and result names of reading records into an all-types entry and per-type
 * entries, writes them as the "VDTH" table, and takes such tables apart again. AddReading trims
 * each name, drops blanks and duplicates, and adds it to m_all and to the first entry of the
 * record's type. Write then adds the "UserField" names to the hidden list and emits the all-types
 * lists followed by one block per entry. The readers share readSignature, readLists and readBlock:
 * readDataFieldTable parses every block, while the per-type readers skip blocks without their
 * lists and reread only the wanted block in full.
 */
#include "readings/data_field_table.h"

#include "common/text.h"
#include "readings/reading_body.h"

#include <algorithm>
#include <functional>

namespace {

// This is an exact, case-sensitive compare, so "Temp" and "temp" count as two names.
bool holds(const NameList &list, const std::string &name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

void appendUnlessPresent(NameList &list, const std::string &name)
{
    if (!holds(list, name))
        list.push_back(name);
}

} // namespace

// A second call for the same code leaves a second entry that firstEntry never reaches, yet
// writeWithHidden still emits it as its own block.
int CDataFieldTable::AddType(std::int32_t type)
{
    DataFieldTableEntry entry;
    entry.type = type;
    m_entries.push_back(std::move(entry));
    return 0;
}

// The earliest entry for a code wins, so every lookup and addition goes to the entry appended
// first.
DataFieldTableEntry *CDataFieldTable::firstEntry(std::int32_t type)
{
    for (auto &entry : m_entries) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

const DataFieldTableEntry *CDataFieldTable::firstEntry(std::int32_t type) const
{
    for (const auto &entry : m_entries) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

// The hit is the code itself, so for code -1 a hit and a miss both return -1.
std::int32_t CDataFieldTable::FindType(std::int32_t type) const
{
    return firstEntry(type) ? type : -1;
}

std::int32_t CDataFieldTable::AddTypeResult(std::int32_t type, const std::string &name)
{
    DataFieldTableEntry *entry = firstEntry(type);
    if (!entry)
        return -1;
    entry->results.push_back(name);
    return type;
}

std::int32_t CDataFieldTable::AddTypeDataField(std::int32_t type, const std::string &name)
{
    DataFieldTableEntry *entry = firstEntry(type);
    if (!entry)
        return -1;
    entry->dataFields.push_back(name);
    return type;
}

std::int32_t CDataFieldTable::TypeHasResult(std::int32_t type, const std::string &name) const
{
    const DataFieldTableEntry *entry = firstEntry(type);
    return entry && holds(entry->results, name) ? type : -1;
}

std::int32_t CDataFieldTable::TypeHasDataField(std::int32_t type, const std::string &name) const
{
    const DataFieldTableEntry *entry = firstEntry(type);
    return entry && holds(entry->dataFields, name) ? type : -1;
}

bool CDataFieldTable::TypeHoldsResult(std::int32_t type, const std::string &name) const
{
    const DataFieldTableEntry *entry = firstEntry(type);
    return entry && holds(entry->results, name);
}

bool CDataFieldTable::TypeHoldsDataField(std::int32_t type, const std::string &name) const
{
    const DataFieldTableEntry *entry = firstEntry(type);
    return entry && holds(entry->dataFields, name);
}

// "Depth " and "Depth" count as one name after trimming, and a name made only of blanks is
// skipped. The name is added to both the all-types list and the type's list, each without
// duplicates.
void CDataFieldTable::gatherDataFieldName(std::int32_t type, const std::string &rawName)
{
    const std::string name = trimRight(rawName);
    if (name.empty())
        return;
    appendUnlessPresent(m_all.dataFields, name);
    if (!TypeHoldsDataField(type, name))
        AddTypeDataField(type, name);
}

int CDataFieldTable::AddReading(std::span<const std::uint8_t> record)
{
    const auto view = ReadingRecordView::open(record);
    // A record that fails to open returns before any entry is created, so it adds no type.
    if (!view)
        return -1;
    const auto &body = view->body;

    // The head byte is taken as signed, so 0xFF gives -1 and 0x80 gives -128, not 128.
    const std::int32_t type = static_cast<std::int8_t>(view->head.readingType);
    if (!HasType(type))
        AddType(type);

    for (int i = 0; i < body.resultCount(); ++i) {
        const std::string name = trimRight(body.result(i).name);
        if (name.empty())
            continue;
        appendUnlessPresent(m_all.results, name);
        if (!TypeHoldsResult(type, name))
            AddTypeResult(type, name);
    }
    // The fixed fields and then the record's user fields all go to the data-field lists; only
    // results fill the result lists.
    for (std::size_t i = 0; i < kDataFieldCount; ++i)
        gatherDataFieldName(type, body.dataField(i).name);
    for (int i = 0; i < body.userFieldCount(); ++i)
        gatherDataFieldName(type, body.userField(i).name);
    return 0;
}

// Every all-types data-field name containing "UserField" anywhere, such as "UserField3", is
// appended even when that name is already in the stored hidden list.
NameList CDataFieldTable::hiddenWithUserFields() const
{
    NameList hidden = m_all.hidden;
    for (const auto &name : m_all.dataFields) {
        if (name.find("UserField") != std::string::npos)
            hidden.push_back(name);
    }
    return hidden;
}

void CDataFieldTable::writeWithHidden(ByteWriter &w, const NameList &hidden) const
{
    // Only the four signature bytes are written, with no terminator.
    w.text(std::string_view(kDataFieldTableSignature, 4));
    writeNameList(w, m_all.dataFields);
    writeNameList(w, m_all.results);
    writeNameList(w, hidden);
    // Each block is written with the all-types hidden list passed in, not with its entry's own
    // hidden list.
    for (const auto &entry : m_entries)
        writeTypeBlock(w, entry.type, entry.dataFields, entry.results, hidden);
}

void CDataFieldTable::Write(ByteWriter &w)
{
    // Unlike WriteCurrent, this keeps the extended list in m_all.hidden, so allTypes() shows it
    // afterwards.
    m_all.hidden = hiddenWithUserFields();
    writeWithHidden(w, m_all.hidden);
}

void CDataFieldTable::WriteCurrent(ByteWriter &w) const
{
    writeWithHidden(w, hiddenWithUserFields());
}

// The whole table is built in memory and handed to the sink in one write, so the sink's answer is
// the only failure reported.
bool CDataFieldTable::Write(ByteSink &sink)
{
    ByteWriter w;
    Write(w);
    return sink.write(w.bytes());
}

namespace {
// These are the bytes the readers treat as structure: a comma splits a list, NUL ends it, and 0x03
// ends a block that is being skipped.
bool breaksAList(char c)
{
    return c == ',' || c == '\0' || c == static_cast<char>(kTypeBlockEnd);
}
} // namespace

// Each such byte becomes a blank instead of being removed, so "a,b" is stored as "a b" and keeps
// its length.
std::string tableSafeName(std::string_view name)
{
    std::string safe(name);
    for (char &c : safe) {
        if (breaksAList(c))
            c = ' ';
    }
    return safe;
}

bool isTableSafeName(std::string_view name)
{
    return std::none_of(name.begin(), name.end(), breaksAList);
}

std::string tableNameOf(std::string_view rawName)
{
    return tableSafeName(trimRight(rawName));
}

// Every name, the last included, is followed by a comma, and an empty list is a single NUL; for
// example, ["X","Y"] gives "X,Y," followed by 0.
void writeNameList(ByteWriter &w, const NameList &names)
{
    for (const auto &name : names) {
        w.text(tableSafeName(name));
        w.u8(',');
    }
    w.u8(0);
}

void writeTypeBlock(ByteWriter &w, std::int32_t type, const NameList &dataFields, const NameList &results,
                    const NameList &hidden)
{
    w.u8(kTypeBlockStart);
    w.i32(type);
    writeNameList(w, dataFields);
    writeNameList(w, results);
    writeNameList(w, hidden);
    w.u8(kTypeBlockEnd);
}

// --- reading ---

RawNameList readRawNameList(std::span<const std::uint8_t> data, std::size_t &pos)
{
    // pos ends just past the NUL, or at the end of the data when there is none; the NUL itself
    // never enters text.
    RawNameList list;
    while (pos < data.size()) {
        const std::uint8_t c = data[pos++];
        if (c == 0) {
            list.complete = true;
            return list;
        }
        list.text.push_back(static_cast<char>(c));
    }
    return list;
}

NameList splitNameList(std::string_view text)
{
    NameList names;
    std::size_t start = 0;
    // The loop runs while start <= size so that the part after the last comma is seen. "a,,b,"
    // gives a and b, text without a comma gives one name, and empty text gives none.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
        if (end > start)
            names.emplace_back(text.substr(start, end - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return names;
}

namespace {

bool readSignature(std::span<const std::uint8_t> data, std::size_t &pos)
{
    // pos is left untouched on failure; on success the lists begin at offset 4.
    if (data.size() < 4 || !std::equal(data.begin(), data.begin() + 4, kDataFieldTableSignature))
        return false;
    pos = 4;
    return true;
}

// Reads count lists in turn into the given outputs; false when the data end inside one.
bool readLists(std::span<const std::uint8_t> data, std::size_t &pos, std::initializer_list<NameList *> lists)
{
    for (NameList *list : lists) {
        RawNameList raw = readRawNameList(data, pos);
        if (!raw.complete) {
            // A name cut off by the end of the data is no name.
            const std::size_t lastComma = raw.text.rfind(',');
            // For example, "A,B,Ca" at the end of the data keeps "A,B," and yields A and B; with
            // no comma at all, nothing is kept.
            raw.text.resize(lastComma == std::string::npos ? 0 : lastComma + 1);
        }
        *list = splitNameList(raw.text);
        // The list is stored before this check, so the cut list still yields its whole names,
        // while the lists after it stay as they were.
        if (!raw.complete)
            return false;
    }
    return true;
}

// Cut: the data end before the block's type code is complete, so there is no block to
// return; Truncated: the data end after the type code, and the block holds what was read.
enum class BlockRead { Ok, End, Cut, Truncated, BadStart };

// One type block from pos: its type and lists, then up to and including its 0x03.
BlockRead readBlock(std::span<const std::uint8_t> data, std::size_t &pos, DataFieldTableBlock &block, bool wantLists)
{
    // End is returned only when pos sits exactly at the end of the data; any byte other than 0x02
    // in that place is BadStart.
    if (pos >= data.size())
        return BlockRead::End;
    if (data[pos] != kTypeBlockStart)
        return BlockRead::BadStart;
    ++pos;
    // For example, 0x02 followed by only two bytes is Cut, not Truncated: the rest of the data is
    // consumed and no block is produced.
    if (data.size() - pos < 4) {
        pos = data.size();
        return BlockRead::Cut;
    }
    std::uint32_t type = 0;
    readU32At(data, pos, type);
    pos += 4;
    // The code is read unsigned and then cast, so 0xFFFFFFFF gives type -1.
    block.type = static_cast<std::int32_t>(type);
    // Without lists, the scan below stops at the first 0x03 after the code; tableSafeName keeps
    // that byte out of names.
    if (wantLists && !readLists(data, pos, {&block.dataFields, &block.results, &block.hidden}))
        return BlockRead::Truncated;
    // Any bytes between the last list and 0x03 are skipped. Data ending before 0x03 give
    // Truncated, with the lists already read kept in block.
    while (pos < data.size()) {
        if (data[pos++] == kTypeBlockEnd)
            return BlockRead::Ok;
    }
    return BlockRead::Truncated;
}

} // namespace

DataFieldTableContents readDataFieldTable(std::span<const std::uint8_t> table)
{
    DataFieldTableContents contents;
    std::size_t pos = 0;
    if (!readSignature(table, pos)) {
        contents.status = TableReadStatus::NoSignature;
        return contents;
    }
    if (!readLists(table, pos, {&contents.dataFields, &contents.results, &contents.hidden})) {
        contents.status = TableReadStatus::Truncated;
        return contents;
    }
    // The blocks read before a failure stay in contents; a Truncated block is kept, while a Cut
    // block or a bad start adds nothing.
    for (;;) {
        DataFieldTableBlock block;
        switch (readBlock(table, pos, block, true)) {
        case BlockRead::Ok:
            contents.blocks.push_back(std::move(block));
            break;
        case BlockRead::End:
            return contents;
        case BlockRead::Cut:
            contents.status = TableReadStatus::Truncated;
            return contents;
        case BlockRead::Truncated:
            contents.blocks.push_back(std::move(block));
            contents.status = TableReadStatus::Truncated;
            return contents;
        case BlockRead::BadStart:
            contents.status = TableReadStatus::BadBlockStart;
            return contents;
        }
    }
}

namespace {

// The blocks from pos (behind the all-types lists) as a window of one type passes them in
// its search: each is skipped up to its 0x03 without its lists, as the window of one type
// has always done, and visit(start, type) is told where each begins; visit returns false
// to stop there. How the walk ended (Ok when stopped).
TableReadStatus passTypeBlocks(std::span<const std::uint8_t> table, std::size_t pos,
                               const std::function<bool(std::size_t, std::int32_t)> &visit)
{
    for (;;) {
        const std::size_t blockStart = pos;
        DataFieldTableBlock block;
        const BlockRead read = readBlock(table, pos, block, false);
        // visit also sees a Truncated block, because its type was read; if visit asks to go on,
        // the walk then ends as Truncated.
        if ((read == BlockRead::Ok || read == BlockRead::Truncated) && !visit(blockStart, block.type))
            return TableReadStatus::Ok;
        switch (read) {
        case BlockRead::Ok:
            continue;
        case BlockRead::End:
            return TableReadStatus::Ok;
        case BlockRead::Cut:
        case BlockRead::Truncated:
            return TableReadStatus::Truncated;
        case BlockRead::BadStart:
            return TableReadStatus::BadBlockStart;
        }
    }
}

// The lists of the block that starts at start, read whole.
DataFieldTypeLists readTypeBlockLists(std::span<const std::uint8_t> table, std::size_t start)
{
    // start is taken by value, so the caller's position does not move. found is set whatever the
    // read gives, and any outcome other than Ok is reported as Truncated.
    DataFieldTableBlock block;
    const BlockRead read = readBlock(table, start, block, true);
    DataFieldTypeLists lists;
    lists.found = true;
    lists.dataFields = std::move(block.dataFields);
    lists.results = std::move(block.results);
    lists.hidden = std::move(block.hidden);
    lists.status = read == BlockRead::Ok ? TableReadStatus::Ok : TableReadStatus::Truncated;
    return lists;
}

// Where the type blocks begin, behind the signature and the all-types lists; nothing when
// the table ends (or is no table) before them, with the reason in status.
std::optional<std::size_t> typeBlocksStart(std::span<const std::uint8_t> table, TableReadStatus &status)
{
    std::size_t pos = 0;
    if (!readSignature(table, pos)) {
        status = TableReadStatus::NoSignature;
        return std::nullopt;
    }
    // One vector takes all three lists in turn, each overwriting the last; only the position after
    // them is needed.
    NameList ignored;
    if (!readLists(table, pos, {&ignored, &ignored, &ignored})) {
        status = TableReadStatus::Truncated;
        return std::nullopt;
    }
    return pos;
}

bool sameLists(const DataFieldTypeLists &a, const DataFieldTypeLists &b, bool withHidden)
{
    return a.dataFields == b.dataFields && a.results == b.results && (!withHidden || a.hidden == b.hidden);
}

} // namespace

DataFieldTypeLists readDataFieldTableType(std::span<const std::uint8_t> table, std::int32_t type)
{
    DataFieldTypeLists lists;
    const std::optional<std::size_t> blocks = typeBlocksStart(table, lists.status);
    if (!blocks)
        return lists;
    const TableReadStatus walked = passTypeBlocks(table, *blocks, [&](std::size_t start, std::int32_t found) {
        if (found != type)
            return true;
        lists = readTypeBlockLists(table, start);
        return false;
    });
    // A found block keeps its own read status; otherwise the walk's outcome stands, or Ok with
    // empty lists when no block of the type exists.
    if (!lists.found)
        lists.status = walked;
    return lists;
}

std::map<std::int32_t, DataFieldTypeLists> readDataFieldTableTypes(std::span<const std::uint8_t> table)
{
    std::map<std::int32_t, DataFieldTypeLists> types;
    TableReadStatus status = TableReadStatus::Ok;
    if (const std::optional<std::size_t> blocks = typeBlocksStart(table, status))
        passTypeBlocks(table, *blocks, [&](std::size_t start, std::int32_t type) {
            // Only the first block of each code is read, as a window stops there. The walk's
            // status is discarded, so a table without a signature gives an empty map.
            if (!types.contains(type))
                types.emplace(type, readTypeBlockLists(table, start));
            return true;
        });
    return types;
}

DataFieldTypeLists readDataFieldTableWindow(std::span<const std::uint8_t> table, std::int32_t type)
{
    if (type != -1)
        return readDataFieldTableType(table, type);
    // For -1 the all-types lists come from a full read, so a bad type block later in the table
    // sets the status even though these lists are whole.
    DataFieldTableContents contents = readDataFieldTable(table);
    DataFieldTypeLists lists;
    lists.status = contents.status;
    lists.dataFields = std::move(contents.dataFields);
    lists.results = std::move(contents.results);
    lists.hidden = std::move(contents.hidden);
    return lists;
}

bool tablesShowTheSameLists(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                            std::int32_t ownWindow)
{
    // The all-types hidden lists are compared only when ownWindow is a type window, not the
    // all-types one.
    if (!sameLists(readDataFieldTableWindow(a, -1), readDataFieldTableWindow(b, -1), ownWindow != -1))
        return false;
    // A window whose type has no block in a table takes empty lists from it.
    const auto typesA = readDataFieldTableTypes(a);
    const auto typesB = readDataFieldTableTypes(b);
    const DataFieldTypeLists none;
    const auto listsOf = [&none](const auto &types, std::int32_t type) -> const DataFieldTypeLists & {
        const auto it = types.find(type);
        return it != types.end() ? it->second : none;
    };
    // Types from both maps are visited, so a type with a block in only one table is compared
    // against empty lists. A type present in both maps is compared twice, with the same result.
    for (const auto *types : {&typesA, &typesB})
        for (const auto &entry : *types)
            if (!sameLists(listsOf(typesA, entry.first), listsOf(typesB, entry.first), entry.first != ownWindow))
                return false;
    return true;
}

DataFieldTableV1Contents readDataFieldTableV1(std::span<const std::uint8_t> table)
{
    DataFieldTableV1Contents contents;
    std::size_t pos = 0;
    // Nothing after the four lists is read, so any bytes that follow are ignored.
    if (!readSignature(table, pos)) {
        contents.status = TableReadStatus::NoSignature;
        return contents;
    }
    if (!readLists(table, pos, {&contents.dataFields, &contents.results, &contents.hidden, &contents.excluded}))
        contents.status = TableReadStatus::Truncated;
    return contents;
}

void writeDataFieldTableV1(ByteWriter &w, const NameList &dataFields, const NameList &results, const NameList &hidden,
                           const NameList &excluded)
{
    // Four lists and no type blocks: the current readers would meet the fourth list where they
    // expect 0x02.
    w.text(std::string_view(kDataFieldTableSignature, 4));
    writeNameList(w, dataFields);
    writeNameList(w, results);
    writeNameList(w, hidden);
    writeNameList(w, excluded);
}
