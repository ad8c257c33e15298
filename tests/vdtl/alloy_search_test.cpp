/*
 * Checks searchByName and searchByComposition. Each returns a SearchResult holding text entries
 * and a count, where each entry carries the record index it names. A message comes back as one
 * entry with index -1 and a count of 0. Composition bounds are typed as percent text and turned
 * into whole hundredths by boundOfTyped before they are compared.
 */
#include "vdtl_fixture.h"

#include "vdtl/alloy_search.h"
#include "vdtl/messages.h"

#include <gtest/gtest.h>

namespace {
std::vector<std::string> texts(const SearchResult &r)
{
    std::vector<std::string> out;
    for (const auto &e : r.entries)
        out.push_back(e.text);
    return out;
}

// Cu lies in slot 7. Min and max are in hundredths of a percent, so 10..40 means 0.10 % to 0.40 %.
ALLOY_RECORD withCu(const std::string &name, int min, int max)
{
    ALLOY_RECORD a = makeAlloy(name);
    a.elements[7] = {static_cast<std::int16_t>(min), static_cast<std::int16_t>(max), 0};
    return a;
}
} // namespace

TEST(AlloySearch, ByNameIgnoresCaseAndListsSorted)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    // A null set and a set with no library loaded give different messages.
    EXPECT_EQ(texts(searchByName(nullptr, "ni")), (std::vector<std::string>{msg::kSearchLibraryNotLoaded}));
    EXPECT_EQ(texts(searchByName(&set, "ni")), (std::vector<std::string>{msg::kSearchAllClosed}));
    addLibrary(set, LibraryKind::Normal, "x.alb", {makeAlloy("NI200"), makeAlloy("Steel"), makeAlloy("Kni-5")});
    const auto r = searchByName(&set, "ni");
    // Matches ignore case and are sorted by name. Each entry keeps its record index: 2 for "Kni-5"
    // and 0 for "NI200".
    EXPECT_EQ(texts(r), (std::vector<std::string>{"Kni-5", "NI200"}));
    EXPECT_EQ(r.entries[0].alloy, 2);
    EXPECT_EQ(r.entries[1].alloy, 0);
    EXPECT_EQ(r.count, 2);
    // An empty name gives a message entry rather than listing every alloy.
    const auto empty = searchByName(&set, "");
    EXPECT_EQ(texts(empty), (std::vector<std::string>{msg::kSearchNameEmpty}));
    EXPECT_EQ(empty.count, 0);
    EXPECT_EQ(empty.entries[0].alloy, -1);
}

TEST(AlloySearch, ByComposition)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::Normal, "x.alb",
               {withCu("Inside", 10, 40), withCu("Outside", 10, 60), withCu("At029", 0, 29), withCu("At150", 150, 300)});
    addLibrary(set, LibraryKind::SuperAlloy, "s.slb", {},
               {superNamed("Cr15", 1.5f), superNamed("Cr04", 0.4f), superNamed("Cr06", 0.6f),
                superNamed("Cr0.15", 0.15f), superNamed("Cr10.1", 10.1f), superNamed("Cr20.3", 20.3f)});
    struct Case {
        int library;
        SEARCH_CRITERIA criteria;
        std::vector<std::string> found;
    };
    // A range search lists the alloys whose whole min..max lies within the bounds: 0..0.5 takes
    // Inside (10..40) and At029 (0..29) but not Outside (10..60). In the value cases each hit has
    // the typed value as its min or its max. Inside, whose range holds 29, is not listed, and the
    // typed maximum changes nothing.
    const Case cases[] = {
        {0, {SEARCH_RANGE, "Cu", "0", "0.5"}, {"At029", "Inside"}},
        {0, {SEARCH_RANGE, "cu", "0", "0.29"}, {"At029"}},   // the bound is 29 hundredths, not 28.999...
        {0, {SEARCH_RANGE, "Cu", "0", "0.28"}, {}},
        {0, {SEARCH_VALUE, "Cu", "0.29", ""}, {"At029"}},
        {0, {SEARCH_RANGE, "Cu", "0", "0.3"}, {"At029"}},
        {0, {SEARCH_VALUE, "Cu", "1.5", "0"}, {"At150"}},
        {0, {SEARCH_VALUE, "Cu", "0.6", "99"}, {"Outside"}},
        {0, {SEARCH_RANGE, "Xx", "0", "1"}, {msg::kSearchElementNotFound}},
        {0, {SEARCH_RANGE, "", "0", "1"}, {msg::kSearchElementEmpty}},
        {1, {SEARCH_VALUE, "Cr", "1.5", ""}, {"Cr15"}},
        {1, {SEARCH_RANGE, "Cr", "0", "0.5"}, {"Cr0.15", "Cr04"}},
        // A stored value times 100 in single precision misses its hundredths (0.15 is
        // 15.000001, 20.3 is 2029.9998): both sides are compared in whole hundredths.
        {1, {SEARCH_RANGE, "Cr", "0.15", "0.15"}, {"Cr0.15"}},
        {1, {SEARCH_RANGE, "Cr", "10.1", "10.1"}, {"Cr10.1"}},
        {1, {SEARCH_RANGE, "Cr", "20.3", "20.3"}, {"Cr20.3"}},
        {1, {SEARCH_VALUE, "Cr", "0.15", ""}, {"Cr0.15"}},
        {1, {SEARCH_VALUE, "Cr", "20.3", ""}, {"Cr20.3"}},
        {1, {SEARCH_RANGE, "Cr", "0.16", "20.29"}, {"Cr04", "Cr06", "Cr10.1", "Cr15"}},
        {1, {SEARCH_RANGE, "Cr", "abc", ""}, {}},
    };
    for (const auto &c : cases) {
        set.SelectLibraryAt(c.library);
        const auto r = searchByComposition(&set, c.criteria);
        EXPECT_EQ(texts(r), c.found) << c.criteria.element << " " << c.criteria.minimum << " " << c.criteria.maximum;
        // Message results are told apart by a negative index. They must report a count of 0, while
        // real results report their number of hits.
        const bool message = !r.entries.empty() && r.entries[0].alloy < 0;
        EXPECT_EQ(r.count, message ? 0 : static_cast<int>(c.found.size()));
    }
    // "0.126" gives 13 but "1.005" gives 100. A minus sign carries through, empty or non-numeric
    // text gives 0, and a huge value is clamped to the largest int.
    const std::pair<const char *, int> bounds[] = {{"0.29", 29}, {"0.57", 57}, {"1.005", 100}, {"0.126", 13},
                                                   {"-0.29", -29}, {"", 0}, {"abc", 0}, {"1e300", 2147483647}};
    for (const auto &[typed, hundredths] : bounds)
        EXPECT_EQ(boundOfTyped(typed), hundredths) << typed;
}
