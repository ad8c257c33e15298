/*
 * Runs the Search page's two searches over the current library: a case-blind substring match on
 * alloy names, and a match of one element's content against typed bounds. Both first pass the
 * shared check for a missing or closed library, and both end in found, which sorts the hits and
 * counts them. Every error comes back as one entry with alloy -1 and a count of 0. Typed bounds
 * and stored values are compared as whole hundredths of a percent, so float noise never decides a
 * match.
 */
#include "vdtl/alloy_search.h"

#include "common/numeric.h"
#include "common/text.h"
#include "vdtl/alloy_library.h"
#include "vdtl/messages.h"

#include <algorithm>
#include <cmath>

namespace {
SearchResult message(const char *text)
{
    return {{{text, -1}}, 0};
}

// Entries in the order of a sorted list box: letters compared without case.
void sortEntries(std::vector<SearchEntry> &entries)
{
    // A stable sort keeps names that differ only in case in library order: "304l" at index 2 stays
    // before "304L" at index 5.
    std::stable_sort(entries.begin(), entries.end(), [](const SearchEntry &a, const SearchEntry &b) {
        return toUpperAscii(a.text) < toUpperAscii(b.text);
    });
}

// Errors before a search: no set, or no library left in it.
const SearchResult *unavailable(const CVDTlAlloyLibrary *library)
{
    // Built once, on the first call; the caller copies the pointed-to result, so the shared
    // statics are never changed.
    static const SearchResult noSet = message(msg::kSearchLibraryNotLoaded);
    static const SearchResult allClosed = message(msg::kSearchAllClosed);
    if (!library)
        return &noSet;
    if (!library->IsLibraryLoaded())
        return &allClosed;
    return nullptr;
}

SearchResult found(std::vector<SearchEntry> entries)
{
    sortEntries(entries);
    const int count = static_cast<int>(entries.size());
    return {std::move(entries), count};
}
} // namespace

int boundOfTyped(const std::string &text)
{
    return saturateToInt(std::round(textToDouble(text) * 100.0));
}

int hundredthsOfValue(float value)
{
    // Widening to double before the multiply keeps the float's error below the rounding step:
    // 0.1500000059 times 100 is 15.00000059, which rounds to 15.
    return saturateToInt(std::round(static_cast<double>(value) * 100.0));
}

SearchResult searchByName(const CVDTlAlloyLibrary *library, const std::string &text)
{
    if (const SearchResult *error = unavailable(library))
        return *error;
    // The text must be refused here: an empty string is found in every name, so every alloy would
    // be listed.
    if (text.empty())
        return message(msg::kSearchNameEmpty);
    // Both sides are upper-cased, so "ss3" matches "SS316".
    const std::string wanted = toUpperAscii(text);
    std::vector<SearchEntry> entries;
    for (int i = 0; i < library->GetAlloyCount(); ++i) {
        const std::string name = library->GetAlloyName(i);
        if (toUpperAscii(name).find(wanted) != std::string::npos)
            entries.push_back({name, i});
    }
    return found(std::move(entries));
}

SearchResult searchByComposition(const CVDTlAlloyLibrary *library, const SEARCH_CRITERIA &criteria)
{
    if (const SearchResult *error = unavailable(library))
        return *error;
    if (criteria.element.empty())
        return message(msg::kSearchElementEmpty);
    // Both bounds are parsed for either search type, but a value search reads only lo, which comes
    // from minimum.
    const int lo = boundOfTyped(criteria.minimum);
    const int hi = boundOfTyped(criteria.maximum);
    const int slot = library->FindElement(criteria.element);
    if (slot < 0)
        return message(msg::kSearchElementNotFound);
    const auto s = static_cast<std::size_t>(slot);
    const bool super = library->IsSuperAlloy();
    std::vector<SearchEntry> entries;
    for (int i = 0; i < library->GetAlloyCount(); ++i) {
        bool match;
        if (super) {
            const int v = hundredthsOfValue(library->GetSuperAlloy(i).values[s]);
            // A value search needs the same hundredth exactly. A range search is inclusive at both
            // ends: 15.5f gives 1550, which lies within lo 1500 and hi 2000.
            match = criteria.searchType == SEARCH_VALUE ? v == lo : lo <= v && v <= hi;
        } else {
            const ELEMENT_RANGE range = library->GetAlloy(i).elements[s];
            // A value search matches a typed value equal to either end of the stored range. A
            // range search needs the stored range to lie wholly inside the typed one: Cr 1800–2000
            // matches 1700–2000, but not 1850–2000.
            match = criteria.searchType == SEARCH_VALUE ? range.min == lo || range.max == lo
                                                        : range.min >= lo && range.max <= hi;
        }
        if (match)
            entries.push_back({library->GetAlloyName(i), i});
    }
    return found(std::move(entries));
}
