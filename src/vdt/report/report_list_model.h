#pragma once
// The data of a report list: its columns (names, alignment, sort types), its rows in list
// order, the rows of hidden readings kept aside, the sort state and the paint colours.
// The report view shows it through a thin Qt table model; the report document fills it.

#include "vdt/report/column_index.h"
#include "vdt/report/report_list.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class Profile;

// Told about the changes the report commands make to a list's rows and columns, before
// and after each, so a window showing the list can follow them without starting afresh
// (which would lose the column widths and order). Rows the document appends while it
// loads are not announced one by one: the window picks them up in batches.
class ReportListObserver {
public:
    virtual ~ReportListObserver() = default;
    virtual void rowsAboutToBeInserted(int first, int last) = 0;
    virtual void rowsInserted() = 0;
    virtual void rowsAboutToBeRemoved(int first, int last) = 0;
    virtual void rowsRemoved() = 0;
    // Every row goes at once (the rows are about to be loaded again); the columns stay.
    virtual void allRowsAboutToBeRemoved() = 0;
    virtual void allRowsRemoved() = 0;
    virtual void columnsAboutToBeInserted(int first, int last) = 0;
    virtual void columnsInserted() = 0;
    virtual void columnsAboutToBeRemoved(int first, int last) = 0;
    virtual void columnsRemoved() = 0;
    // Every column goes or comes at once (a report cleared or built).
    virtual void aboutToReset() = 0;
    virtual void reset() = 0;
};

// What a reading's row carried before its rows were reloaded from the file: whether the
// user had hidden it, the user-field values it held and which of them the user edited
// since the last save, and whether it was hidden at that save.
struct ReportRowState {
    bool hidden = false;
    std::vector<std::string> userFieldValues;
    std::vector<UserFieldEdit> editedUserFields;
    bool hiddenAsSaved = false;
};

// The states of a list's rows before a reload, by reading. Readings that share a key are
// told apart by their order in the file, which the reload brings them back in.
class ReportRowStates {
public:
    // In file order.
    void add(const ReportRowKey &key, ReportRowState state);
    // The next state kept for the key, taken out; null when there is none.
    ReportRowState *take(const ReportRowKey &key);
    bool empty() const { return m_states.empty(); }
    void reserve(std::size_t count);

private:
    struct Chain {
        std::size_t first;
        std::size_t last;
    };
    static constexpr std::size_t kEnd = static_cast<std::size_t>(-1);
    std::vector<ReportRowState> m_states;
    std::vector<std::size_t> m_next;
    std::unordered_map<ReportRowKey, Chain, ReportRowKeyHash> m_chains;
};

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
    const std::vector<std::string> &columnHeaders() const override { return m_headers; }
    bool isRightAligned(int column) const;
    ColumnSortType sortType(int column) const;
    std::size_t columnCount() const { return m_headers.size(); }
    int FindColumn(std::string_view name) const;
    int FindColumnNoCase(std::string_view name) const;
    // Drops every row and column and the column names.
    void ClearReport();
    // Takes column c out of the header and out of every row, listed or hidden.
    void DeleteColumn(int column);
    // A left-aligned column named name at index at (the end when past it), with an empty
    // cell in every row, listed or hidden.
    void InsertColumn(int at, const std::string &name);

    // --- rows ---
    int itemCount() const override { return static_cast<int>(m_rows.size()); }
    int hiddenCount() const override { return static_cast<int>(m_hidden.size()); }
    bool AddRow(int position, const CReportRow &row, bool hidden);
    bool AddRow(int position, CReportRow &&row, bool hidden);
    void setRowBuilder(std::shared_ptr<const ReportRowBuilder> builder) override;
    bool AddLoadedRow(int position, std::unique_ptr<CReportRow> row, bool hidden,
                      std::span<const std::uint32_t> cellSizes) override;
    // The row at a list position, with its texts (built now when they were not yet).
    const CReportRow &row(int position) const { return builtRow(position); }
    CReportRow &row(int position) { return builtRow(position); }
    // The row as it stands: its key, index and record offset are always there, its texts
    // only once built. For work that needs no more than the key.
    const CReportRow &rowWithoutTexts(int position) const { return *m_rows[static_cast<std::size_t>(position)]; }
    // Gives every row at these positions (all listed rows) its texts at once, on the
    // worker pool, before work that reads many of them (sorting, printing, exporting).
    // False when one of them has none because its file changed since the rows were
    // loaded (CReportRow::m_bTextsLost): the work must not go on with those rows.
    bool BuildRows(const std::vector<int> &positions) const;
    bool BuildAllRows() const;
    // True when the row at the position was found without its reading (its texts lost).
    bool textsLost(int position) const { return builtRow(position).m_bTextsLost; }
    // Takes a listed row out of the list and keeps it with the hidden rows.
    void HideRow(int position);
    const CSortedRowArray &hiddenRows() const { return m_hidden; }
    // Takes the listed rows from position first to last (inclusive) out of the list and
    // keeps them with the hidden rows.
    void HideRows(int first, int last);
    // Takes count hidden rows from hiddenFirst on back into the list, in their order, from
    // position on (the end when past it).
    void UnhideRows(std::size_t hiddenFirst, std::size_t count, int position);
    // The list position of a listed row, else -1.
    int positionOf(const CReportRow *row) const;
    // The cell text as the list shows it: empty past the row's cells.
    const std::string &cellText(int position, int column) const;
    const CReportRow *FindRow(std::uint16_t readingNumber, const std::array<std::uint8_t, 8> &stamp) const override;
    const CReportRow *FindHiddenRow(std::uint16_t readingNumber,
                                    const std::array<std::uint8_t, 8> &stamp) const override;
    // True when a hidden row has this reading number (which readings may share: a save
    // goes by each reading's own row).
    bool hiddenContainsReading(std::uint16_t readingNumber) const;
    void ForEachRow(const std::function<void(CReportRow &, bool hidden)> &visit) override;
    void DeleteAllRows();

    // --- reloading ---
    // What every row carries now, by reading, before the rows are dropped and loaded
    // again: the rows give up their user-field values to it. Rows added while the states
    // are set (the document reloading the file) take them back: the user's hidden state
    // wins over the file's, and so do the user-field values the user edited; the others
    // are the file's.
    ReportRowStates TakeRowStates();
    void setRestoredStates(ReportRowStates states) { m_restore = std::move(states); }
    void clearRestoredStates() { m_restore = {}; }

    void setObserver(ReportListObserver *observer) { m_observer = observer; }

    // --- sorting ---
    // A click on a column header: a newly chosen column sorts descending first, the same
    // column again toggles the direction. Returns the new direction (true: ascending).
    // The list stays as it was when a row lost its texts (see Sort): callers ask
    // BuildAllRows first.
    bool OnColumnClick(int column);
    // False, and the rows stay as they were, when a row lost its texts (BuildAllRows).
    bool Sort(int column, bool ascending);
    // Negative when a goes first, 0 when they sort equal, positive otherwise. A strict
    // weak ordering for every sort type. Both rows have their texts.
    int CompareRows(const CReportRow &a, const CReportRow &b, int column, bool ascending) const;
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_ascending; }

    // --- column widths ---
    // The longest texts of each column over the listed rows, at most kLongestCells each,
    // longest first (of equal sizes the first in list order): the widest of them in the
    // list's font is the widest of the column. Right after the rows were loaded this
    // builds only the rows that hold them.
    static constexpr std::size_t kLongestCells = 4;
    std::vector<std::vector<const std::string *>> LongestCellTexts() const;

    // --- colours ---
    void LoadPaintColors(const Profile &profile);
    // The text colour of a row's cells (COLORREF).
    std::uint32_t textColor(const CReportRow &row) const;

    // --- column order ---
    // The display order stored by the last save, when it is a permutation of the
    // current columns; nothing otherwise.
    std::optional<std::vector<int>> StoredColumnOrder(const Profile &profile) const;

