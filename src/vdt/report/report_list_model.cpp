/*
 * Holds the report's listed rows, which it owns, and its hidden rows, kept as raw pointers in
 * m_hidden that dropRows deletes, together with the columns' headers, alignment and sort types.
 * Rows added by a load carry no texts: they are built in batches through the current
 * ReportRowBuilder when first read, with each loaded cell mapped to its current column through
 * m_loadedColumns. The longest cells of each column are tracked as rows are appended, so the view
 * can size its columns without reading every row. Before a reload, TakeRowStates saves each row's
 * hidden flag and user-field edits, and restoreState gives them back as each matching row is
 * loaded again. The observer is told before and after every change to rows or columns.
 */
#include "vdt/report/report_list_model.h"

#include "common/byte_reader.h"
#include "common/profile.h"
#include "common/text.h"
#include "common/worker_pool.h"
#include "readings/data_field_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {
// Returned by reference for any cell or header out of range; being static, such references stay
// valid.
const std::string kEmpty;

// Only the ASCII letters A-Z are folded, and other bytes compare as unsigned values, so "ab" and
// "AB" give 0, and "ab" against "abc" gives -1 because a prefix sorts first.
int compareNoCase(const std::string &a, const std::string &b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
        const int ca = fold(static_cast<unsigned char>(a[i]));
        const int cb = fold(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The leading number of a cell held as a 32-bit float, as the list always compared them;
// a cell without a number reads 0. NaN sorts below every number so the order stays strict.
float numberKey(const std::string &cell)
{
    // The cast to float makes numbers that differ only beyond float precision equal, so 16777217
    // and 16777216 get the same key.
    const float v = static_cast<float>(textToDouble(cell));
    return std::isnan(v) ? -INFINITY : v;
}

// Reads exactly count decimal digits from pos and moves pos past them; -1 when the text ends or a
// non-digit comes first, and callers then give up on the cell.
int readDigits(const std::string &s, std::size_t &pos, std::size_t count)
{
    int value = 0;
    for (std::size_t i = 0; i < count; ++i, ++pos) {
        if (pos >= s.size() || s[pos] < '0' || s[pos] > '9')
            return -1;
        value = value * 10 + (s[pos] - '0');
    }
    return value;
}

// The Time cells are "YYYY-MM-DD HH:MM" (the year may have fewer digits) or "Invalid". Every text that is not such a date
// (Invalid first of all) gets the lowest key, so those rows sort first and equal to each
// other; equal stamps compare equal.
std::int64_t dateKey(const std::string &cell)
{
    std::size_t pos = 0;
    // The year starts at offset 0, so the position of the first '-' is the number of year digits;
    // that must be 1 to 4.
    const std::size_t yearDigits = cell.find('-');
    if (yearDigits == std::string::npos || yearDigits == 0 || yearDigits > 4)
        return -1;
    const int year = readDigits(cell, pos, yearDigits);
    if (year < 0 || pos >= cell.size() || cell[pos++] != '-')
        return -1;
    const int month = readDigits(cell, pos, 2);
    if (month < 0 || pos >= cell.size() || cell[pos++] != '-')
        return -1;
    const int day = readDigits(cell, pos, 2);
    if (day < 0 || pos >= cell.size() || cell[pos++] != ' ')
        return -1;
    const int hour = readDigits(cell, pos, 2);
    if (hour < 0 || pos >= cell.size() || cell[pos++] != ':')
        return -1;
    const int minute = readDigits(cell, pos, 2);
    if (minute < 0 || pos != cell.size())
        return -1;
    // A mixed-radix number in which each field lies below the radix of the next, so later stamps
    // get larger keys: "2021-03-05 10:07" gives ((((2021*13+3)*32+5)*24+10)*60)+7 = 1210805887.
    // Every valid key is at least 0, above the -1 of the other texts.
    return ((((static_cast<std::int64_t>(year) * 13 + month) * 32 + day) * 24 + hour) * 60) + minute;
}

// Uses only operator<, giving -1, 0 or 1; CompareRows turns its key comparisons into signs with
// it.
template <typename T>
int sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

// An FNV-1a style 64-bit hash: the whole 16-bit reading number is mixed into the offset basis in
// one step, then each stamp byte follows. Where size_t is 32 bits the result is cut to its low
// bits.
std::size_t ReportRowKeyHash::operator()(const ReportRowKey &key) const
{
    std::uint64_t hash = 14695981039346656037ull ^ key.number;
    hash *= 1099511628211ull;
    for (const std::uint8_t b : key.stamp) {
        hash ^= b;
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

ReportRowKey rowKeyOf(const CReportRow &row)
{
    // Keeps the low 16 bits of the reading number, the same truncation FindRow and FindHiddenRow
    // apply when they compare.
    return {static_cast<std::uint16_t>(row.m_nReadingNo), row.m_DateTime};
}

ColumnSortType columnSortTypeOf(std::string_view name)
{
    // Names match exactly, case included; "Time" is the only date column, and any name not in this
    // list sorts as text.
    static constexpr const char *kNumeric[] = {"Index", "Reading No", "Duration", "Ag", "Al", "Bi", "Co",
                                               "Cr",    "Cu",         "Fe",       "Mn", "Mo", "Nb", "Ni",
                                               "Pb",    "Pd",         "Sn",       "Ti", "V",  "W",  "Zn",
                                               "Zr"};
    if (name == "Time")
        return ColumnSortType::Date;
    for (const char *n : kNumeric)
        if (name == n)
            return ColumnSortType::Number;
    return ColumnSortType::Text;
}

CReportListModel::CReportListModel() = default;

// DeleteAllRows also frees the hidden rows, which no smart pointer owns.
CReportListModel::~CReportListModel()
{
    DeleteAllRows();
}

void CReportListModel::InsertColumns(const CStringArrayEx &resultNames)
{
    buildColumns(&resultNames);
}

// Without result names no column is right aligned, Duration included.
void CReportListModel::InsertColumns()
{
    buildColumns(nullptr);
}

void CReportListModel::buildColumns(const CStringArrayEx *resultNames)
{
    // Rows already there keep the cells they have; loaded ones get theirs first.
    buildEveryRow();
    // The longest cells were gathered under the old columns and must be rescanned.
    m_longestValid = false;
    if (m_observer)
        m_observer->aboutToReset();
    m_headers.clear();
    m_rightAligned.clear();
    m_sortTypes.clear();
    for (const auto &name : m_columnNames) {
        m_headers.push_back(name);
        // Right alignment is set only when result names are given: for a result column or for
        // Duration.
        m_rightAligned.push_back(resultNames && (resultNames->Contains(name) || name == "Duration"));
        m_sortTypes.push_back(columnSortTypeOf(name));
    }
    rebuildColumnIndex();
    // Identity mapping, so that for three columns m_loadedColumns is [0,1,2] and column c of a row
    // built later takes the builder's cell c.
    m_loadedColumns.resize(m_headers.size());
    std::iota(m_loadedColumns.begin(), m_loadedColumns.end(), 0);
    if (m_observer)
        m_observer->reset();
}

void CReportListModel::rebuildColumnIndex()
{
    // FindColumn reads this index, so it is rebuilt after every change to m_headers.
    m_columnIndex.build(m_headers);
}

const std::string &CReportListModel::columnHeader(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_headers.size()))
        return kEmpty;
    return m_headers[static_cast<std::size_t>(column)];
}

bool CReportListModel::isRightAligned(int column) const
{
    return column >= 0 && column < static_cast<int>(m_rightAligned.size()) &&
           m_rightAligned[static_cast<std::size_t>(column)];
}

ColumnSortType CReportListModel::sortType(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_sortTypes.size()))
        return ColumnSortType::Text;
    return m_sortTypes[static_cast<std::size_t>(column)];
}

