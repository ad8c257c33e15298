/*
 * Tests CReportListModel: column-click sorting, comparison of rows by the type of their column,
 * tie order, column types and lookups, hidden rows, paint colours taken from a profile, and checks
 * on a stored column order. Each test builds its list through ListFixture, which pushes the column
 * names, then calls InsertColumns with the result names, and only after that adds rows. Rows are
 * read back through cellText, which sees only the visible rows, in display order.
 */
#include "common/byte_writer.h"
#include "common/memory_profile.h"
#include "vdt/report/report_list_model.h"

#include <gtest/gtest.h>

namespace {

// A list with the given columns and one row per entry of cells (index from 1).
struct ListFixture {
    CReportListModel list;

    explicit ListFixture(std::vector<std::string> columns, CStringArrayEx results = {})
    {
        for (auto &c : columns)
            list.columnNames().push_back(c);
        list.InsertColumns(results);
    }
    void add(std::vector<std::string> cells, bool hidden = false, int readingNo = 0)
    {
        CReportRow row(list.columnCount());
        // The index counts visible and hidden rows together, so each row gets the next number from
        // 1 whether it is hidden or not. For example, after rows 1 and 2 (2 hidden), the third row
        // gets index 3.
        row.m_nIndex = list.itemCount() + list.hiddenCount() + 1;
        row.m_nReadingNo = readingNo;
        row.m_Cells = std::move(cells);
        list.AddRow(row.m_nIndex, row, hidden);
    }
    std::vector<std::string> column(int c) const
    {
        std::vector<std::string> texts;
        // itemCount leaves hidden rows out, so this collects only what the window shows, in its
        // current sort order.
        for (int i = 0; i < list.itemCount(); ++i)
            texts.push_back(list.cellText(i, c));
        return texts;
    }
};

} // namespace

TEST(ReportListSort, NewColumnSortsDescendingFirstThenToggles)
{
    ListFixture f({"Index", "Fe", "Sample"});
    f.add({"1", "1.20", "b"});
    f.add({"2", "1.25", "A"});
    f.add({"3", "9.7", "c"});
    // The first click on a column sorts it descending and returns false. A second click on the
    // same column returns true and sorts ascending. A click on another column starts descending
    // again, which is why column 2 comes out "c", "b", "A": text is compared regardless of case.
    EXPECT_FALSE(f.list.OnColumnClick(1));
    EXPECT_EQ(f.column(1), (std::vector<std::string>{"9.7", "1.25", "1.20"}));
    EXPECT_TRUE(f.list.OnColumnClick(1));
    EXPECT_EQ(f.column(1), (std::vector<std::string>{"1.20", "1.25", "9.7"}));
    EXPECT_FALSE(f.list.OnColumnClick(2));
    EXPECT_EQ(f.column(2), (std::vector<std::string>{"c", "b", "A"}));
    EXPECT_EQ(f.list.sortColumn(), 2);
}

