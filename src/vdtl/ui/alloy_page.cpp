/*
 * Shows the open libraries as a tree, with one root per library keyed by its id and one child per
 * alloy keyed by its index in that library; when nothing is loaded, a single "No Library" root is
 * shown. Tree events and context-menu commands first select the item's library in the app's set,
 * then call the alloy editing functions, then rebuild that root from the set. Results leave as
 * signals such as showAlloy and titleChanged. m_selectionOrder holds item pointers and m_selected
 * holds alloy indexes; both are cleared whenever roots are rebuilt.
 */
#include "vdtl/ui/alloy_page.h"

#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/qt_text.h"
#include "vdtl/alloy_editing.h"
#include "vdtl/alloy_library.h"
#include "vdtl/messages.h"
#include "vdtl/vdtl_app.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The longest name accepted is one character less than its field's width.
constexpr int kLibraryNameLength = kLibraryNameWidth - 1;
constexpr int kAlloyNameLength = kAlloyNameWidth - 1;
} // namespace

// The tree with the page's rules for Ctrl and Shift: a root is never gathered, and alloys
// are gathered from one library only.
class CAlloyTree : public QTreeWidget {
public:
    CAlloyTree(CVDTlAlloyPage *page, QWidget *parent) : QTreeWidget(parent), m_page(page) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        QTreeWidgetItem *item = itemAt(event->position().toPoint());
        const auto mods = event->modifiers();
        // Only Ctrl- or Shift-clicks are checked; a plain click always reaches the tree and
        // replaces the selection.
        if (item && event->button() == Qt::LeftButton && (mods & (Qt::ControlModifier | Qt::ShiftModifier))) {
            QTreeWidgetItem *current = currentItem();
            if (m_page->isRoot(item)) {
                item->setSelected(false);
                return;
            }
            // Swallowing the click keeps the current selection inside a single library; Ctrl gets
            // one wording and Shift alone the other.
            if (current && m_page->rootOfItem(current) != m_page->rootOfItem(item)) {
                m_page->m_prompter.show(PromptIcon::Warning, (mods & Qt::ControlModifier) ? msg::kDifferentLibraries
                                                                                           : msg::kAcrossLibraries);
                return;
            }
        }
        QTreeWidget::mousePressEvent(event);
    }

private:
    CVDTlAlloyPage *m_page;
};

namespace {
// Label editing hands the new text to the page, which decides whether it is taken.
class LabelEditDelegate : public QStyledItemDelegate {
public:
    LabelEditDelegate(CVDTlAlloyPage *page, QTreeWidget *tree) : QStyledItemDelegate(tree), m_page(page), m_tree(tree) {}
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        // The model is never written here; the page sets the item's text only when the rename is
        // accepted, so a rejected edit shows the old label again.
        m_page->endLabelEdit(m_tree->itemFromIndex(index), static_cast<QLineEdit *>(editor)->text());
    }

private:
    CVDTlAlloyPage *m_page;
    QTreeWidget *m_tree;
};
} // namespace

CVDTlAlloyPage::CVDTlAlloyPage(CVDTlApp &app, Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_app(app), m_prompter(prompter)
{
    setObjectName(QStringLiteral("AlloyPage"));
    m_tree = new CAlloyTree(this, this);
    m_tree->setObjectName(QStringLiteral("LibraryTree"));
    m_tree->header()->hide();
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Labels are edited only through the Rename commands, which call editItem.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setItemDelegate(new LabelEditDelegate(this, m_tree));
    m_tree->setToolTip(toQString(msg::kTreeToolTip));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);

    m_rootMenu = new QMenu(QStringLiteral("Root"), this);
    m_rootMenu->setObjectName(QStringLiteral("RootMenu"));
    // Commands are dispatched by these texts, and updateMenus enables actions by their position in
    // this list, so order and wording must stay in step with both.
    for (const char *text : {"New Alloy", "Paste Alloy", "Sort Library", "Add Library", "Rename Library", "Close Library"})
        m_rootMenu->addAction(QString::fromLatin1(text));
    m_childMenu = new QMenu(QStringLiteral("Child"), this);
    m_childMenu->setObjectName(QStringLiteral("ChildMenu"));
    for (const char *text : {"Rename", "Delete", "Copy", "Paste", "Cut"})
        m_childMenu->addAction(QString::fromLatin1(text));
    m_childRename = m_childMenu->actions().at(0);

    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { onCurrentItemChanged(item); });
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CVDTlAlloyPage::onSelectionChanged);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &CVDTlAlloyPage::onContextMenu);
    ResetTree();
}

