#pragma once
// The data of a report list: its columns (names, alignment, sort types), its rows in list
// order, the rows of hidden readings kept aside, the sort state and the paint colours.
// The report view shows it through a thin Qt table model; the report document fills it.

#include "vdt/report/report_list.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Profile;

enum class ColumnSortType : std::uint16_t { Text = 0, Number = 1, Date = 2 };

// COLORREF values: 0x00BBGGRR.
inline constexpr std::uint32_t kDefaultNullColor = 0x000000;
inline constexpr std::uint32_t kDefaultNegativeColor = 0xFF0000;
inline constexpr std::uint32_t kDefaultPositiveColor = 0x0000FF;

class CReportListModel : public ReportList {
public:
    CReportListModel();
    ~CReportListModel() override;
    CReportListModel(const CReportListModel &) = delete;
    CReportListModel &operator=(const CReportListModel &) = delete;

    // --- columns ---
    CStringArrayEx &columnNames() override { return m_columnNames; }
    // Builds one column per column name, with the sort type of its name: right-aligned
    // when the name is a result or "Duration" (the columns of a newly opened report)...
    void InsertColumns(const CStringArrayEx &resultNames);
    // ...or all left-aligned (the columns rebuilt after the user chose them).
    void InsertColumns();
    const std::string &columnHeader(int column) const;
    bool isRightAligned(int column) const;
    ColumnSortType sortType(int column) const;
    std::size_t columnCount() const override { return m_headers.size(); }
    int FindColumn(std::string_view name) const override;
    int FindColumnNoCase(std::string_view name) const;
    // Drops every row and column and the column names.
    void ClearReport();

    // --- rows ---
    int itemCount() const override { return static_cast<int>(m_rows.size()); }
    int hiddenCount() const override { return static_cast<int>(m_hidden.size()); }
    bool AddRow(int position, const CReportRow &row, bool hidden) override;
    bool AddRow(int position, CReportRow &&row, bool hidden) override;
    const CReportRow &row(int position) const { return *m_rows[static_cast<std::size_t>(position)]; }
    CReportRow &row(int position) { return *m_rows[static_cast<std::size_t>(position)]; }
    // Takes a listed row out of the list and keeps it with the hidden rows.
    void HideRow(int position);
    const CSortedRowArray &hiddenRows() const { return m_hidden; }
    // The cell text as the list shows it: empty past the row's cells.
    const std::string &cellText(int position, int column) const;
    const CReportRow *FindRow(std::uint16_t readingNumber, const std::array<std::uint8_t, 8> &stamp) const override;
    bool hiddenContainsReading(std::uint16_t readingNumber) const override;
    void DeleteAllRows();

    // --- sorting ---
    // A click on a column header: a newly chosen column sorts descending first, the same
    // column again toggles the direction. Returns the new direction (true: ascending).
    bool OnColumnClick(int column);
    void Sort(int column, bool ascending);
    // Negative when a goes first, 0 when they sort equal, positive otherwise. A strict
    // weak ordering for every sort type.
    int CompareRows(const CReportRow &a, const CReportRow &b, int column, bool ascending) const;
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_ascending; }

    // --- colours ---
    void LoadPaintColors(const Profile &profile);
    // The text colour of a row's cells (COLORREF).
    std::uint32_t textColor(const CReportRow &row) const;

    // --- column order ---
    // The display order stored by the last save, when it is a permutation of the
    // current columns; nothing otherwise.
    std::optional<std::vector<int>> StoredColumnOrder(const Profile &profile) const;

private:
    void rebuildColumnIndex();

    CStringArrayEx m_columnNames;
    std::vector<std::string> m_headers;
    std::vector<bool> m_rightAligned;
    std::vector<ColumnSortType> m_sortTypes;
    // FindColumn's index of the headers: open addressing over a power-of-two table of
    // column numbers (-1 for a free slot), the first column of each name only. Building
    // a row looks up a column for each of its cells, so this is kept cheap.
    std::vector<int> m_columnSlots;
    std::vector<std::unique_ptr<CReportRow>> m_rows;
    CSortedRowArray m_hidden; // owned: deleted by DeleteAllRows
    int m_sortColumn = -1;
    bool m_ascending = true;
    std::uint32_t m_nullColor = kDefaultNullColor;
    std::uint32_t m_negativeColor = kDefaultNegativeColor;
    std::uint32_t m_positiveColor = kDefaultPositiveColor;
};

// The sort type of a column by its header text: "Index", "Reading No", "Duration" and
// the usual element symbols sort as numbers, "Time" as a date, everything else as text.
ColumnSortType columnSortTypeOf(std::string_view name);
