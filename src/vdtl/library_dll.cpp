/*
 * Reads alloy libraries and element-symbol tables out of shared objects by calling their exported
 * functions. ImportLibraryDll loads the object into a local SharedLibrary and reads the global
 * data, header and record array through ByteReaders bounded to the sizes those exports announce.
 * It copies the result into an AlloyLibraryEntry whose kind comes from the file name.
 * CElementListDll keeps its object loaded and holds a pointer into the object's memory, which is
 * valid only until Free or the next Load. GetTableIndex maps analyzer mode ids to table indices
 * through a fixed list of inclusive ranges.
 */
#include "vdtl/library_dll.h"

#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdtl/messages.h"

#include <cstring>
#include <filesystem>
#include <span>

namespace {
using ExportedData = const void *(*)();
using TableSizeFunction = int (*)();
using TableFunction = const ARRAY_TABLE_ENTRY *(*)();

// The bytes an export points at, for reading through ByteReader.
std::span<const std::uint8_t> block(const void *data, std::size_t size)
{
    // A null export gives an empty span, so reads through it fail instead of dereferencing null.
    return {static_cast<const std::uint8_t *>(data), data ? size : 0};
}

// Loads the object at path; notFound tells a missing file from one that is no loadable
// shared object. Anything but a plain file (a folder, a pipe) counts as missing and is
// never handed to the loader.
bool loadObject(SharedLibrary &object, const std::string &path, bool &notFound)
{
    std::error_code ec;
    // The error_code overload makes a status failure count as missing instead of throwing.
    notFound = !std::filesystem::is_regular_file(path, ec);
    std::string error;
    // The loader's error text is dropped; the callers show their own messages.
    return !notFound && object.load(path, error);
}

const void *callExport(const SharedLibrary &object, const char *name)
{
    const auto function = reinterpret_cast<ExportedData>(object.symbol(name));
    return function ? function() : nullptr;
}

// An inclusive range of mode ids that share one table index.
struct TableRange {
    int first;
    int last;
    int index;
};
// Searched in order and the first range holding the id wins, e.g. mode 2 gives 24 and mode 34
// gives 97.
constexpr TableRange kModeTables[] = {
    {1, 3, 24},   {4, 5, 97},   {33, 34, 97}, {6, 6, 12},   {7, 7, 21},   {12, 12, 21}, {8, 8, 16},
    {10, 11, 16}, {9, 9, 19},   {14, 14, 6},  {17, 17, 6},  {20, 20, 6},  {15, 15, 7},  {18, 18, 7},
    {21, 21, 7},  {22, 22, 9},  {35, 35, 9},  {37, 37, 9},  {23, 23, 10}, {36, 36, 10}, {38, 38, 10},
    {26, 27, 8},  {28, 29, 166}, {31, 32, 170}, {39, 39, 110}, {40, 40, 113}, {41, 41, 116}, {42, 42, 119},
};
} // namespace

LibraryKind kindOfDataDll(const std::string &fileName)
{
    // Only the last dot is cut, so "Quorvel.dll" gives "Quorvel", and a name with no dot is
    // compared whole; the comparison is case-sensitive.
    const auto dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    if (stem == "Quorvel")
        return LibraryKind::SuperAlloy;
    if (stem == "Brindax")
        return LibraryKind::Additional;
    return LibraryKind::Normal;
}

bool isDataDllExtension(const std::string &extension)
{
    // Compared without case and without a leading dot, so "DLL" and "so" both match.
    return equalsNoCase(extension, "dll") || equalsNoCase(extension, "so");
}