CVDTlAlloyLibrary *CVDTlAlloyPage::library() const
{
    return m_app.library();
}

bool CVDTlAlloyPage::isRoot(const QTreeWidgetItem *item) const
{
    return item && !item->parent();
}

QTreeWidgetItem *CVDTlAlloyPage::rootOfItem(QTreeWidgetItem *item) const
{
    return item && item->parent() ? item->parent() : item;
}

void CVDTlAlloyPage::ResetTree()
{
    const QSignalBlocker blocker(m_tree);
    m_tree->clear();
    m_tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(msg::kNoLibrary)}));
    m_selectionOrder.clear();
    m_selected.clear();
}

QTreeWidgetItem *CVDTlAlloyPage::rootOf(int libraryId) const
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *root = m_tree->topLevelItem(i);
        // The "No Library" root carries no id, so it reads as 0; the id check keeps it from ever
        // matching.
        if (root->data(0, kLibraryIdRole).toInt() == libraryId && libraryId != 0)
            return root;
    }
    return nullptr;
}

QTreeWidgetItem *CVDTlAlloyPage::alloyItem(int libraryId, int index) const
{
    QTreeWidgetItem *root = rootOf(libraryId);
    if (!root)
        return nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, kAlloyIndexRole).toInt() == index)
            return root->child(i);
    return nullptr;
}

void CVDTlAlloyPage::fillRoot(QTreeWidgetItem *root)
{
    CVDTlAlloyLibrary *set = library();
    const int position = set ? set->PositionOf(root->data(0, kLibraryIdRole).toInt()) : -1;
    // Old children are deleted before a missing library returns, so a root whose library is gone
    // is left empty.
    qDeleteAll(root->takeChildren());
    if (position < 0)
        return;
    const AlloyLibraryEntry &lib = set->Library(position);
    root->setText(0, toQString(fixedFieldText(lib.header.name)));
    for (int i = 0; i < lib.alloyCount(); ++i) {
        auto *child = new QTreeWidgetItem(QStringList{toQString(lib.alloyName(i))});
        child->setData(0, kLibraryIdRole, lib.id);
        child->setData(0, kAlloyIndexRole, i);
        child->setFlags(child->flags() | Qt::ItemIsEditable);
        root->addChild(child);
    }
    // A root once sorted by Sort Library is sorted again after every refill.
    if (root->data(0, kSortedRole).toBool())
        root->sortChildren(0, Qt::AscendingOrder);
}

void CVDTlAlloyPage::refillCurrentRoot()
{
    if (!library())
        return;
    if (QTreeWidgetItem *root = rootOf(library()->GetCurrentId())) {
        // With signals blocked, deleting the children fires no selection handler for dead items;
        // the pointer list is cleared for the same reason.
        const QSignalBlocker blocker(m_tree);
        fillRoot(root);
        m_selectionOrder.clear();
        m_selected.clear();
    }
}

void CVDTlAlloyPage::syncWithLibrarySet()
{
    CVDTlAlloyLibrary *set = library();
    const QSignalBlocker blocker(m_tree);
    // The blocker and m_syncing together keep onCurrentItemChanged from selecting a library while
    // roots are added and removed.
    m_syncing = true;
    if (!set || !set->IsLibraryLoaded()) {
        ResetTree();
        m_syncing = false;
        return;
    }
    // Goes backwards so removing a root does not shift the indexes still to be visited.
    for (int i = m_tree->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *root = m_tree->topLevelItem(i);
        if (set->PositionOf(root->data(0, kLibraryIdRole).toInt()) < 0)
            delete m_tree->takeTopLevelItem(i);
    }
    for (int position = 0; position < set->LibraryCount(); ++position) {
        const AlloyLibraryEntry &lib = set->Library(position);
        QTreeWidgetItem *root = rootOf(lib.id);
        // An existing root is kept with its children and sort flag, and only its text is
        // refreshed; new roots are inserted at their library's position and filled.
        if (!root) {
            root = new QTreeWidgetItem;
            root->setData(0, kLibraryIdRole, lib.id);
            root->setData(0, kAlloyIndexRole, -1);
            root->setFlags(root->flags() | Qt::ItemIsEditable);
            m_tree->insertTopLevelItem(position, root);
            fillRoot(root);
            root->setExpanded(true);
        }
        root->setText(0, toQString(fixedFieldText(lib.header.name)));
    }
    m_selectionOrder.clear();
    m_selected.clear();
    m_tree->clearSelection();
    if (QTreeWidgetItem *current = rootOf(set->GetCurrentId())) {
        m_tree->setCurrentItem(current);
        current->setSelected(true);
    }
    m_syncing = false;
}