int CReportListModel::FindColumn(std::string_view name) const
{
    return m_columnIndex.find(name, m_headers);
}

// A linear scan that returns the first header equal to name without regard to case, or -1 when
// none is.
int CReportListModel::FindColumnNoCase(std::string_view name) const
{
    for (std::size_t i = 0; i < m_headers.size(); ++i)
        if (equalsNoCase(m_headers[i], name))
            return static_cast<int>(i);
    return -1;
}

void CReportListModel::ClearReport()
{
    // Rows and columns go in one reset: announcing the rows first would have the window
    // take every row out on its own before the reset starts it afresh anyway.
    if (m_observer)
        m_observer->aboutToReset();
    dropRows();
    m_headers.clear();
    m_rightAligned.clear();
    m_sortTypes.clear();
    m_columnIndex.clear();
    // The column names are emptied too, so the next InsertColumns builds no columns until the
    // document fills them again.
    m_columnNames.clear();
    m_loadedColumns.clear();
    if (m_observer)
        m_observer->reset();
}

// An out-of-range column is ignored and no observer call is made.
void CReportListModel::DeleteColumn(int column)
{
    if (column < 0 || column >= static_cast<int>(m_headers.size()))
        return;
    if (m_observer)
        m_observer->columnsAboutToBeRemoved(column, column);
    const auto at = static_cast<std::size_t>(column);
    m_headers.erase(m_headers.begin() + column);
    m_rightAligned.erase(m_rightAligned.begin() + column);
    m_sortTypes.erase(m_sortTypes.begin() + column);
    auto dropCell = [at](CReportRow &row) {
        // Only built rows hold cells in current column order; unbuilt rows hold none and get
        // theirs through m_loadedColumns once built.
        if (row.m_bTextsBuilt && at < row.m_Cells.size())
            row.m_Cells.erase(row.m_Cells.begin() + static_cast<std::ptrdiff_t>(at));
    };
    for (auto &row : m_rows)
        dropCell(*row);
    for (CReportRow *row : m_hidden)
        dropCell(*row);
    // Dropping the entry shifts the mapping: [0,1,2] with column 1 deleted becomes [0,2], so a row
    // built later puts the builder's cell 2 in column 1. The check is there because
    // m_loadedColumns can be shorter than the headers.
    if (at < m_loadedColumns.size())
        m_loadedColumns.erase(m_loadedColumns.begin() + column);
    m_longestValid = false;
    rebuildColumnIndex();
    if (m_observer)
        m_observer->columnsRemoved();
}

