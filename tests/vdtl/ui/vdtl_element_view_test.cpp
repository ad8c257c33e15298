/*
 * Exercises the element pane: the table of element bounds for the selected alloy, its in-place
 * cell editor, and the version and sources fields. Each test opens sample libraries through the
 * Editor fixture and shows the frame, so that clicks land on visible widgets. It then selects an
 * alloy in the tree and edits cells, checking both the record in the library and the text the pane
 * shows. Messages go through the fixture's prompter, whose queued answers also steer the exit
 * prompts.
 */
#include "vdtl_gui_test.h"

#include "common/text.h"
#include "vdtl/messages.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>

class ElementViewTest : public QObject {
    Q_OBJECT

    // Double-clicks a cell, types into the in-place edit and ends it with key.
    static void editCell(Editor &e, int row, int column, const QString &text, Qt::Key key = Qt::Key_Return)
    {
        QTableWidget *list = e.elements()->elementList();
        const QRect cell = list->visualRect(list->model()->index(row, column));
        // The single click makes the cell current and the double click opens its editor, which
        // takes at most 7 characters.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        auto *edit = Editor::openEditor(list);
        QVERIFY(edit);
        QCOMPARE(edit->maxLength(), 7);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, key);
        // The delegate commits and closes its editor through a queued call.
        QCoreApplication::processEvents();
    }