bool CVDTlAlloyPage::selectLibraryOfItem(QTreeWidgetItem *item)
{
    CVDTlAlloyLibrary *set = library();
    if (!set || !item)
        return false;
    // rootOfItem lets a root or an alloy select its library by the root's id.
    const int id = rootOfItem(item)->data(0, kLibraryIdRole).toInt();
    if (!set->SelectLibraryById(id))
        return false;
    emit titleChanged(toQString(set->GetLibraryName()));
    return true;
}

void CVDTlAlloyPage::onCurrentItemChanged(QTreeWidgetItem *item)
{
    if (m_syncing || !item || !library() || !library()->IsLibraryLoaded())
        return;
    if (!selectLibraryOfItem(item))
        return;
    // The alloy index stored in the item is sent, not its row; -1 stands for the library itself.
    emit showAlloy(isRoot(item) ? -1 : item->data(0, kAlloyIndexRole).toInt());
}

void CVDTlAlloyPage::onSelectionChanged()
{
    const auto selected = m_tree->selectedItems();
    // Items gathered keep the order in which they were chosen.
    std::erase_if(m_selectionOrder, [&selected](QTreeWidgetItem *i) { return !selected.contains(i); });
    for (QTreeWidgetItem *item : selected)
        if (std::find(m_selectionOrder.begin(), m_selectionOrder.end(), item) == m_selectionOrder.end())
            m_selectionOrder.push_back(item);
    // Once more than one item is gathered, roots are deselected with signals blocked, so this
    // handler does not run again for it.
    if (m_selectionOrder.size() > 1) {
        const QSignalBlocker blocker(m_tree);
        for (QTreeWidgetItem *item : selected)
            if (isRoot(item))
                item->setSelected(false);
        std::erase_if(m_selectionOrder, [this](QTreeWidgetItem *i) { return isRoot(i); });
    }
    m_selected.clear();
    for (QTreeWidgetItem *item : m_selectionOrder)
        if (!isRoot(item))
            m_selected.push_back(item->data(0, kAlloyIndexRole).toInt());
}

void CVDTlAlloyPage::updateMenus()
{
    CVDTlAlloyLibrary *set = library();
    const bool copied = set && set->m_bCopied;
    // Positions follow the lists in the constructor: root 1 is Paste Alloy, child 3 is Paste, root
    // 5 is Close Library; both pastes need something copied.
    m_rootMenu->actions().at(1)->setEnabled(copied);
    m_childMenu->actions().at(3)->setEnabled(copied);
    m_rootMenu->actions().at(5)->setEnabled(set && set->IsLibraryLoaded());
}

void CVDTlAlloyPage::onContextMenu(const QPoint &at)
{
    QTreeWidgetItem *item = m_tree->itemAt(at);
    if (!item || item->text(0).isEmpty())
        return;
    updateMenus();
    const QPoint global = m_tree->viewport()->mapToGlobal(at);
    if (isRoot(item)) {
        // The "No Library" root still gets its menu, so Add Library works there.
        if (library() && library()->IsLibraryLoaded())
            selectLibraryOfItem(item);
        if (QAction *chosen = m_rootMenu->exec(global))
            runRootCommand(item, chosen->text());
        return;
    }
    if (!library())
        return;
    selectLibraryOfItem(item);
    // Right-clicking an alloy inside a gathered selection keeps the selection and disables Rename;
    // any other right-click makes that alloy the only one selected.
    const bool gathered = item->isSelected() && m_selected.size() > 1;
    m_childRename->setEnabled(!gathered);
    if (!gathered) {
        m_tree->clearSelection();
        m_tree->setCurrentItem(item);
        item->setSelected(true);
    }
    QAction *chosen = m_childMenu->exec(global);
    // Rename is enabled again once the menu closes, whatever was chosen.
    m_childRename->setEnabled(true);
    if (chosen)
        runChildCommand(item, chosen->text());
}