void CReportListModel::InsertColumn(int at, const std::string &name)
{
    // A position past the end appends the column; a negative position puts it first.
    at = std::clamp(at, 0, static_cast<int>(m_headers.size()));
    if (m_observer)
        m_observer->columnsAboutToBeInserted(at, at);
    const auto index = static_cast<std::size_t>(at);
    m_headers.insert(m_headers.begin() + at, name);
    // An inserted column is never right aligned.
    m_rightAligned.insert(m_rightAligned.begin() + at, false);
    m_sortTypes.insert(m_sortTypes.begin() + at, columnSortTypeOf(name));
    auto addCell = [index, this](CReportRow &row) {
        if (!row.m_bTextsBuilt)
            return;
        // m_headers already holds the new name, so size minus one is the old column count; padding
        // to it first keeps the insert index valid and leaves one cell per column.
        row.m_Cells.resize(m_headers.size() - 1);
        row.m_Cells.insert(row.m_Cells.begin() + static_cast<std::ptrdiff_t>(index), std::string());
    };
    for (auto &row : m_rows)
        addCell(*row);
    for (CReportRow *row : m_hidden)
        addCell(*row);
    // Padded with -1 to the old column count, then -1 goes in at the new column: [0,1] with a
    // column inserted at 1 becomes [0,-1,1], so a row built later gets an empty cell there.
    m_loadedColumns.resize(m_headers.size() - 1, -1);
    m_loadedColumns.insert(m_loadedColumns.begin() + at, -1);
    m_longestValid = false;
    rebuildColumnIndex();
    if (m_observer)
        m_observer->columnsInserted();
}

bool CReportListModel::AddRow(int position, const CReportRow &row, bool hidden)
{
    return AddRow(position, CReportRow(row), hidden);
}

bool CReportListModel::AddRow(int position, CReportRow &&row, bool hidden)
{
    // The caller's cells are the texts, so the row counts as built and offers its own cell sizes
    // rather than loaded ones.
    row.m_bTextsBuilt = true;
    return AddLoadedRow(position, std::make_unique<CReportRow>(std::move(row)), hidden, {});
}

bool CReportListModel::AddLoadedRow(int position, std::unique_ptr<CReportRow> row, bool hidden,
                                    std::span<const std::uint32_t> cellSizes)
{
    // Every row keeps one cell per column, whatever the builder gave it.
    if (row->m_bTextsBuilt)
        row->m_Cells.resize(m_headers.size());
    else
        row->m_Cells.clear();
    // Records the flag the load gave; restoreState may replace it with the one saved before a
    // reload.
    row->m_bHiddenAsSaved = hidden;
    // Saved states are only present after TakeRowStates was handed back for a reload; each one is
    // used by the first loaded row with its key.
    if (!m_restore.empty())
        hidden = restoreState(*row, hidden);
    if (hidden) {
        // The pointer is released into m_hidden, and from then on dropRows is the one that deletes
        // it.
        m_hidden.InsertSorted(row.release());
        return true;
    }
    const auto at = std::clamp(position, 0, itemCount());
    CReportRow &added = *row;
    m_rows.insert(m_rows.begin() + at, std::move(row));
    // Only a row appended at the end is offered to the longest cells; one placed anywhere else
    // marks them stale, and LongestCellTexts then rescans every listed row.
    if (at + 1 == itemCount())
        offerLongest(added, cellSizes);
    else
        m_longestValid = false;
    return true;
}

