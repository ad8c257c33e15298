/*
 * Covers the editable and searchable list controls and the folder picker, each driven through real
 * mouse and key events or through the picker's replaceable dialog. A double-click on a cell opens
 * one in-place editor laid exactly over that cell. Enter hides the editor and emits editEnded with
 * the cell's row, column, old text and new text, but the cell keeps its old text. The editor keeps
 * 31 characters, FindItem matches whole texts case-sensitively, and BrowseForFolder returns 1 with
 * the chosen folder, or 0 with the result emptied on cancel.
 */
#include "common/ui/folder_picker.h"
#include "support/ui/gui_test.h"
#include "vdt/report/messages.h"
#include "vdt/report/ui/list_helpers.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {
struct EditableList {
    // Declared first: the editor still reports when the window goes with its focus.
    std::vector<INPLACE_EDIT_INFO> ended;
    QWidget window;
    // Owned by window through its parent; it is not deleted separately.
    CEditListCtrl *list;

    EditableList()
    {
        auto *layout = new QVBoxLayout(&window);
        list = new CEditListCtrl(&window);
        layout->addWidget(list);
        layout->addWidget(new QLineEdit(&window)); // somewhere else for the focus to go
        list->setColumnCount(2);
        list->setRowCount(2);
        // Each cell's text names its row and column, e.g. "r1c0", so tests can tell which cell the
        // editor opened on.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                list->setItem(r, c, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        // Keeps every editEnded report, so tests can count and inspect them.
        QObject::connect(list, &CEditListCtrl::editEnded,
                         [this](const INPLACE_EDIT_INFO &info) { ended.push_back(info); });
        window.resize(400, 400);
        window.show();
        // Input is sent only after the window is active; the wait's result is ignored.
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
    }

    // The cell's centre in viewport coordinates, where mouse events are sent.
    QPoint centreOf(int row, int column) const { return list->visualRect(list->model()->index(row, column)).center(); }
};
} // namespace

class ListHelpersTest : public QObject {
    Q_OBJECT
private slots:
    void doubleClickEditsACellAndEnterEndsIt()
    {
        EditableList f;
        QTest::mouseDClick(f.list->viewport(), Qt::LeftButton, {}, f.centreOf(1, 0));
        CInPlaceEdit *edit = f.list->editor();
        QVERIFY(edit->isVisible());
        QCOMPARE(edit->text(), QStringLiteral("r1c0"));
        // The editor covers exactly the cell's rectangle.
        QCOMPARE(edit->geometry(), f.list->visualRect(f.list->model()->index(1, 0)));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Steel"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!edit->isVisible());
        // One report per finished edit, with the old text beside the new one.
        QCOMPARE(f.ended.size(), std::size_t(1));
        QCOMPARE(f.ended[0].item, 1);
        QCOMPARE(f.ended[0].subItem, 0);
        QCOMPARE(f.ended[0].newText, QStringLiteral("Steel"));
        QCOMPARE(f.ended[0].oldText, QStringLiteral("r1c0"));
        QCOMPARE(f.list->item(1, 0)->text(), QStringLiteral("r1c0")); // the owner decides
    }

    void editorHoldsThirtyOneCharactersAndIgnoresEmptySpace()
    {
        EditableList f;
        // Near the bottom of the viewport, below both rows, there is no cell, so no editor opens.
        QTest::mouseDClick(f.list->viewport(), Qt::LeftButton, {}, QPoint(5, f.list->viewport()->height() - 5));
        QVERIFY(!f.list->editor()->isVisible());
        QTest::mouseDClick(f.list->viewport(), Qt::LeftButton, {}, f.centreOf(0, 1));
        f.list->editor()->clear();
        // 40 characters are typed and only the first 31 are kept.
        QTest::keyClicks(f.list->editor(), QString(40, QLatin1Char('x')));
        QCOMPARE(f.list->editor()->text().size(), 31);
    }

    void findItemComparesExactly()
    {
        CFindListCtrl list;
        list.setColumnCount(1);
        list.setRowCount(2);
        list.setItem(0, 0, new QTableWidgetItem(QStringLiteral("Index")));
        list.setItem(1, 0, new QTableWidgetItem(QStringLiteral("Time")));
        QCOMPARE(list.FindItem(QStringLiteral("Time")), 1);
        // Case-sensitive: a different case gives -1, as no match does.
        QCOMPARE(list.FindItem(QStringLiteral("time")), -1);
    }

    void folderPickerEmptiesTheResultOnCancel()
    {
        QString asked;
        std::optional<QString> answer = QStringLiteral("/data/out");
        // The hook joins the title and the start folder with '|', so a single compare checks both.
        setFolderDialog([&](QWidget *, const QString &title, const QString &start) {
            asked = title + QLatin1Char('|') + start;
            return answer;
        });
        QString result = QStringLiteral("old");
        const QString initial = QStringLiteral("/data");
        // Returns 1, replaces the old result and passes the initial folder as the start.
        QCOMPARE(BrowseForFolder(result, QString::fromLatin1(msg::kSelectTheFolder), nullptr, nullptr, &initial), 1);
        QCOMPARE(result, QStringLiteral("/data/out"));
        QCOMPARE(asked, QStringLiteral("Select the folder.|/data"));
        answer.reset();
        // Without an initial folder the start is empty; on cancel it returns 0 and empties the
        // result.
        QCOMPARE(BrowseForFolder(result, QString::fromLatin1(msg::kSelectTheFolder), nullptr), 0);
        QVERIFY(result.isEmpty());
        QCOMPARE(asked, QStringLiteral("Select the folder.|"));
        setFolderDialog({});
    }
};

VDT_GUI_TEST_MAIN(ListHelpersTest)
#include "list_helpers_test.moc"
