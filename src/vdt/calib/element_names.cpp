/*
 * Reads the analyzer's element numbering into CElementNameTable and answers lookups in both
 * directions. Load empties the table, reads the whole file, skips lines up to the marker, then
 * turns each non-empty line into an entry with quotedSymbol and lineNumber until the "END" line.
 * GetElementNumber and GetElementSymbol scan the entries in file order, so when a symbol or number
 * appears twice the first one wins. elementNamesPath builds the path that callers pass to Load.
 */
#include "vdt/calib/element_names.h"

#include "common/atomic_file.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdt/calib/messages.h"

#include <cerrno>
#include <filesystem>
#include <sstream>

namespace {

// The text between the line's first and second double quote; empty without two quotes.
std::string quotedSymbol(const std::string &line)
{
    const auto open = line.find('"');
    if (open == std::string::npos)
        return {};
    const auto close = line.find('"', open + 1);
    if (close == std::string::npos)
        return {};
    // For the line "Fe", // 26 the open quote is at 0 and the close quote at 3, so the length 3 -
    // 0 - 1 = 2 gives Fe.
    return line.substr(open + 1, close - open - 1);
}

// The number of a trailing comment: read after the last '/', or from the line's start
// when it has none; taken modulo 256.
std::uint8_t lineNumber(const std::string &line)
{
    const auto slash = line.rfind('/');
    const std::string_view rest = slash == std::string::npos ? std::string_view(line)
                                                             : std::string_view(line).substr(slash + 1);
    // The int passes through unsigned before it is narrowed, so the result is its value modulo
    // 256: 300 gives 44 and -1 gives 255.
    return static_cast<std::uint8_t>(static_cast<unsigned>(textToInt(rest)));
}


} // namespace

std::string elementNamesPath(const std::string &startupFolder)
{
    return startupFolder + "/" + msg::kElementNamesFile;
}

int CElementNameTable::Load(const std::string &path, const std::string &startupFolder, Prompter &prompter)
{
    // The table is emptied first, so a failed read leaves no entries from an earlier load.
    RemoveAll();
    // A folder, a FIFO or a device is no element file: it is refused, never waited on.
    std::string contents;
    std::string error;
    if (!readWholeFile(path, contents, error)) {
        std::error_code ec;
        // Existence is checked only after the read has failed, to pick the not-found or the
        // open-error message; a check that itself errs returns false and so counts as missing.
        const bool missing = !std::filesystem::exists(path, ec);
        prompter.show(PromptIcon::Warning,
                      formatText(missing ? msg::kElementFileNotFound : msg::kElementFileOpenError,
                                 pathForMessage(path).c_str(), pathForMessage(startupFolder).c_str()));
        return -1;
    }
    std::istringstream in(contents);
    std::string line;
    bool marker = false;
    while (readTextLine(in, line)) {
        if (line.find("cElementNames") != std::string::npos) {
            marker = true;
            break;
        }
    }
    // Without the marker nothing is added, and the result is still 0.
    if (!marker)
        return 0;
    while (readTextLine(in, line)) {
        if (line.empty())
            continue;
        // A non-empty line without two quotes yields an empty symbol and is stored;
        // GetElementNumber never reaches it, because an empty query returns before the scan.
        const std::string symbol = quotedSymbol(line);
        if (symbol == "END")
            break;
        // With kElementSymbolSize 4, "Fe" or a three-letter symbol is kept and a four-letter one
        // is skipped.
        if (symbol.size() >= kElementSymbolSize)
            continue;
        m_entries.push_back({symbol, lineNumber(line)});
    }
    return 0;
}

int CElementNameTable::GetElementNumber(const std::string &symbol, std::uint8_t &number) const
{
    // The 0 here reports success with number unchanged, so the caller gets whatever value number
    // held before.
    if (symbol.empty())
        return 0;
    for (const auto &entry : m_entries) {
        if (equalsNoCase(entry.symbol, symbol)) {
            number = entry.number;
            return 0;
        }
    }
    return kElementNotFound;
}

std::string CElementNameTable::GetElementSymbol(std::uint8_t number) const
{
    // Numbers are compared exactly; the first entry in file order wins.
    for (const auto &entry : m_entries)
        if (entry.number == number)
            return entry.symbol;
    return {};
}
