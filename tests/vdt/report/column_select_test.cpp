/*
 * Tests the report's column chooser from end to end. It builds the chooser's items from a file's
 * names and the report's shown columns, and checks or unchecks whole groups. It accepts a choice
 * into shown and hidden lists, and into the profile when asked. It also reads the names from a
 * reading file's name table. The helpers flatten items into their texts, so a whole list compares
 * in one check.
 */
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "readings/mode_names.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "vdt/report/column_select.h"
#include "vdt/report/report_settings.h"

#include <gtest/gtest.h>

namespace {

// Gives every item's text in list order.
std::vector<std::string> texts(const std::vector<ColumnSelectItem> &items)
{
    std::vector<std::string> t;
    for (const auto &item : items)
        t.push_back(item.text);
    return t;
}

// Gives the texts of checked items only, in list order.
std::vector<std::string> checkedTexts(const std::vector<ColumnSelectItem> &items)
{
    std::vector<std::string> t;
    for (const auto &item : items)
        if (item.checked)
            t.push_back(item.text);
    return t;
}

// Returns three data fields and three results; the first test names "Ezero" in its second list,
// and the items keep only the other two data fields.
ColumnSelectNames someNames()
{
    ColumnSelectNames names;
    names.dataFields = {"Sample", "Ezero", "Operator"};
    names.results = {"Fe", "Cu", "Ni"};
    return names;
}

} // namespace

TEST(ColumnSelect, ListsTheFixedFieldsThenTheFilesNamesCheckedAsTheReportShowsThem)
{
    // "Ezero", named in the second list, is left out of the items. The third list holds the
    // report's shown columns and decides which items start checked. "Rdg #" matches no item and
    // adds nothing.
    const auto items = BuildColumnSelectItems(someNames(), CStringArrayEx{"Ezero"},
                                              {"Index", "Reading No", "Fe", "Cu", "Rdg #"});
    EXPECT_EQ(texts(items), (std::vector<std::string>{"Index", "Reading No", "Time", "Duration", "Type", "Units",
                                                      "Sequence", "Sample", "Operator", "Fe", "Cu", "Ni"}));
    // Time is always checked, whether the report shows it or not.
    EXPECT_EQ(checkedTexts(items), (std::vector<std::string>{"Index", "Reading No", "Time", "Fe", "Cu"}));
    // Index at 0 and Time at 2 share image 0. Sample, the first data field at 7, takes image 2.
    // Fe, the first result at 9, takes image 3.
    EXPECT_EQ(items[0].image, 0);
    EXPECT_EQ(items[2].image, 0);
    EXPECT_EQ(items[2].group, kColumnGroupReading);
    EXPECT_EQ(items[7].group, kColumnGroupDataField);
    EXPECT_EQ(items[7].image, 2);
    EXPECT_EQ(items[9].image, 3);
    // Each group holds at least one unchecked item, so none reports itself checked.
    EXPECT_FALSE(isGroupChecked(items, kColumnGroupReading));
    EXPECT_FALSE(isGroupChecked(items, kColumnGroupResult));
    EXPECT_FALSE(isGroupChecked(items, kColumnGroupDataField));
    // A group without items counts as checked.
    EXPECT_TRUE(isGroupChecked(BuildColumnSelectItems({}, {}, {}), kColumnGroupDataField));
}

TEST(ColumnSelect, GroupBoxesNeverUncheckIndexOrTime)
{
    auto items = BuildColumnSelectItems(someNames(), {}, {"Index", "Time", "Type", "Units"});
    // Unchecking the reading group clears Type and Units, while Index and Time stay checked.
    setGroupChecked(items, kColumnGroupReading, false);
    EXPECT_EQ(checkedTexts(items), (std::vector<std::string>{"Index", "Time"}));
    setGroupChecked(items, kColumnGroupResult, true);
    EXPECT_EQ(checkedTexts(items), (std::vector<std::string>{"Index", "Time", "Fe", "Cu", "Ni"}));
    EXPECT_TRUE(isGroupChecked(items, kColumnGroupResult));
}

TEST(ColumnSelect, OkHandsBackBothListsAndCanMakeThemGlobal)
{
    MemoryProfile profile;
    ScriptedPrompter prompter;
    auto items = BuildColumnSelectItems(someNames(), {}, {"Index", "Time", "Fe"});
    for (auto &item : items)
        item.checked = false;
    CStringArrayEx shown, hidden;
    // With nothing checked, accepting fails and prompts once. No Headers count is written, even
    // though the global choice was asked for.
    EXPECT_FALSE(AcceptColumnSelection(items, true, profile, prompter, shown, hidden));
    ASSERT_EQ(prompter.prompts().size(), 1u);
    EXPECT_EQ(prompter.prompts()[0].caption, "No Selection");
    EXPECT_EQ(prompter.prompts()[0].text, "Please Select Atleast one Column");
    EXPECT_EQ(profile.getInt("Headers", "Count", -1), -1);

    // Again after checking a name: each unchecked name once.
    for (auto &item : items)
        item.checked = item.text == "Fe";
    // An earlier count of 20 and a stale Header15 show that the new count replaces the old one and
    // that keys past it are not cleared.
    profile.setInt("Headers", "Count", 20);
    profile.setString("Headers", "Header15", "Old");
    ASSERT_TRUE(AcceptColumnSelection(items, true, profile, prompter, shown, hidden));
    EXPECT_EQ(shown, CStringArrayEx{"Fe"});
    // Only Fe is checked, so the other 11 of the 12 items are hidden, each once.
    EXPECT_EQ(hidden.size(), items.size() - 1);
    EXPECT_EQ(readGlobalHiddenColumns(profile), hidden);
    EXPECT_EQ(profile.getString("Headers", "Header15", ""), "Old"); // beyond the count, ignored

    MemoryProfile untouched;
    // With the global flag false the profile stays empty, while the lists are still filled.
    ASSERT_TRUE(AcceptColumnSelection(items, false, untouched, prompter, shown, hidden));
    EXPECT_EQ(untouched.getInt("Headers", "Count", -1), -1);
}

TEST(ColumnSelect, NamesComeFromTheTableOfTheReportsType)
{
    TempDir dir;
    ScriptedPrompter prompter;
    ReadingFileBuilder file(5.0f);
    // Reading 1 carries Fe and Ni and reading 2 is a paint reading carrying Pb, so the file's name
    // table has a block for each type.
    file.add(sampleReading(1)).add(paintReading(2, 10.0f));
    const auto path = file.writeTo(dir.file("run.vdt")).string();

    // Type -1 joins the names of every type in the file; PAINT gives only the paint block's names.
    const auto all = ReadColumnSelectNames(path, -1, prompter);
    EXPECT_EQ(all.results, (NameList{"Fe", "Ni", "Pb"}));
    const auto paint = ReadColumnSelectNames(path, PAINT, prompter);
    EXPECT_EQ(paint.dataFields, NameList{"Depth Index"});
    EXPECT_EQ(paint.results, NameList{"Pb"});
    EXPECT_TRUE(prompter.prompts().empty());

    ReadingFileBuilder bad(5.0f);
    // A table offset of 2000 points where no table lies, so reading the names prompts the position
    // message once.
    bad.add(sampleReading(1)).tableOffset(2000);
    ReadColumnSelectNames(bad.writeTo(dir.file("bad.vdt")).string(), -1, prompter);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Header position incorrect"});
}
