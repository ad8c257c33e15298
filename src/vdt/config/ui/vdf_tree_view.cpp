/*
 * Shows the data-field document as a tree, rebuilding its items from the model's modes, fields and
 * entries, and keeps the other panes in step through the frame's UpdateAllViews hints. Each item
 * owns a CVDFItem that gives its text, colour and image when the tree draws it. Renames and
 * Required box clicks come back from the items to OnEndLabelEdit and OnCheckChanged. Menu commands
 * and keys go through RunCommand, which hands creation, sorting and pasting to the list pane. A
 * drag started here ends in DropItem, which places a copy of the dragged record and then deletes
 * the original. The m_bFilling flag is raised while the tree changes itself, so that the selection
 * and check-box signals of those changes are not reported as the user's.
 */
#include "vdt/config/ui/vdf_tree_view.h"

#include "common/prompter.h"
#include "common/ui/qt_text.h"
#include "vdt/config/ui/vdf_child_frame.h"
#include "vdt/config/ui/vdf_list_view.h"
#include "vdt/config/messages.h"
#include "vdt/config/vdf_clipboard.h"
#include "vdt/config/vdf_doc.h"
#include "vdt/config/vdf_edit_rules.h"
#include "vdt/config/vdf_items.h"
#include "vdt/framework/ui/shell_services.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {

// A tree item that stands for one record; its text, colour and image come from its
// CVDFItem whenever the tree asks.
class VdfTreeItem : public QTreeWidgetItem {
public:
    // Every item is built with UserType, which vdfItem checks before it casts back to this class.
    explicit VdfTreeItem(std::unique_ptr<CVDFItem> item) : QTreeWidgetItem(UserType), m_item(std::move(item)) {}
    CVDFItem *vdf() const { return m_item.get(); }

    // Display, edit and tooltip all show the record's current text, so a rename made anywhere
    // shows up at the next repaint without the item being told.
    QVariant data(int column, int role) const override
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
            return toQString(m_item->GetText());
        case Qt::ForegroundRole:
            return vdfColor(m_item->GetTextColor());
        case Qt::DecorationRole:
            return vdfImage(m_item->GetImage());
        default:
            return QTreeWidgetItem::data(column, role);
        }
    }

    // An edited name is not stored in the item. It goes to the view, which writes it into the
    // record; a refused name leaves the record's old text showing.
    void setData(int column, int role, const QVariant &value) override
    {
        auto *tree = static_cast<CVDFTreeView *>(treeWidget());
        if (role == Qt::EditRole) {
            if (tree)
                tree->OnEndLabelEdit(this, value.toString());
            return;
        }
        QTreeWidgetItem::setData(column, role, value);
        // The check state is stored first, so OnCheckChanged reads the new state. The tree is null
        // while the item is still outside a tree.
        if (role == Qt::CheckStateRole && tree)
            tree->OnCheckChanged(this);
    }

private:
    std::unique_ptr<CVDFItem> m_item;
};

// The model's children of a record (the root's modes for none), in order.
std::vector<VDF_RECORD *> childRecords(CVDFDoc &document, VDF_RECORD *record)
{
    // The root passes null and gets the document's modes. A field gets its entries. An entry has
    // no children, so its list stays empty.
    std::vector<VDF_RECORD *> children;
    if (!record) {
        for (auto &mode : document.modes())
            children.push_back(mode.get());
    } else if (record->level() == VdfLevel::Mode) {
        for (auto &field : static_cast<VDF_MODE *>(record)->fields)
            children.push_back(field.get());
    } else if (record->level() == VdfLevel::Field) {
        for (auto &entry : static_cast<VDF_FIELD *>(record)->entries)
            children.push_back(entry.get());
    }
    return children;
}

} // namespace

