/*
 * Drives the alloy tree through the Editor fixture with mouse clicks, context-menu commands and
 * in-place renames, then reads back the tree texts, the selected library and the prompter's
 * messages. Alloy items are addressed as e.item(library, alloy) and library roots as
 * e.root(library). e.library() is the library the frame currently has selected. Answers to
 * confirmation prompts are queued on the prompter before the command that asks.
 */
#include "vdtl_gui_test.h"

#include "common/text.h"
#include "vdtl/messages.h"

#include <QLabel>
#include <QLineEdit>

class AlloyTreeTest : public QObject {
    Q_OBJECT

    static void rename(Editor &e, QTreeWidgetItem *item, const QString &text)
    {
        // editItem opens the delegate's line edit, which openEditor then looks up; a failed
        // QVERIFY here returns from this helper only.
        e.tree()->editItem(item);
        auto *edit = Editor::openEditor(e.tree());
        QVERIFY(edit);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        // The delegate commits and closes its editor through a queued call.
        QCoreApplication::processEvents();
    }

private slots:
    void gatheringStaysInOneLibrary()
    {
        Editor e;
        e.open({"Steels.alb", "Coppers.clb"});
        e.click(e.item(0, 1));
        e.click(e.item(0, 3), Qt::ControlModifier);
        e.click(e.item(0, 0), Qt::ControlModifier);
        // Ctrl-clicks gather indices in the order they were clicked, not sorted.
        QCOMPARE(e.page()->selectedIndices(), (std::vector<int>{1, 3, 0}));
        // An alloy from another library is refused with a message, and the gathered set stays as
        // it was.
        e.click(e.item(1, 0), Qt::ControlModifier);
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{msg::kDifferentLibraries}));
        // A library root cannot join the gathered set.
        e.click(e.root(0), Qt::ControlModifier);
        QVERIFY(!e.root(0)->isSelected());
        QCOMPARE(e.page()->selectedIndices().size(), 3u);

        e.prompter.clear();
        // A Shift range may not cross into another library either; inside one library it selects
        // at least two alloys.
        e.click(e.item(1, 2), Qt::ShiftModifier);
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{msg::kAcrossLibraries}));
        e.click(e.item(0, 4), Qt::ShiftModifier);
        QVERIFY(e.page()->selectedIndices().size() >= 2);
    }

    void deletingActsOnTheItemsChosen()
    {
        Editor e;
        const std::string path = e.dir.file("dup.alb").string();
        {
            ScriptedPrompter quiet;
            CVDTlAlloyLibrary set(quiet);
            set.NewLibrary("dup.alb");
            // Two names that differ only in case check that Delete acts on the item clicked, not
            // on the first name that matches.
            for (const char *name : {"Steel", "STEEL", "C", "D", "E", "F"})
                set.AddAlloy(makeAlloy(name));
            QVERIFY(set.StoreFile(path));
        }
        e.files.answer(path);
        e.frame()->runCommand(CMainFrame::OpenLibrary);

        e.prompter.answer(PromptAnswer::Yes);
        e.contextCommand(e.item(0, 1), QStringLiteral("Delete"));
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{formatText(msg::kDeleteAlloy, "STEEL")}));
        QCOMPARE(e.childTexts(0), (QStringList{"Steel", "C", "D", "E", "F"}));
        QCOMPARE(e.library().GetAlloyName(0), std::string("Steel"));

        // A gathered set goes whole, whatever the order it was chosen in.
        e.prompter.clear();
        // F, C and E are gathered. Delete on E, one of them, removes all three and asks once.
        e.click(e.item(0, 4));
        e.click(e.item(0, 1), Qt::ControlModifier);
        e.click(e.item(0, 3), Qt::ControlModifier);
        QCOMPARE(e.page()->selectedIndices(), (std::vector<int>{4, 1, 3}));
        e.prompter.answer(PromptAnswer::Yes);
        e.contextCommand(e.item(0, 3), QStringLiteral("Delete"));
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{msg::kDeleteTheseAlloys}));
        QCOMPARE(e.childTexts(0), (QStringList{"Steel", "D"}));
        QCOMPARE(e.library().GetAlloyCount(), 2);

        // Cut answered No leaves the alloy where it is, but copied.
        e.prompter.answer(PromptAnswer::No);
        // Cut asks before removing. With No the alloy stays, but its record has still been copied.
        e.contextCommand(e.item(0, 1), QStringLiteral("Cut"));
        QCOMPARE(e.childTexts(0), (QStringList{"Steel", "D"}));
        QVERIFY(e.library().m_bCopied);
    }

    void copyAndPasteBetweenLibraries()
    {
        Editor e;
        e.open({"Steels.alb", "Coppers.clb"});
        e.click(e.item(0, 0));
        e.contextCommand(e.item(0, 0), QStringLiteral("Copy"));
        QVERIFY(e.library().m_bCopied);
        // Pasting onto an alloy of Coppers.clb appends the copy at index 5 with its Cr maximum
        // 2000 (20.00) intact, and marks that library modified.
        e.contextCommand(e.item(1, 1), QStringLiteral("Paste"));
        QCOMPARE(e.childTexts(1).last(), QStringLiteral("304"));
        QCOMPARE(e.library().GetLibraryName(), std::string("Coppers.clb"));
        QCOMPARE(e.library().GetAlloy(5).elements[2].max, 2000);
        QVERIFY(e.library().IsModified());
        // A second paste of the same name gets the suffix _01.
        e.contextCommand(e.root(1), QStringLiteral("Paste Alloy"));
        QCOMPARE(e.childTexts(1).last(), QStringLiteral("304_01"));

        // Sorting reorders the tree items only; the library's records keep their order.
        e.contextCommand(e.root(1), QStringLiteral("Sort Library"));
        QCOMPARE(e.childTexts(1).first(), QStringLiteral("304"));
        QCOMPARE(e.library().GetAlloyName(0), std::string("C11000"));   // the records keep their order
    }

    void renamingChecksTheName()
    {
        Editor e;
        e.open({"Steels.alb"});
        // 20 characters is one more than the 19 allowed.
        rename(e, e.item(0, 0), QStringLiteral("A twenty char name!!"));
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{formatText(msg::kAlloyNameTooLong, 19)}));
        // A name already in the library is refused.
        rename(e, e.item(0, 0), QStringLiteral("316"));
        QCOMPARE(e.prompter.texts().back(), std::string(msg::kAlloyNameExists));
        rename(e, e.item(0, 0), QStringLiteral("Stainless 304"));
        QCOMPARE(e.item(0, 0)->text(0), QStringLiteral("Stainless 304"));
        QCOMPARE(e.library().GetAlloyName(0), std::string("Stainless 304"));
        // An accepted rename reaches the tree item, the record and the element pane.
        QCOMPARE(e.elements()->alloyNameText()->text(), QStringLiteral("Stainless 304"));

        e.prompter.clear();
        // This name is 35 characters, against the 31 allowed for a library name.
        rename(e, e.root(0), QStringLiteral("a-library-name-of-32-characters.alb"));
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{formatText(msg::kLibraryNameTooLong, 31)}));
        // An .slb ending is refused; .clb below is accepted.
        rename(e, e.root(0), QStringLiteral("Renamed.slb"));
        QCOMPARE(e.prompter.texts().back(), std::string(msg::kLibraryNameAlbClb));
        rename(e, e.root(0), QStringLiteral("Renamed.clb"));
        QCOMPARE(e.root(0)->text(0), QStringLiteral("Renamed.clb"));
        QCOMPARE(e.frame()->windowTitle(), QStringLiteral("Renamed.clb - VDTl"));
    }

    void closeLibraryFromTheTree()
    {
        Editor e;
        e.open({"Steels.alb", "Coppers.clb"});
        e.contextCommand(e.root(0), QStringLiteral("Close Library"));
        QCOMPARE(e.tree()->topLevelItemCount(), 1);
        QCOMPARE(e.library().GetLibraryName(), std::string("Coppers.clb"));
        e.contextCommand(e.root(0), QStringLiteral("Close Library"));
        // Closing the last library leaves a placeholder root, and commands that need a library are
        // then refused.
        QCOMPARE(e.root(0)->text(0), QStringLiteral("No Library"));
        e.contextCommand(e.root(0), QStringLiteral("New Alloy"));
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{msg::kLibraryNotLoaded}));
    }
};

VDTL_GUI_TEST_MAIN(AlloyTreeTest)
#include "vdtl_alloy_tree_test.moc"
