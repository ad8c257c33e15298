/*
 * Imports alloy libraries and custom element lists from shared objects in the test data folder. It
 * checks the kind, tag, version and records each import yields, the single message each failure
 * sends to the prompter, and the table index each mode maps to. The element list tests rely on a
 * fresh CCustomElementLists already holding a 32-element list that begins with Ti. That lets a
 * failed load be seen to leave the list in place.
 */
#include "vdtl_fixture.h"

#include "common/text.h"
#include "vdtl/custom_element_lists.h"
#include "vdtl/library_dll.h"
#include "vdtl/messages.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(LibraryDll, TheFileNameChoosesTheKind)
{
    TempDir dir;
    // The same object under a name that differs only in case imports as a normal library.
    std::filesystem::copy_file(standin("Brindax.so"), dir.file("brindax.so"));
    struct Case {
        std::string path;
        LibraryKind kind;
        const char *tag;
        const char *version;
        int alloys;
    };
    // Tag text and version are read from the imported entry's tag. A good import marks the entry
    // as coming from an object and says nothing.
    const Case cases[] = {
        {standin("Quorvel.so"), LibraryKind::SuperAlloy, "VDRS", "4.00", 5},
        {standin("Brindax.so"), LibraryKind::Additional, "VDRC", "4.00", 10},
        {standin("VornaAlloys.so"), LibraryKind::Normal, "WDRG", "4.00", 10},
        {dir.file("brindax.so").string(), LibraryKind::Normal, "WDRG", "4.00", 10},
        {standin("Version1275.so"), LibraryKind::Normal, "WDRG", "12.7", 10},
    };
    for (const auto &c : cases) {
        ScriptedPrompter prompter;
        const auto entry = ImportLibraryDll(c.path, prompter);
        ASSERT_TRUE(entry) << c.path;
        EXPECT_EQ(entry->kind, c.kind) << c.path;
        EXPECT_EQ(tagText(entry->tag), c.tag) << c.path;
        EXPECT_EQ(versionText(entry->tag), c.version) << c.path;
        EXPECT_EQ(entry->tag.alloyCount, c.alloys) << c.path;
        EXPECT_TRUE(entry->importedFromDll);
        EXPECT_TRUE(prompter.texts().empty());
    }
    // A second import checks record contents: the second super alloy's fifth value and the first
    // normal alloy's third element maximum of 2000 hundredths.
    ScriptedPrompter prompter;
    const auto supers = ImportLibraryDll(standin("Quorvel.so"), prompter);
    EXPECT_EQ(fixedFieldText(supers->superAlloys[1].name), "Inconel 718");
    EXPECT_EQ(supers->superAlloys[1].values[4], 18.456f);
    EXPECT_EQ(fixedFieldText(supers->header.name), "Quorvel Superalloys");
    const auto normal = ImportLibraryDll(standin("VornaAlloys.so"), prompter);
    EXPECT_EQ(fixedFieldText(normal->alloys[0].name), "304");
    EXPECT_EQ(normal->alloys[0].elements[2].max, 2000);
    EXPECT_EQ(normal->version, 4.0f);
}

TEST(LibraryDll, BrokenObjectsAreRefused)
{
    TempDir dir;
    // Three bytes that are not an object fail at load time, as a missing path does, and both give
    // kUnableToLoad followed by the path. Objects that load but hold bad records give the
    // incorrect-library message instead.
    writeFileBytes(dir.file("text.so"), {'n', 'o', 't'});
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {standin("NoRecords.so"), msg::kIncorrectAlloyLibraryDll},
        {standin("HugeCount.so"), msg::kIncorrectAlloyLibraryDll},
        {standin("ElementList.so"), msg::kIncorrectAlloyLibraryDll},
        {dir.file("text.so").string(), msg::kUnableToLoad + dir.file("text.so").string()},
        {dir.file("missing.so").string(), msg::kUnableToLoad + dir.file("missing.so").string()},
    };
    for (const auto &c : cases) {
        ScriptedPrompter prompter;
        EXPECT_FALSE(ImportLibraryDll(c.path, prompter)) << c.path;
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
    }
}

