#pragma once
// The periodic-table element picker: the grid of CPeriodicTable drawn cell by cell, and
// clicks turned into the table's rules. The alloy-library editor keeps a list in it
// (elementListChanged after every click); VDT's empirical page hears of each toggled cell
// (elementToggled).

#include "common/periodic_table.h"

#include <QWidget>

class CPeriodicTableCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CPeriodicTableCtrl(PeriodicVariant variant, QWidget *parent = nullptr);

    CPeriodicTable &table() { return m_table; }
    const CPeriodicTable &table() const { return m_table; }

    void SetElementState(int atomicNumber, int state);
    int GetElementState(int atomicNumber) const { return m_table.GetElementState(atomicNumber); }
    const PeriodicCell *FindCell(int atomicNumber) const { return m_table.FindCell(atomicNumber); }
    void ClearStates();
    void SetHighlightMask(int mask) { m_table.SetHighlightMask(mask); }
    int SetElementList(const std::vector<std::string> &names);
    std::vector<std::string> GetElementList() const { return m_table.GetElementList(); }
    void SetAddMode(bool add) { m_table.SetAddMode(add); }

    // The rectangle of a cell in the widget, in pixels.
    QRect cellRect(int row, int column) const;
    static QColor colorOf(CellFill fill, const QColor &background);

signals:
    // The editor's picker: the list after a click (also after a refused one).
    void elementListChanged(const std::vector<std::string> &list);
    // A message the editor's picker shows (too many elements, an empty list).
    void listMessage(const QString &text);
    // The empirical picker: an element 1 to 103 was set (1) or cleared (0).
    void elementToggled(int atomicNumber, const QString &symbol, int state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    CPeriodicTable m_table;
};
