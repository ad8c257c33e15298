/*
 * Lists the children of the tree's selected item and runs the pane's editing commands. Each row
 * owns a CVDFItem made for one child record and reads its text, colour and icon from it on every
 * query; committing an edit hands the text to OnEndLabelEdit instead of storing it in the row.
 * Refill rebuilds every row from the document, so after each change the list refills, the tree
 * gets the matching item added, reordered or removed, and the frame marks the document modified.
 * Commands from menus and keys all pass through CommandEnabled before they run.
 */
#include "vdt/config/ui/vdf_list_view.h"

#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/qt_text.h"
#include "vdt/config/messages.h"
#include "vdt/config/ui/vdf_child_frame.h"
#include "readings/ui/vdf_small_dialogs.h"
#include "vdt/config/ui/vdf_tree_view.h"
#include "vdt/config/vdf_clipboard.h"
#include "vdt/config/vdf_doc.h"
#include "vdt/config/vdf_edit_rules.h"
#include "vdt/config/vdf_items.h"
#include "vdt/framework/ui/shell_services.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

namespace {

class VdfListRow : public QListWidgetItem {
public:
    // UserType marks the row as one of these, which vdfItem relies on to cast it back.
    explicit VdfListRow(std::unique_ptr<CVDFItem> item) : QListWidgetItem(nullptr, UserType), m_item(std::move(item))
    {
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Only fields and entries can be renamed in place; modes cannot.
        if (m_item->GetLevel() == VdfLevel::Field || m_item->GetLevel() == VdfLevel::Entry)
            flags |= Qt::ItemIsEditable;
        setFlags(flags);
    }
    CVDFItem *vdf() const { return m_item.get(); }

    // Text, colour and icon are read from the item each time, so a SetText shows without touching
    // the row.
    QVariant data(int role) const override
    {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return toQString(m_item->GetText());
        case Qt::ForegroundRole:
            return vdfColor(m_item->GetTextColor());
        case Qt::DecorationRole:
            return vdfImage(m_item->GetImage());
        default:
            return QListWidgetItem::data(role);
        }
    }

    void setData(int role, const QVariant &value) override
    {
        // An edited name never lands in the row's own data; if the rename is refused the row still
        // shows the item's old text.
        if (role == Qt::EditRole) {
            if (auto *list = static_cast<CVDFListView *>(listWidget()))
                list->OnEndLabelEdit(this, value.toString());
            return;
        }
        QListWidgetItem::setData(role, value);
    }

private:
    std::unique_ptr<CVDFItem> m_item;
};

} // namespace

