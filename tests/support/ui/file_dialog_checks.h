#pragma once
// What a user sees of a file dialog's detail list (every column, and the first file's
// name, size, type and date in full), and the files for it to list.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QtTest>

// Makes a file of `size` bytes in `folder` for a dialog to list.
inline void makeListedFile(const QString &folder, const QString &name, qint64 size = 0)
{
    QFile file(QDir(folder).filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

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
        // The texts of the first row that their columns cut; the list may fit its columns
        // to the folder a moment after the rows came.
        auto cutTexts = [list, header] {
            QStringList cut;
            for (int column = 0; column < header->count(); ++column) {
                const QModelIndex cell = list->model()->index(0, column, list->rootIndex());
                const QString text = cell.data().toString();
                if (list->visualRect(cell).width() < list->fontMetrics().horizontalAdvance(text))
                    cut << text;
            }
            return cut;
        };
        QTRY_COMPARE(cutTexts(), QStringList());
        for (int column = 0; column < header->count(); ++column) {
            const int right = header->sectionViewportPosition(column) + header->sectionSize(column);
            QVERIFY2(right <= header->viewport()->width(), qPrintable(QString::number(column)));
        }
        seen = header->count();
    }();
    return seen;
}