private:
    // A column's longest texts so far: the rows holding them and their sizes.
    class LongestCells {
    public:
        void offer(CReportRow *row, std::size_t size);
        // The least size an offer must have to be kept.
        std::size_t leastKept() const { return m_count < kLongestCells ? 0 : m_sizes[kLongestCells - 1] + 1; }
        std::size_t count() const { return m_count; }
        CReportRow *row(std::size_t i) const { return m_rows[i]; }

    private:
        std::array<CReportRow *, kLongestCells> m_rows{};
        std::array<std::size_t, kLongestCells> m_sizes{};
        std::size_t m_count = 0;
    };

    CReportRow &builtRow(int position) const;
    // Gives the row its texts when it has none yet.
    void buildTexts(CReportRow &row) const;
    // The builder's texts for a row that has none yet, the builder's source checked first
    // or not (the caller checked it for a batch).
    void buildFromSource(CReportRow &row) const;
    // The row stays without its texts for good: its file no longer holds its reading.
    void loseTexts(CReportRow &row) const;
    // The cells the builder made (for the columns at load) put under the columns now.
    void placeBuiltCells(CReportRow &row) const;
    // False when one of the rows has no texts for good (its file changed).
    bool buildTexts(const std::vector<CReportRow *> &rows) const;
    void buildEveryRow() const;
    // A row appended to the list while it loads: its texts' sizes are offered to the
    // longest texts of their columns.
    void offerLongest(CReportRow &row, std::span<const std::uint32_t> loadedSizes);
    void rebuildColumnIndex();
    // Deletes every row, listed and hidden, without telling the observer.
    void dropRows();
    // Right-aligned are the result names and "Duration"; nothing without the names.
    void buildColumns(const CStringArrayEx *resultNames);
    // Puts back what the row carried before a reload; returns whether it is hidden.
    bool restoreState(CReportRow &row, bool hidden);

    CStringArrayEx m_columnNames;
    std::vector<std::string> m_headers;
    std::vector<bool> m_rightAligned;
    std::vector<ColumnSortType> m_sortTypes;
    ColumnIndex m_columnIndex; // FindColumn's index of the headers
    std::vector<std::unique_ptr<CReportRow>> m_rows;
    CSortedRowArray m_hidden; // owned: deleted by DeleteAllRows
    int m_sortColumn = -1;
    bool m_ascending = true;
    std::uint32_t m_nullColor = kDefaultNullColor;
    std::uint32_t m_negativeColor = kDefaultNegativeColor;
    std::uint32_t m_positiveColor = kDefaultPositiveColor;
    ReportRowStates m_restore;
    ReportListObserver *m_observer = nullptr;
    // Texts of loaded rows: their builder, and for each column the column of the load
    // its cells come from (-1 for a column inserted since).
    std::shared_ptr<const ReportRowBuilder> m_builder;
    std::vector<int> m_loadedColumns;
    // The longest texts of each column, while the listed rows are the loaded rows in the
    // order they were appended (it is dropped at the first change of rows or columns).
    std::vector<LongestCells> m_longest;
    std::vector<std::uint32_t> m_leastKept; // m_longest[c].leastKept(), side by side
    bool m_longestValid = false;
};

// The sort type of a column by its header text: "Index", "Reading No", "Duration" and
// the usual element symbols sort as numbers, "Time" as a date, everything else as text.
ColumnSortType columnSortTypeOf(std::string_view name);
