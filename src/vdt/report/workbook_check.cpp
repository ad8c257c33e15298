#include "vdt/report/workbook_check.h"

#include <expat.h>
#include <minizip/unzip.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {
// Where the workbook library puts the one worksheet the export writes, and how it writes
// the rows' bounds and each cell's start (every cell carries its address, so never "<c>").
constexpr std::string_view kFirstSheetPart = "xl/worksheets/sheet1.xml";
constexpr std::string_view kRowsStart = "<sheetData>";
constexpr std::string_view kRowsEnd = "</sheetData>";
constexpr std::string_view kCellStart = "<c ";
constexpr std::size_t kMaxPartName = 1024;
constexpr std::size_t kReadBlock = 1u << 16;

bool isXmlPart(std::string_view name)
{
    return name.ends_with(".xml") || name.ends_with(".rels");
}

struct ZipCloser {
    void operator()(unzFile zip) const { unzClose(zip); }
};
struct ParserFreer {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFreer>;

// One XML part given to the parser block by block. For the sheet, its rows (the run
// between <sheetData> and </sheetData>) only have their cells counted, and the parser
// reads the rest as "<sheetData></sheetData>": the parser would take five times as long
// over the rows as the count, and a write the library lost there always takes cells with
// it, as no cell the export writes comes near the size of one of the library's buffers.
class PartReader {
public:
    explicit PartReader(bool sheet) : m_parser(XML_ParserCreate(nullptr)), m_phase(sheet ? Phase::Head : Phase::Tail)
    {
    }

    bool started() const { return m_parser != nullptr; }
    std::uint64_t cells() const { return m_cells; }

    // False as soon as the part is not well-formed so far.
    bool take(std::string_view bytes)
    {
        while (!bytes.empty()) {
            if (m_phase == Phase::Tail)
                return parse(bytes, false);
            // A mark may begin in the block before: its last bytes are kept.
            const std::string joined = m_carry + std::string(bytes);
            const std::size_t carried = m_carry.size();
            if (m_phase == Phase::Head) {
                const std::size_t at = joined.find(kRowsStart);
                if (at == std::string::npos) {
                    m_carry = keptTail(joined, kRowsStart.size() - 1);
                    return parse(bytes, false);
                }
                const std::size_t rowsFrom = at + kRowsStart.size() - carried;
                if (!parse(bytes.substr(0, rowsFrom), false))
                    return false;
                bytes.remove_prefix(rowsFrom);
                m_carry.clear();
                m_phase = Phase::Rows;
                continue;
            }
            const std::size_t end = joined.find(kRowsEnd);
            // A cell start that lies wholly in the bytes kept was counted with its block.
            std::size_t from = carried >= kCellStart.size() ? carried - (kCellStart.size() - 1) : 0;
            const std::size_t upTo = end == std::string::npos ? joined.size() : end;
            for (std::size_t at; (at = joined.find(kCellStart, from)) < upTo; from = at + kCellStart.size())
                ++m_cells;
            if (end == std::string::npos) {
                m_carry = keptTail(joined, kRowsEnd.size() - 1);
                return true;
            }
            const std::size_t tailFrom = end + kRowsEnd.size() - carried;
            if (!parse(kRowsEnd, false))
                return false;
            bytes.remove_prefix(tailFrom);
            m_carry.clear();
            m_phase = Phase::Tail;
        }
        return true;
    }

    // True when what was given is one whole document, its rows closed.
    bool finish() { return m_phase != Phase::Rows && parse({}, true); }

private:
    enum class Phase { Head, Rows, Tail };

    static std::string keptTail(const std::string &joined, std::size_t bytes)
    {
        return joined.substr(joined.size() > bytes ? joined.size() - bytes : 0);
    }
    bool parse(std::string_view bytes, bool last)
    {
        return XML_Parse(m_parser.get(), bytes.data(), static_cast<int>(bytes.size()), last ? XML_TRUE : XML_FALSE) ==
               XML_STATUS_OK;
    }

    Parser m_parser;
    Phase m_phase;
    std::string m_carry;
    std::uint64_t m_cells = 0;
};

// Reads the archive's current part to its end; false when it is not whole or, for an XML
// part, not one whole document. cells counts the sheet's cells when given.
bool readPart(unzFile zip, std::uint64_t expectedSize, bool xml, std::uint64_t *cells, std::vector<char> &block)
{
    std::optional<PartReader> reader;
    if (xml) {
        reader.emplace(cells != nullptr);
        if (!reader->started())
            return false;
    }
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    std::uint64_t size = 0;
    bool ok = true;
    for (;;) {
        const int got = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()));
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        size += static_cast<std::uint64_t>(got);
        if (reader && !reader->take(std::string_view(block.data(), static_cast<std::size_t>(got)))) {
            ok = false;
            break;
        }
    }
    // The checksum is compared only once the part was read to the end its size gives.
    const bool checked = unzCloseCurrentFile(zip) == UNZ_OK;
    if (!ok || !checked || size != expectedSize || (reader && !reader->finish()))
        return false;
    if (cells)
        *cells = reader->cells();
    return true;
}
} // namespace

WorkbookContents readWorkbookBack(const std::filesystem::path &path, std::size_t blockBytes)
{
    WorkbookContents contents;
    const std::unique_ptr<void, ZipCloser> zip(unzOpen64(path.c_str()));
    if (!zip || blockBytes == 0)
        return contents;
    bool sheetFound = false;
    std::vector<char> block(blockBytes);
    int step = unzGoToFirstFile(zip.get());
    for (; step == UNZ_OK; step = unzGoToNextFile(zip.get())) {
        unz_file_info64 info{};
        std::array<char, kMaxPartName + 1> name{};
        if (unzGetCurrentFileInfo64(zip.get(), &info, name.data(), kMaxPartName, nullptr, 0, nullptr, 0) != UNZ_OK)
            return contents;
        const std::string_view part(name.data());
        const bool sheet = part == kFirstSheetPart;
        sheetFound |= sheet;
        if (!readPart(zip.get(), info.uncompressed_size, isXmlPart(part), sheet ? &contents.firstSheetCells : nullptr,
                      block))
            return contents;
    }
    contents.whole = step == UNZ_END_OF_LIST_OF_FILE && sheetFound;
    return contents;
}

WorkbookContents readWorkbookBack(const std::filesystem::path &path)
{
    return readWorkbookBack(path, kReadBlock);
}
