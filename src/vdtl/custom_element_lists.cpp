/*
 * Keeps one element-symbol list per custom mode. Each list starts from the default working
 * header's slots and can be replaced by mode tables read from an element-list shared object. A
 * load merges one or two tables, trims the result to the slot count and rebuilds the atomic
 * numbers. Readers go through list(), which falls back to mode 0 for an out-of-range mode. The
 * current mode is a separate char that only valid modes can set.
 */
#include "vdtl/custom_element_lists.h"

#include "common/prompter.h"
#include "common/text.h"
#include "vdtl/library_dll.h"
#include "vdtl/library_records.h"
#include "vdtl/messages.h"

#include <algorithm>

namespace {
// Analyzer mode ids whose tables make each list: one table, or a first table followed by
// the symbols of a second that it lacks.
struct ModeSource {
    int firstMode;
    int secondMode;   // 0: none
    const char *missingMessage;
};
// Indexed by CustomMode, in the order precious metals, alloy, FP bulk, plastic; the array's size
// ties the table to kCustomModeCount.
constexpr std::array<ModeSource, kCustomModeCount> kSources = {{
    {26, 0, msg::kNoPreciousMetalsList},
    {14, 15, msg::kNoCuZnAlloyList},
    {22, 23, msg::kNoCuZnFpBulkList},
    {31, 0, msg::kNoPlasticsList},
}};

bool validMode(int mode)
{
    return mode >= 0 && mode < kCustomModeCount;
}
} // namespace

CCustomElementLists::CCustomElementLists()
{
    const LIBRARY_HEADER defaults = makeWorkingHeader();
    for (auto &list : m_lists) {
        for (int i = 0; i < kElementSlots; ++i)
            list.symbols.push_back(fixedFieldText(defaults.symbols[static_cast<std::size_t>(i)]));
        list.atomicNumbers = defaults.atomicNumbers;
    }
}

int CCustomElementLists::LoadCustomElementList(const std::string &path, int mode, Prompter &prompter)
{
    // An invalid mode returns 0 without a message and leaves every list unchanged.
    if (!validMode(mode))
        return 0;
    CElementListDll dll;
    if (!dll.Load(path, prompter))
        return 0;
    const ModeSource &source = kSources[static_cast<std::size_t>(mode)];
    std::vector<std::string> symbols;
    // A nonzero result is a failed read. The mode's list is replaced only once both tables have
    // been read, so any failure keeps the old list.
    if (dll.ReadModeTable(source.firstMode, symbols, prompter) != 0) {
        prompter.show(PromptIcon::None, source.missingMessage);
        return 0;
    }
    if (source.secondMode != 0) {
        std::vector<std::string> more;
        if (dll.ReadModeTable(source.secondMode, more, prompter) != 0) {
            prompter.show(PromptIcon::None, source.missingMessage);
            return 0;
        }
        // Symbols of the second table are added only when the first table lacks them, and the
        // first table's order is kept: {Cu, Zn, Pb} with {Cu, Sn} gives {Cu, Zn, Pb, Sn}.
        for (const auto &symbol : more)
            if (std::find(symbols.begin(), symbols.end(), symbol) == symbols.end())
                symbols.push_back(symbol);
    }
    if (symbols.size() > static_cast<std::size_t>(kElementSlots)) {
        prompter.show(PromptIcon::Warning,
                      formatText(msg::kElementListCut, static_cast<int>(symbols.size()), kElementSlots));
        symbols.resize(kElementSlots);
    }
    CustomElementList &list = m_lists[static_cast<std::size_t>(mode)];
    list.symbols = std::move(symbols);
    // Zeroing first means a shorter new list leaves no atomic numbers from the previous one behind
    // its last symbol.
    list.atomicNumbers.fill(0);
    for (std::size_t i = 0; i < list.symbols.size(); ++i)
        list.atomicNumbers[i] = static_cast<std::uint8_t>(findAtomicNumber(list.symbols[i]));
    return 0;
}

int CCustomElementLists::GetModeElementCount(int mode) const
{
    return static_cast<int>(list(mode).symbols.size());
}

std::string CCustomElementLists::GetModeSymbol(int mode, int index) const
{
    const auto &symbols = list(mode).symbols;
    // An out-of-range index gives an empty string rather than failing.
    if (index < 0 || index >= static_cast<int>(symbols.size()))
        return {};
    return symbols[static_cast<std::size_t>(index)];
}

void CCustomElementLists::GetModeList(int mode, std::vector<std::string> &out) const
{
    const auto &symbols = list(mode).symbols;
    // Appends to out without clearing it, so a caller can gather several modes into one vector.
    out.insert(out.end(), symbols.begin(), symbols.end());
}

const CustomElementList &CCustomElementLists::list(int mode) const
{
    return m_lists[static_cast<std::size_t>(validMode(mode) ? mode : 0)];
}

void CCustomElementLists::SetCustomMode(int mode)
{
    // An invalid mode is ignored, and the current mode stays as it was.
    if (validMode(mode))
        m_mode = static_cast<char>(mode);
}
