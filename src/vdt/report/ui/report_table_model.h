#pragma once
// The Qt face of a report list: cell texts on demand from the rows (nothing is copied
// into the view), alignment per column and the paint colour of each row.

#include "vdt/report/report_list_model.h"

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <vector>

class ReportTableModel : public QAbstractTableModel, public ReportListObserver {
    Q_OBJECT
public:
    // Follows the list's changes once the list has it as its observer.
    explicit ReportTableModel(CReportListModel &list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A cell's text changed.
    void cellChanged(int row, int column);
    // Rows the document appended to the list since the last call become visible.
    void syncAppendedRows();
    // Anything else changed (columns, order, hidden rows): the view starts afresh.
    void beginReset();
    void endReset();
    // Runs reorder (which puts the list's rows in a new order) so that the view's
    // selection and current cell follow their rows.
    void reorderRows(const std::function<void()> &reorder);

    // ReportListObserver: the rows appended by a load are taken in before any change.
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted() override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved() override;
    void allRowsAboutToBeRemoved() override;
    void allRowsRemoved() override;
    void columnsAboutToBeInserted(int first, int last) override;
    void columnsInserted() override;
    void columnsAboutToBeRemoved(int first, int last) override;
    void columnsRemoved() override;
    void aboutToReset() override;
    void reset() override;

signals:
    // A row was met whose file changed since it was loaded (CReportRow::m_bTextsLost):
    // the window says so. Once for a model, after the paint that met it.
    void rowsLost();

    // Every row is taken out at once by a reset of the model, which is far cheaper for a
    // large list than removing the rows; the view keeps its columns' widths and order
    // across it.
    void rowsAboutToBeDropped();
    void rowsDropped();

private:
    // Rows of a file changed since they were loaded are grey.
    static constexpr std::uint32_t kLostRowColor = 0x808080;
    QVariant brushOf(std::uint32_t colorRef) const;
    QVariant lostRowText(const CReportRow &row, int column) const;

    CReportListModel &m_list;
    mutable std::vector<std::pair<std::uint32_t, QVariant>> m_brushes;
    int m_shownRows = 0;
    int m_shownColumns = 0;
    int m_pendingRows = 0;
    int m_pendingColumns = 0;
    mutable bool m_lostRowsTold = false;
};
