/*
 * Checks the members of CVDTlAlloyLibrary itself: renaming libraries and alloys, the text and
 * lookup helpers, moving values when the element list changes, and the modified flag. It also
 * covers normalizing names and ranges, selecting and closing libraries, and creating an additional
 * library. Message boxes go to the ScriptedPrompter, and their texts are compared with the msg
 * constants.
 */
#include "vdtl_fixture.h"

#include "vdtl/messages.h"

#include <gtest/gtest.h>

TEST(AlloyLibrary, RenameItemRules)
{
    // One rename attempt and its expected outcome; message is the single prompt text expected, if
    // any.
    struct Case {
        const char *oldName;
        const char *newName;
        bool ok;
        const char *message;   // nullptr: none
    };
    // A name with a library extension renames the library: .alb may become .clb but never .slb,
    // and .slb may only stay .slb. Alloy names may not carry an extension and are matched ignoring
    // case. A 20-character name and an unknown old name are both refused with no message.
    const Case cases[] = {
        {"Steel", "", false, msg::kEmptyStringNotAllowed},
        {"x.alb", "y.clb", true, nullptr},
        {"x.alb", "y.slb", false, msg::kLibraryNameAlbClb},
        {"x.slb", "y.alb", false, msg::kLibraryNameSlb},
        {"x.slb", "y.slb", true, nullptr},
        {"Steel", "Steel.alb", false, msg::kAlloyNameNoExtension},
        {"Steel", "Stainless", true, nullptr},
        {"steel", "Stainless", true, nullptr},
        {"Steel", "A twenty char name!!", false, nullptr},
        {"Nothing", "Other", false, nullptr},
    };
    // Each case gets a fresh set holding x.alb with one alloy "Steel" and a clear modified flag,
    // so it sees only its own effect.
    for (const auto &c : cases) {
        ScriptedPrompter prompter;
        CVDTlAlloyLibrary set(prompter);
        addLibrary(set, LibraryKind::Normal, "x.alb", {alloyNamed("Steel")});
        set.SetModified(false);
        EXPECT_EQ(set.RenameItem(c.oldName, c.newName), c.ok) << c.oldName << " -> " << c.newName;
        EXPECT_EQ(prompter.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.newName;
        // Only an alloy rename marks the set modified; a library rename leaves the flag clear.
        const bool alloyRenamed = c.ok && !containsLibraryExtension(c.oldName);
        EXPECT_EQ(set.IsModified(), alloyRenamed) << c.newName;
        if (alloyRenamed) {
            EXPECT_EQ(set.GetAlloyName(0), c.newName);
        }
        if (c.ok && containsLibraryExtension(c.oldName)) {
            EXPECT_EQ(set.GetLibraryName(), c.newName);
        }
    }
}

TEST(AlloyLibrary, RenameByIndexActsOnThatRecord)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::Normal, "x.alb", {alloyNamed("Steel"), alloyNamed("STEEL")});
    // The two names are equal ignoring case, so the index argument alone picks record 1 and leaves
    // record 0 untouched.
    EXPECT_TRUE(set.RenameItem("STEEL", "Second", 1));
    EXPECT_EQ(set.GetAlloyName(0), "Steel");
    EXPECT_EQ(set.GetAlloyName(1), "Second");
}

TEST(AlloyLibrary, SourcesAtomicNumbersAndAlloyLookUps)
{
    // Sources are bit flags. 10 is 2|8, giving CD109 and XRTUBE, and 5 is 1|4, giving FE55 and
    // AM241. Bits 0 to 5 map to the six names of the last case. Bit 64 has no name and is dropped,
    // and 0 on its own gives NOSOURCE.
    EXPECT_EQ(CVDTlAlloyLibrary::SourcesToText(0), "NOSOURCE");
    EXPECT_EQ(CVDTlAlloyLibrary::SourcesToText(10), "CD109|XRTUBE");
    EXPECT_EQ(CVDTlAlloyLibrary::SourcesToText(5), "FE55|AM241");
    EXPECT_EQ(CVDTlAlloyLibrary::SourcesToText(64), "");
    EXPECT_EQ(CVDTlAlloyLibrary::SourcesToText(63 | 64), "FE55|CD109|AM241|XRTUBE|AMONLY|UNKNOWN");

    // FindAtomicNumber trims blanks but matches case exactly. It knows symbols that are not
    // elements, such as COM (100) and Rt (124), and gives 0 for anything unknown.
    EXPECT_EQ(CVDTlAlloyLibrary::FindAtomicNumber("Fe"), 26);
    EXPECT_EQ(CVDTlAlloyLibrary::FindAtomicNumber(" Fe "), 26);
    EXPECT_EQ(CVDTlAlloyLibrary::FindAtomicNumber("fe"), 0);
    EXPECT_EQ(CVDTlAlloyLibrary::FindAtomicNumber("COM"), 100);
    EXPECT_EQ(CVDTlAlloyLibrary::FindAtomicNumber("Rt"), 124);
    EXPECT_EQ(CVDTlAlloyLibrary::FindAtomicNumber("Xx"), 0);

    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    // FindAlloy gives -1 when no library is loaded and matches ignoring case. It finds no alloy
    // whose name looks like a library file. FindElement, unlike FindAtomicNumber, matches "fe" to
    // Fe in slot 4.
    EXPECT_EQ(set.FindAlloy("Steel"), -1);
    addLibrary(set, LibraryKind::Normal, "x.alb", {alloyNamed("Steel"), alloyNamed("a.alb")});
    EXPECT_EQ(set.FindAlloy("STEEL"), 0);
    EXPECT_EQ(set.FindAlloy("a.alb"), -1);
    EXPECT_EQ(set.FindElement("fe"), 4);
    EXPECT_EQ(set.FindElement("Xx"), -1);
}