void CReportListModel::setRowBuilder(std::shared_ptr<const ReportRowBuilder> builder)
{
    // Rows of an earlier load still without texts get them from their own builder.
    buildEveryRow();
    // The earlier rows were built above by the old builder; from here on, any row still unbuilt
    // reads from this one.
    m_builder = std::move(builder);
    m_loadedColumns.resize(m_headers.size());
    std::iota(m_loadedColumns.begin(), m_loadedColumns.end(), 0);
    m_longest.assign(m_headers.size(), {});
    m_leastKept.assign(m_headers.size(), 0);
    // Tracking restarts from nothing, which is complete only when no row is listed yet, because
    // rows already listed were never offered to it.
    m_longestValid = m_rows.empty();
}

void CReportListModel::offerLongest(CReportRow &row, std::span<const std::uint32_t> loadedSizes)
{
    // Once stale, the longest cells are only rebuilt by the full scan in LongestCellTexts.
    if (!m_longestValid)
        return;
    const std::size_t columns = m_headers.size();
    m_longest.resize(columns);
    m_leastKept.resize(columns, 0);
    // Most rows offer nothing that is kept, and a load offers every cell of every row.
    // While the longest texts hold, the columns are those of the load: one pass over the
    // sizes beside the least each column keeps tells whether any is kept.
    if (!row.m_bTextsBuilt && loadedSizes.size() == columns) {
        bool kept = false;
        for (std::size_t c = 0; c < columns; ++c)
            kept |= loadedSizes[c] >= m_leastKept[c];
        if (!kept)
            return;
    }
    for (std::size_t c = 0; c < columns; ++c) {
        std::size_t size = 0;
        if (row.m_bTextsBuilt) {
            size = c < row.m_Cells.size() ? row.m_Cells[c].size() : 0;
        } else {
            // Maps the current column to the loaded cell whose size it will show; -1 (an inserted
            // column) counts as size 0.
            const int loaded = c < m_loadedColumns.size() ? m_loadedColumns[c] : -1;
            size = loaded >= 0 && static_cast<std::size_t>(loaded) < loadedSizes.size()
                       ? loadedSizes[static_cast<std::size_t>(loaded)]
                       : 0;
        }
        if (size < m_leastKept[c])
            continue;
        m_longest[c].offer(&row, size);
        // Caps the threshold so it fits m_leastKept's 32-bit entries.
        m_leastKept[c] = static_cast<std::uint32_t>(
            std::min<std::size_t>(m_longest[c].leastKept(), std::numeric_limits<std::uint32_t>::max()));
    }
}

// Keeps up to kLongestCells rows in descending size; a new row goes after existing rows of equal
// size, and a full list drops its last entry. With room for three, sizes 9,5 and an offer of 7
// give 9,7,5.
void CReportListModel::LongestCells::offer(CReportRow *row, std::size_t size)
{
    if (size < leastKept())
        return;
    std::size_t at = 0;
    while (at < m_count && m_sizes[at] >= size)
        ++at;
    for (std::size_t i = std::min(m_count, kLongestCells - 1); i > at; --i) {
        m_rows[i] = m_rows[i - 1];
        m_sizes[i] = m_sizes[i - 1];
    }
    m_rows[at] = row;
    m_sizes[at] = size;
    m_count = std::min(m_count + 1, kLongestCells);
}

// Gives, for each column, pointers to the texts of its longest cells, longest first. The pointers
// point into the rows' cells and stay valid only while those cells are unchanged.
std::vector<std::vector<const std::string *>> CReportListModel::LongestCellTexts() const
{
    std::vector<LongestCells> longest;
    // The tracked cells are trusted only when still valid and matching the current column count.
    if (m_longestValid && m_longest.size() == m_headers.size()) {
        longest = m_longest;
    } else {
        // In one pass over the rows, each row's cells side by side.
        BuildAllRows();
        // The rescan covers only listed rows, so hidden rows never set a column's width.
        longest.assign(m_headers.size(), {});
        for (const auto &row : m_rows)
            for (std::size_t c = 0; c < m_headers.size(); ++c)
                longest[c].offer(row.get(), c < row->m_Cells.size() ? row->m_Cells[c].size() : 0);
    }
    // The rows holding them get their texts at once, on the worker pool.
    std::vector<CReportRow *> holders;
    // A row holding the longest cell of several columns is named once; the linear search is fine
    // for these few rows.
    for (const LongestCells &column : longest)
        for (std::size_t i = 0; i < column.count(); ++i)
            if (std::find(holders.begin(), holders.end(), column.row(i)) == holders.end())
                holders.push_back(column.row(i));
    buildTexts(holders);
    static const std::string kNoText;
    std::vector<std::vector<const std::string *>> texts(m_headers.size());
    for (std::size_t c = 0; c < m_headers.size(); ++c) {
        for (std::size_t i = 0; i < longest[c].count(); ++i) {
            const CReportRow &row = *longest[c].row(i);
            // A row with fewer cells than columns points to kNoText; rows whose texts were lost
            // hold empty cells.
            texts[c].push_back(c < row.m_Cells.size() ? &row.m_Cells[c] : &kNoText);
        }
    }
    return texts;
}

