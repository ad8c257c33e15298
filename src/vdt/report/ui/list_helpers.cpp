/*
 * Implements the sort header, the in-place editor and the two lists. CEditListCtrl lays its
 * CInPlaceEdit over a double-clicked cell and gives it the focus. The editor records the text it
 * had at focus-in, and on losing focus while visible it hides itself and emits editEnded. The list
 * re-emits that signal through a signal-to-signal connection.
 */
#include "vdt/report/ui/list_helpers.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
constexpr int kMaxHeaderText = 255;
}

CReportHeaderCtrl::CReportHeaderCtrl(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
}

void CReportHeaderCtrl::SetSortImage(int column, bool ascending)
{
    m_sortColumn = column;
    m_ascending = ascending;
    setSortIndicatorShown(true);
    setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QString CReportHeaderCtrl::GetColumnText(int index) const
{
    if (!model())
        return {};
    // Without a model there is no header text, and an empty string is returned.
    return model()->headerData(index, orientation(), Qt::DisplayRole).toString().left(kMaxHeaderText);
}

CInPlaceEdit::CInPlaceEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(kMaxLength);
    setGeometry(0, 0, 120, 30);
    hide();
}

void CInPlaceEdit::SetCell(int item, int subItem)
{
    m_item = item;
    m_subItem = subItem;
}

void CInPlaceEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    m_oldText = text();
}

void CInPlaceEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // An editor that is already hidden has ended its edit, so a later loss of focus reports
    // nothing again.
    if (isHidden())
        return;
    // The info is captured before hide(), while the cell and both texts are current.
    const INPLACE_EDIT_INFO info{m_item, m_subItem, text(), m_oldText};
    hide();
    emit editEnded(info);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Moving the focus to the parent triggers focusOutEvent, which ends the edit.
        if (QWidget *owner = parentWidget())
            owner->setFocus();
        // Hidden already when the focus could go nowhere else: end it here then.
        if (hasFocus())
            clearFocus();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

CEditListCtrl::CEditListCtrl(QWidget *parent) : QTableWidget(parent), m_edit(new CInPlaceEdit(viewport()))
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(m_edit, &CInPlaceEdit::editEnded, this, &CEditListCtrl::editEnded);
}

void CEditListCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click outside any cell does nothing.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    m_edit->SetCell(index.row(), index.column());
    // The editor is a child of the viewport, and visualRect uses viewport coordinates, so it
    // covers the cell exactly.
    m_edit->setGeometry(visualRect(index));
    const QTableWidgetItem *cell = item(index.row(), index.column());
    m_edit->setText(cell ? cell->text() : QString());
    m_edit->show();
    // Taking the focus runs focusInEvent, which records the cell's starting text as the old text.
    m_edit->setFocus();
}

int CFindListCtrl::FindItem(const QString &text) const
{
    // Scans rows in order, so the first match wins; rows with no first-column item are skipped.
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *cell = item(row, 0);
        if (cell && cell->text() == text)
            return row;
    }
    return -1;
}
