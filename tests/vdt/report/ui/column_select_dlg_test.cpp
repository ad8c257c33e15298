/*
 * Drives CColumnSelectDlg through Qt Test with real keys and mouse events. OpenReport writes a
 * one-reading file with two data fields and three or more results and opens it in a CReportDoc.
 * The dialog lists seven fixed reading items, then those fields and results, and checks the names
 * it is given. The tests cover checking items singly and by group, reordering by drag and drop,
 * even in a list scrolled to its end, and the shown and hidden names it reports on accept. With
 * its apply box checked, those hidden names are also stored in the profile. The helpers read item
 * texts and check states and drag between item centres in viewport coordinates.
 */
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/report_list_model.h"
#include "vdt/report/report_settings.h"
#include "vdt/report/ui/column_select_dlg.h"

#include <QCheckBox>
#include <QListWidget>
#include <QScrollBar>

namespace {

// A report document of a file with data fields "Sample" and "Operator" and results "Fe",
// "Ni" and "Cu".
struct OpenReport {
    MemoryProfile profile;
    ScriptedPrompter prompter;
    TempDir dir;
    CReportListModel list;
    // Declared after profile and prompter, which it holds by reference, so both already exist when
    // it is built.
    CReportDoc doc{profile, prompter};

    // moreResults: results after "Cu", for a list as long as an alloy file's.
    explicit OpenReport(const std::vector<std::string> &moreResults = {})
    {
        SyntheticReading r = sampleReading(1);
        // Cu follows the Fe and Ni results of the sample reading, giving the list "Fe", "Ni", "Cu"
        // in that order.
        r.results.push_back({"Cu", 0.2f, 0.01f, 3.0f});
        for (const auto &name : moreResults)
            r.results.push_back({name, 0.1f, 0.01f, 3.0f});
        ReadingFileBuilder file(5.0f);
        file.add(r);
        doc.SetReportList(&list);
        doc.OnOpenDocument({file.writeTo(dir.file("run.vdt")).string(), -1});
    }
};

QStringList itemTexts(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QStringList checkedTexts(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            texts << list->item(i)->text();
    return texts;
}

QListWidgetItem *itemNamed(QListWidget *list, const QString &text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    // Gives the first exact match, or nullptr when no item has the text.
    return found.isEmpty() ? nullptr : found.front();
}

QPoint centreOf(QListWidget *list, const QString &text)
{
    return list->visualItemRect(itemNamed(list, text)).center();
}

// The results of an alloy file, after "Cu": with them the dialog offers 61 names, more
// than its list shows at once.
const std::vector<std::string> kMoreResults{"Cr", "Mn", "Mo", "Ti", "V",  "W",  "Co", "Nb", "Ta", "Zr", "Hf", "Al", "Si",
                                            "P",  "S",  "Sn", "Sb", "Pb", "Bi", "Zn", "Ag", "Au", "Pt", "Pd", "Rh", "Ru",
                                            "Re", "Ir", "Os", "Se", "As", "Ga", "Ge", "Cd", "In", "Te", "Mg", "Ca", "K",
                                            "Cl", "Sc", "Y",  "La", "Ce", "Nd", "U",  "Th", "Hg", "Tl"};

// Drags the item named `dragged` with the mouse and lets go over the item named `onto`.
bool drag(QListWidget *list, const QString &dragged, const QString &onto)
{
    QWidget *viewport = list->viewport();
    const QPoint from = centreOf(list, dragged);
    const QPoint to = centreOf(list, onto);
    // An item scrolled out of view has its centre outside the viewport. Returning false there
    // makes the caller's QVERIFY fail instead of dropping at a wrong spot.
    if (!viewport->rect().contains(from) || !viewport->rect().contains(to))
        return false;
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A short first move of 10 pixels toward the target starts the drag before the pointer jumps
    // to the drop point.
    QTest::mouseMove(viewport, from + QPoint(0, from.y() > to.y() ? -10 : 10));
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    return true;
}

} // namespace

class ColumnSelectDlgTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheReportsColumnsChecked()
    {
        OpenReport report;
        CColumnSelectDlg dialog({"Index", "Reading No", "Time", "Fe", "Cu"}, &report.doc, report.profile,
                                report.prompter);
        dialog.show();
        // The seven fixed reading items come first, then Sample and Operator, then the results: 12
        // in all.
        QCOMPARE(itemTexts(dialog.list()), (QStringList{"Index", "Reading No", "Time", "Duration", "Type", "Units",
                                                        "Sequence", "Sample", "Operator", "Fe", "Ni", "Cu"}));
        QCOMPARE(checkedTexts(dialog.list()), (QStringList{"Index", "Reading No", "Time", "Fe", "Cu"}));
        // No group box is checked, since none of the three groups is fully checked.
        QVERIFY(!dialog.groupBox(kColumnGroupReading)->isChecked());
        QVERIFY(!dialog.groupBox(kColumnGroupDataField)->isChecked());
        QVERIFY(!dialog.groupBox(kColumnGroupResult)->isChecked());
        QVERIFY(report.prompter.prompts().empty());