private slots:
    void valuesTypedInPlace()
    {
        Editor e;
        e.open({"Steels.alb"});
        e.frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.frame()));
        e.click(e.item(0, 0));   // 304: Cr 18.00 to 20.00
        QTableWidget *list = e.elements()->elementList();
        QCOMPARE(Editor::cell(list, 2, 1), QStringLiteral("18.00"));
        QCOMPARE(list->horizontalHeaderItem(1)->text(), QStringLiteral("Min"));
        QVERIFY(!e.library().IsModified());

        // Typed values are cut to hundredths, so 12.345 is stored as 1234. The cell keeps the
        // typed value rounded to 12.35 until the alloy is shown again.
        editCell(e, 2, 1, QStringLiteral("12.345"));
        QCOMPARE(e.library().GetAlloy(0).elements[2].min, 1234);
        QCOMPARE(Editor::cell(list, 2, 1), QStringLiteral("12.35"));
        QVERIFY(e.library().IsModified());

        editCell(e, 2, 2, QStringLiteral("100.01"));
        // A value above 100.00 is refused, and the stored maximum stays 2000 (20.00).
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{"Element Concentration cannot be more than 100.00"}));
        QCOMPARE(e.library().GetAlloy(0).elements[2].max, 2000);
        // A minimum of 25 above the maximum of 20.00 is refused, and the cell goes back to the
        // last accepted text.
        editCell(e, 2, 1, QStringLiteral("25"));
        QCOMPARE(e.prompter.texts().back(), std::string(msg::kMinimumAboveMaximum));
        QCOMPARE(Editor::cell(list, 2, 1), QStringLiteral("12.35"));

        // Esc stores nothing.
        editCell(e, 6, 2, QStringLiteral("50"), Qt::Key_Escape);
        QCOMPARE(e.library().GetAlloy(0).elements[6].max, 1050);

        e.click(e.item(0, 1));
        e.click(e.item(0, 0));
        // Showing the alloy again reads the record, so the cell now shows the stored 12.34.
        QCOMPARE(Editor::cell(list, 2, 1), QStringLiteral("12.34"));
    }

    // Closing the window, No for the first library and Cancel for the second: the first
    // library is gone, and the view no longer offers its alloy for editing, since the
    // cells would then write into the same record of the library left open.
    void anEditAfterCancelledExitStaysInItsOwnLibrary()
    {
        Editor e;
        e.open({"Steels.alb", "Coppers.clb"});
        e.frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.frame()));
        QTableWidget *list = e.elements()->elementList();
        e.click(e.item(1, 1));   // C17200: Cu 97.00 to 98.50
        // Editing an alloy in each library leaves both with changes, so closing asks about each in
        // turn.
        editCell(e, 7, 2, QStringLiteral("98.6"));
        e.click(e.item(0, 0));   // 304: Cr 18.00 to 20.00
        editCell(e, 2, 1, QStringLiteral("17"));
        QCOMPARE(e.elements()->alloyNameText()->text(), QStringLiteral("304"));
        // Every bound of every copper alloy, to see that none changes.
        auto bounds = [&e](int position) {
            std::vector<int> all;
            for (const ALLOY_RECORD &a : e.library().Library(position).alloys)
                for (const auto &range : a.elements)
                    all.insert(all.end(), {range.min, range.max});
            return all;
        };
        // Taken before the exit. After it Coppers.clb moves to position 0, which is where it is
        // compared.
        const std::vector<int> coppers = bounds(1);

        e.prompter.answer(PromptAnswer::No);
        e.prompter.answer(PromptAnswer::Cancel);
        // No closes the first library without saving. Cancel on the second stops the close, so
        // close() returns false and one library stays.
        QVERIFY(!e.frame()->close());
        QCOMPARE(e.tree()->topLevelItemCount(), 1);
        QCOMPARE(e.library().GetLibraryName(), std::string("Coppers.clb"));

        // The user goes on editing the Cr maximum the pane showed.
        if (list->rowCount() > 2 && list->columnCount() > 2)
            editCell(e, 2, 2, QStringLiteral("25"));
        QVERIFY(bounds(0) == coppers);
        // Once its alloy's library is gone, the pane shows the none text and has no rows.
        QCOMPARE(e.elements()->alloyNameText()->text(), QString::fromLatin1(msg::kNone));
        QCOMPARE(list->rowCount(), 0);

        // Its own alloys are edited as before.
        e.click(e.item(0, 0));
        // After a fresh selection, edits work again: 0.5 is stored as 50 hundredths.
        editCell(e, 2, 2, QStringLiteral("0.5"));
        QCOMPARE(e.library().GetAlloy(0).elements[2].max, 50);
    }

    void superAlloyValuesAreLeftAloneWhenUnchanged()
    {
        Editor e;
        e.open({"Superalloys.slb"});
        e.frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.frame()));
        e.click(e.item(0, 2));   // Inconel 718: Fe 18.456
        QTableWidget *list = e.elements()->elementList();
        // A super alloy has a single value column besides the symbol.
        QCOMPARE(list->columnCount(), 2);
        QCOMPARE(Editor::cell(list, 4, 1), QStringLiteral("18.46"));
        // Retyping the shown text leaves the full 18.456 stored and the library unmodified.
        editCell(e, 4, 1, QStringLiteral("18.46"));
        QCOMPARE(e.library().GetSuperAlloy(2).values[4], 18.456f);
        QVERIFY(!e.library().IsModified());
        // Super-alloy values have no 100 limit, so 150 is taken without a message.
        editCell(e, 4, 1, QStringLiteral("150"));
        QCOMPARE(e.library().GetSuperAlloy(2).values[4], 150.0f);
        QVERIFY(e.prompter.texts().empty());
    }

    void versionAndSources()
    {
        Editor e;
        e.open({"Steels.alb"});
        e.frame()->show();
        QVERIFY(QTest::qWaitForWindowExposed(e.frame()));
        QCOMPARE(e.elements()->versionText()->text(), QStringLiteral("4.00"));
        QTest::mouseClick(e.elements()->versionText(), Qt::LeftButton);
        QLineEdit *version = e.elements()->versionEdit();
        QVERIFY(version->isVisible());
        // The version edit takes at most four characters, and 5.1 is shown and stored as 5.10.
        QCOMPARE(version->maxLength(), 4);
        version->selectAll();
        QTest::keyClicks(version, QStringLiteral("5.1"));
        QTest::keyClick(version, Qt::Key_Return);
        QCOMPARE(e.elements()->versionText()->text(), QStringLiteral("5.10"));
        QCOMPARE(e.library().GetVersionText(), std::string("5.10"));

        e.click(e.item(0, 11));   // Carbon Steel: no sources
        QCOMPARE(e.elements()->sourcesText()->text(), QStringLiteral("NOSOURCE"));
        QTest::mouseClick(e.elements()->sourcesText(), Qt::LeftButton);
        QListWidget *sources = e.elements()->sourcesList();
        QVERIFY(sources->isVisible());
        // Clicking entries 2 and 4 gives sources 0x0A; the label then lists each chosen name
        // followed by a blank.
        for (int entry : {2, 4})
            QTest::mouseClick(sources->viewport(), Qt::LeftButton, {}, sources->visualItemRect(sources->item(entry)).center());
        // A click outside the list hides it, and QTRY_VERIFY waits until it is hidden.
        QTest::mouseClick(e.elements()->elementList()->viewport(), Qt::LeftButton);
        QTRY_VERIFY(!sources->isVisible());
        QCOMPARE(e.library().GetAlloy(11).sources, 0x0A);
        QCOMPARE(e.elements()->sourcesText()->text(), QStringLiteral("CD109 XRTUBE "));
    }
};

VDTL_GUI_TEST_MAIN(ElementViewTest)
#include "vdtl_element_view_test.moc"
