#include "vdt/report/workbook_check.h"

#include <expat.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <set>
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
// The parts that say what the others are called: the content types of every part, and the
// relationships of the package and of each part that has some.
constexpr std::string_view kContentTypesPart = "[Content_Types].xml";
constexpr std::string_view kPackageRelationships = "_rels/.rels";
constexpr std::string_view kRelationshipsFolder = "_rels";
constexpr std::string_view kRelationshipsExtension = ".rels";

bool isXmlPart(std::string_view name)
{
    return name.ends_with(".xml") || name.ends_with(kRelationshipsExtension);
}

bool namesOtherParts(std::string_view name)
{
    return name == kContentTypesPart || name.ends_with(kRelationshipsExtension);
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
// part, not one whole document. cells counts the sheet's cells when given; kept takes
// the part's bytes when given.
bool readPart(unzFile zip, std::uint64_t expectedSize, bool xml, std::uint64_t *cells, std::string *kept,
              std::vector<char> &block)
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
        if (kept)
            kept->append(block.data(), static_cast<std::size_t>(got));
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

using Attributes = std::map<std::string, std::string, std::less<>>;

// The attributes of every element called `element` (without a namespace prefix) in a
// whole XML document, in its order.
std::vector<Attributes> elementsOf(const std::string &xml, std::string_view element)
{
    struct Found {
        std::string_view element;
        std::vector<Attributes> elements;
    } found{element, {}};
    const Parser parser(XML_ParserCreate(nullptr));
    if (!parser)
        return {};
    XML_SetUserData(parser.get(), &found);
    XML_SetStartElementHandler(parser.get(), [](void *data, const XML_Char *name, const XML_Char **attributes) {
        auto &f = *static_cast<Found *>(data);
        std::string_view local(name);
        if (const auto colon = local.rfind(':'); colon != std::string_view::npos)
            local.remove_prefix(colon + 1);
        if (local != f.element)
            return;
        Attributes &a = f.elements.emplace_back();
        for (const XML_Char **at = attributes; at[0] && at[1]; at += 2)
            a[at[0]] = at[1];
    });
    XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE);
    return found.elements;
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The part a relationship's target names, from the folder of the part it belongs to
// ("xl" for the workbook's, "" for the package's); empty where it leads out of the package.
std::string partOfTarget(const std::string &folder, const std::string &target)
{
    const std::string joined = target.starts_with('/') || folder.empty() ? target : folder + "/" + target;
    std::vector<std::string> segments;
    std::size_t from = 0;
    while (from <= joined.size()) {
        const std::size_t to = std::min(joined.find('/', from), joined.size());
        const std::string segment = joined.substr(from, to - from);
        if (segment == "..") {
            if (segments.empty())
                return {};
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        from = to + 1;
    }
    std::string part;
    for (const auto &segment : segments)
        part += (part.empty() ? "" : "/") + segment;
    return part;
}

// The parts' names agree with what the package says of them: every part its content
// types name is there and every part has a type they give; every relationships part
// belongs to a part that is there (or to the package), and every part a relationship
// leads to is there. A part whose name gained, lost or changed a byte breaks one of these,
// and the workbook's readers refuse it, so such a workbook is not whole.
bool partsAreNamedAsDeclared(const std::set<std::string, std::less<>> &names,
                             const std::map<std::string, std::string, std::less<>> &namingParts)
{
    const auto types = namingParts.find(kContentTypesPart);
    if (types == namingParts.end() || !namingParts.contains(kPackageRelationships))
        return false;
    std::set<std::string, std::less<>> typed, extensions;
    for (const Attributes &o : elementsOf(types->second, "Override")) {
        const auto name = o.find("PartName");
        if (name == o.end() || !names.contains(partOfTarget({}, name->second)))
            return false;
        typed.insert(partOfTarget({}, name->second));
    }
    for (const Attributes &d : elementsOf(types->second, "Default"))
        if (const auto extension = d.find("Extension"); extension != d.end())
            extensions.insert(lowerCase(extension->second));
    for (const auto &name : names) {
        const auto dot = name.rfind('.');
        const auto slash = name.rfind('/');
        const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        if (name != kContentTypesPart && !typed.contains(name)
            && !(hasExtension && extensions.contains(lowerCase(name.substr(dot + 1)))))
            return false;
    }
    for (const auto &[name, bytes] : namingParts) {
        if (name == kContentTypesPart)
            continue;
        // "FOLDER/_rels/NAME.rels" holds the relationships of "FOLDER/NAME".
        const std::filesystem::path relationships(name);
        const std::filesystem::path folder = relationships.parent_path();
        if (folder.filename() != kRelationshipsFolder)
            return false;
        const std::string owner = (folder.parent_path() / relationships.stem()).generic_string();
        if (name != kPackageRelationships && !names.contains(owner))
            return false;
        for (const Attributes &r : elementsOf(bytes, "Relationship")) {
            if (const auto mode = r.find("TargetMode"); mode != r.end() && mode->second == "External")
                continue;
            const auto target = r.find("Target");
            if (target == r.end() || !names.contains(partOfTarget(folder.parent_path().generic_string(), target->second)))
                return false;
        }
    }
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
    std::set<std::string, std::less<>> names;
    std::map<std::string, std::string, std::less<>> namingParts;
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
        // A name twice is no package its readers take.
        if (!names.emplace(part).second)
            return contents;
        std::string *kept = namesOtherParts(part) ? &namingParts[std::string(part)] : nullptr;
        if (!readPart(zip.get(), info.uncompressed_size, isXmlPart(part), sheet ? &contents.firstSheetCells : nullptr,
                      kept, block))
            return contents;
    }
    contents.whole = step == UNZ_END_OF_LIST_OF_FILE && sheetFound && partsAreNamedAsDeclared(names, namingParts);
    return contents;
}

WorkbookContents readWorkbookBack(const std::filesystem::path &path)
{
    return readWorkbookBack(path, kReadBlock);
}
