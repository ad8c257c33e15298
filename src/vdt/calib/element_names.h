#pragma once
// The analyzer's own element numbering, read from elementNames.h in the start-up folder.
// The number a symbol gets here is the number written into user-mode equations and the key
// of the empirical element lists; it need not be the atomic number (see CElementSymbols).
//
// The file is a source header that comes with the analyzer. After the first line that
// holds "cElementNames", each line names one entry: the symbol between its first two
// double quotes, the number after the line's last '/' (a trailing comment). The line whose
// symbol is "END" closes the list.

#include <cstdint>
#include <string>
#include <vector>

class Prompter;

inline constexpr std::size_t kElementSymbolSize = 4; // NUL-terminated, at most 3 characters

struct ELEMENT_NAME_ENTRY {
    std::string symbol; // at most kElementSymbolSize - 1 characters
    std::uint8_t number = 0;
};

// The entry the number of a symbol is not found in the table.
inline constexpr int kElementNotFound = 210;

class CElementNameTable {
public:
    CElementNameTable() = default;
    virtual ~CElementNameTable() = default;

    // Empties the table and reads the file. 0 when it could be opened (whatever it held),
    // -1 after a message naming the start-up folder. Reading stops at the end of the file
    // when the marker or the "END" line is missing; the entries read so far stay. A symbol
    // longer than 3 characters does not fit an entry and is left out.
    int Load(const std::string &path, const std::string &startupFolder, Prompter &prompter);
    // 0 and number set for the first entry whose symbol equals symbol ignoring case;
    // kElementNotFound (number untouched) when none does. An empty symbol gives 0 at once
    // and leaves number untouched.
    int GetElementNumber(const std::string &symbol, std::uint8_t &number) const;
    // The symbol of the first entry with the number; empty when none has it.
    std::string GetElementSymbol(std::uint8_t number) const;
    void RemoveAll() { m_entries.clear(); }

    const std::vector<ELEMENT_NAME_ENTRY> &entries() const { return m_entries; }

private:
    std::vector<ELEMENT_NAME_ENTRY> m_entries;
};

// The path every caller reads the table from: the start-up folder's elementNames.h.
std::string elementNamesPath(const std::string &startupFolder);