CReportRow &CReportListModel::builtRow(int position) const
{
    // Not bounds-checked: callers such as cellText check the position first.
    CReportRow &row = *m_rows[static_cast<std::size_t>(position)];
    buildTexts(row);
    return row;
}

void CReportListModel::buildTexts(CReportRow &row) const
{
    if (row.m_bTextsBuilt)
        return;
    // Even one row goes through the batch, so the file check applies to it as well.
    buildTexts(std::vector<CReportRow *>{&row});
}

void CReportListModel::buildFromSource(CReportRow &row) const
{
    if (row.m_bTextsBuilt)
        return;
    // Without a builder the row's cells are only placed; with one, a failed build leaves the row
    // with empty texts.
    if (m_builder && !m_builder->BuildRow(row)) {
        loseTexts(row);
        return;
    }
    placeBuiltCells(row);
    row.m_bTextsBuilt = true;
}

void CReportListModel::loseTexts(CReportRow &row) const
{
    // Built, so that nothing asks the file for it again (nor the builder of a later load,
    // whose file it does not come from); every column still has its cell.
    row.m_Cells.assign(m_headers.size(), std::string());
    row.m_UserFieldNames.clear();
    row.m_UserFieldValues.clear();
    // This flag makes buildTexts return false for any batch that names this row.
    row.m_bTextsLost = true;
    row.m_bTextsBuilt = true;
}

// The builder gives cells in the order of the columns at load time, and they are moved into
// current column order: with m_loadedColumns [0,2], builder cells a,b,c become a,c. Columns mapped
// to -1 stay empty.
void CReportListModel::placeBuiltCells(CReportRow &row) const
{
    std::vector<std::string> cells(m_headers.size());
    for (std::size_t c = 0; c < cells.size() && c < m_loadedColumns.size(); ++c) {
        const int loaded = m_loadedColumns[c];
        if (loaded >= 0 && static_cast<std::size_t>(loaded) < row.m_Cells.size())
            cells[c] = std::move(row.m_Cells[static_cast<std::size_t>(loaded)]);
    }
    row.m_Cells = std::move(cells);
}

// Returns false when any row named, including rows built earlier, has lost its texts.
bool CReportListModel::buildTexts(const std::vector<CReportRow *> &rows) const
{
    std::vector<CReportRow *> unbuilt;
    for (CReportRow *row : rows)
        if (!row->m_bTextsBuilt)
            unbuilt.push_back(row);
    // A row named twice would be built by two threads at once, both writing its texts.
    std::sort(unbuilt.begin(), unbuilt.end());
    unbuilt.erase(std::unique(unbuilt.begin(), unbuilt.end()), unbuilt.end());
    // One look at the file for the whole batch: a file another program wrote to gives
    // none of them texts.
    const bool unchanged = unbuilt.empty() || !m_builder || m_builder->SourceUnchanged();
    // A row is built in microseconds: a few are built here, where waking the pool's
    // threads for them would take longer.
    constexpr std::size_t kRowsWorthThePool = 16;
    // The file changed, so every row in the batch gets empty texts rather than texts read from the
    // changed file.
    if (!unchanged) {
        for (CReportRow *row : unbuilt)
            loseTexts(*row);
    } else if (unbuilt.size() < kRowsWorthThePool) {
        for (CReportRow *row : unbuilt)
            buildFromSource(*row);
    } else {
        // Each row is built by one thread; the builder and the columns stay as they are.
        WorkerPool::shared().forEach(unbuilt.size(), [&](std::size_t i) { buildFromSource(*unbuilt[i]); });
    }
    // A look again once the rows' bytes were read: a write that came while they were read
    // may have given them some of its bytes, and none of them is kept.
    if (unchanged && !unbuilt.empty() && m_builder && !m_builder->SourceUnchanged())
        for (CReportRow *row : unbuilt)
            loseTexts(*row);
    // Checked over every row passed in, not only the ones built now.
    return std::none_of(rows.begin(), rows.end(), [](const CReportRow *row) { return row->m_bTextsLost; });
}

// Positions outside the list are skipped without notice.
bool CReportListModel::BuildRows(const std::vector<int> &positions) const
{
    std::vector<CReportRow *> rows;
    rows.reserve(positions.size());
    for (const int position : positions)
        if (position >= 0 && position < itemCount())
            rows.push_back(m_rows[static_cast<std::size_t>(position)].get());
    return buildTexts(rows);
}

// Builds listed rows only; hidden rows stay unbuilt.
bool CReportListModel::BuildAllRows() const
{
    std::vector<CReportRow *> rows;
    rows.reserve(m_rows.size());
    for (const auto &row : m_rows)
        rows.push_back(row.get());
    return buildTexts(rows);
}

