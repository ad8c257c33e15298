/*
 * Shows a users document as a table and edits it in place. UsersTableModel reads the document's
 * users directly, PrivilegeDelegate draws each privilege column as a check box, and CUserView
 * turns clicks and menu actions into document changes. Each change goes to CUserDoc first; then
 * the model is reset or one row refreshed, and modified() is emitted. Adding and editing go
 * through CUserConfigDlg, while toggling a privilege and deleting a user change the document at
 * once.
 */
#include "vdt/config/ui/user_view.h"

#include "common/ui/qt_text.h"
#include "vdt/config/ui/user_config_dlg.h"
#include "vdt/config/user_doc.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <qdrawutil.h>

namespace {

constexpr int kColumnWidth = 100;
const char *const kColumns[] = {"User Name",     "Delete Reading", "Delete Signature", "Calib Curves",
                                "Source Config", "Change Modes",   "Store Signature"};

QColor rowBackground(int row)
{
    // Even rows are light grey and odd rows white; the model and the delegate both use this, so
    // filled cells match.
    return row % 2 == 0 ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::white);
}

// Draws a privilege cell as the list always showed it: a square of the window colour as
// high as the cell, centred, in a sunken edge two lines wide (so that it shows on a white
// row as on a grey one), with a check mark of seven short strokes when the privilege is
// set.
class PrivilegeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.column() == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QRect cell = option.rect;
        painter->save();
        painter->fillRect(cell, rowBackground(index.row()));
        // The square is one pixel less than the cell's height. For example, a 100 by 20 cell gives
        // a 19-pixel square starting 40 pixels in.
        const int side = std::max(0, cell.height() - 1);
        QRect square(cell.left() + (cell.width() - side) / 2, cell.top(), side, side);
        painter->fillRect(square, option.palette.color(QPalette::Base));
        // Moving the left edge in by one pixel leaves the sunken panel 18 pixels wide in that
        // example, inside the filled square.
        square.setLeft(square.left() + 1);
        qDrawWinPanel(painter, square, option.palette, true);
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
            painter->setPen(QPen(Qt::black, 1));
            // Seven vertical strokes, each three pixels long, step left from x with start offsets
            // 0 to 4 and back to 2, tracing a check mark.
            const int x = square.left() + 9;
            const int y = square.top() + 3;
            const int starts[] = {0, 1, 2, 3, 4, 3, 2};
            for (int i = 0; i < 7; ++i)
                painter->drawLine(x - i, y + starts[i], x - i, y + starts[i] + 2);
        }
        painter->restore();
    }
};

} // namespace

// The document's users as rows: the name's text, and each privilege as a check state
// that the delegate draws.
class UsersTableModel : public QAbstractTableModel {
public:
    explicit UsersTableModel(CUserDoc &document, QObject *parent) : QAbstractTableModel(parent), m_document(document) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A table has no child rows, so any valid parent gets none.
        return parent.isValid() ? 0 : static_cast<int>(m_document.users().size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(std::size(kColumns));
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Rows are read straight from the document, so an index beyond its current size returns
        // nothing instead of reading past the vector.
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const USER_INFO &user = m_document.users()[static_cast<std::size_t>(index.row())];
        if (role == Qt::DisplayRole && index.column() == 0)
            return toQString(user.name);
        // Privilege columns 1 to 6 pass their column number itself to GetPrivilege; only a result
        // of 1 counts as checked.
        if (role == Qt::CheckStateRole && index.column() > 0)
            return user.GetPrivilege(index.column()) == 1 ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::BackgroundRole)
            return rowBackground(index.row());
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < static_cast<int>(std::size(kColumns)))
            return QString::fromLatin1(kColumns[section]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // Nothing is changed between begin and end: the document has already changed, and the reset
    // makes views re-read every row.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    // Refreshes all seven cells of one row after an in-place change.
    void rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

private:
    CUserDoc &m_document;
};

