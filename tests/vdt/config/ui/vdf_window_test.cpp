// The data-field window under the offscreen platform, driven by mouse and key events:
// the tree's check boxes, renaming, drag and drop, the panes' menus, the clipboard
// between two windows, saving and the pane sizes.

#include "support/temp_dir.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "support/ui/test_shell.h"
#include "vdt/config/messages.h"
#include "vdt/config/ui/vdf_child_frame.h"
#include "vdt/config/ui/vdf_info_view.h"
#include "vdt/config/ui/vdf_list_view.h"
#include "readings/ui/vdf_small_dialogs.h"
#include "vdt/config/ui/vdf_tree_view.h"
#include "vdt/config/vdf_doc.h"
#include "vdt/config/vdf_items.h"
#include "vdt/framework/command_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>

namespace {

// Builds a field that owns one VDF_ENTRY per text, in the order given; required is stored as 1 or
// 0. The returned pointer is moved into a mode's field list.
std::unique_ptr<VDF_FIELD> field(const std::string &name, std::vector<std::string> entries, bool required)
{
    auto f = std::make_unique<VDF_FIELD>();
    f->name = name;
    f->required = required ? 1 : 0;
    for (auto &text : entries) {
        auto e = std::make_unique<VDF_ENTRY>();
        e->text = text;
        f->entries.push_back(std::move(e));
    }
    return f;
}

// Alloy: Heat (H-1, H-2; required), Grade (304, 316); Bulk: Sample.
std::string writePlant(const TempDir &dir, const std::string &name = "plant.vdf")
{
    VdfFile file;
    auto alloy = std::make_unique<VDF_MODE>();
    alloy->name = "Alloy";
    alloy->fields.push_back(field("Heat", {"H-1", "H-2"}, true));
    alloy->fields.push_back(field("Grade", {"304", "316"}, false));
    auto bulk = std::make_unique<VDF_MODE>();
    bulk->name = "Bulk";
    bulk->fields.push_back(field("Sample", {}, false));
    file.modes.push_back(std::move(alloy));
    file.modes.push_back(std::move(bulk));
    // The file name becomes the tree's root text and the window title, so tests pass a name when
    // they need two files or a long or short title.
    const auto path = dir.file(name);
    writeFileBytes(path, writeVdfFile(file));
    return path.string();
}

// Column 0 texts of the item's direct children in order; grandchildren are not included.
QStringList childTexts(QTreeWidgetItem *item)
{
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i)
        texts << item->child(i)->text(0);
    return texts;
}

// Texts of every row of the list, from top to bottom.
QStringList rows(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Center of the item's row in viewport coordinates. A click there selects the item rather than
// toggling its box.
QPoint centerOf(QTreeWidget *tree, QTreeWidgetItem *item)
{
    return tree->visualItemRect(item).center();
}

// Where the style draws an item's check box.
QPoint checkBoxOf(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // The option mirrors an item drawn with a check box, an icon and text, because the style
    // places the indicator from these features, the decoration size and the row rect. A click at
    // the returned point toggles the box instead of only selecting the item.
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.rect = tree->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                      QStyleOptionViewItem::HasDecoration;
    option.decorationSize = tree->iconSize();
    option.text = item->text(0);
    return tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree).center();
}

// The viewport's parent is the scroll area itself, the view that owns the context menu.
bool chooseFromMenu(QWidget *viewport, QPoint pos, const QString &text)
{
    return chooseFromContextMenu(viewport, viewport->parentWidget(), pos, text);
}

// Lists the menu's entries without separators and adds " (off)" to disabled ones, so a greyed "New
// Field" reads "New Field (off)". It deletes the menu, so it must only get menus the caller owns,
// as BuildMenu's are here, and the menu can't be used afterwards.
QStringList menuEntries(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text() + (action->isEnabled() ? "" : " (off)");
    delete menu;
    return texts;
}

} // namespace

// Same per-test setup as the users window: init builds a TestShell and a directory before each
// slot, and cleanup closes every window after it.
class VdfWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestShell> m_shell;
    std::unique_ptr<TempDir> m_dir;

    CVDFChildFrame *open(const std::string &path)
    {
        CVDFChildFrame *frame = CVDFChildFrame::open(*m_shell, path);
        if (frame) {
            // A fixed size of 760 by 520 gives the pane, scroll bar and splitter checks the same
            // geometry in every test. Unlike the users window, the frame is returned even if it is
            // never exposed.
            frame->resize(760, 520);
            [[maybe_unused]] const bool shown = QTest::qWaitForWindowExposed(frame);
        }
        return frame;
    }