// Listed and hidden rows alike, ignoring the result: lost texts leave rows built but empty, which
// is all that changing the builder or the columns needs.
void CReportListModel::buildEveryRow() const
{
    std::vector<CReportRow *> rows;
    for (const auto &row : m_rows)
        rows.push_back(row.get());
    for (CReportRow *row : m_hidden)
        rows.push_back(row);
    buildTexts(rows);
}

void ReportRowStates::reserve(std::size_t count)
{
    m_states.reserve(count);
    m_next.reserve(count);
    m_chains.reserve(count);
}

// The states of equal keys are linked through m_next in the order they are added: adding A and
// then B for key k gives first 0, last 1 and m_next[0] = 1.
void ReportRowStates::add(const ReportRowKey &key, ReportRowState state)
{
    const std::size_t at = m_states.size();
    m_states.push_back(std::move(state));
    m_next.push_back(kEnd);
    const auto [it, inserted] = m_chains.try_emplace(key, Chain{at, at});
    if (!inserted) {
        // A chain that take has run dry has first at kEnd, and the next state added for that key
        // restarts it.
        if (it->second.first == kEnd)
            it->second.first = at;
        else
            m_next[it->second.last] = at;
        it->second.last = at;
    }
}

// Hands out the first state of the key not yet taken and moves past it; with A and B for key k,
// three calls give A, B, then null. The pointer points into m_states and stays valid until the
// next add.
ReportRowState *ReportRowStates::take(const ReportRowKey &key)
{
    const auto it = m_chains.find(key);
    if (it == m_chains.end() || it->second.first == kEnd)
        return nullptr;
    const std::size_t at = it->second.first;
    it->second.first = m_next[at];
    return &m_states[at];
}

bool CReportListModel::restoreState(CReportRow &row, bool hidden)
{
    ReportRowState *state = m_restore.take(rowKeyOf(row));
    // A row with no saved state keeps the hidden flag the load gave it.
    if (!state)
        return hidden;
    row.m_bHiddenAsSaved = state->hiddenAsSaved;
    // A row the user edited gets its texts now, to take the edits back; the other values
    // are the file's as it is now.
    if (!state->editedUserFields.empty())
        buildTexts(row);
    for (const UserFieldEdit &edit : state->editedUserFields) {
        const std::uint16_t field = edit.field;
        // A saved field index that either the saved values or the reloaded row lacks is skipped.
        if (field >= state->userFieldValues.size() || field >= row.m_UserFieldValues.size())
            continue;
        row.m_UserFieldValues[field] = std::move(state->userFieldValues[field]);
        row.MarkUserFieldEdited(field, edit.valueBefore);
        // The cell shows the edit as the editor left it; of several fields of the column's
        // name the cell shows the last, and the others never had a cell of their own.
        const std::string header = tableSafeName(row.m_UserFieldNames[field]);
        const int column = FindColumn(header);
        // The cell is overwritten only when the column exists and this field is the one
        // FindUserField picks for that header.
        if (column >= 0 && static_cast<std::size_t>(column) < row.m_Cells.size() &&
            row.FindUserField(header) == static_cast<int>(field))
            row.m_Cells[static_cast<std::size_t>(column)] = row.m_UserFieldValues[field];
    }
    // The hidden flag saved for the row wins over the one the load gave.
    return state->hidden;
}

// Moves the user-field values and edit records out of every row, listed and hidden, so the rows
// are left without them; a reload and restoreState are expected to follow.
ReportRowStates CReportListModel::TakeRowStates()
{
    // In index (file) order, the order the reload brings the readings back in.
    std::vector<std::pair<CReportRow *, bool>> all;
    all.reserve(m_rows.size() + m_hidden.size());
    for (const auto &row : m_rows)
        all.emplace_back(row.get(), false);
    for (CReportRow *row : m_hidden)
        all.emplace_back(row, true);
    // The sort is stable, so rows with equal index keep listed-before-hidden order, and take hands
    // out their states in that order.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto &a, const auto &b) { return a.first->m_nIndex < b.first->m_nIndex; });
    ReportRowStates states;
    states.reserve(all.size());
    for (const auto &[row, hidden] : all)
        states.add(rowKeyOf(*row), {hidden, std::move(row->m_UserFieldValues), std::move(row->m_editedUserFields),
                                    row->m_bHiddenAsSaved});
    return states;
}

void CReportListModel::HideRow(int position)
{
    HideRows(position, position);
}

