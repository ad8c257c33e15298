/*
 * Turns text typed into the element view into stored library values, and builds the texts the view
 * shows back. applyElementEdit checks a typed normal or additional concentration against the 100
 * limit and against the other bound of its range, converts it to hundredths and stores it through
 * the library; a super-alloy value is stored as a float without those checks. In the sources list,
 * entries 1 to 6 map to bits 0 to 5 of the sources byte, and entry 0 ("NOSOURCE") means no bits.
 */
#include "vdtl/element_edit.h"

#include "common/prompter.h"
#include "common/text.h"
#include "vdtl/alloy_library.h"
#include "vdtl/messages.h"

#include <cmath>

namespace {
constexpr double kMaxConcentration = 100.0;
constexpr std::array<const char *, kSourceListEntries> kListNames = {"NOSOURCE", "FE55",   "CD109", "AM241",
                                                                      "XRTUBE",   "AMONLY", "UNKNOWN"};
} // namespace

std::int16_t hundredthsOfTyped(float value)
{
    // The negated test also sends zero and NaN to 0, not only negatives.
    if (!(value > 0.0f))
        return 0;
    // 0.29f lies just below 0.29, so times 1000 gives 289.99..., and the ceiling lifts it back to
    // 290; divided by 10 that gives 29.
    const double thousandths = std::ceil(static_cast<double>(value) * 1000.0);
    // 327670 / 10 is 32767, the largest int16, so the cast cannot overflow.
    const double clamped = thousandths > 327670.0 ? 327670.0 : thousandths;
    return static_cast<std::int16_t>(static_cast<int>(clamped) / 10);
}

std::string cellTextOfHundredths(std::int16_t value)
{
    return formatText("%.2f", value / 100.0);
}

std::string cellTextOfValue(float value)
{
    return formatText("%.2f", static_cast<double>(value));
}

ElementEditResult applyElementEdit(CVDTlAlloyLibrary &library, int alloy, int slot, int column,
                                   const std::string &text, const std::string &shownText, Prompter &prompter)
{
    // Every early return below leaves the cell showing what it showed before, with nothing stored.
    ElementEditResult result{false, shownText};
    if (text == shownText)
        return result;
    const float v = static_cast<float>(textToDouble(text));
    const bool super = library.IsSuperAlloy();
    if (!super && v > kMaxConcentration) {
        prompter.show(PromptIcon::Warning, formatText(msg::kConcentrationTooHigh, kMaxConcentration));
        return result;
    }
    if (super) {
        result.changed = library.SetElementValue(alloy, slot, 0, 0, v);
    } else {
        // Column 1 gives 0 (the minimum) and column 2 gives 1 (the maximum).
        const int which = column - 1;
        if (which != 0 && which != 1) {
            prompter.show(PromptIcon::Warning, msg::kInvalidElementClicked);
            return result;
        }
        const std::int16_t stored = hundredthsOfTyped(v);
        const ALLOY_RECORD record = library.GetAlloy(alloy);
        // A slot outside the record falls back to a default range for the comparison.
        const ELEMENT_RANGE range = slot >= 0 && slot < kElementSlots ? record.elements[static_cast<std::size_t>(slot)]
                                                                      : ELEMENT_RANGE{};
        // Both bounds are compared as stored hundredths, so a typed 12.345 (1234) passes against a
        // maximum of 1234.
        if (which == 0 && stored > range.max) {
            prompter.show(PromptIcon::Warning, msg::kMinimumAboveMaximum);
            return result;
        }
        if (which == 1 && stored < range.min) {
            prompter.show(PromptIcon::Warning, msg::kMaximumBelowMinimum);
            return result;
        }
        result.changed = library.SetElementValue(alloy, slot, which, stored, 0.0f);
    }
    // A negative minimum or maximum stores 0, and the cell says so.
    if (result.changed)
        result.cellText = formatText("%.2f", !super && v < 0.0f ? 0.0 : static_cast<double>(v));
    return result;
}

std::string applyVersionEdit(CVDTlAlloyLibrary &library, const std::string &text)
{
    // The library's own text is returned either way, so the cell shows what was actually stored.
    if (text != library.GetVersionText())
        library.SetVersion(static_cast<float>(textToDouble(text)));
    return library.GetVersionText();
}

const char *sourceListName(int entry)
{
    return entry >= 0 && entry < kSourceListEntries ? kListNames[static_cast<std::size_t>(entry)] : "";
}

std::uint8_t sourceListBit(int entry)
{
    // Entry 1 gives 0x01 and entry 6 gives 0x20; entry 0 has a name but no bit.
    return entry >= 1 && entry < kSourceListEntries ? static_cast<std::uint8_t>(1u << (entry - 1)) : 0;
}

SourcesChoice sourcesOfSelection(const std::vector<int> &selectedEntries)
{
    SourcesChoice choice;
    for (int entry : selectedEntries) {
        // NOSOURCE anywhere in the selection discards the entries gathered before it.
        if (entry == 0)
            return {0, std::string(kListNames[0]) + " "};
        choice.sources |= sourceListBit(entry);
        choice.text += std::string(sourceListName(entry)) + " ";
    }
    return choice;
}

std::string sourcesLineText(std::uint8_t sources)
{
    if (sources == 0)
        return kNoSourceName;
    std::string text;
    // Bit b takes its name from kSourceNames[b], not from the list names.
    for (std::size_t bit = 0; bit < kSourceNames.size(); ++bit)
        if (sources & (1u << bit))
            text += std::string(kSourceNames[bit]) + "  ";
    return text;
}
