#pragma once
// The Qt face of a report list: cell texts on demand from the rows (nothing is copied
// into the view), alignment per column and the paint colour of each row.

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <vector>

class CReportListModel;

class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportTableModel(CReportListModel &list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Rows the document appended to the list since the last call become visible.
    void syncAppendedRows();
    // Anything else changed (columns, order, hidden rows): the view starts afresh.
    void beginReset();
    void endReset();
    // Runs reorder (which puts the list's rows in a new order) so that the view's
    // selection and current cell follow their rows.
    void reorderRows(const std::function<void()> &reorder);

private:
    QVariant brushOf(std::uint32_t colorRef) const;

    CReportListModel &m_list;
    mutable std::vector<std::pair<std::uint32_t, QVariant>> m_brushes;
    int m_shownRows = 0;
    int m_shownColumns = 0;
};