TEST(AlloyLibrary, ChangeElementListMovesValuesWithTheirSymbols)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    // With no library loaded the call only shows the not-changed message.
    set.ChangeElementList(makeWorkingHeader());
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{msg::kElementListNotChanged}));

    ALLOY_RECORD a = alloyNamed("A");
    a.elements[0] = {100, 200, 3};    // Ti
    a.elements[1] = {300, 400, 4};    // V
    a.elements[30] = {9, 9, 9};
    addLibrary(set, LibraryKind::Normal, "x.alb", {a});
    addLibrary(set, LibraryKind::SuperAlloy, "s.slb", {}, {superNamed("S", 1.5f)});
    // Adding s.slb made it current, so the normal library is selected again before its list is
    // edited.
    set.SelectLibraryAt(0);
    set.SetModified(false);

    LIBRARY_HEADER h = set.GetCurrentHeader();
    // Swapping slots 0 and 1 must move the Ti and V values with their symbols: slot 0 then holds
    // {300, 400, 4} and slot 1 holds {100, 200, 3}.
    std::swap(h.symbols[0], h.symbols[1]);
    setFixedFieldText(h.symbols[2], "Xx");   // not in the old list: Cr's values go
    h.elementCount = 24;
    set.ChangeElementList(h);
    const ALLOY_RECORD b = set.GetAlloy(0);
    EXPECT_EQ(b.elements[0].min, 300);
    EXPECT_EQ(b.elements[0].spare, 4);
    EXPECT_EQ(b.elements[1].max, 200);
    EXPECT_EQ(b.elements[2].max, 0);
    EXPECT_EQ(b.elements[30].max, 9);   // beyond the new count: kept
    // Rewriting the element list does not count as an edit of the set.
    EXPECT_FALSE(set.IsModified());

    set.SelectLibraryAt(1);
    LIBRARY_HEADER sh = set.GetCurrentHeader();
    // For a super alloy, the value at index 2 follows its symbol to index 3, and index 2 is left
    // at 0.
    std::swap(sh.symbols[2], sh.symbols[3]);
    set.ChangeElementList(sh);
    EXPECT_EQ(set.GetSuperAlloy(0).values[3], 1.5f);
    EXPECT_EQ(set.GetSuperAlloy(0).values[2], 0.0f);
}

TEST(AlloyLibrary, VersionTextAndEditsMarkModifiedOnlyWhenSomethingChanges)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::Normal, "x.alb", {alloyNamed("A", 100, 200)});
    // The version text does not have a fixed number of decimals: 12.5 gives "12.5" and 4.0 gives
    // "4.00".
    set.SetVersion(12.5f);
    EXPECT_EQ(set.GetVersionText(), "12.5");
    set.SetVersion(4.0f);
    EXPECT_EQ(set.GetVersionText(), "4.00");

    set.SetModified(false);
    // SetElementValue returns false and leaves the flag clear in each of these cases: the minimum
    // is already 100, field 2 is asked for, alloy 1 does not exist, or element 32 lies past the
    // last slot. Setting sources to 0 here also returns false.
    EXPECT_FALSE(set.SetElementValue(0, 2, 0, 100, 0.0f));
    EXPECT_FALSE(set.SetElementValue(0, 2, 2, 5, 0.0f));
    EXPECT_FALSE(set.SetElementValue(1, 2, 0, 5, 0.0f));
    EXPECT_FALSE(set.SetElementValue(0, 32, 0, 5, 0.0f));
    EXPECT_FALSE(set.SetAlloySources(0, 0));
    EXPECT_FALSE(set.IsModified());
    // Field 1 is the maximum, so 200 becomes 250 and the set is marked modified.
    EXPECT_TRUE(set.SetElementValue(0, 2, 1, 250, 0.0f));
    EXPECT_EQ(set.GetAlloy(0).elements[2].max, 250);
    EXPECT_TRUE(set.IsModified());
    EXPECT_TRUE(set.SetAlloySources(0, 3));

    // The tag's alloy count follows adds and deletes. DeleteAlloy(2) is refused with only two
    // records, and an out-of-range name reads as empty.
    EXPECT_EQ(set.GetCurrentTag().alloyCount, 1);
    set.AddAlloy(alloyNamed("B"));
    EXPECT_EQ(set.GetCurrentTag().alloyCount, 2);
    EXPECT_FALSE(set.DeleteAlloy(2));
    EXPECT_TRUE(set.DeleteAlloy(0));
    EXPECT_EQ(set.GetCurrentTag().alloyCount, 1);
    EXPECT_EQ(set.GetAlloyName(0), "B");
    EXPECT_EQ(set.GetAlloyName(5), "");
}

