#pragma once
// Small pieces that report-style lists share: the header that shows the sort arrow, the
// in-place cell editor and its end notice, the list whose cells are edited by double
// click, and the list that finds an item by its text.

#include <QHeaderView>
#include <QLineEdit>
#include <QString>
#include <QTableWidget>

// The sort-arrow header of report-style lists.
class CReportHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CReportHeaderCtrl(QWidget *parent = nullptr);
    // Shows the arrow on column, pointing up when ascending.
    void SetSortImage(int column, bool ascending);
    int sortColumn() const { return m_sortColumn; }
    bool sortAscending() const { return m_ascending; }
    // The item's text, at most 255 characters.
    QString GetColumnText(int index) const;

private:
    int m_sortColumn = -1;
    bool m_ascending = true;
};

// What the editor tells its owners when an edit ends: the cell, the text it ends with
// and the text it had when it took the focus. Receivers compare the two themselves.
struct INPLACE_EDIT_INFO {
    int item = 0;
    int subItem = 0;
    QString newText;
    QString oldText;
};

// An edit box laid over one cell of a list. There is no cancel: every loss of focus ends
// the edit the same way (Enter moves the focus to the parent, which ends it too).
class CInPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 31;

    explicit CInPlaceEdit(QWidget *parent = nullptr);
    void SetCell(int item, int subItem);
    int item() const { return m_item; }
    int subItem() const { return m_subItem; }

signals:
    void editEnded(const INPLACE_EDIT_INFO &info);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_item = 0;
    int m_subItem = 0;
    QString m_oldText;
};

// A report-style list whose cells, the first column's too, are edited by double click.
// The list stores nothing itself: its owner receives editEnded and decides.
class CEditListCtrl : public QTableWidget {
    Q_OBJECT
public:
    explicit CEditListCtrl(QWidget *parent = nullptr);
    CInPlaceEdit *editor() const { return m_edit; }

signals:
    void editEnded(const INPLACE_EDIT_INFO &info);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    CInPlaceEdit *m_edit;
};

// A list that finds an item by the exact text of its first column.
class CFindListCtrl : public QTableWidget {
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
    // The first row whose first-column text equals text (letter case counts), else -1.
    int FindItem(const QString &text) const;
};
