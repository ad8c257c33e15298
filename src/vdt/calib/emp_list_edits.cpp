/*
 * Connects the Regions and Equations rows to the document's current entries. entryAt turns a row
 * index into an entry or null. The cell-text functions format entries for display, and the edit
 * handlers write into an entry and then copy it into the saved entries through UpdateSaved. Region
 * limits are integer hundredths of a keV, converted by roiLimitText and roiLimitOf.
 */
#include "vdt/calib/emp_list_edits.h"

#include "common/numeric.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdt/calib/empirical_doc.h"
#include "vdt/calib/messages.h"
#include "vdt/report/cell_text.h"

#include <cmath>

namespace {

constexpr const char *kEquationSources[kEquationSourceIcons] = {"FE55", "CD109", "AM241"};

CEmpElement *entryAt(CEmpiricalDoc &document, int row)
{
    auto &entries = document.m_ElementList.current();
    // A row outside the list gives null, and each caller here then returns empty text or false.
    return row >= 0 && row < static_cast<int>(entries.size()) ? &entries[std::size_t(row)] : nullptr;
}

const CEmpElement *entryAt(const CEmpiricalDoc &document, int row)
{
    const auto &entries = document.m_ElementList.current();
    return row >= 0 && row < static_cast<int>(entries.size()) ? &entries[std::size_t(row)] : nullptr;
}

} // namespace

std::string roiLimitText(std::int32_t limit)
{
    // The division is in double: 620 gives "6.20" and 819 gives "8.19".
    return fixedText(limit / 100.0, 2);
}

std::int32_t roiLimitOf(const std::string &text)
{
    // A typed 8.20 is 819.99994 hundredths in binary: truncating it would store 819.
    return saturateToInt(std::round(textToDouble(text) * 100.0));
}

std::string roiCellText(const CEmpiricalDoc &document, int row, int column)
{
    const CEmpElement *entry = entryAt(document, row);
    if (!entry)
        return {};
    switch (column) {
    case 0:
        return entry->symbol;
    case 1:
        return roiLimitText(entry->low());
    case 2:
        return roiLimitText(entry->high());
    default:
        return {};
    }
}

std::string equationCellText(const CEmpiricalDoc &document, int row, int column)
{
    const CEmpElement *entry = entryAt(document, row);
    if (!entry)
        return {};
    switch (column) {
    case 1:
        return entry->symbol;
    case 2:
        return "=";
    case 3:
        return entry->equation;
    default:
        return {};
    }
}

bool OnRoiEditEnd(CEmpiricalDoc &document, int row, int column, const std::string &newText, const std::string &oldText,
                  Prompter &prompter)
{
    CEmpElement *entry = entryAt(document, row);
    // An unchanged text returns before the column is checked, so it neither warns nor saves,
    // whatever the column.
    if (!entry || newText == oldText)
        return false;
    if (column == 1) {
        entry->setLow(roiLimitOf(newText));
    } else if (column == 2) {
        entry->setHigh(roiLimitOf(newText));
    } else {
        prompter.show(PromptIcon::Warning, msg::kUnexpectedDefault);
        return false;
    }
    // The saved entries are updated only after a column 1 or 2 edit.
    document.UpdateSaved(*entry);
    return true;
}

bool OnEquationEditEnd(CEmpiricalDoc &document, int row, int column, const std::string &newText,
                       const std::string &oldText, Prompter &prompter)
{
    CEmpElement *entry = entryAt(document, row);
    if (!entry || newText == oldText)
        return false;
    if (column == 3) {
        entry->equation = newText;
    } else if (column != 2) {
        prompter.show(PromptIcon::Warning, msg::kUnexpectedDefault);
        return false;
    }
    document.UpdateSaved(*entry);
    return column == 3;
}

int OnEquationIconClick(CEmpiricalDoc &document, int row, int icon)
{
    // Icon 2 wraps to 0. The next icon is returned even for a row with no entry, so the icon still
    // advances.
    const int next = (icon + 1) % kEquationSourceIcons;
    if (CEmpElement *entry = entryAt(document, row))
        entry->source = kEquationSources[next];
    return next;
}