std::optional<AlloyLibraryEntry> ImportLibraryDll(const std::string &path, Prompter &prompter)
{
    AlloyLibraryEntry entry;
    entry.kind = kindOfDataDll(fileNameOfPath(path));
    SharedLibrary object;
    bool notFound = false;
    if (!loadObject(object, path, notFound)) {
        prompter.show(PromptIcon::Error, msg::kUnableToLoad + pathForMessage(path));
        return std::nullopt;
    }
    auto refuse = [&prompter] {
        prompter.show(PromptIcon::Error, msg::kIncorrectAlloyLibraryDll);
        return std::nullopt;
    };

    const void *global = callExport(object, "GetGlobalData");
    if (!global)
        return refuse();
    ByteReader g(block(global, GLOBAL_DATA_SIZE));
    // The global block holds an int32 count followed by a float32 version.
    const std::int32_t count = g.i32();
    entry.version = g.f32();
    // A count no library can hold is a broken object, not a request to read that far.
    if (count < 0 || count > kMaxDllAlloyCount)
        return refuse();
    // The tag's count starts at 0 and is filled in once the records are read.
    entry.tag = makeTag(tagOfKind(entry.kind), versionTextOf(entry.version), 0);

    const void *header = callExport(object, "GetLibHeader");
    if (!header)
        return refuse();
    ByteReader h(block(header, LIBRARY_HEADER_SIZE));
    entry.header = readLibraryHeader(h);

    const bool super = entry.kind == LibraryKind::SuperAlloy;
    const void *records = callExport(object, super ? "GetAlloyArrayS" : "GetAlloyArray");
    if (!records)
        return refuse();
    const std::size_t recordSize = super ? SUPER_ALLOY_RECORD_SIZE : ALLOY_RECORD_SIZE;
    // The reader covers exactly count records, so a short export makes the reads fail, not
    // overrun. Since count is at most 65535, the product stays small.
    ByteReader r(block(records, recordSize * static_cast<std::size_t>(count)));
    for (std::int32_t i = 0; i < count; ++i) {
        if (super)
            entry.superAlloys.push_back(readSuperAlloyRecord(r));
        else
            entry.alloys.push_back(readAlloyRecord(r));
    }
    // The count check above keeps this within uint16.
    entry.tag.alloyCount = static_cast<std::uint16_t>(entry.alloyCount());
    entry.importedFromDll = true;
    // Only the file name is kept, not the folder.
    entry.path = fileNameOfPath(path);
    return entry;
}

bool CElementListDll::Load(const std::string &path, Prompter &prompter)
{
    // Freeing first means a failed load leaves IsLoaded false, with no table from an earlier
    // object.
    Free();
    bool notFound = false;
    if (!loadObject(m_object, path, notFound)) {
        // The codes the messages always showed: a missing module, or one that is no
        // loadable object.
        if (notFound)
            prompter.show(PromptIcon::None, formatText(msg::kDllNotFound, pathForMessage(path).c_str(), 126));
        else
            prompter.show(PromptIcon::None, formatText(msg::kDllNotOpened, pathForMessage(path).c_str(), 193));
        return false;
    }
    const auto sizeFunction = reinterpret_cast<TableSizeFunction>(m_object.symbol("GetArrayTableSize"));
    const auto tableFunction = reinterpret_cast<TableFunction>(m_object.symbol("GetArrayTable"));
    // A missing export frees the object and returns false, with no message here.
    if (!sizeFunction || !tableFunction) {
        Free();
        return false;
    }
    m_tableCount = sizeFunction();
    m_table = tableFunction();
    if (!m_table) {
        Free();
        return false;
    }
    return true;
}

void CElementListDll::Free()
{
    m_table = nullptr;
    m_tableCount = 0;
    m_object.unload();
}

int CElementListDll::ReadModeTable(int modeId, std::vector<std::string> &symbols, Prompter &prompter) const
{
    symbols.clear();
    if (!IsLoaded())
        return -1;
    const int index = GetTableIndex(modeId, prompter);
    if (index < 0)
        return -1;
    if (index >= m_tableCount)
        return -2;
    const ARRAY_TABLE_ENTRY &entry = m_table[index];
    if (entry.size < 0 || (entry.size > 0 && !entry.data))
        return -2;
    // Integer division drops a trailing partial row; a size of 100 gives 2 rows and ignores the
    // last 12 bytes.
    const std::size_t rows = static_cast<std::size_t>(entry.size) / kElementRowSize;
    const auto *bytes = static_cast<const char *>(entry.data);
    for (std::size_t row = 0; row < rows; ++row) {
        const char *symbol = bytes + row * kElementRowSize;
        if (symbol[0] == '\0')
            continue;
        // The search is bounded to the row, so a symbol with no NUL in its 44 bytes is never read
        // past.
        const void *end = std::memchr(symbol, 0, kElementRowSize);
        if (!end) {
            // A partial list is not returned on failure.
            symbols.clear();
            return -2;
        }
        symbols.emplace_back(symbol, static_cast<const char *>(end) - symbol);
    }
    return 0;
}

int GetTableIndex(int modeId, Prompter &prompter)
{
    for (const auto &range : kModeTables)
        if (modeId >= range.first && modeId <= range.last)
            return range.index;
    prompter.show(PromptIcon::None, formatText(msg::kUnsupportedMode, modeId));
    return -1;
}