void CVDTlAlloyPage::runRootCommand(QTreeWidgetItem *item, const QString &command)
{
    if (command == QLatin1String("Add Library")) {
        emit addLibraryRequested();
        return;
    }
    CVDTlAlloyLibrary *set = library();
    // rootOf returns null for id 0, so this also catches the placeholder root.
    if (!set || !set->IsLibraryLoaded() || rootOf(item->data(0, kLibraryIdRole).toInt()) != item) {
        // The "No Library" root: nothing to add to or close.
        if (command == QLatin1String("New Alloy"))
            m_prompter.show(PromptIcon::Warning, msg::kLibraryNotLoaded);
        return;
    }
    selectLibraryOfItem(item);
    if (command == QLatin1String("New Alloy"))
        addAlloys(false, true);
    else if (command == QLatin1String("Paste Alloy"))
        addAlloys(true, false);
    else if (command == QLatin1String("Sort Library")) {
        // The flag makes fillRoot sort this root again after later refills.
        item->setData(0, kSortedRole, true);
        item->sortChildren(0, Qt::AscendingOrder);
    } else if (command == QLatin1String("Rename Library"))
        m_tree->editItem(item);
    else if (command == QLatin1String("Close Library"))
        emit closeLibraryRequested();
}

void CVDTlAlloyPage::runChildCommand(QTreeWidgetItem *item, const QString &command)
{
    if (!library() || !library()->IsLibraryLoaded() || isRoot(item))
        return;
    selectLibraryOfItem(item);
    if (command == QLatin1String("Rename"))
        m_tree->editItem(item);
    else if (command == QLatin1String("Delete"))
        deleteAlloys(item);
    else if (command == QLatin1String("Copy"))
        copySelection(item);
    else if (command == QLatin1String("Cut")) {
        // Copy runs before delete so it reads the indexes before they are removed.
        copySelection(item);
        deleteAlloys(item);
    } else if (command == QLatin1String("Paste"))
        addAlloys(true, true);
}

void CVDTlAlloyPage::InsertNewAlloy()
{
    CVDTlAlloyLibrary *set = library();
    if (!set)
        return;
    if (!set->IsLibraryLoaded()) {
        m_prompter.show(PromptIcon::Warning, msg::kLibraryNotLoaded);
        return;
    }
    addAlloys(false, true);
}

// Dereferences library() without a check; every caller has already found a loaded set.
void CVDTlAlloyPage::addAlloys(bool paste, bool selectLast)
{
    CVDTlAlloyLibrary &set = *library();
    std::vector<int> added;
    if (paste) {
        added = PasteAlloys(set);
    } else if (const int index = AddNewAlloy(set); index >= 0) {
        added.push_back(index);
    }
    // Refilled even when nothing was added, so the tree matches the set either way.
    refillCurrentRoot();
    if (added.empty())
        return;
    if (QTreeWidgetItem *last = alloyItem(set.GetCurrentId(), added.back())) {
        m_tree->scrollToItem(last);
        m_tree->clearSelection();
        // Making the item current fires onCurrentItemChanged, which shows the alloy; a paste from
        // the root menu only scrolls to it.
        if (selectLast)
            m_tree->setCurrentItem(last);
    }
}

void CVDTlAlloyPage::copySelection(QTreeWidgetItem *item)
{
    std::vector<int> indexes = m_selected;
    // With no gathered selection, only the clicked alloy is copied.
    if (indexes.size() < 2)
        indexes = {item->data(0, kAlloyIndexRole).toInt()};
    CopyAlloys(*library(), indexes);
    updateMenus();
}

