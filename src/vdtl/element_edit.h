#pragma once
// What an edit typed in the element view stores: the checks and the conversion of a typed
// concentration, and the sources byte picked from the sources list.

#include <cstdint>
#include <string>
#include <vector>

class CVDTlAlloyLibrary;
class Prompter;

// The stored hundredths of a percent for a typed value: the ceiling of the single-precision
// value times 1000 in double precision, integer-divided by 10 (12.345 gives 1234, 0.29
// gives 29). Negative values store 0.
std::int16_t hundredthsOfTyped(float value);

struct ElementEditResult {
    bool changed = false;   // something was stored
    std::string cellText;   // the text the cell shows afterwards
};

// Applies text typed into the element view's cell of an alloy: column 1 is the minimum
// (or a super-alloy value), column 2 the maximum. shownText is what the cell showed when
// the edit began; an unchanged text stores nothing.
ElementEditResult applyElementEdit(CVDTlAlloyLibrary &library, int alloy, int slot, int column,
                                   const std::string &text, const std::string &shownText, Prompter &prompter);

// Applies a typed version; an unchanged text stores nothing. Returns the text to show.
std::string applyVersionEdit(CVDTlAlloyLibrary &library, const std::string &text);

// The seven entries of the sources list, in their order, and the bit of each.
inline constexpr int kSourceListEntries = 7;
const char *sourceListName(int entry);
std::uint8_t sourceListBit(int entry);
// The byte and the text of the selected entries; "NOSOURCE" selected stands alone.
struct SourcesChoice {
    std::uint8_t sources = 0;
    std::string text;   // each chosen name followed by one blank
};
SourcesChoice sourcesOfSelection(const std::vector<int> &selectedEntries);
// The sources line of the element view: "NOSOURCE", or each set bit's name and two blanks.
std::string sourcesLineText(std::uint8_t sources);
// A cell's text for a stored value.
std::string cellTextOfHundredths(std::int16_t value);
std::string cellTextOfValue(float value);