void CReportListModel::HideRows(int first, int last)
{
    // The range is clamped to the list; an empty range makes no observer call.
    first = std::max(first, 0);
    last = std::min(last, itemCount() - 1);
    if (first > last)
        return;
    if (m_observer)
        m_observer->rowsAboutToBeRemoved(first, last);
    m_longestValid = false;
    for (int position = first; position <= last; ++position)
        m_hidden.InsertSorted(m_rows[static_cast<std::size_t>(position)].release());
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    if (m_observer)
        m_observer->rowsRemoved();
}

// hiddenFirst and count index m_hidden in its own order; count is cut to what is there, so 5
// hidden rows with hiddenFirst 3 and count 10 bring back 2, at the clamped position.
void CReportListModel::UnhideRows(std::size_t hiddenFirst, std::size_t count, int position)
{
    if (hiddenFirst >= m_hidden.size() || count == 0)
        return;
    count = std::min(count, m_hidden.size() - hiddenFirst);
    position = std::clamp(position, 0, itemCount());
    m_longestValid = false;
    if (m_observer)
        m_observer->rowsAboutToBeInserted(position, position + static_cast<int>(count) - 1);
    const auto from = m_hidden.begin() + static_cast<std::ptrdiff_t>(hiddenFirst);
    const auto to = from + static_cast<std::ptrdiff_t>(count);
    std::vector<std::unique_ptr<CReportRow>> back;
    back.reserve(count);
    // Each raw pointer is owned again by a unique_ptr before it leaves m_hidden.
    for (auto it = from; it != to; ++it)
        back.emplace_back(*it);
    m_hidden.erase(from, to);
    m_rows.insert(m_rows.begin() + position, std::make_move_iterator(back.begin()), std::make_move_iterator(back.end()));
    if (m_observer)
        m_observer->rowsInserted();
}

// A linear search; -1 for a hidden row or one not in the model.
int CReportListModel::positionOf(const CReportRow *row) const
{
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].get() == row)
            return static_cast<int>(i);
    return -1;
}

const std::string &CReportListModel::cellText(int position, int column) const
{
    if (position < 0 || position >= itemCount() || column < 0)
        return kEmpty;
    // Reading a cell builds its row, so this can read the file and can return an empty text when
    // the row's texts are lost.
    const auto &cells = builtRow(position).m_Cells;
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : kEmpty;
}

const CReportRow *CReportListModel::FindRow(std::uint16_t readingNumber,
                                            const std::array<std::uint8_t, 8> &stamp) const
{
    // The first match in list order; the row is not built.
    for (const auto &row : m_rows)
        if (static_cast<std::uint16_t>(row->m_nReadingNo) == readingNumber && row->m_DateTime == stamp)
            return row.get();
    return nullptr;
}

const CReportRow *CReportListModel::FindHiddenRow(std::uint16_t readingNumber,
                                                  const std::array<std::uint8_t, 8> &stamp) const
{
    for (CReportRow *row : m_hidden)
        if (static_cast<std::uint16_t>(row->m_nReadingNo) == readingNumber && row->m_DateTime == stamp)
            return row;
    return nullptr;
}

bool CReportListModel::hiddenContainsReading(std::uint16_t readingNumber) const
{
    return m_hidden.ContainsReading(readingNumber);
}

void CReportListModel::ForEachRow(const std::function<void(CReportRow &, bool hidden)> &visit)
{
    for (const auto &row : m_rows)
        visit(*row, false);
    for (CReportRow *row : m_hidden)
        visit(*row, true);
}

void CReportListModel::DeleteAllRows()
{
    // Only a non-empty list is announced; hidden rows are dropped without an observer call, as the
    // view never shows them.
    const bool announce = m_observer && !m_rows.empty();
    if (announce)
        m_observer->allRowsAboutToBeRemoved();
    dropRows();
    if (announce)
        m_observer->allRowsRemoved();
}

void CReportListModel::dropRows()
{
    // Listed rows are freed by their unique_ptrs; hidden rows must be deleted by hand.
    m_longestValid = false;
    m_rows.clear();
    for (CReportRow *row : m_hidden)
        delete row;
    m_hidden.clear();
}

bool CReportListModel::OnColumnClick(int column)
{
    // A click on the column already sorted descending sorts it ascending, and any other click
    // sorts descending: clicking column 2 three times gives descending, ascending, descending. The
    // flag is returned even when Sort fails.
    const bool ascending = column == m_sortColumn && !m_ascending;
    Sort(column, ascending);
    return ascending;
}