CUserView::CUserView(CUserDoc &document, Prompter &prompter, QWidget *parent)
    : QTableView(parent), m_document(document), m_prompter(prompter)
{
    setObjectName(QStringLiteral("CUserView"));
    m_model = new UsersTableModel(document, this);
    setModel(m_model);
    setItemDelegate(new PrivilegeDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // No cell editors open; privileges toggle in mousePressEvent, and names change only through
    // the dialog.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    setMouseTracking(true);
    // The bar's room is always kept, so that a list that grows longer than the window
    // never pushes the last column out of sight.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void CUserView::OnInitialUpdate()
{
    m_model->reset();
    // 100 pixels a column, as the list always had, unless the desktop's font needs more
    // for a heading; rows as high as a line of text, so the check boxes keep their size.
    const QFontMetrics metrics(horizontalHeader()->font());
    // For example, a heading 110 pixels wide with an average character of 6 pixels gets a
    // 122-pixel column, while shorter headings keep 100.
    for (int column = 0; column < m_model->columnCount(); ++column)
        setColumnWidth(column, std::max(kColumnWidth, metrics.horizontalAdvance(QString::fromLatin1(kColumns[column])) +
                                                          2 * metrics.averageCharWidth()));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

int CUserView::preferredWidth() const
{
    int width = 0;
    for (int column = 0; column < m_model->columnCount(); ++column)
        width += columnWidth(column);
    // The frame is counted on both sides, and the scroll bar is always counted, since its policy
    // keeps it shown.
    return width + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

void CUserView::reload()
{
    m_model->reset();
}

int CUserView::selectedRow() const
{
    const auto rows = selectionModel()->selectedRows();
    // Single selection means at most one row; the result is -1 when none is selected.
    return rows.isEmpty() ? -1 : rows.front().row();
}

void CUserView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    // A left press on a privilege cell toggles it at once, without needing a selection. columnAt()
    // gives the model's column even after headings were moved.
    if (event->button() == Qt::LeftButton && row >= 0) {
        const int column = columnAt(pos.x());
        if (column >= 1 && column < m_model->columnCount()) {
            m_document.TogglePrivilege(static_cast<std::size_t>(row), column);
            m_model->rowChanged(row);
            emit modified();
        }
    }
    // The base class still runs, so the press also selects the row.
    QTableView::mousePressEvent(event);
}

void CUserView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Only a double click on the name column opens the edit dialog; elsewhere the base class
    // handles it.
    if (event->button() == Qt::LeftButton && rowAt(pos.y()) >= 0 && columnAt(pos.x()) == 0) {
        selectRow(rowAt(pos.y()));
        OnEditUser();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

QMenu *CUserView::BuildMenu(bool onRow, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(QStringLiteral("New User"), this, &CUserView::OnNewUser);
    // Actions that need a user are greyed out when the click was below the last row.
    menu->addAction(QStringLiteral("Edit User"), this, &CUserView::OnEditUser)->setEnabled(onRow);
    menu->addAction(QStringLiteral("Delete User"), this, &CUserView::OnDeleteUser)->setEnabled(onRow);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Clone User"), this, &CUserView::OnCloneUser)->setEnabled(onRow);
    return menu;
}

void CUserView::contextMenuEvent(QContextMenuEvent *event)
{
    const int row = rowAt(event->pos().y());
    // Selecting the row first makes the menu's actions apply to the row under the pointer.
    if (row >= 0)
        selectRow(row);
    QMenu *menu = BuildMenu(row >= 0, this);
    // The menu deletes itself when closed, since popup() returns at once.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CUserView::addThroughDialog(const USER_INFO &start)
{
    // Mode 0 treats the entry as a new user; AddUser appends it, so the last row is selected
    // afterwards.
    CUserConfigDlg dialog(0, m_document.users(), m_prompter, this);
    dialog.SetUser(start);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_document.AddUser(dialog.m_User);
    m_model->reset();
    selectRow(m_model->rowCount() - 1);
    emit modified();
}

void CUserView::OnNewUser()
{
    // When CanAddUser() refuses, nothing happens here.
    if (m_document.CanAddUser())
        addThroughDialog(USER_INFO());
}

void CUserView::OnCloneUser()
{
    if (!m_document.CanAddUser())
        return;
    const int row = selectedRow();
    if (row < 0)
        return;
    USER_INFO clone = m_document.users()[static_cast<std::size_t>(row)];
    // The copy keeps the privileges but starts with an empty name and password, which must be
    // typed again.
    clone.name.clear();
    clone.password.clear();
    addThroughDialog(clone);
}

void CUserView::OnEditUser()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    CUserConfigDlg dialog(1, m_document.users(), m_prompter, this);
    dialog.SetUser(m_document.users()[static_cast<std::size_t>(row)]);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // ReplaceUser keeps the row's place, so only that row is refreshed.
    m_document.ReplaceUser(static_cast<std::size_t>(row), dialog.m_User);
    m_model->rowChanged(row);
    emit modified();
}

void CUserView::OnDeleteUser()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The user is removed without confirmation; the reset re-reads all rows and drops the
    // selection.
    m_document.DeleteUser(static_cast<std::size_t>(row));
    m_model->reset();
    emit modified();
}
