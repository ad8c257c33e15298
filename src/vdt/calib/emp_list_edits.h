#pragma once
// The Regions and Equations pages of the empirical window without their widgets: the
// texts their rows show for the document's current entries, and what a finished cell edit
// does to an entry. After every edit the entry's values go into the saved entries, so
// that they survive the Elements page rebuilding the list.

#include <cstdint>
#include <string>

class CEmpiricalDoc;
class Prompter;

// A region limit (keV x 100) as the list shows it: "%.2f" of the limit / 100.
std::string roiLimitText(std::int32_t limit);
// A typed limit in keV as the record keeps it: x 100, rounded to the nearest hundredth
// ("8.20" is 820); 0 for a text that does not start with a number.
std::int32_t roiLimitOf(const std::string &text);

// Regions columns: 0 "Element", 1 "Min ROI", 2 "Max ROI".
std::string roiCellText(const CEmpiricalDoc &document, int row, int column);
// Equations columns: 0 "Source" (the icon only), 1 "Element", 2 "=", 3 "Equation".
std::string equationCellText(const CEmpiricalDoc &document, int row, int column);

// A cell edit ended on row's entry. Nothing happens when the text did not change; a
// column that is not edited shows "Unexpected default" and changes nothing. True when
// the entry changed.
bool OnRoiEditEnd(CEmpiricalDoc &document, int row, int column, const std::string &newText,
                  const std::string &oldText, Prompter &prompter);
bool OnEquationEditEnd(CEmpiricalDoc &document, int row, int column, const std::string &newText,
                       const std::string &oldText, Prompter &prompter);

// The source icons of the Equations page: 0 FE55, 1 CD109, 2 AM241. A click on a row's icon
// moves it to the next (0, 1, 2, 0...) and names the entry's equation source. Returns the
// new icon.
inline constexpr int kEquationSourceIcons = 3;
inline constexpr int kDefaultEquationIcon = 1;
int OnEquationIconClick(CEmpiricalDoc &document, int row, int icon);
