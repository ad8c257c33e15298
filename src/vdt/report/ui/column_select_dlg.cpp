/*
 * Builds the "Customize Report" dialog: a checkable list filled from BuildColumnSelectItems, with
 * each item's group and icon index kept in item data roles so that currentItems can rebuild the
 * ColumnSelectItem vector from the list as it now stands. The Selection boxes work through that
 * vector: a group click reads the items, changes the group with setGroupChecked and writes the
 * checks back by position. Reordering is done by hand in an event filter on the list's viewport,
 * which follows press, move and release and moves one item with takeItem and insertItem. OK hands
 * the current items to AcceptColumnSelection, which fills the shown and hidden name arrays.
 */
#include "vdt/report/ui/column_select_dlg.h"

#include "common/ui/dialog_buttons.h"
#include "common/ui/dialog_frame.h"
#include "common/ui/qt_text.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_doc.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The group number kept on each item, so a group click and currentItems can tell the items apart
// without looking at their text.
constexpr int kGroupRole = Qt::UserRole;
// The icon index kept beside the group, so currentItems can hand it back unchanged.
constexpr int kImageRole = Qt::UserRole + 1;

// The four 16x16 icons: permanent fields, reading fields, data fields, results.
QIcon groupIcon(int image)
{
    // Both tables are indexed by image & 3, so any image value picks one of the four entries: an
    // image of 5 gives index 1.
    static const QColor colours[] = {QColor(0x80, 0x80, 0x80), QColor(0x20, 0x60, 0xC0), QColor(0x20, 0x90, 0x40),
                                     QColor(0xC0, 0x50, 0x20)};
    static const char letters[] = {'P', 'R', 'D', 'E'};
    QPixmap pixmap(16, 16);
    // The transparent fill keeps the corners outside the rounded square see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours[image & 3]);
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString(QLatin1Char(letters[image & 3])));
    return QIcon(pixmap);
}
} // namespace