private slots:
    void init()
    {
        m_shell = std::make_unique<TestShell>();
        m_dir = std::make_unique<TempDir>();
        m_shell->m_workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_shell->m_workspace));
    }
    void cleanup()
    {
        // Windows with changes are let go without the question.
        for (QMdiSubWindow *sub : m_shell->m_workspace.subWindowList()) {
            if (auto *frame = qobject_cast<CVDFChildFrame *>(sub))
                frame->document()->SetModifiedFlag(false);
            delete sub;
        }
        m_shell.reset();
    }

    void treeShowsTheFileWithRequiredAsCheckBoxes()
    {
        // plant.vdf as written by writePlant: Heat is required and Grade is not.
        CVDFChildFrame *frame = open(writePlant(*m_dir));
        QVERIFY(frame);
        CVDFTreeView *tree = frame->tree();
        QTreeWidgetItem *root = tree->rootItem();
        QCOMPARE(root->text(0), QStringLiteral("plant.vdf"));
        QCOMPARE(frame->windowTitle(), QStringLiteral("plant.vdf"));
        QCOMPARE(childTexts(root), (QStringList{"Alloy", "Bulk"}));
        QTreeWidgetItem *heat = root->child(0)->child(0);
        QCOMPARE(childTexts(root->child(0)), (QStringList{"Heat", "Grade"}));
        QCOMPARE(heat->checkState(0), Qt::Checked);
        QCOMPARE(root->child(0)->child(1)->checkState(0), Qt::Unchecked);
        // The root, the modes and the entries carry no check-state data at all, so only fields get
        // a check box.
        QVERIFY(!root->data(0, Qt::CheckStateRole).isValid());
        QVERIFY(!root->child(0)->data(0, Qt::CheckStateRole).isValid());
        QVERIFY(!heat->child(0)->data(0, Qt::CheckStateRole).isValid());
        // Heat, a required field, is drawn in pure blue.
        QCOMPARE(heat->foreground(0).color(), QColor(0, 0, 255));
        // The root is selected: the list shows the modes.
        QCOMPARE(rows(frame->list()), (QStringList{"Alloy", "Bulk"}));
    }

    // At the pane's default width a long file name shows whole, with a bar to scroll to
    // it, whether the file opens with it or takes it at Save As.
    void aLongRootNameIsShownWhole()
    {
        // Whole means the root's row is wider than its text plus its icon, and the horizontal bar
        // has room to scroll.
        const auto shownWhole = [](CVDFTreeView *tree) {
            QTreeWidgetItem *root = tree->rootItem();
            const int textWidth = tree->fontMetrics().horizontalAdvance(root->text(0));
            return tree->visualItemRect(root).width() > textWidth + tree->iconSize().width() &&
                   tree->horizontalScrollBar()->maximum() > 0;
        };
        CVDFChildFrame *frame = open(writePlant(*m_dir, "Northern Smelter Line 4 Quality Fields.vdf"));
        QVERIFY(frame);
        QVERIFY(shownWhole(frame->tree()));

        // An untitled window takes its name only at Save As. The answer queued in m_files is the
        // path the next file dialog returns, and ".vdf" is added to it, as the root text shows.
        CVDFChildFrame *untitled = open({});
        QCoreApplication::processEvents();
        m_shell->m_files.answer(m_dir->file("Southern Smelter Line 2 Quality Fields").string());
        QVERIFY(untitled->runCommand(cmd::ID_FILE_SAVE_AS));
        QCOMPARE(untitled->tree()->rootItem()->text(0), QStringLiteral("Southern Smelter Line 2 Quality Fields.vdf"));
        // Lets the tree lay out its renamed root before the width check.
        QCoreApplication::processEvents();
        QVERIFY(shownWhole(untitled->tree()));
    }

    void checkBoxAndPropertiesPaneChangeRequired()
    {
        CVDFChildFrame *frame = open(writePlant(*m_dir));
        CVDFTreeView *tree = frame->tree();
        QTreeWidgetItem *grade = tree->rootItem()->child(0)->child(1);
        // Scrolled into view first so the check box rect lies inside the viewport.
        tree->scrollToItem(grade);
        // The click on Grade's box sets required from 0 to 1 and marks the document modified.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, checkBoxOf(tree, grade));
        // The item's record is the document's VDF_FIELD, so changes made in either pane show in it
        // directly.
        auto *record = static_cast<VDF_FIELD *>(CVDFTreeView::vdfItem(grade)->GetRecord());
        QCOMPARE(record->required, std::uint8_t(1));
        QVERIFY(frame->document()->IsModified());

        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centerOf(tree, grade));
        CVDFInfoView *info = frame->info();
        QCOMPARE(info->itemText()->text(), QStringLiteral("Grade"));
        QVERIFY(info->requiredBox()->isChecked());
        // Unchecking Required in the properties pane clears both the record and the tree's box.
        // Incremental goes from 0 to 1 the same way.
        clickCheckBox(info->requiredBox());
        QCOMPARE(record->required, std::uint8_t(0));
        QCOMPARE(grade->checkState(0), Qt::Unchecked);
        clickCheckBox(info->incrementalBox());
        QCOMPARE(record->incremental, std::uint8_t(1));

        // With a mode selected, the Required box is greyed.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centerOf(tree, tree->rootItem()->child(0)));
        QVERIFY(!info->requiredBox()->isEnabled());
    }

    void renamingInPlace()
    {
        CVDFChildFrame *frame = open(writePlant(*m_dir));
        CVDFTreeView *tree = frame->tree();
        tree->expandAll();
        QTreeWidgetItem *alloy = tree->rootItem()->child(0);
        QTreeWidgetItem *heat = alloy->child(0);
        // The first click on an unselected field only selects it.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centerOf(tree, heat));
        QCOMPARE(tree->currentItem(), heat);
        QVERIFY(!tree->findChild<QLineEdit *>());
        // F2 opens the in-place editor on the current item.
        QTest::keyClick(tree, Qt::Key_F2);
        auto *editor = tree->findChild<QLineEdit *>();
        QVERIFY(editor);
        // selectAll makes the typed text replace the old name rather than add to it.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Lot"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The check is retried until the committed name reaches the item.
        QTRY_COMPARE(heat->text(0), QStringLiteral("Lot"));
        QVERIFY(frame->document()->IsModified());

        // An empty name keeps the old one; a mode is never renamed.
        QTest::keyClick(tree, Qt::Key_F2);
        editor = tree->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->clear();
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(heat->text(0), QStringLiteral("Lot"));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centerOf(tree, alloy));
        QTest::keyClick(tree, Qt::Key_F2);
        // Either no line edit or a hidden one counts as no editor for the mode.
        QVERIFY(!tree->findChild<QLineEdit *>() || !tree->findChild<QLineEdit *>()->isVisible());
    }

    void dragAndDropMovesAndRefuses()
    {
        CVDFChildFrame *frame = open(writePlant(*m_dir));
        CVDFTreeView *tree = frame->tree();
        tree->expandAll();
        QTreeWidgetItem *root = tree->rootItem();
        // A drag is a press on one item's center, a move onto the target's center and a release
        // there.
        auto drag = [tree](QTreeWidgetItem *from, QTreeWidgetItem *to) {
            QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, centerOf(tree, from));
            QTest::mouseMove(tree->viewport(), centerOf(tree, to));
            QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, centerOf(tree, to));
        };
        // Heat (with its entries and flag) onto Sample: it follows Sample in Bulk.
        drag(root->child(0)->child(0), root->child(1)->child(0));
        QCOMPARE(childTexts(root->child(0)), (QStringList{"Grade"}));
        QCOMPARE(childTexts(root->child(1)), (QStringList{"Sample", "Heat"}));
        // After the move, Heat is read again from its new place as the second field of Bulk, with
        // both entries and its Checked box. It becomes the current item and no prompt is raised.
        QTreeWidgetItem *heat = root->child(1)->child(1);
        QCOMPARE(childTexts(heat), (QStringList{"H-1", "H-2"}));
        QCOMPARE(heat->checkState(0), Qt::Checked);
        QCOMPARE(tree->currentItem(), heat);
        QCOMPARE(frame->document()->modes()[1]->fields[1]->entries.size(), std::size_t(2));
        QVERIFY(m_shell->m_prompter.texts().empty());

        // Expanded again so the moved Heat's entries have rows to press on.
        tree->expandAll();
        // Three refused drags each raise one prompt, in order. A mode onto a mode gives
        // kModesReordered, an entry onto the root gives kRootNotDropTarget and an entry onto a
        // mode gives kEntriesToModes. The modes stay Alloy then Bulk.
        drag(root->child(0), root->child(1));
        drag(heat->child(0), root);
        drag(heat->child(0), root->child(0));
        QCOMPARE(m_shell->m_prompter.texts(),
                 (std::vector<std::string>{msg::kModesReordered, msg::kRootNotDropTarget, msg::kEntriesToModes}));
        QCOMPARE(childTexts(root), (QStringList{"Alloy", "Bulk"}));
    }

    void newModeFieldsAndTheTwentyFieldLimit()
    {
        CVDFChildFrame *frame = open({});
        CVDFTreeView *tree = frame->tree();
        QCOMPARE(tree->rootItem()->text(0), QStringLiteral("Untitled"));
        QStringList offered;
        // The handler records every mode the dialog offers, then picks the second one with OK.
        whenModal([&offered](QWidget *modal) {
            auto *dialog = qobject_cast<CSelectModeDlg *>(modal);
            for (int i = 0; dialog && i < dialog->modeList()->count(); ++i)
                offered << dialog->modeList()->itemText(i);
            dialog->modeList()->setCurrentIndex(1);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        QVERIFY(chooseFromMenu(tree->viewport(), centerOf(tree, tree->rootItem()), QStringLiteral("New Mode")));
        // The dialog offers 12 mode names, starting with Alloy. Choosing index 1 adds Bulk as the
        // only mode, and the list shows it too.
        QCOMPARE(offered.size(), 12);
        QCOMPARE(offered.front(), QStringLiteral("Alloy"));
        QCOMPARE(childTexts(tree->rootItem()), (QStringList{"Bulk"}));
        QCOMPARE(rows(frame->list()), (QStringList{"Bulk"}));

        QTreeWidgetItem *bulk = tree->rootItem()->child(0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centerOf(tree, bulk));
        // Each "New Field" starts an in-place editor in the list, and Escape leaves the default
        // name. The three fields get "New Field", "New Field (2)" and "New Field (3)", the same in
        // the list and under Bulk in the tree.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(chooseFromMenu(tree->viewport(), centerOf(tree, bulk), QStringLiteral("New Field")));
            QTest::keyClick(frame->list()->findChild<QLineEdit *>(), Qt::Key_Escape);
        }
        QCOMPARE(rows(frame->list()), (QStringList{"New Field", "New Field (2)", "New Field (3)"}));
        QCOMPARE(childTexts(bulk), rows(frame->list()));

        // OnNewField adds the remaining 17 without the menu, bringing Bulk to 20 fields. At that
        // count both the tree's menu and the list's menu, built with no item, grey "New Field".
        for (int i = 3; i < 20; ++i)
            frame->list()->OnNewField();
        QCOMPARE(frame->list()->count(), 20);
        QVERIFY(menuEntries(tree->BuildMenu(bulk, tree)).contains(QStringLiteral("New Field (off)")));
        QVERIFY(menuEntries(frame->list()->BuildMenu(nullptr, frame->list())).contains(QStringLiteral("New Field (off)")));
    }

    void listRenameRefusesASiblingsNameAndDeleteAsksFirst()
    {
        // Selecting Alloy fills the list with its fields.
        CVDFChildFrame *frame = open(writePlant(*m_dir));
        CVDFTreeView *tree = frame->tree();
        QTreeWidgetItem *alloy = tree->rootItem()->child(0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centerOf(tree, alloy));
        CVDFListView *list = frame->list();
        QCOMPARE(rows(list), (QStringList{"Heat", "Grade"}));
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_F2);
        auto *editor = list->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Grade"));
        QTest::keyClick(editor, Qt::Key_Return);
        // Renaming Heat to its sibling's name is refused with a prompt, and the editor opens
        // again, still visible. Escape then leaves both names as they were.
        QTRY_COMPARE(m_shell->m_prompter.texts(), std::vector<std::string>{"The item 'Grade' already exists"});
        QTRY_VERIFY(list->findChild<QLineEdit *>() && list->findChild<QLineEdit *>()->isVisible());
        QTest::keyClick(list->findChild<QLineEdit *>(), Qt::Key_Escape);
        QCOMPARE(rows(list), (QStringList{"Heat", "Grade"}));

        // Earlier texts are cleared, and the two answers are queued for the next two prompts in
        // order: the first delete is cancelled and the second confirmed.
        m_shell->m_prompter.clear();
        m_shell->m_prompter.answer(PromptAnswer::Cancel);
        m_shell->m_prompter.answer(PromptAnswer::Ok);
        list->item(1)->setSelected(true);
        // Cancelled, so both rows stay.
        QVERIFY(chooseFromMenu(list->viewport(), list->visualItemRect(list->item(0)).center(), "Delete"));
        QCOMPARE(rows(list), (QStringList{"Heat", "Grade"}));
        // With all rows selected and the question answered Ok, both fields leave the list, the
        // tree and the document.
        list->selectAll();
        QVERIFY(chooseFromMenu(list->viewport(), list->visualItemRect(list->item(0)).center(), "Delete"));
        QCOMPARE(m_shell->m_prompter.texts(),
                 (std::vector<std::string>{"Do you want to delete the selection'?", "Do you want to delete the selection'?"}));
        QCOMPARE(rows(list), QStringList{});
        QCOMPARE(childTexts(alloy), QStringList{});
        QVERIFY(frame->document()->modes()[0]->fields.empty());
    }

    void copyAndPasteBetweenTwoWindows()
    {
        // Two copies of the plant file that differ only in their names.
        CVDFChildFrame *from = open(writePlant(*m_dir));
        CVDFChildFrame *to = open(writePlant(*m_dir, "other.vdf"));
        CVDFTreeView *source = from->tree();
        source->expandAll();
        QTreeWidgetItem *grade = source->rootItem()->child(0)->child(1);
        source->setFocus();
        QTest::mouseClick(source->viewport(), Qt::LeftButton, {}, centerOf(source, grade));
        // Ctrl+C copies the selected Grade field from the first window.
        QTest::keyClick(source, Qt::Key_C, Qt::ControlModifier);

        // Fields need a mode: on the root the paste is refused.
        CVDFTreeView *target = to->tree();
        target->setFocus();
        // The root of the second tree is current, and a field can't sit on the root, so the paste
        // is refused with kLevelRequiresMode.
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(m_shell->m_prompter.texts(), std::vector<std::string>{msg::kLevelRequiresMode});
        QTreeWidgetItem *bulk = target->rootItem()->child(1);
        QTest::mouseClick(target->viewport(), Qt::LeftButton, {}, centerOf(target, bulk));
        // Pasted onto Bulk, Grade follows Sample and shows no entries. Only the receiving document
        // is modified.
        QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(childTexts(bulk), (QStringList{"Sample", "Grade"}));
        QCOMPARE(childTexts(bulk->child(1)), QStringList{});
        QVERIFY(to->document()->IsModified());
        QVERIFY(!from->document()->IsModified());
    }

    void sortSaveAsAndPaneSizes()
    {
        CVDFChildFrame *frame = open(writePlant(*m_dir));
        CVDFTreeView *tree = frame->tree();
        QTreeWidgetItem *alloy = tree->rootItem()->child(0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centerOf(tree, alloy));
        // Sort on Alloy orders its fields by name, so Heat, Grade becomes Grade, Heat in both the
        // tree and the list.
        QVERIFY(chooseFromMenu(tree->viewport(), centerOf(tree, alloy), QStringLiteral("Sort")));
        QCOMPARE(childTexts(alloy), (QStringList{"Grade", "Heat"}));
        QCOMPARE(rows(frame->list()), (QStringList{"Grade", "Heat"}));

        // The chosen path has no extension. Save As adds ".vdf", names the root and the title
        // after it, puts the full path on the recent list and writes Grade first.
        const std::string chosen = m_dir->file("renamed").string();
        m_shell->m_files.answer(chosen);
        QVERIFY(frame->runCommand(cmd::ID_FILE_SAVE_AS));
        QCOMPARE(tree->rootItem()->text(0), QStringLiteral("renamed.vdf"));
        QCOMPARE(frame->windowTitle(), QStringLiteral("renamed.vdf"));
        QCOMPARE(m_shell->recent, std::vector<std::string>{chosen + ".vdf"});
        VdfFile saved;
        QCOMPARE(readVdfFile(readFileBytes(chosen + ".vdf"), saved), VdfReadStatus::Ok);
        QCOMPARE(saved.modes[0]->fields[0]->name, std::string("Grade"));

        // The sizes are read back after setting, since the splitter may adjust them, and those
        // read-back sizes are what a new window must reuse.
        frame->outerSplitter()->setSizes({260, 500});
        frame->innerSplitter()->setSizes({300, 150});
        const QList<int> outer = frame->outerSplitter()->sizes();
        const QList<int> inner = frame->innerSplitter()->sizes();
        // Closes without a prompt, since Save As left no changes. The reopened window takes the
        // first outer pane's size and the second inner pane's size.
        QVERIFY(frame->close());
        CVDFChildFrame *again = open(writePlant(*m_dir));
        QCOMPARE(again->outerSplitter()->sizes().value(0), outer.value(0));
        QCOMPARE(again->innerSplitter()->sizes().value(1), inner.value(1));
    }

    // The properties pane names the root by the file's new name once it is saved, and
    // keeps showing another item that is selected.
    void savingUnderANameRenamesTheRootInThePropertiesPane()
    {
        // A new window's pane shows "Untitled" for the root, then the saved name once Save As
        // gives it one.
        CVDFChildFrame *frame = open({});
        CVDFTreeView *tree = frame->tree();
        QLineEdit *shown = frame->info()->itemText();
        QCOMPARE(shown->text(), QStringLiteral("Untitled"));
        m_shell->m_files.answer(m_dir->file("first").string());
        QVERIFY(frame->runCommand(cmd::ID_FILE_SAVE_AS));
        QCOMPARE(shown->text(), QStringLiteral("first.vdf"));

        // OK with the dialog's first choice adds one mode.
        whenModal([](QWidget *modal) {
            auto *dialog = qobject_cast<CSelectModeDlg *>(modal);
            QVERIFY(dialog);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        QVERIFY(chooseFromMenu(tree->viewport(), centerOf(tree, tree->rootItem()), QStringLiteral("New Mode")));
        QTreeWidgetItem *mode = tree->rootItem()->child(0);
        // With the mode selected, the pane shows the mode. The next Save As renames the root
        // without changing what the pane shows, and selecting the root then shows the new name.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centerOf(tree, mode));
        QCOMPARE(shown->text(), mode->text(0));
        m_shell->m_files.answer(m_dir->file("second").string());
        QVERIFY(frame->runCommand(cmd::ID_FILE_SAVE_AS));
        QCOMPARE(tree->rootItem()->text(0), QStringLiteral("second.vdf"));
        QCOMPARE(shown->text(), mode->text(0));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, centerOf(tree, tree->rootItem()));
        QCOMPARE(shown->text(), QStringLiteral("second.vdf"));
    }

    void uploadChecksTheTitleFirst()
    {
        // 25 'p' plus ".vdf" is 29 bytes, one over the 28 allowed, so upload stops at the prompt
        // and nothing is sent. 24 plus 4 is exactly 28, which uploads under kUploadDataFields.
        CVDFChildFrame *frame = open(writePlant(*m_dir, std::string(25, 'p') + ".vdf"));
        QVERIFY(frame->runCommand(cmd::ID_TOOLS_UPLOAD));
        QCOMPARE(m_shell->m_prompter.texts(),
                 std::vector<std::string>{"The file name length can not be greater than 28 bytes.\nCurrent Length = 29"});
        QVERIFY(m_shell->uploads.empty());
        CVDFChildFrame *fits = open(writePlant(*m_dir, std::string(24, 'p') + ".vdf"));
        QVERIFY(fits->runCommand(cmd::ID_TOOLS_UPLOAD));
        QCOMPARE(m_shell->uploads.size(), std::size_t(1));
        QCOMPARE(m_shell->uploads[0].first, kUploadDataFields);
    }

    void closingAsksToSaveChanges()
    {
        CVDFChildFrame *frame = open(writePlant(*m_dir));
        frame->tree()->RunCommand(VdfCommand::Delete);   // the root: nothing to delete
        // Deleting nothing leaves the document unmodified.
        QVERIFY(!frame->document()->IsModified());
        QTreeWidgetItem *bulk = frame->tree()->rootItem()->child(1);
        frame->tree()->setCurrentItem(bulk);
        // With Bulk current, Delete removes it and only Alloy is left.
        frame->tree()->RunCommand(VdfCommand::Delete);
        QCOMPARE(childTexts(frame->tree()->rootItem()), QStringList{"Alloy"});
        // Cancel to the save question keeps the window open; Yes then saves and lets it close.
        m_shell->m_prompter.answer(PromptAnswer::Cancel);
        QVERIFY(!frame->close());
        m_shell->m_prompter.answer(PromptAnswer::Yes);
        // The path is read while the frame is still open; the frame is not used after the close.
        const std::string path = frame->document()->GetPathName();
        QVERIFY(frame->close());
        QCOMPARE(m_shell->m_prompter.texts().back(), std::string("Save changes to plant.vdf?"));
        VdfFile saved;
        // Read back, the saved file holds only the one remaining mode.
        readVdfFile(readFileBytes(path), saved);
        QCOMPARE(saved.modes.size(), std::size_t(1));
    }
};

VDT_GUI_TEST_MAIN(VdfWindowTest)
#include "vdf_window_test.moc"
