// The report list paints its cells the short way only where that gives the pixels the
// style's own painting gives: a list painted with it and the same list painted by the
// style must be the same image.

#include "support/ui/gui_test.h"
#include "vdt/report/ui/report_cell_delegate.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>

namespace {

// Cells as a report shows them: numbers on the right, texts on the left, rows in the
// paint colours, accented texts, empty cells, and a column too narrow for its texts.
void fill(QStandardItemModel &model)
{
    const QStringList texts = {QStringLiteral("12.34  \u00b1  0.56"), QStringLiteral("M\u00fcller"),
                               QStringLiteral("2006-05-24 09:12"),     QString(),
                               QStringLiteral("< LOD : 0.15"),         QStringLiteral("*7.50  +/-  0.25"),
                               QStringLiteral("Final"),                QStringLiteral("316:*1.5")};
    model.setRowCount(12);
    model.setColumnCount(texts.size());
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c = 0; c < model.columnCount(); ++c) {
            auto *item = new QStandardItem(texts[(r + c) % texts.size()]);
            const Qt::Alignment alignment = Qt::AlignVCenter | (c % 2 == 0 ? Qt::AlignRight : Qt::AlignLeft);
            // The report's own model gives the flags themselves, not a number.
            if (c < 2)
                item->setData(QVariant::fromValue(alignment), Qt::TextAlignmentRole);
            else
                item->setTextAlignment(alignment);
            if (r % 3 == 1)
                item->setForeground(QBrush(QColor(0xFF, 0, 0)));
            item->setEditable(false);
            model.setItem(r, c, item);
        }
    }
}

struct ReportLikeList {
    QStandardItemModel model;
    QTableView view;

    explicit ReportLikeList(bool shortWay)
    {
        fill(model);
        if (shortWay)
            view.setItemDelegate(new ReportCellDelegate(&view));
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        view.setWordWrap(false);
        view.setTextElideMode(Qt::ElideRight);
        view.verticalHeader()->hide();
        view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 4);
        for (int c = 0; c < model.columnCount(); ++c)
            view.horizontalHeader()->resizeSection(c, c == 1 ? 30 : 120);
        view.resize(700, 300);
        view.show();
        view.setCurrentIndex(model.index(2, 3));
        view.selectionModel()->select(model.index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view.selectionModel()->select(model.index(7, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

// The list as it shows while its window is the active one (only one window is at a time).
QImage paintedActive(ReportLikeList &list)
{
    list.view.activateWindow();
    list.view.setFocus();
    return QTest::qWaitForWindowActive(&list.view) ? list.view.grab().toImage() : QImage();
}

} // namespace

class ReportCellDelegateTest : public QObject {
    Q_OBJECT
private slots:
    void paintsWhatTheStylePaints()
    {
        if (qstrcmp(QApplication::style()->metaObject()->className(), "QFusionStyle") != 0)
            QSKIP("the short way paints under the Fusion style only");
        ReportLikeList styled(false);
        ReportLikeList shortWay(true);
        // Both in the background: another window is the active one.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(shortWay.view.grab().toImage(), styled.view.grab().toImage());
        const QImage expected = paintedActive(styled);
        QVERIFY(!expected.isNull());
        QCOMPARE(paintedActive(shortWay), expected);
    }
};

VDT_GUI_TEST_MAIN(ReportCellDelegateTest)
#include "report_cell_delegate_test.moc"