TEST(ReportListSort, CompareRowsByColumnType)
{
    ListFixture f({"Fe", "Sb", "Time"});
    auto row = [&](std::string fe, std::string sb, std::string time) {
        CReportRow r(3);
        r.m_Cells = {std::move(fe), std::move(sb), std::move(time)};
        return r;
    };
    const struct {
        const char *name;
        CReportRow a, b;
        int column;
        // Expected sign (-1, 0 or 1) of CompareRows(a, b) in ascending order; descending must give
        // the opposite sign.
        int ascending; // expected sign of the ascending comparison
    } cases[] = {
        {"close numbers differ", row("1.20", "", ""), row("1.25", "", ""), 0, -1},
        {"equal numbers", row("3.5", "", ""), row("3.50", "", ""), 0, 0},
        {"text without number reads 0", row("ND", "", ""), row("0.1", "", ""), 0, -1},
        {"unlisted element sorts as text", row("", "10.5", ""), row("", "9.7", ""), 1, -1},
        {"text ignores case", row("", "abc", ""), row("", "ABD", ""), 1, -1},
        {"equal stamps compare equal", row("", "", "2006-05-24 09:12"), row("", "", "2006-05-24 09:12"), 2, 0},
        {"later stamp goes last", row("", "", "2006-05-24 09:13"), row("", "", "2006-05-24 09:12"), 2, 1},
        {"year decides before month", row("", "", "2005-12-31 23:59"), row("", "", "2006-01-01 00:00"), 2, -1},
        {"Invalid sorts first", row("", "", "Invalid"), row("", "", "1999-01-01 00:00"), 2, -1},
        {"Invalid equals Invalid", row("", "", "Invalid"), row("", "", "Invalid"), 2, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // CompareRows may return any magnitude, so (x > 0) - (x < 0) reduces each result to its
        // sign before comparing.
        const int up = f.list.CompareRows(c.a, c.b, c.column, true);
        const int down = f.list.CompareRows(c.a, c.b, c.column, false);
        EXPECT_EQ((up > 0) - (up < 0), c.ascending);
        EXPECT_EQ((down > 0) - (down < 0), -c.ascending);
        // Antisymmetric in both directions: what a strict weak ordering needs.
        const int back = f.list.CompareRows(c.b, c.a, c.column, true);
        EXPECT_EQ((back > 0) - (back < 0), -c.ascending);
    }
}

TEST(ReportListSort, EqualTimesKeepListOrderInBothDirections)
{
    ListFixture f({"Index", "Time"});
    f.add({"1", "2006-05-24 09:12"});
    f.add({"2", "Invalid"});
    f.add({"3", "2006-05-24 09:12"});
    f.add({"4", "2001-01-01 00:00"});
    // Ascending puts "Invalid" first, then 2001, then rows 1 and 3, which have equal stamps.
    // Descending lists rows 1 and 3 in the same order as before rather than reversed, so ties keep
    // list order both ways.
    f.list.Sort(1, true);
    EXPECT_EQ(f.column(0), (std::vector<std::string>{"2", "4", "1", "3"}));
    f.list.Sort(1, false);
    EXPECT_EQ(f.column(0), (std::vector<std::string>{"1", "3", "4", "2"}));
}

TEST(ReportListColumns, SortTypesAlignmentAndLookups)
{
    // "Fe" appears twice; FindColumn is expected to return the first match, 4. Sb is in the result
    // names yet sorts as text, and it is right-aligned like Duration. Sample is left-aligned.
    ListFixture f({"Index", "Reading No", "Time", "Duration", "Fe", "Sb", "Sample", "Fe"}, {"Fe", "Sb"});
    EXPECT_EQ(f.list.sortType(0), ColumnSortType::Number);
    EXPECT_EQ(f.list.sortType(2), ColumnSortType::Date);
    EXPECT_EQ(f.list.sortType(4), ColumnSortType::Number);
    EXPECT_EQ(f.list.sortType(5), ColumnSortType::Text);
    EXPECT_TRUE(f.list.isRightAligned(3));
    EXPECT_TRUE(f.list.isRightAligned(5));
    EXPECT_FALSE(f.list.isRightAligned(6));
    EXPECT_EQ(f.list.FindColumn("Fe"), 4);
    // FindColumn matches case exactly, so "time" is not found; FindColumnNoCase finds it at 2.
    EXPECT_EQ(f.list.FindColumn("time"), -1);
    EXPECT_EQ(f.list.FindColumnNoCase("time"), 2);
}

TEST(ReportListRows, HiddenRowsGoAsideInIndexOrder)
{
    ListFixture f({"Index"});
    f.add({"1"}, false, 10);
    f.add({"2"}, true, 11);
    f.add({"3"}, false, 12);
    f.add({"4"}, true, 13);
    EXPECT_EQ(f.list.itemCount(), 2);
    ASSERT_EQ(f.list.hiddenCount(), 2);
    // Hidden rows are kept aside in index order, so the first one held is index 2.
    EXPECT_EQ(f.list.hiddenRows()[0]->m_nIndex, 2);
    EXPECT_TRUE(f.list.hiddenContainsReading(13));
    EXPECT_FALSE(f.list.hiddenContainsReading(12));
    // FindRow looks rows up by reading number, and only among visible rows. Reading 12 is the
    // second visible row.
    EXPECT_EQ(f.list.FindRow(12, {}), &f.list.row(1));
    EXPECT_EQ(f.list.FindRow(13, {}), nullptr) << "hidden rows are not searched";
    // Column 5 is past the list's only column, and the test expects an empty string rather than a
    // failure.
    EXPECT_EQ(f.list.cellText(0, 5), "");
}

TEST(ReportListColors, PaintResultPicksTheProfileColour)
{
    MemoryProfile profile;
    profile.setInt("PaintMachine", "Positve", 0x00FF00);
    CReportListModel list;
    list.LoadPaintColors(profile);
    CReportRow row;
    const struct {
        std::uint8_t result;
        std::uint32_t colour;
    } cases[] = {{kPaintResultPositive, 0x00FF00}, {kPaintResultNull, 0}, {kPaintResultNegative, 0xFF0000}, {100, 0}};
    for (const auto &c : cases) {
        row.m_cPaintResult = c.result;
        EXPECT_EQ(list.textColor(row), c.colour);
    }
}

TEST(ReportListColumnOrder, AppliedOnlyWhenAPermutationOfTheColumns)
{
    ListFixture f({"Index", "Time", "Fe"});
    // Writes the count and each entry as 32-bit integers, in the profile entries StoredColumnOrder
    // reads.
    auto store = [](MemoryProfile &p, int count, std::vector<std::int32_t> order) {
        ByteWriter w;
        for (auto v : order)
            w.i32(v);
        p.setInt("ColumnOrder", "ColumnCount", count);
        p.setBinary("ColumnOrder", "theOrder", w.take());
    };
    const struct {
        const char *name;
        int count;
        std::vector<std::int32_t> order;
        bool applied;
    } cases[] = {
        {"permutation", 3, {2, 0, 1}, true},
        {"fewer entries", 2, {1, 0}, false},
        {"repeated column", 3, {0, 0, 1}, false},
        {"index out of range", 3, {0, 1, 3}, false},
        {"negative index", 3, {0, -1, 1}, false},
        {"count larger than the data", 3, {0, 1}, false},
    };
    // An order is returned only when the count equals the list's three columns and the entries are
    // exactly 0, 1 and 2 in some order. The last case claims 3 entries but stores only 2.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryProfile profile;
        store(profile, c.count, c.order);
        const auto order = f.list.StoredColumnOrder(profile);
        EXPECT_EQ(order.has_value(), c.applied);
        if (c.applied) {
            EXPECT_EQ(*order, (std::vector<int>(c.order.begin(), c.order.end())));
        }
    }
    MemoryProfile empty;
    // With no stored entries, no order is returned.
    EXPECT_FALSE(f.list.StoredColumnOrder(empty));
}
