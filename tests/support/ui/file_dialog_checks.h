#pragma once
// What a user sees of a file dialog's detail list: every column, and the first file's
// name in full.

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QtTest>

// Checks the list of `dialog` once it lists `files` files; returns the columns it saw
// (0 when a check failed).
inline int checkFileListInSight(QFileDialog *dialog, int files)
{
    int seen = 0;
    [&] {
        QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(list);
        QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), files);
        QHeaderView *header = list->header();
        for (int column = 0; column < header->count(); ++column) {
            const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
            QVERIFY2(right <= header->viewport()->width(), qPrintable(QString::number(column)));
        }
        const QModelIndex name = list->model()->index(0, 0, list->rootIndex());
        QVERIFY(list->visualRect(name).width() >= list->fontMetrics().horizontalAdvance(name.data().toString()));
        seen = header->count();
    }();
    return seen;
}