void CVDTlAlloyPage::deleteAlloys(QTreeWidgetItem *item)
{
    CVDTlAlloyLibrary &set = *library();
    const int libraryId = set.GetCurrentId();
    // The multi-delete runs only when the clicked alloy belongs to the gathered selection;
    // otherwise only the clicked alloy is deleted.
    if (m_selected.size() > 1 && item->isSelected()) {
        if (m_prompter.ask(PromptIcon::Question, PromptButtons::YesNo, msg::kDeleteTheseAlloys) != PromptAnswer::Yes)
            return;
        DeleteAlloys(set, m_selected);
        refillCurrentRoot();
        // After the multi-delete, the library's root becomes current and the alloy view is
        // cleared.
        m_tree->setCurrentItem(rootOf(libraryId));
        emit showAlloy(-1);
        return;
    }
    const int index = item->data(0, kAlloyIndexRole).toInt();
    const std::string name = set.GetAlloyName(index);
    if (m_prompter.ask(PromptIcon::Question, PromptButtons::YesNo, formatText(msg::kDeleteAlloy, name.c_str()))
        != PromptAnswer::Yes)
        return;
    if (!set.DeleteAlloy(index))
        return;
    refillCurrentRoot();
    emit alloyDeleted(index);
}

void CVDTlAlloyPage::endLabelEdit(QTreeWidgetItem *item, const QString &typed)
{
    CVDTlAlloyLibrary *set = library();
    if (!set || !item || !selectLibraryOfItem(item))
        return;
    const bool root = isRoot(item);
    const int index = root ? -1 : item->data(0, kAlloyIndexRole).toInt();
    // Roots are renamed as the library and alloys as the alloy; index -1 tells RenameItem which
    // one it is.
    const std::string oldLabel = root ? set->GetLibraryName() : set->GetAlloyName(index);
    std::string newLabel = fromQString(typed);
    if (newLabel.empty()) {
        m_prompter.show(PromptIcon::Warning, msg::kEmptyStringNotAllowedLower);
        return;
    }
    // A change in letter case only skips the name-exists and length checks; text that is exactly
    // the same renames nothing.
    if (equalsNoCase(newLabel, oldLabel)) {
        if (newLabel != oldLabel && set->RenameItem(oldLabel, newLabel, index)) {
            item->setText(0, toQString(newLabel));
            if (root)
                emit titleChanged(toQString(newLabel));
        }
        return;
    }
    if (set->FindAlloy(newLabel) >= 0) {
        m_prompter.show(PromptIcon::Warning, msg::kAlloyNameExists);
        return;
    }
    // Leading blanks and tabs are removed only after the duplicate check; for example "  316L"
    // becomes "316L".
    newLabel = newLabel.substr(std::min(newLabel.find_first_not_of(" \t"), newLabel.size()));
    // Library names are recognized by their extension, not by being a root; for example renaming
    // "mylib.alb" is held to the library name limit.
    if (containsLibraryExtension(oldLabel) || containsLibraryExtension(newLabel)) {
        if (newLabel.size() > static_cast<std::size_t>(kLibraryNameLength)) {
            m_prompter.show(PromptIcon::Warning, formatText(msg::kLibraryNameTooLong, kLibraryNameLength));
            return;
        }
    } else if (newLabel.size() > static_cast<std::size_t>(kAlloyNameLength)) {
        m_prompter.show(PromptIcon::Warning, formatText(msg::kAlloyNameTooLong, kAlloyNameLength));
        return;
    }
    if (!set->RenameItem(oldLabel, newLabel, index))
        return;
    item->setText(0, toQString(newLabel));
    if (root) {
        emit titleChanged(toQString(newLabel));
        emit showAlloy(-1);
    } else {
        emit showAlloy(index);
    }
}

void CVDTlAlloyPage::LocateAlloy(int index)
{
    CVDTlAlloyLibrary *set = library();
    if (!set || !set->IsLibraryLoaded()) {
        m_prompter.show(PromptIcon::Warning, formatText(msg::kLibraryNotLoadedCapitalN, 21));
        return;
    }
    // An index above the alloy count is refused with a warning; an index that no item carries
    // leaves the tree unchanged.
    if (index > set->GetAlloyCount()) {
        m_prompter.show(PromptIcon::Warning, msg::kAlloyIndexTooBig);
        return;
    }
    if (QTreeWidgetItem *item = alloyItem(set->GetCurrentId(), index)) {
        m_tree->clearSelection();
        // Making the item current fires onCurrentItemChanged, which selects the library and shows
        // the alloy.
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
    }
}
