/*
 * Presents a CReportListModel as a Qt table. The row and column counts Qt sees are m_shownRows and
 * m_shownColumns, not the list's own counts, and they change only between the matching begin and
 * end calls. The "about to" handlers catch up with rows the list appended without notice
 * (syncAppendedRows), then store the change's size in m_pendingRows or m_pendingColumns for the
 * matching "done" handler. data supplies text, alignment and a cached text brush. A row whose
 * texts were lost shows only its index and reading number, and the first such row triggers
 * rowsLost once. reorderRows keeps persistent indexes on their rows across a reorder.
 */
#include "vdt/report/ui/report_table_model.h"

#include "common/ui/color_ref.h"
#include "common/ui/qt_text.h"
#include "vdt/report/report_list_model.h"

#include <QBrush>
#include <QColor>
#include <unordered_map>
#include <vector>

ReportTableModel::ReportTableModel(CReportListModel &list, QObject *parent)
    : QAbstractTableModel(parent), m_list(list)
{
}

int ReportTableModel::rowCount(const QModelIndex &parent) const
{
    // Only the invalid root has children, so the table is flat.
    return parent.isValid() ? 0 : m_shownRows;
}

int ReportTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shownColumns;
}

QVariant ReportTableModel::data(const QModelIndex &index, int role) const
{
    // Cells beyond the shown counts return nothing, even when the list already holds them.
    if (!index.isValid() || index.row() >= m_shownRows || index.column() >= m_shownColumns)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const CReportRow &row = m_list.row(index.row());
        if (row.m_bTextsLost)
            return lostRowText(row, index.column());
        return toQString(m_list.cellText(index.row(), index.column()));
    }
    case Qt::TextAlignmentRole:
        // Cells are always centred vertically; the list decides whether each column is aligned
        // right or left.
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (m_list.isRightAligned(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::ForegroundRole: {
        const CReportRow &row = m_list.row(index.row());
        // A row whose texts were lost is drawn in kLostRowColor; any other row takes the list's
        // colour for it.
        return brushOf(row.m_bTextsLost ? kLostRowColor : m_list.textColor(row));
    }
    default:
        return {};
    }
}