TEST(AlloyLibrary, NormalizeTidiesNamesAndNegativeRanges)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    // A name field full of blanks with no terminator must come out as an empty name.
    ALLOY_RECORD blanks;
    blanks.name.fill(' ');   // only blanks, no terminator
    addLibrary(set, LibraryKind::Normal, "x.alb", {alloyNamed("   Lead", -5, 10, 3, -1), blanks});
    set.SetModified(false);
    // Leading blanks are stripped, so "   Lead" becomes "Lead". Negative bounds become 0: min -5
    // in slot 2 and max -1 in slot 6. The modified flag stays clear.
    set.NormalizeAlloys();
    EXPECT_EQ(set.GetAlloyName(0), "Lead");
    EXPECT_EQ(set.GetAlloy(0).elements[2].min, 0);
    EXPECT_EQ(set.GetAlloy(0).elements[6].max, 0);
    EXPECT_EQ(set.GetAlloyName(1), "");
    EXPECT_FALSE(set.IsModified());
}

TEST(AlloyLibrary, SelectingAndClosingKeepPositionsAndKindGroupsInStep)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::Normal, "n.alb");
    addLibrary(set, LibraryKind::SuperAlloy, "s.slb");
    addLibrary(set, LibraryKind::Additional, "c.clb");
    // c.clb, which was added third, becomes current, yet GetCurrentIndex reports 1.
    // IsLibraryLoaded counts one super-alloy library and two others.
    set.SelectLibrary(1, 0, 2, kKindCodeAdditional);
    EXPECT_EQ(set.GetLibraryName(), "c.clb");
    EXPECT_EQ(set.GetCurrentIndex(), 1);
    EXPECT_TRUE(set.IsAdditional());
    int supers = 0, others = 0;
    EXPECT_TRUE(set.IsLibraryLoaded(supers, others));
    EXPECT_EQ(supers, 1);
    EXPECT_EQ(others, 2);

    // Ids stay fixed while positions shift: after index 0 is closed, c.clb's id sits at position 1
    // and its current index becomes 0.
    const int id = set.GetCurrentId();
    set.CloseLibraryAt(0);
    EXPECT_EQ(set.GetLibraryName(), "s.slb");   // the first remaining library is current
    EXPECT_EQ(set.PositionOf(id), 1);
    EXPECT_TRUE(set.SelectLibraryById(id));
    EXPECT_EQ(set.GetCurrentIndex(), 0);
    set.CloseLibraryAt(0);
    set.CloseLibraryAt(0);
    // Once every library is closed, no alloys remain.
    EXPECT_FALSE(set.IsLibraryLoaded());
    EXPECT_EQ(set.GetAlloyCount(), 0);
    EXPECT_EQ(set.GetCurrentHeader().alloyCount, 1);   // the working header
}

TEST(AlloyLibrary, NewAdditionalLibraryTakesTheCustomElementList)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    set.SetKind(LibraryKind::Additional);
    // The given symbols become the header's list: Cu gets atomic number 29, the unknown Zz gets 0,
    // and slot 4 stays all zero. The header's alloyCount reads 4, the number of symbols. The tag
    // is "VDRC", and the unsaved library counts as modified.
    set.NewLibrary("custom.clb", {"Fe", "Ni", "Cu", "Zz"});
    const LIBRARY_HEADER h = set.GetCurrentHeader();
    EXPECT_EQ(h.alloyCount, 4);
    EXPECT_EQ(fixedFieldText(h.symbols[2]), "Cu");
    EXPECT_EQ(h.atomicNumbers[2], 29);
    EXPECT_EQ(h.atomicNumbers[3], 0);
    EXPECT_EQ(h.symbols[4], (std::array<char, 4>{}));
    EXPECT_EQ(tagText(set.GetCurrentTag()), "VDRC");
    EXPECT_TRUE(set.IsModified());
}
