/*
 * Checks the periodic table grid in its two variants: where symbols and atomic numbers sit, how a
 * point maps to a cell, how fills follow the highlight mask and element states, and how clicks
 * edit the element list.
 */
#include "common/periodic_table.h"

#include <gtest/gtest.h>

TEST(PeriodicTable, ElementsSitWhereTheTableHasThem)
{
    // Each case below reads one position from both variants: the editor's symbol and the empirical
    // variant's atomic number.
    const CPeriodicTable editor(PeriodicVariant::AlloyLibrary);
    const CPeriodicTable empirical(PeriodicVariant::Empirical);
    EXPECT_EQ(editor.columns(), 20);
    EXPECT_EQ(empirical.columns(), 18);
    struct Case {
        int row, column;
        const char *symbol;
        int z;
    };
    // Positions without an element give an empty symbol; the empirical variant gives (5,2) the
    // number -1 and (1,5) the number 0.
    const Case cases[] = {{0, 0, "H", 1},    {0, 17, "He", 2},  {1, 12, "B", 5},   {2, 1, "Mg", 12},
                          {3, 7, "Fe", 26},  {4, 17, "Xe", 54}, {5, 2, "", -1},    {5, 3, "Hf", 72},
                          {6, 1, "Ra", 88},  {7, 2, "La", 57},  {7, 16, "Lu", 71}, {8, 16, "Lr", 103},
                          {1, 5, "", 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(editor.cell(c.row, c.column).symbol, c.symbol) << c.row << "," << c.column;
        EXPECT_EQ(empirical.cell(c.row, c.column).atomicNumber, c.z) << c.row << "," << c.column;
    }
    // The editor's last cell holds Bal under number 104, which the empirical variant has no cell
    // for.
    EXPECT_EQ(editor.cell(8, 19).symbol, "Bal");
    EXPECT_EQ(editor.FindCell(104)->symbol, "Bal");
    EXPECT_EQ(empirical.FindCell(104), nullptr);
}

TEST(PeriodicTable, HitTestingIsInclusiveAndFirstMatchWins)
{
    const CPeriodicTable table(PeriodicVariant::Empirical);
    // Going by the test's name, cell bounds include their edges and the first matching cell wins,
    // so (10,10) gives the top-left cell.
    const auto hit = table.HitTest(180, 90, 10, 10);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->row, 0);
    EXPECT_EQ(hit->column, 0);
    EXPECT_EQ(table.HitTest(180, 90, 15, 25)->row, 2);
    EXPECT_EQ(table.HitTest(180, 90, 15, 25)->column, 1);
    EXPECT_FALSE(table.HitTest(185, 90, 183, 5));   // the strip past the last column
}

TEST(PeriodicTable, EmpiricalColoursFollowTheMask)
{
    CPeriodicTable table(PeriodicVariant::Empirical);
    EXPECT_EQ(table.FillOf(*table.FindCell(45)), CellFill::Background);
    // With no mask set, 45 has the background fill; mask 7 gives groups of elements the Class4,
    // Class2 and Class1 fills.
    table.SetHighlightMask(7);
    for (int z : {45, 56, 57, 66})
        EXPECT_EQ(table.FillOf(*table.FindCell(z)), CellFill::Class4) << z;
    for (int z : {17, 21, 22, 23})
        EXPECT_EQ(table.FillOf(*table.FindCell(z)), CellFill::Class2) << z;
    for (int z : {24, 72, 92})
        EXPECT_EQ(table.FillOf(*table.FindCell(z)), CellFill::Class1) << z;
    EXPECT_EQ(table.FillOf(*table.FindCell(26)), CellFill::Class1);
    // A set element state outranks the mask, so iron goes from Class1 to Selection.
    table.SetElementState(26, 1);
    EXPECT_EQ(table.FillOf(*table.FindCell(26)), CellFill::Selection);

    const auto left = table.LeftClick(3, 7);
    EXPECT_EQ(left->atomicNumber, 26);
    EXPECT_EQ(left->symbol, "Fe");
    EXPECT_EQ(left->state, 1);
    EXPECT_TRUE(left->notify);
    EXPECT_EQ(table.RightClick(3, 7)->state, 0);
    EXPECT_EQ(table.GetElementState(26), 0);
    EXPECT_FALSE(table.LeftClick(1, 5)->notify);   // a blank position sets quietly
    // A right click on a blank position returns nothing, unlike the left click above.
    EXPECT_FALSE(table.RightClick(1, 6));
    EXPECT_EQ(table.displayMode(), 1);
}

TEST(PeriodicTable, EditorListAddsAndRemoves)
{
    CPeriodicTable table(PeriodicVariant::AlloyLibrary);
    // The whitespace-only entry is dropped, so 3 of 4 count, while the unknown Xq is kept.
    EXPECT_EQ(table.SetElementList({"Fe", "  ", "Bal", "Xq"}), 3);
    EXPECT_EQ(table.FillOf(table.cell(8, 19)), CellFill::Class4);
    EXPECT_EQ(table.GetElementState(26), 1);

    // In add mode a listed element is left as is, and a new one is appended at the end.
    EXPECT_EQ(table.ClickListCell(3, 7), CPeriodicTable::ListClick::Unchanged);   // Fe again
    EXPECT_EQ(table.ClickListCell(3, 8), CPeriodicTable::ListClick::Changed);     // Co
    EXPECT_EQ(table.ClickListCell(1, 5), CPeriodicTable::ListClick::Ignored);     // blank
    EXPECT_EQ(table.GetElementList(), (std::vector<std::string>{"Fe", "Bal", "Xq", "Co"}));
    EXPECT_EQ(table.FillOf(table.cell(3, 8)), CellFill::Selection);

    // In remove mode a listed element is deleted; an unlisted one is Unchanged.
    table.SetAddMode(false);
    EXPECT_EQ(table.ClickListCell(3, 9), CPeriodicTable::ListClick::Unchanged);   // Ni was clear
    EXPECT_EQ(table.ClickListCell(3, 7), CPeriodicTable::ListClick::Changed);
    EXPECT_EQ(table.GetElementList(), (std::vector<std::string>{"Bal", "Xq", "Co"}));

    CPeriodicTable full(PeriodicVariant::AlloyLibrary);
    std::vector<std::string> many(32, "Zz");
    full.SetElementList(many);
    // At 32 entries adding is refused and the list keeps its size.
    EXPECT_EQ(full.ClickListCell(3, 7), CPeriodicTable::ListClick::TooMany);
    EXPECT_EQ(full.GetElementList().size(), 32u);
    CPeriodicTable none(PeriodicVariant::AlloyLibrary);
    none.SetAddMode(false);
    EXPECT_EQ(none.ClickListCell(3, 7), CPeriodicTable::ListClick::ListEmpty);
}