bool CReportListModel::Sort(int column, bool ascending)
{
    // Every listed row's texts at once, before the keys are taken: a row without its
    // reading has no key to sort by.
    if (!BuildAllRows())
        return false;
    // The sort column and direction change only when every row has texts; when Sort fails, the
    // list and its order are left untouched.
    m_longestValid = false;
    m_sortColumn = column;
    m_ascending = ascending;
    const ColumnSortType type = sortType(column);
    auto cellOf = [column](const CReportRow &r) -> const std::string & {
        return column >= 0 && static_cast<std::size_t>(column) < r.m_Cells.size()
                   ? r.m_Cells[static_cast<std::size_t>(column)]
                   : kEmpty;
    };
    // Keys are computed once per row; the sort is stable, so rows that compare equal
    // keep their list order.
    std::vector<std::size_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Text keys are compared again at each step; a descending sort uses c > 0, so equal cells keep
    // their list order in both directions.
    if (type == ColumnSortType::Text) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int c = compareNoCase(cellOf(*m_rows[a]), cellOf(*m_rows[b]));
            return ascending ? c < 0 : c > 0;
        });
    } else {
        // Date keys stay exact as doubles, since they stay far below 2^53 for four-digit years.
        std::vector<double> keys(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            keys[i] = type == ColumnSortType::Number ? static_cast<double>(numberKey(cellOf(*m_rows[i])))
                                                     : static_cast<double>(dateKey(cellOf(*m_rows[i])));
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
        });
    }
    // The rows are moved out in the sorted order; m_rows is left empty until it is replaced.
    std::vector<std::unique_ptr<CReportRow>> sorted;
    sorted.reserve(m_rows.size());
    for (const auto i : order)
        sorted.push_back(std::move(m_rows[i]));
    m_rows = std::move(sorted);
    return true;
}

// Uses the same rules as Sort for two rows but builds nothing: a row without texts has no cells
// and compares as empty. Descending negates the result.
int CReportListModel::CompareRows(const CReportRow &a, const CReportRow &b, int column, bool ascending) const
{
    auto cellOf = [column](const CReportRow &r) -> const std::string & {
        return column >= 0 && static_cast<std::size_t>(column) < r.m_Cells.size()
                   ? r.m_Cells[static_cast<std::size_t>(column)]
                   : kEmpty;
    };
    int c = 0;
    switch (sortType(column)) {
    case ColumnSortType::Text:
        c = compareNoCase(cellOf(a), cellOf(b));
        break;
    case ColumnSortType::Number:
        c = sign(numberKey(cellOf(a)), numberKey(cellOf(b)));
        break;
    case ColumnSortType::Date:
        c = sign(dateKey(cellOf(a)), dateKey(cellOf(b)));
        break;
    }
    return ascending ? c : -c;
}

void CReportListModel::LoadPaintColors(const Profile &profile)
{
    // Each colour falls back to its default when the profile has no such entry.
    m_nullColor = static_cast<std::uint32_t>(profile.getInt("PaintMachine", "Null", kDefaultNullColor));
    m_negativeColor = static_cast<std::uint32_t>(profile.getInt("PaintMachine", "Negative", kDefaultNegativeColor));
    m_positiveColor = static_cast<std::uint32_t>(profile.getInt("PaintMachine", "Positve", kDefaultPositiveColor));
}

std::uint32_t CReportListModel::textColor(const CReportRow &row) const
{
    switch (row.m_cPaintResult) {
    case kPaintResultPositive:
        return m_positiveColor;
    case kPaintResultNull:
        return m_nullColor;
    case kPaintResultNegative:
        return m_negativeColor;
    default:
        // Any other paint result gives 0.
        return 0;
    }
}

// Gives the stored order only when the stored count equals the current column count and the
// entries form a permutation of 0 to count-1: entries 2,0,1 give {2,0,1}, while 0,0,1 give
// nullopt.
std::optional<std::vector<int>> CReportListModel::StoredColumnOrder(const Profile &profile) const
{
    const int count = profile.getInt("ColumnOrder", "ColumnCount", 0);
    if (count == 0 || count != static_cast<int>(columnCount()))
        return std::nullopt;
    const auto bytes = profile.getBinary("ColumnOrder", "theOrder");
    // Each entry takes 4 bytes, so 3 columns need at least 12 bytes.
    if (!bytes || bytes->size() < static_cast<std::size_t>(count) * 4)
        return std::nullopt;
    std::vector<int> order(static_cast<std::size_t>(count));
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    for (int i = 0; i < count; ++i) {
        std::uint32_t raw = 0;
        readU32At(*bytes, 4 * static_cast<std::size_t>(i), raw);
        // Read as signed, so that a value with the high bit set is negative and is rejected.
        const auto v = static_cast<std::int32_t>(raw);
        if (v < 0 || v >= count || seen[static_cast<std::size_t>(v)])
            return std::nullopt;
        seen[static_cast<std::size_t>(v)] = true;
        order[static_cast<std::size_t>(i)] = v;
    }
    return order;
}
