/*
 * Checks the free editing functions that work on a CVDTlAlloyLibrary: unique-name generation,
 * adding blank alloys, copying and pasting between libraries of different kinds, and deleting by
 * record index. Each test builds its own set with a ScriptedPrompter and loads a library with
 * addLibrary, which makes that library current. The results are read back through names.
 */
#include "vdtl_fixture.h"

#include "vdtl/alloy_editing.h"
#include "vdtl/alloy_names.h"

#include <gtest/gtest.h>

namespace {
// Lists the current library's alloy names in record order, so comparing whole vectors checks the
// order as well as the content.
std::vector<std::string> names(const CVDTlAlloyLibrary &set)
{
    std::vector<std::string> out;
    for (int i = 0; i < set.GetAlloyCount(); ++i)
        out.push_back(set.GetAlloyName(i));
    return out;
}
} // namespace

TEST(AlloyEditing, UniqueNames)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::Normal, "x.alb",
               {makeAlloy("Steel"), makeAlloy("Steel_08"), makeAlloy("Steel_09"), makeAlloy("Steel_15"),
                makeAlloy("Steel_99"), makeAlloy("A_B_CDE"), makeAlloy("Nineteen characters"), makeAlloy("X_1")});
    // MakeUniqueName gives one candidate. A free name comes back as it is, and a clash found
    // ignoring case gets "_01". Only a two-digit suffix is counted on, so "A_B_CDE" and "X_1" get
    // "_01" appended. "Steel_08" yields "Steel_09" even though that name already exists.
    const std::pair<const char *, const char *> cases[] = {
        {"Free", "Free"},
        {"steel", "steel_01"},
        {"Steel_08", "Steel_09"},
        {"Steel_09", "Steel_10"},
        {"Steel_15", "Steel_16"},
        {"Steel_99", "Steel_10"},
        {"A_B_CDE", "A_B_CDE_01"},
        {"Nineteen characters", "Nineteen charact_01"},   // cut to fit the record
        {"X_1", "X_1_01"},
    };
    for (auto [name, expected] : cases)
        EXPECT_EQ(MakeUniqueName(set, name), expected) << name;
    // UniqueAlloyName goes on until the name is free: "Steel_08" becomes "Steel_09", which is
    // taken, and then "Steel_10".
    EXPECT_EQ(UniqueAlloyName(set, "Steel_08"), "Steel_10");
}

TEST(AlloyEditing, NewAlloysCountTheirSuffixUp)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::Normal, "x.alb");
    // Values put into the working record are not carried into new alloys, as the check on slot 3
    // below shows.
    set.m_workAlloy.elements[3] = {5, 6, 7};
    // AddNewAlloy returns the index of the record it appended.
    EXPECT_EQ(AddNewAlloy(set), 0);
    EXPECT_EQ(AddNewAlloy(set), 1);
    EXPECT_EQ(AddNewAlloy(set), 2);
    EXPECT_EQ(names(set), (std::vector<std::string>{"New Alloy", "New Alloy_01", "New Alloy_02"}));
    EXPECT_EQ(set.GetAlloy(0).elements[3].max, 0);

    // The new super-alloy library becomes current, so names lists only its records, which use
    // their own base name.
    addLibrary(set, LibraryKind::SuperAlloy, "s.slb");
    AddNewAlloy(set);
    AddNewAlloy(set);
    EXPECT_EQ(names(set), (std::vector<std::string>{"New Super Alloy", "New Super Alloy_01"}));
}

TEST(AlloyEditing, PasteRemapsElementsAndKeepsClipboardsApartByKind)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::Normal, "from.alb",
               {alloyNamed("A", 100, 200, 300, 400), alloyNamed("B", 1, 2), alloyNamed("C")});
    // The copy follows the order of the index list, not record order: the paste below appends C,
    // then A, then B.
    CopyAlloys(set, {2, 0, 1});
    EXPECT_TRUE(set.m_bCopied);

    // The target list has Ni where Cr was, a lower-case "cr" and no Ti.
    std::vector<std::string> symbols;
    for (const auto &symbol : makeWorkingHeader().symbols)
        symbols.push_back(fixedFieldText(symbol));
    // The target is an additional library built from the working header's symbols, with two of its
    // symbols replaced afterwards.
    set.SetKind(LibraryKind::Additional);
    set.NewLibrary("to.clb", symbols);
    set.AddAlloy(makeAlloy("A"));
    LIBRARY_HEADER h = set.GetCurrentHeader();
    setFixedFieldText(h.symbols[0], "Ni");
    setFixedFieldText(h.symbols[2], "cr");
    set.ChangeElementList(h);
    const auto added = PasteAlloys(set);
    // The pasted records go after the one existing record, so their indexes are 1 to 3, and the
    // clashing "A" becomes "A_01".
    EXPECT_EQ(added, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(names(set), (std::vector<std::string>{"A", "C", "A_01", "B"}));
    const ALLOY_RECORD pasted = set.GetAlloy(2);
    EXPECT_EQ(pasted.elements[0].min, 300);   // Ni's values under Ni
    EXPECT_EQ(pasted.elements[2].max, 0);     // "cr" matches no "Cr"
    EXPECT_EQ(pasted.elements[6].max, 400);   // Ni is still in slot 6 too

    // Into a super-alloy library the super-alloy clipboard goes: the working record.
    addLibrary(set, LibraryKind::SuperAlloy, "s.slb");
    PasteAlloys(set);
    EXPECT_EQ(names(set), (std::vector<std::string>{"New Super Alloy"}));

    // Copying from t.slb fills only the super-alloy clipboard. The normal clipboard still holds
    // three records, so pasting into to.clb takes it from 4 to 7 records.
    addLibrary(set, LibraryKind::SuperAlloy, "t.slb", {}, {superNamed("IN625", 21.5f)});
    CopyAlloys(set, {0});
    // Libraries keep the order they were added in: 0 from.alb, 1 to.clb, 2 s.slb, 3 t.slb.
    set.SelectLibraryAt(1);
    PasteAlloys(set);   // normal target: the normal clipboard again
    EXPECT_EQ(set.GetAlloyCount(), 7);
    set.SelectLibraryAt(2);
    PasteAlloys(set);
    EXPECT_EQ(set.GetAlloyName(1), "IN625");
    EXPECT_EQ(set.GetSuperAlloy(1).values[2], 21.5f);
}

TEST(AlloyEditing, DeleteActsOnRecordIndexesWhateverTheirNames)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::Normal, "x.alb",
               {makeAlloy("Steel"), makeAlloy("STEEL"), makeAlloy("C"), makeAlloy("D"), makeAlloy("E")});
    // Index 1 is "STEEL". "Steel" is equal to it ignoring case, yet it stays.
    EXPECT_TRUE(DeleteAlloys(set, {1}));
    EXPECT_EQ(names(set), (std::vector<std::string>{"Steel", "C", "D", "E"}));
    // The indexes refer to positions before any deletion, so {3, 0, 2} removes E, Steel and D
    // whatever order they are given in.
    EXPECT_TRUE(DeleteAlloys(set, {3, 0, 2}));
    EXPECT_EQ(names(set), (std::vector<std::string>{"C"}));
    // With one index out of range the call fails and deletes nothing, not even index 0.
    EXPECT_FALSE(DeleteAlloys(set, {0, 5}));
    EXPECT_EQ(set.GetAlloyCount(), 1);
}