CColumnSelectDlg::CColumnSelectDlg(const std::vector<std::string> &reportColumns, const CReportDoc *document,
                                   Profile &profile, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_profile(profile), m_prompter(prompter), m_list(new QListWidget(this))
{
    setWindowTitle(QString::fromLatin1(msg::kCustomizeReportTitle));
    m_list->setObjectName(QStringLiteral("columns"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(16, 16));
    // The mouse presses and moves over the items reach the viewport, not the list itself;
    // eventFilter handles only events whose watched object is this viewport.
    m_list->viewport()->installEventFilter(this);

    auto *selection = new QGroupBox(QString::fromLatin1(msg::kSelectionGroup), this);
    m_reading = new QCheckBox(QString::fromLatin1(msg::kReadingBox), selection);
    m_userfield = new QCheckBox(QString::fromLatin1(msg::kUserfieldBox), selection);
    m_resultData = new QCheckBox(QString::fromLatin1(msg::kResultDataBox), selection);
    auto *selectionLayout = new QVBoxLayout(selection);
    for (QCheckBox *box : {m_reading, m_userfield, m_resultData})
        selectionLayout->addWidget(box);
    selectionLayout->addStretch();
    m_applyGlobal = new QCheckBox(QString::fromLatin1(msg::kApplyGlobalBox), this);

    auto *buttons = okCancelButtons(this, Qt::Vertical);

    auto *side = new QVBoxLayout;
    side->addWidget(buttons);
    side->addWidget(selection);
    side->addWidget(m_applyGlobal);
    side->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(side);
    resize(420, 380);
    setDialogFrame(*this);

    ColumnSelectNames names;
    if (document)
        names = ReadColumnSelectNames(document->GetPathName(), document->GetReadingType(), prompter);
    // The items come back in list order; currentItems and setChecks later rely on the list keeping
    // one item per entry in that order.
    const auto items = BuildColumnSelectItems(names, g_ExcludedNames(), reportColumns);
    for (const auto &entry : items) {
        auto *item = new QListWidgetItem(groupIcon(entry.image), toQString(entry.text), m_list);
        // Qt's own dragging is not enabled; moving an item is done entirely in eventFilter.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(kGroupRole, entry.group);
        item->setData(kImageRole, entry.image);
        item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
    }
    // The Selection boxes are set once from the starting checks; onItemChanged changes items only,
    // not these boxes.
    m_reading->setChecked(isGroupChecked(items, kColumnGroupReading));
    m_userfield->setChecked(isGroupChecked(items, kColumnGroupDataField));
    m_resultData->setChecked(isGroupChecked(items, kColumnGroupResult));

    // Connected after the list is filled, so the setCheckState calls above do not pass through
    // onItemChanged.
    connect(m_list, &QListWidget::itemChanged, this, &CColumnSelectDlg::onItemChanged);
    connect(m_reading, &QCheckBox::clicked, this, [this](bool on) { onGroupClicked(kColumnGroupReading, on); });
    connect(m_userfield, &QCheckBox::clicked, this, [this](bool on) { onGroupClicked(kColumnGroupDataField, on); });
    connect(m_resultData, &QCheckBox::clicked, this, [this](bool on) { onGroupClicked(kColumnGroupResult, on); });
}

CColumnSelectDlg::~CColumnSelectDlg()
{
    // The drag label is a top-level tool-tip window without a parent, so no QObject parent deletes
    // it; the destructor must.
    delete m_dragImage;
}

QCheckBox *CColumnSelectDlg::groupBox(int group) const
{
    switch (group) {
    case kColumnGroupReading: return m_reading;
    case kColumnGroupDataField: return m_userfield;
    case kColumnGroupResult: return m_resultData;
    default: return nullptr;
    }
}

// Reads the list in its current order, so an item moved by a drag is reported at its new place.
std::vector<ColumnSelectItem> CColumnSelectDlg::currentItems() const
{
    std::vector<ColumnSelectItem> items;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem *item = m_list->item(i);
        items.push_back({fromQString(item->text()), item->data(kImageRole).toInt(), item->data(kGroupRole).toInt(),
                         item->checkState() == Qt::Checked});
    }
    return items;
}

void CColumnSelectDlg::setChecks(const std::vector<ColumnSelectItem> &items)
{
    // Checks are written back by position, which is right only for a vector taken from
    // currentItems; entries beyond the shorter of the two are ignored.
    for (int i = 0; i < m_list->count() && i < static_cast<int>(items.size()); ++i)
        m_list->item(i)->setCheckState(items[static_cast<std::size_t>(i)].checked ? Qt::Checked : Qt::Unchecked);
}

void CColumnSelectDlg::onItemChanged(QListWidgetItem *item)
{
    // Unchecking an always-checked column is undone at once; setCheckState emits itemChanged
    // again, but the item is then Checked, so the second call does nothing.
    if (item->checkState() != Qt::Checked && isAlwaysCheckedColumn(fromQString(item->text())))
        item->setCheckState(Qt::Checked);
}

void CColumnSelectDlg::onGroupClicked(int group, bool checked)
{
    auto items = currentItems();
    // Example: clicking Reading off unchecks every Reading item in the copy; when setChecks writes
    // it back, onItemChanged rechecks any always-checked column among them.
    setGroupChecked(items, group, checked);
    setChecks(items);
}

void CColumnSelectDlg::accept()
{
    // The dialog stays open with the user's choices when AcceptColumnSelection returns false.
    if (AcceptColumnSelection(currentItems(), m_applyGlobal->isChecked(), m_profile, m_prompter, m_shown, m_hidden))
        QDialog::accept();
}

void CColumnSelectDlg::setDropTarget(int row)
{
    if (row == m_dropIndex)
        return;
    // QListWidget::item returns null for -1 or a row past the end, so a target of -1 only clears
    // the old highlight.
    if (QListWidgetItem *old = m_list->item(m_dropIndex))
        old->setData(Qt::BackgroundRole, QVariant());
    m_dropIndex = row;
    if (QListWidgetItem *target = m_list->item(m_dropIndex))
        target->setBackground(m_list->palette().brush(QPalette::Highlight).color().lighter(160));
}

void CColumnSelectDlg::endDrag()
{
    // The label is hidden, not deleted, and is reused by the next drag.
    setDropTarget(-1);
    if (m_dragImage)
        m_dragImage->hide();
    m_list->viewport()->unsetCursor();
    m_dragging = false;
    m_dragIndex = -1;
}

bool CColumnSelectDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list->viewport())
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // itemAt returns null over empty space and row(null) is -1, so a press below the last
            // item starts no drag.
            m_pressPos = mouse->position().toPoint();
            m_dragIndex = m_list->row(m_list->itemAt(m_pressPos));
        }
        // The press goes on to the list, so selecting and ticking the check box still work.
        return false;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        if (m_dragIndex < 0)
            return false;
        if (!m_dragging) {
            // The distance is |dx| + |dy|: with a start distance of 10, a move of 3 across and 4
            // down (7) is still left to the list.
            if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
                return false;
            // The item's text follows the pointer, over other windows too.
            m_dragging = true;
            if (!m_dragImage) {
                m_dragImage = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
                m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
            m_dragImage->setText(m_list->item(m_dragIndex)->text());
            m_dragImage->adjustSize();
            m_dragImage->show();
            m_list->viewport()->setCursor(Qt::DragMoveCursor);
        }
        if (m_dragImage)
            m_dragImage->move(m_list->viewport()->mapToGlobal(pos) + QPoint(8, 8));
        const bool overList = m_list->viewport()->rect().contains(pos);
        // Outside the viewport the target is -1, which removes the highlight.
        setDropTarget(overList ? m_list->row(m_list->itemAt(pos)) : -1);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        // A release without a drag is a plain click: the index is dropped and the list gets the
        // event.
        if (!m_dragging) {
            m_dragIndex = -1;
            return false;
        }
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        // Kept before endDrag, which sets m_dragIndex back to -1.
        const int from = m_dragIndex;
        endDrag();
        if (m_list->viewport()->rect().contains(pos)) {
            // The place is the row of the item under the pointer, as the list stands: in
            // the list without the dragged item that is the place of the item found there,
            // so upwards the item goes in front of that one and downwards behind it. It is
            // found before the item is taken out: after takeItem the list has dropped its
            // layout, and a list scrolled down then finds no item at the point.
            const QListWidgetItem *under = m_list->itemAt(pos);
            // Below the last item the place is the last row: with five items, dragging row 1 to
            // empty space gives 4, and after takeItem leaves four items, insertItem(4) appends it.
            const int to = under ? m_list->row(under) : m_list->count() - 1;
            QListWidgetItem *item = m_list->takeItem(from);
            m_list->insertItem(to, item);
            // The moved item becomes the current item, so the selection follows it.
            m_list->setCurrentItem(item);
        }
        // The release is consumed so the list does not treat it as a click on the item under the
        // pointer.
        return true;
    }
    default:
        return false;
    }
}