        // "Time" cannot be unchecked, with the keyboard or otherwise.
        dialog.list()->setFocus();
        dialog.list()->setCurrentItem(itemNamed(dialog.list(), "Time"));
        // Space toggles the current item. Time stays checked, while Ni, unchecked until now,
        // becomes checked.
        QTest::keyClick(dialog.list(), Qt::Key_Space);
        QCOMPARE(itemNamed(dialog.list(), "Time")->checkState(), Qt::Checked);
        dialog.list()->setCurrentItem(itemNamed(dialog.list(), "Ni"));
        QTest::keyClick(dialog.list(), Qt::Key_Space);
        QCOMPARE(itemNamed(dialog.list(), "Ni")->checkState(), Qt::Checked);

        // A group box checks its whole group, and clears it again but for Time.
        clickCheckBox(dialog.groupBox(kColumnGroupReading));
        QVERIFY(checkedTexts(dialog.list()).contains("Sequence"));
        clickCheckBox(dialog.groupBox(kColumnGroupReading));
        // After the second click, Index and Time are still checked among the reading items, and
        // Ni's earlier check remains.
        QCOMPARE(checkedTexts(dialog.list()), (QStringList{"Index", "Time", "Fe", "Ni", "Cu"}));
    }

    void draggingAnItemMovesItAndOkReportsTheOrder()
    {
        OpenReport report;
        CColumnSelectDlg dialog({"Index", "Reading No", "Time", "Fe", "Cu"}, &report.doc, report.profile,
                                report.prompter);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget *viewport = dialog.list()->viewport();
        const QPoint from = centreOf(dialog.list(), "Cu");
        const QPoint to = centreOf(dialog.list(), "Index");
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, from - QPoint(0, 10));
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        // Dropped upwards onto Index, Cu goes in front of it and keeps its check.
        QCOMPARE(itemTexts(dialog.list()).first(), QStringLiteral("Cu"));
        QCOMPARE(itemNamed(dialog.list(), "Cu")->checkState(), Qt::Checked);

        // Released outside the list: nothing moves.
        const QStringList order = itemTexts(dialog.list());
        const QPoint ni = centreOf(dialog.list(), "Ni");
        QTest::mousePress(viewport, Qt::LeftButton, {}, ni);
        QTest::mouseMove(viewport, ni - QPoint(0, 20));
        // The release point lies outside the viewport, so the order taken just before is
        // unchanged.
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(-30, -30));
        QCOMPARE(itemTexts(dialog.list()), order);

        clickCheckBox(dialog.applyGlobalBox());
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Shown names are the checked items in list order. Hidden names are the unchecked ones, in
        // list order too.
        QCOMPARE(dialog.shownNames(), (CStringArrayEx{"Cu", "Index", "Reading No", "Time", "Fe"}));
        QCOMPARE(dialog.hiddenNames(),
                 (CStringArrayEx{"Duration", "Type", "Units", "Sequence", "Sample", "Operator", "Ni"}));
        QCOMPARE(readGlobalHiddenColumns(report.profile), dialog.hiddenNames());
    }

    // An alloy file offers some sixty names, more than the list shows at once. Scrolled
    // down, the item goes where it is dropped, not to the end of the list: upwards in front
    // of the item under the pointer, downwards behind it.
    void draggingInAListScrolledToItsEnd()
    {
        OpenReport report(kMoreResults);
        CColumnSelectDlg dialog({"Index", "Reading No", "Time", "Fe", "Cu"}, &report.doc, report.profile,
                                report.prompter);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QListWidget *list = dialog.list();
        // The 12 items of a plain report plus the 49 extra results make 61.
        QCOMPARE(list->count(), 61);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
        QVERIFY(list->verticalScrollBar()->value() > 0);
        int top = 0;
        // Finds the first item whose top edge is inside the scrolled view.
        while (list->visualItemRect(list->item(top)).top() < 0)
            ++top;
        const QString first = list->item(top)->text();
        QStringList expected = itemTexts(list);

        QVERIFY(drag(list, QStringLiteral("Tl"), first));
        // Tl, the last item at 60, dropped upwards onto the first visible item, goes in front of
        // it at index top.
        expected.move(60, top);
        QCOMPARE(itemTexts(list), expected);

        QVERIFY(drag(list, first, QStringLiteral("Hg")));
        // Hg moved from 59 to 60 after the last move, and first now sits at top+1. Taking first
        // out moves Hg back to 59, and dropped downwards, first lands behind Hg at 60.
        expected.move(top + 1, 60);
        QCOMPARE(itemTexts(list), expected);
    }

    void withoutADocumentOnlyTheFixedItems()
    {
        MemoryProfile profile;
        ScriptedPrompter prompter;
        CColumnSelectDlg dialog({"Index", "Time", "Rdg #"}, nullptr, profile, prompter);
        // Without a document only the seven fixed reading items are listed. A given name matching
        // none of them, like "Rdg #", checks nothing.
        QCOMPARE(dialog.list()->count(), 7);
        QCOMPARE(checkedTexts(dialog.list()), (QStringList{"Index", "Time"}));
    }
};

VDT_GUI_TEST_MAIN(ColumnSelectDlgTest)
#include "column_select_dlg_test.moc"