CVDFTreeView::CVDFTreeView(CVDFChildFrame &frame) : m_frame(frame)
{
    setObjectName(QStringLiteral("CVDFTreeView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    useVdfSelectionColours(this);
    setIconSize(QSize(14, 14));
    setFrameShadow(QFrame::Sunken);
    // A name wider than the pane is scrolled to, never cut short: the one column is as
    // wide as its widest item.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { onCurrentChanged(current); });
}

CVDFItem *CVDFTreeView::vdfItem(const QTreeWidgetItem *item)
{
    return item && item->type() == QTreeWidgetItem::UserType ? static_cast<const VdfTreeItem *>(item)->vdf()
                                                               : nullptr;
}

CVDFItem *CVDFTreeView::selectedVdfItem() const
{
    return vdfItem(currentItem());
}

QTreeWidgetItem *CVDFTreeView::makeItem(VDF_RECORD *record, int position)
{
    // The position is the record's index among its siblings, and -1 for the root.
    auto *item = new VdfTreeItem(CVDFItem::Create(*m_frame.document(), record));
    item->vdf()->m_nPosition = position;
    // The root and the modes cannot be renamed. Only fields get a check box.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (record && record->level() != VdfLevel::Mode)
        flags |= Qt::ItemIsEditable;
    if (record && record->level() == VdfLevel::Field)
        flags |= Qt::ItemIsUserCheckable;
    item->setFlags(flags);
    if (record && record->level() == VdfLevel::Field) {
        // The box starts from the field's Required flag. m_bFilling is restored to its earlier
        // value rather than cleared, so a fill that is already running stays flagged.
        const bool filling = m_bFilling;
        m_bFilling = true;
        item->setCheckState(0, static_cast<VDF_FIELD *>(record)->required ? Qt::Checked : Qt::Unchecked);
        m_bFilling = filling;
    }
    return item;
}

void CVDFTreeView::fillBelow(QTreeWidgetItem *item, VDF_RECORD *record)
{
    const auto children = childRecords(*m_frame.document(), record);
    for (std::size_t i = 0; i < children.size(); ++i) {
        QTreeWidgetItem *child = makeItem(children[i], static_cast<int>(i));
        item->addChild(child);
        // The tree is built depth-first, so each item is complete with all its descendants before
        // the loop moves on to its next sibling.
        fillBelow(child, children[i]);
    }
}

void CVDFTreeView::OnInitialUpdate()
{
    // While filling, setCurrentItem(root) raises currentItemChanged without an announcement. The
    // root is announced once at the end, after the flag is lowered.
    m_bFilling = true;
    m_pDragCandidate = m_pDragItem = m_pDropTarget = nullptr;
    clear();
    QTreeWidgetItem *root = makeItem(nullptr, -1);
    addTopLevelItem(root);
    fillBelow(root, nullptr);
    root->setExpanded(true);
    setCurrentItem(root);
    m_bFilling = false;
    announce(kHintSelection, root);
}

QTreeWidgetItem *CVDFTreeView::itemOf(const VDF_RECORD *record) const
{
    QTreeWidgetItem *root = rootItem();
    if (!record || !root)
        return root;
    // Searches depth-first with an explicit stack and compares the record pointers. It gives null
    // when no item holds the record.
    std::vector<QTreeWidgetItem *> pending{root};
    while (!pending.empty()) {
        QTreeWidgetItem *item = pending.back();
        pending.pop_back();
        if (CVDFItem *vdf = vdfItem(item); vdf && vdf->GetRecord() == record)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            pending.push_back(item->child(i));
    }
    return nullptr;
}

QTreeWidgetItem *CVDFTreeView::AddChildItem(QTreeWidgetItem *parent, VDF_RECORD *record)
{
    if (!parent)
        return nullptr;
    // The subtree is filled before the item is added, so the parent gains it already complete.
    QTreeWidgetItem *item = makeItem(record, m_frame.document()->IndexOf(record));
    fillBelow(item, record);
    parent->addChild(item);
    parent->setExpanded(true);
    return item;
}

void CVDFTreeView::ReorderChildren(QTreeWidgetItem *parent)
{
    if (!parent)
        return;
    QTreeWidgetItem *current = currentItem();
    const bool filling = m_bFilling;
    m_bFilling = true;
    // Example: with the model's order B, A, C and the taken items A, B, C, the loop adds B, then
    // A, then C. Items whose record is no longer among the model's children are appended at the
    // end in their old order.
    QList<QTreeWidgetItem *> taken = parent->takeChildren();
    for (VDF_RECORD *record : childRecords(*m_frame.document(), vdfItem(parent)->GetRecord()))
        for (qsizetype i = 0; i < taken.size(); ++i)
            if (vdfItem(taken[i])->GetRecord() == record) {
                parent->addChild(taken.takeAt(i));
                break;
            }
    parent->addChildren(taken);
    // Taking the children out can move the selection, so the earlier current item is restored. The
    // raised m_bFilling keeps these changes from being announced.
    if (current)
        setCurrentItem(current);
    m_bFilling = filling;
}

void CVDFTreeView::ShowRequired(const VDF_FIELD *field)
{
    if (QTreeWidgetItem *item = itemOf(field)) {
        const bool filling = m_bFilling;
        // The flag keeps OnCheckChanged from writing the flag back and announcing the box as if
        // the user had clicked it.
        m_bFilling = true;
        item->setCheckState(0, field->required ? Qt::Checked : Qt::Unchecked);
        m_bFilling = filling;
    }
}

void CVDFTreeView::UpdateRootText()
{
    if (CVDFItem *root = vdfItem(rootItem())) {
        root->SetText(m_frame.document()->GetTitleText());
        OnTextsChanged();
    }
}

void CVDFTreeView::OnTextsChanged()
{
    // The items take their texts from the records as they are drawn, so the column does
    // not learn of a change by itself.
    header()->resizeSections(QHeaderView::ResizeToContents);
    viewport()->update();
}

void CVDFTreeView::announce(int hint, QTreeWidgetItem *item)
{
    m_frame.UpdateAllViews(this, hint, vdfItem(item));
}

void CVDFTreeView::onCurrentChanged(QTreeWidgetItem *current)
{
    if (!m_bFilling && current)
        announce(kHintSelection, current);
}

// --- renaming and the Required box ---

void CVDFTreeView::OnEndLabelEdit(QTreeWidgetItem *item, const QString &text)
{
    CVDFItem *vdf = vdfItem(item);
    // An empty name is ignored. The root and the modes keep their texts even if an edit reaches
    // them.
    if (!vdf || text.isEmpty() || vdf->GetLevel() == VdfLevel::Root || vdf->GetLevel() == VdfLevel::Mode)
        return;
    vdf->SetText(fromQString(text));
    announce(kHintTextChanged, item);
    m_frame.SetModified();
}

void CVDFTreeView::OnCheckChanged(QTreeWidgetItem *item)
{
    CVDFItem *vdf = vdfItem(item);
    // Changes made by the view itself, such as makeItem, ShowRequired and toggleFlag, come in with
    // m_bFilling raised and are ignored here.
    if (m_bFilling || !vdf || vdf->GetLevel() != VdfLevel::Field)
        return;
    static_cast<VDF_FIELD *>(vdf->GetRecord())->required = item->checkState(0) == Qt::Checked ? 1 : 0;
    m_frame.SetModified();
    announce(kHintRequiredBox, item);
}

// --- menus and commands ---

bool CVDFTreeView::CommandEnabled(VdfCommand command) const
{
    switch (command) {
    case VdfCommand::NewField:
        // New Field stays enabled only while the list pane holds fewer rows than
        // kMaxFieldsPerMode.
        return m_frame.list()->count() < kMaxFieldsPerMode;
    case VdfCommand::Paste:
        return clipboardHoldsVdf();
    default:
        return true;
    }
}

QMenu *CVDFTreeView::BuildMenu(QTreeWidgetItem *item, QWidget *parent)
{
    // A click on empty space uses the root's CVDFItem, but asks it for the menu of empty space
    // through GetTreeMenu(false).
    CVDFItem *vdf = vdfItem(item ? item : rootItem());
    if (!vdf)
        return nullptr;
    const auto *field = vdf->GetLevel() == VdfLevel::Field ? static_cast<const VDF_FIELD *>(vdf->GetRecord()) : nullptr;
    // Check marks appear only on a field's menu, and only for its three flag commands. Every other
    // command gets nullopt and shows no box.
    auto flagOf = [field](VdfCommand command) -> std::optional<bool> {
        if (!field)
            return std::nullopt;
        switch (command) {
        case VdfCommand::Required: return field->required != 0;
        case VdfCommand::Incremental: return field->incremental != 0;
        case VdfCommand::ClearEveryReading: return field->clearEveryReading != 0;
        default: return std::nullopt;
        }
    };
    return BuildVdfMenu(
        VdfMenuCommands(vdf->GetTreeMenu(item != nullptr)), parent,
        [this](VdfCommand command) { return CommandEnabled(command); }, flagOf,
        [this](VdfCommand command) { RunCommand(command); });
}

void CVDFTreeView::RunCommand(VdfCommand command)
{
    // Checked again here because keys reach RunCommand without passing through the menu's enabled
    // states.
    if (!CommandEnabled(command))
        return;
    CVDFListView *list = m_frame.list();
    switch (command) {
    case VdfCommand::NewMode:
        list->OnNewMode();
        break;
    case VdfCommand::NewField:
        list->OnNewField();
        break;
    case VdfCommand::NewEntry:
        list->OnNewEntry();
        break;
    case VdfCommand::Sort:
        list->OnSort();
        break;
    case VdfCommand::Paste:
        list->OnPaste();
        break;
    case VdfCommand::Copy:
        copySelected();
        break;
    case VdfCommand::Delete:
        deleteSelected();
        break;
    case VdfCommand::Edit:
        // Root and mode items have no editable flag, so Edit does nothing on them.
        if (currentItem() && (currentItem()->flags() & Qt::ItemIsEditable))
            editItem(currentItem());
        break;
    case VdfCommand::Required:
    case VdfCommand::Incremental:
    case VdfCommand::ClearEveryReading:
        toggleFlag(command);
        break;
    case VdfCommand::UploadFile:
        m_frame.OnUpload();
        break;
    }
}

void CVDFTreeView::copySelected()
{
    CVDFItem *vdf = selectedVdfItem();
    if (vdf && vdf->GetRecord())
        putVdfClipboard(EncodeVdfClipboard({vdf->GetRecord()}));
}

void CVDFTreeView::deleteSelected()
{
    CVDFItem *vdf = selectedVdfItem();
    if (!vdf || !vdf->GetRecord())
        return;
    m_frame.DeleteRecords({vdf->GetRecord()});
    // The hint is sent with whatever item is current once the records have been deleted.
    announce(kHintDeleted, currentItem());
}

void CVDFTreeView::toggleFlag(VdfCommand command)
{
    CVDFItem *vdf = selectedVdfItem();
    if (!vdf || vdf->GetLevel() != VdfLevel::Field)
        return;
    auto *field = static_cast<VDF_FIELD *>(vdf->GetRecord());
    // Required, Incremental and ClearEveryReading each toggle their own flag between 0 and 1. Any
    // other command would reach the last branch, but only these three are passed in.
    std::uint8_t &flag = command == VdfCommand::Required      ? field->required
                         : command == VdfCommand::Incremental ? field->incremental
                                                              : field->clearEveryReading;
    flag = flag ? 0 : 1;
    // Only Required has a visible box in the tree, so only that flag needs the tree updated.
    if (command == VdfCommand::Required)
        ShowRequired(field);
    announce(kHintFlagFromMenu, currentItem());
    m_frame.SetModified();
}

// --- pointer and keys ---

void CVDFTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->pos());
    // A right click selects the item under the pointer. When that item is already current, no
    // currentItemChanged signal comes, so the selection is announced directly and the other panes
    // still follow.
    if (item) {
        if (item != currentItem())
            setCurrentItem(item);
        else
            announce(kHintSelection, item);
    }
    QMenu *menu = BuildMenu(item, this);
    if (!menu)
        return;
    // popup does not wait for the user, so the menu deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CVDFTreeView::keyPressEvent(QKeyEvent *event)
{
    // Only the platform's Copy and Paste keys are taken here. Every other key goes on to the tree,
    // which handles arrows and starting an edit.
    if (!RunVdfEditKey(event, [this](VdfCommand command) { RunCommand(command); }))
        QTreeWidget::keyPressEvent(event);
}

void CVDFTreeView::mousePressEvent(QMouseEvent *event)
{
    m_pDragCandidate = nullptr;
    if (event->button() == Qt::LeftButton) {
        QTreeWidgetItem *item = itemAt(event->position().toPoint());
        // Only items with a parent can be dragged, so the root never moves.
        if (item && item->parent()) {
            m_pDragCandidate = item;
            m_pressPos = event->position().toPoint();
        }
    }
    QTreeWidget::mousePressEvent(event);
}

void CVDFTreeView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // A drag begins once the pointer has travelled startDragDistance in Manhattan length. Example:
    // a press at (10,10) and a move to (14,17) give 4 + 7 = 11.
    if (!m_bDragging && m_pDragCandidate && (event->buttons() & Qt::LeftButton) &&
        (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_bDragging = true;
        m_pDragItem = m_pDragCandidate;
        setCurrentItem(m_pDragItem);
        viewport()->setCursor(Qt::DragMoveCursor);
    }
    // While dragging, moves only update the highlighted target. The base class does not get them,
    // so it does not select rows under the pointer.
    if (m_bDragging) {
        setDropTarget(itemAt(pos));
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CVDFTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_bDragging) {
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    QTreeWidgetItem *dragged = m_pDragItem;
    // The drag state and the highlight are cleared before the drop runs, so a drop that is refused
    // or fails still leaves the view out of drag mode.
    m_bDragging = false;
    m_pDragItem = m_pDragCandidate = nullptr;
    setDropTarget(nullptr);
    viewport()->unsetCursor();
    QTreeWidget::mouseReleaseEvent(event);
    DropItem(dragged, target);
}

void CVDFTreeView::setDropTarget(QTreeWidgetItem *target)
{
    // The previous target's background is cleared before the new target is lightened to 170
    // percent of the palette's highlight colour.
    if (target == m_pDropTarget)
        return;
    if (m_pDropTarget)
        m_pDropTarget->setData(0, Qt::BackgroundRole, QVariant());
    m_pDropTarget = target;
    if (m_pDropTarget)
        m_pDropTarget->setData(0, Qt::BackgroundRole, palette().color(QPalette::Highlight).lighter(170));
}

void CVDFTreeView::DropItem(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    CVDFItem *from = vdfItem(dragged);
    CVDFItem *onto = vdfItem(target);
    if (!from || !onto || !from->GetRecord())
        return;
    Prompter &prompter = m_frame.shell().prompter();
    // Top-level items are refused as targets before CheckDrop is asked about the two levels.
    if (!target->parent()) {
        prompter.show(PromptIcon::None, msg::kRootNotDropTarget);
        return;
    }
    const DropRule rule = CheckDrop(from->GetLevel(), onto->GetLevel());
    if (!rule.allowed) {
        prompter.show(PromptIcon::None, rule.message);
        return;
    }
    // A move is made as a copy: PlaceCopy adds the copy to the model, its items are built, and
    // only then is the original deleted through the frame.
    VDF_RECORD *old = from->GetRecord();
    VDF_RECORD *copy = PlaceCopy(*m_frame.document(), old, onto->GetRecord());
    if (!copy)
        return;
    QTreeWidgetItem *parent = rule.asFirstChild ? target : target->parent();
    // Example: when the target is the third child (index 2) and the rule says after it, the copy
    // goes to index 3, right after the target.
    const int index = rule.asFirstChild ? 0 : parent->indexOfChild(target) + 1;
    QTreeWidgetItem *item = makeItem(copy, m_frame.document()->IndexOf(copy));
    fillBelow(item, copy);
    parent->insertChild(index, item);
    parent->setExpanded(true);
    // The selection moves without an announcement. One kHintSelection follows once the old record
    // has been deleted.
    m_bFilling = true;
    setCurrentItem(item);
    m_bFilling = false;
    m_frame.DeleteRecords({old});
    announce(kHintSelection, item);
}