TEST(LibraryDll, ModeTablesGiveTheCustomElementLists)
{
    struct Case {
        int mode;
        std::vector<std::string> symbols;
    };
    const Case cases[] = {
        {kPreciousMetals, {"Au", "Ag", "Pt", "Pd"}},   // an empty row and half a row count for nothing
        {kAlloy, {"Fe", "Ni", "Cu", "Zn", "Pb", "Ta", "Hf"}},
        {kFpBulk, {"Ca", "Ti", "Fe", "Zn", "Ta", "W"}},
    };
    for (const auto &c : cases) {
        ScriptedPrompter prompter;
        CCustomElementLists lists;
        EXPECT_EQ(lists.LoadCustomElementList(standin("ElementList.so"), c.mode, prompter), 0);
        EXPECT_TRUE(prompter.texts().empty()) << c.mode;
        std::vector<std::string> got;
        lists.GetModeList(c.mode, got);
        EXPECT_EQ(got, c.symbols) << c.mode;
        // The atomic numbers mirror the symbols and end with a 0 just past the last one, at index
        // 4 for the four precious metals.
        EXPECT_EQ(lists.list(c.mode).atomicNumbers[0], findAtomicNumber(c.symbols[0]));
        EXPECT_EQ(lists.list(c.mode).atomicNumbers[c.symbols.size()], 0);
    }

    ScriptedPrompter prompter;
    CCustomElementLists lists;
    // The plastic table has 40 entries, more than the 32 a list keeps. The load cuts it to 32,
    // leaves Ta last at index 31 and reports both counts.
    lists.LoadCustomElementList(standin("ElementList.so"), kPlastic, prompter);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{formatText(msg::kElementListCut, 40, 32)}));
    EXPECT_EQ(lists.GetModeElementCount(kPlastic), 32);
    EXPECT_EQ(lists.GetModeSymbol(kPlastic, 31), "Ta");
}

TEST(LibraryDll, ElementListFailuresKeepThePreviousList)
{
    TempDir dir;
    struct Case {
        std::string path;
        int mode;
        std::string message;
    };
    const Case cases[] = {
        {standin("ShortElementList.so"), kFpBulk, msg::kNoCuZnFpBulkList},   // table 9 past the 9 announced
        {standin("ShortElementList.so"), kPlastic, msg::kNoPlasticsList},
        {dir.file("missing.so").string(), kAlloy,
         formatText(msg::kDllNotFound, dir.file("missing.so").c_str(), 126)},
        {standin("VornaAlloys.so"), kAlloy, ""},   // no table exports: nothing said
    };
    for (const auto &c : cases) {
        ScriptedPrompter prompter;
        CCustomElementLists lists;
        lists.LoadCustomElementList(c.path, c.mode, prompter);
        EXPECT_EQ(prompter.texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << c.path;
        // Every failure, including the silent one from an object with no table exports, keeps the
        // 32-element default starting with Ti.
        EXPECT_EQ(lists.GetModeElementCount(c.mode), 32);
        EXPECT_EQ(lists.GetModeSymbol(c.mode, 0), "Ti");
    }
    ScriptedPrompter prompter;
    CCustomElementLists lists;
    // The same short object does hold the alloy table, so its seven entries replace the default.
    lists.LoadCustomElementList(standin("ShortElementList.so"), kAlloy, prompter);
    EXPECT_EQ(lists.GetModeElementCount(kAlloy), 7);
}

TEST(LibraryDll, TableIndexesOfModes)
{
    ScriptedPrompter prompter;
    const std::pair<int, int> known[] = {{1, 24}, {5, 97}, {34, 97}, {6, 12}, {12, 21}, {11, 16}, {9, 19},
                                         {20, 6}, {21, 7}, {37, 9}, {38, 10}, {27, 8}, {29, 166}, {32, 170},
                                         {39, 110}, {40, 113}, {41, 116}, {42, 119}};
    // Modes may share a table, as 5 and 34 both give 97. Any other mode returns -1 and reports
    // kUnsupportedMode with that mode.
    for (auto [mode, index] : known)
        EXPECT_EQ(GetTableIndex(mode, prompter), index) << mode;
    EXPECT_TRUE(prompter.texts().empty());
    for (int mode : {0, 13, 16, 19, 24, 25, 30, 43}) {
        // Clearing the prompter checks each unsupported mode for exactly its own message.
        prompter.clear();
        EXPECT_EQ(GetTableIndex(mode, prompter), -1);
        EXPECT_EQ(prompter.texts(), (std::vector<std::string>{formatText(msg::kUnsupportedMode, mode)}));
    }
}