CVDFListView::CVDFListView(CVDFChildFrame &frame) : m_frame(frame)
{
    setObjectName(QStringLiteral("CVDFListView"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    useVdfSelectionColours(this);
    setIconSize(QSize(14, 14));
}

CVDFItem *CVDFListView::vdfItem(const QListWidgetItem *row)
{
    // Null, or a row of another type, gives null.
    return row && row->type() == QListWidgetItem::UserType ? static_cast<const VdfListRow *>(row)->vdf() : nullptr;
}

CVDFItem *CVDFListView::parentItem() const
{
    return m_frame.tree()->selectedVdfItem();
}

void CVDFListView::OnUpdate(int, CVDFItem *)
{
    Refill();
}

void CVDFListView::ClearRows()
{
    clear();
}

void CVDFListView::Refill()
{
    clear();
    CVDFItem *parent = parentItem();
    // No tree selection leaves the list empty.
    if (!parent)
        return;
    CVDFDoc &document = *m_frame.document();
    VDF_RECORD *record = parent->GetRecord();
    std::vector<VDF_RECORD *> children;
    // A null record stands for the root, whose children are the document's modes; an entry, or any
    // other level, has no children and yields an empty list.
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
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto row = std::make_unique<VdfListRow>(CVDFItem::Create(document, children[i]));
        // Each item learns its index among its siblings.
        row->vdf()->m_nPosition = static_cast<int>(i);
        addItem(row.release());
    }
}

// --- renaming ---

void CVDFListView::OnEndLabelEdit(QListWidgetItem *row, const QString &text)
{
    CVDFItem *vdf = vdfItem(row);
    // Empty text and modes are ignored, so the name stays as it was.
    if (!vdf || text.isEmpty() || vdf->GetLevel() == VdfLevel::Mode)
        return;
    const std::string name = fromQString(text);
    for (int i = 0; i < count(); ++i) {
        // Names are compared as exact strings against every other row: renaming to "Level" while
        // another row shows "Level" is refused, while "level" is accepted.
        if (item(i) != row && vdfItem(item(i))->GetText() == name) {
            m_frame.shell().prompter().show(PromptIcon::None, formatText(msg::kItemAlreadyExists, name.c_str()));
            // The editor is still closing; the row is edited again once it has.
            QTimer::singleShot(0, this, [this, index = this->row(row)] {
                if (QListWidgetItem *again = item(index))
                    editItem(again);
            });
            return;
        }
    }
    vdf->SetText(name);
    // With this list as sender, the hint only refreshes the tree's texts.
    m_frame.UpdateAllViews(this, kHintTextChanged, vdf);
    m_frame.SetModified();
}

// --- commands ---

bool CVDFListView::CommandEnabled(VdfCommand command) const
{
    switch (command) {
    case VdfCommand::NewField:
        // The limit counts the rows shown, whatever their level.
        return count() < kMaxFieldsPerMode;
    case VdfCommand::Paste:
        return clipboardHoldsVdf();
    default:
        return true;
    }
}

QMenu *CVDFListView::BuildMenu(QListWidgetItem *row, QWidget *parent)
{
    CVDFItem *owner = parentItem();
    if (!owner)
        return nullptr;
    // The parent item chooses the menu by whether a row was clicked; an empty name means no menu.
    const std::string name = owner->GetListMenu(row != nullptr);
    if (name.empty())
        return nullptr;
    return BuildVdfMenu(
        VdfMenuCommands(name), parent, [this](VdfCommand command) { return CommandEnabled(command); }, {},
        [this](VdfCommand command) { RunCommand(command); });
}

void CVDFListView::RunCommand(VdfCommand command)
{
    // Each command is checked again here, so a key or menu path cannot bypass the field limit or
    // an empty clipboard.
    if (!CommandEnabled(command))
        return;
    switch (command) {
    case VdfCommand::NewMode: OnNewMode(); break;
    case VdfCommand::NewField: OnNewField(); break;
    case VdfCommand::NewEntry: OnNewEntry(); break;
    case VdfCommand::Sort: OnSort(); break;
    case VdfCommand::Copy: OnCopy(); break;
    case VdfCommand::Paste: OnPaste(); break;
    case VdfCommand::Delete: OnDelete(); break;
    case VdfCommand::Edit: OnEdit(); break;
    default: break;
    }
}

void CVDFListView::contextMenuEvent(QContextMenuEvent *event)
{
    QListWidgetItem *row = itemAt(event->pos());
    // Right-clicking an unselected row makes it current; clicking inside a selection keeps the
    // whole selection for the menu.
    if (row && !row->isSelected())
        setCurrentItem(row);
    QMenu *menu = BuildMenu(row, this);
    if (!menu)
        return;
    // popup() does not block, so the menu frees itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void CVDFListView::keyPressEvent(QKeyEvent *event)
{
    // Keys that RunVdfEditKey does not take keep the list's normal handling.
    if (!RunVdfEditKey(event, [this](VdfCommand command) { RunCommand(command); }))
        QListWidget::keyPressEvent(event);
}

void CVDFListView::OnNewMode()
{
    CVDFItem *parent = parentItem();
    // Modes can be added only while the tree's selection is the root.
    if (!parent || parent->GetLevel() != VdfLevel::Root)
        return;
    CVDFDoc &document = *m_frame.document();
    CSelectModeDlg dialog(&document.modes(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    VDF_MODE *mode = document.AddMode(dialog.m_strMode, 1, 0);
    Refill();
    // The tree's current item is the parent the list shows, so the new tree item goes under it.
    m_frame.tree()->AddChildItem(m_frame.tree()->currentItem(), mode);
    m_frame.SetModified();
}

void CVDFListView::addNew()
{
    CVDFItem *parent = parentItem();
    if (!parent)
        return;
    VDF_RECORD *record = AddNewChild(*m_frame.document(), parent->GetRecord());
    if (!record)
        return;
    Refill();
    // The new child is taken to be the last row after Refill, and is opened for naming at once.
    if (QListWidgetItem *last = item(count() - 1)) {
        setCurrentItem(last);
        editItem(last);
    }
    m_frame.tree()->AddChildItem(m_frame.tree()->currentItem(), record);
    m_frame.SetModified();
}

void CVDFListView::OnNewField()
{
    CVDFItem *parent = parentItem();
    // The field limit is checked again here, since OnNewField can be called directly.
    if (parent && parent->GetLevel() == VdfLevel::Mode && count() < kMaxFieldsPerMode)
        addNew();
}

void CVDFListView::OnNewEntry()
{
    CVDFItem *parent = parentItem();
    if (parent && parent->GetLevel() == VdfLevel::Field)
        addNew();
}

void CVDFListView::OnDelete()
{
    const auto rows = selectedItems();
    if (rows.isEmpty())
        return;
    // One selected row is named in the prompt; several get the generic selection text.
    const std::string text = rows.size() == 1 ? formatText(msg::kDeleteItem, vdfItem(rows.front())->GetText().c_str())
                                              : std::string(msg::kDeleteSelection);
    const PromptAnswer answer = m_frame.shell().prompter().ask(
        {PromptIcon::Information, PromptButtons::OkCancel, text, msg::kDeleteConfirmation});
    if (answer != PromptAnswer::Ok)
        return;
    std::vector<VDF_RECORD *> records;
    for (int i = count() - 1; i >= 0; --i)
        if (item(i)->isSelected())
            records.push_back(vdfItem(item(i))->GetRecord());
    // DeleteRecords empties the list before freeing the records, and Refill then rebuilds it from
    // what remains.
    m_frame.DeleteRecords(records);
    Refill();
}

void CVDFListView::OnEdit()
{
    if (QListWidgetItem *row = currentItem(); row && row->isSelected() && (row->flags() & Qt::ItemIsEditable))
        editItem(row);
}

void CVDFListView::OnSort()
{
    CVDFItem *parent = parentItem();
    if (!parent)
        return;
    // The document's order changes first; the tree reorders its items to match and the list
    // refills.
    parent->SortChildren();
    m_frame.tree()->ReorderChildren(m_frame.tree()->currentItem());
    Refill();
    m_frame.SetModified();
}

void CVDFListView::OnCopy()
{
    std::vector<const VDF_RECORD *> records;
    // Records are copied in row order; with nothing selected the clipboard is left untouched.
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            records.push_back(vdfItem(item(i))->GetRecord());
    if (!records.empty())
        putVdfClipboard(EncodeVdfClipboard(records));
}

void CVDFListView::OnPaste()
{
    CVDFItem *parent = parentItem();
    const auto block = vdfClipboard();
    if (!parent || !block)
        return;
    Prompter &prompter = m_frame.shell().prompter();
    VdfClipboard clip;
    if (!DecodeVdfClipboard(*block, clip)) {
        // A block that does not decode brings a warning and changes nothing.
        prompter.show(PromptIcon::Warning, msg::kClipboardDamaged);
        return;
    }
    // Only the records PasteItems reports as added get tree items, and the document is marked
    // modified only when at least one was added.
    const auto added = PasteItems(*m_frame.document(), parent->GetRecord(), clip, prompter);
    Refill();
    QTreeWidgetItem *treeParent = m_frame.tree()->currentItem();
    for (VDF_RECORD *record : added)
        m_frame.tree()->AddChildItem(treeParent, record);
    if (!added.empty())
        m_frame.SetModified();
}