QVariant ReportTableModel::lostRowText(const CReportRow &row, int column) const
{
    // The window says why once, after the paint that met the row.
    if (!m_lostRowsTold) {
        m_lostRowsTold = true;
        // The signal is queued so it is emitted after the current paint returns. The const_cast is
        // needed because data() is const.
        QMetaObject::invokeMethod(const_cast<ReportTableModel *>(this), &ReportTableModel::rowsLost,
                                  Qt::QueuedConnection);
    }
    // What the load kept of the reading, in grey; its other cells stay empty rather than
    // show texts of a file the report no longer reads.
    const std::string &header = m_list.columnHeader(column);
    // Columns are recognised by their header text, so a renamed column would show nothing here.
    if (header == "Index")
        return QString::number(row.m_nIndex);
    // The reading number is shown as a 16-bit unsigned value, as the certificate keys also take
    // it.
    if (header == "Reading No")
        return QString::number(static_cast<std::uint16_t>(row.m_nReadingNo));
    return QString();
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the shown columns are left to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_shownColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return toQString(m_list.columnHeader(section));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (m_list.isRightAligned(section) ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

// A linear search is enough because a report uses only a few colours. Each new colour's brush is
// added to the cache on first use.
QVariant ReportTableModel::brushOf(std::uint32_t colorRef) const
{
    // Every cell asks; the few colours a report uses are made once.
    for (const auto &[ref, brush] : m_brushes)
        if (ref == colorRef)
            return brush;
    m_brushes.emplace_back(colorRef, QVariant::fromValue(QBrush(colorFromRef(colorRef))));
    return m_brushes.back().second;
}

void ReportTableModel::cellChanged(int row, int column)
{
    // A change outside the shown range is ignored, since the view has not yet been told about
    // those cells.
    if (row < m_shownRows && column < m_shownColumns)
        emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
}

// A changed column count, or fewer rows than shown, forces a full reset. More rows are announced
// as an insertion at the end: with 10 shown and 15 in the list, rows 10 to 14 are inserted.
void ReportTableModel::syncAppendedRows()
{
    const int columns = static_cast<int>(m_list.columnCount());
    if (columns != m_shownColumns) {
        beginReset();
        endReset();
        return;
    }
    const int rows = m_list.itemCount();
    if (rows > m_shownRows) {
        beginInsertRows({}, m_shownRows, rows - 1);
        m_shownRows = rows;
        endInsertRows();
    } else if (rows < m_shownRows) {
        beginReset();
        endReset();
    }
}

void ReportTableModel::beginReset()
{
    beginResetModel();
}

void ReportTableModel::endReset()
{
    // After a reset, both counts are taken afresh from the list.
    m_shownRows = m_list.itemCount();
    m_shownColumns = static_cast<int>(m_list.columnCount());
    endResetModel();
}

void ReportTableModel::reorderRows(const std::function<void()> &reorder)
{
    // The layout change is announced before the persistent indexes are read, as Qt requires.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<const CReportRow *> rowsBefore;
    rowsBefore.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex &index : before)
        rowsBefore.push_back(index.row() < m_list.itemCount() ? &m_list.rowWithoutTexts(index.row()) : nullptr);
    reorder();
    std::unordered_map<const CReportRow *, int> position;
    position.reserve(static_cast<std::size_t>(m_list.itemCount()));
    // Each row object is mapped to its new position.
    for (int i = 0; i < m_list.itemCount(); ++i)
        position.emplace(&m_list.rowWithoutTexts(i), i);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto it = position.find(rowsBefore[static_cast<std::size_t>(i)]);
        // A row that is no longer in the list gets an invalid index; a row that is still there
        // keeps its column.
        after.push_back(it == position.end() ? QModelIndex() : index(it->second, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ReportTableModel::rowsAboutToBeInserted(int first, int last)
{
    // Rows appended earlier are announced first, so the first and last positions given here match
    // the rows Qt knows about.
    syncAppendedRows();
    // For example, first 3 and last 5 make 3 pending rows, which rowsInserted adds to the shown
    // count.
    m_pendingRows = last - first + 1;
    beginInsertRows({}, first, last);
}

void ReportTableModel::rowsInserted()
{
    m_shownRows += m_pendingRows;
    endInsertRows();
}

void ReportTableModel::rowsAboutToBeRemoved(int first, int last)
{
    syncAppendedRows();
    m_pendingRows = last - first + 1;
    beginRemoveRows({}, first, last);
}

void ReportTableModel::rowsRemoved()
{
    m_shownRows -= m_pendingRows;
    endRemoveRows();
}

void ReportTableModel::allRowsAboutToBeRemoved()
{
    // rowsAboutToBeDropped is emitted before the reset begins, while the old rows are still shown.
    emit rowsAboutToBeDropped();
    beginResetModel();
}

void ReportTableModel::allRowsRemoved()
{
    // The rows come back from the file as it is now: a change after that is told again.
    m_lostRowsTold = false;
    // The counts come from the list's new contents before rowsDropped is emitted.
    endReset();
    emit rowsDropped();
}

void ReportTableModel::columnsAboutToBeInserted(int first, int last)
{
    syncAppendedRows();
    m_pendingColumns = last - first + 1;
    beginInsertColumns({}, first, last);
}

void ReportTableModel::columnsInserted()
{
    m_shownColumns += m_pendingColumns;
    endInsertColumns();
}

void ReportTableModel::columnsAboutToBeRemoved(int first, int last)
{
    syncAppendedRows();
    m_pendingColumns = last - first + 1;
    beginRemoveColumns({}, first, last);
}

void ReportTableModel::columnsRemoved()
{
    m_shownColumns -= m_pendingColumns;
    endRemoveColumns();
}

void ReportTableModel::aboutToReset()
{
    beginReset();
}

void ReportTableModel::reset()
{
    endReset();
}
