/*
 * GUI tests that drive the editor's search page with simulated keys and clicks and check the
 * result list. With no library loaded, a name search shows only a message entry. After Steels.alb
 * is opened, searches by name and by composition fill the list. Clicking a result chooses that
 * alloy, selects it in the tree and enables Locate. The results helper reads the list's rows so
 * each check compares a whole list.
 */
#include "vdtl_gui_test.h"

#include "vdtl/messages.h"
#include "vdtl/ui/search_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

class SearchPageTest : public QObject {
    Q_OBJECT

    static QStringList results(CVDTlSearchPage *page)
    {
        // Collects each row's text in list order, so a comparison checks order as well as content.
        QStringList texts;
        for (int i = 0; i < page->results()->count(); ++i)
            texts << page->results()->item(i)->text();
        return texts;
    }

private slots:
    void searchesByNameAndLocatesTheChoice()
    {
        Editor e;
        CVDTlSearchPage *page = e.frame()->GetLeftView()->searchPage();
        e.frame()->GetLeftView()->setCurrentWidget(page);
        // A name search made before any library is open gives a single message row rather than an
        // empty list.
        QTest::keyClicks(page->nameDialog()->edit(), QStringLiteral("3"));
        QTest::keyClick(page->nameDialog()->edit(), Qt::Key_Return);
        QCOMPARE(results(page), (QStringList{msg::kSearchLibraryNotLoaded}));

        e.open({"Steels.alb"});
        e.frame()->GetLeftView()->setCurrentWidget(page);
        QVERIFY(!e.frame()->action(CMainFrame::Locate)->isEnabled());
        // Clicking Search lists six alloys in the order shown, and the count label agrees with
        // that number.
        QTest::mouseClick(page->searchButton(), Qt::LeftButton);
        QCOMPARE(results(page), (QStringList{"304", "304L", "316", "321", "347", "430"}));
        QCOMPARE(page->countText()->text(), QStringLiteral("6"));

        QListWidget *list = page->results();
        // Clicks the centre of the third row (index 2, "316"). That sets the chosen alloy to 2,
        // shows its name in the elements view, selects the tree item (0, 2) and enables Locate.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        QCOMPARE(page->GetChosenAlloy(), 2);
        QCOMPARE(e.elements()->alloyNameText()->text(), QStringLiteral("316"));
        QCOMPARE(e.tree()->currentItem(), e.item(0, 2));
        QVERIFY(e.frame()->action(CMainFrame::Locate)->isEnabled());
        // Selects another tree item and returns to the search tab, so Locate has to bring back the
        // tree page and reselect alloy 2. Locate is disabled again afterwards.
        e.click(e.item(0, 0));
        e.frame()->GetLeftView()->setCurrentWidget(page);
        e.frame()->runCommand(CMainFrame::Locate);
        QCOMPARE(e.frame()->GetLeftView()->currentWidget(), e.page());
        QCOMPARE(e.tree()->currentItem(), e.item(0, 2));
        QVERIFY(!e.frame()->action(CMainFrame::Locate)->isEnabled());
    }

    void searchesByComposition()
    {
        Editor e;
        e.open({"Steels.alb"});
        CVDTlSearchPage *page = e.frame()->GetLeftView()->searchPage();
        // The composition link swaps the name dialog for the composition criteria, whose element
        // list starts at Ag.
        QTest::mouseClick(page->compositionLink(), Qt::LeftButton);
        CVDTlSearchChemComp *criteria = page->compositionDialog();
        QVERIFY(criteria);
        QVERIFY(!page->nameDialog());
        QCOMPARE(criteria->elementList()->currentText(), QStringLiteral("Ag"));
        criteria->elementList()->setCurrentText(QStringLiteral("Mo"));
        // selectAll before typing makes the typed text replace whatever the field held, instead of
        // being added to it.
        criteria->minimumEdit()->selectAll();
        QTest::keyClicks(criteria->minimumEdit(), QStringLiteral("0.5"));
        criteria->maximumEdit()->selectAll();
        QTest::keyClicks(criteria->maximumEdit(), QStringLiteral("3.5"));
        QTest::keyClick(criteria->maximumEdit(), Qt::Key_Return);
        QCOMPARE(results(page), (QStringList{"316", "9Cr-1Mo", "Duplex 2205", "P91"}));

        // The specific-value button hides the maximum field and relabels the minimum as Value, so
        // a single amount, 2.5, is searched.
        QTest::mouseClick(criteria->specificButton(), Qt::LeftButton);
        QVERIFY(criteria->maximumEdit()->isHidden());
        QCOMPARE(criteria->minimumLabel()->text(), QStringLiteral("Value"));
        criteria->minimumEdit()->selectAll();
        QTest::keyClicks(criteria->minimumEdit(), QStringLiteral("2.5"));
        QTest::mouseClick(page->searchButton(), Qt::LeftButton);
        QCOMPARE(results(page), (QStringList{"Duplex 2205"}));

        // A message entry chooses nothing.
        criteria->minimumEdit()->clear();
        // With the minimum cleared and the only library closed, a search gives the all-closed
        // message as its one row.
        e.library().CloseLibraryAt(0);
        QTest::mouseClick(page->searchButton(), Qt::LeftButton);
        QCOMPARE(results(page), (QStringList{msg::kSearchAllClosed}));
        QListWidget *list = page->results();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(page->GetChosenAlloy(), -1);
    }
};

VDTL_GUI_TEST_MAIN(SearchPageTest)
#include "vdtl_search_page_test.moc"
