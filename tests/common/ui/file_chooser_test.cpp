/*
 * Drives the real Qt file dialogs behind QtFileChooser: a timer queued before each openFile or
 * saveFile call fires inside the dialog's modal loop, finds the dialog as the active modal widget,
 * and then types a name or measures the dialog and rejects it. The first test needs mustExist
 * false to accept a name not yet on disk; the second checks that the file list shows all its
 * columns.
 */
#include "common/ui/file_chooser.h"
#include "support/ui/file_dialog_checks.h"
#include "support/ui/gui_test.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Types `name` into the file dialog that is about to open and presses Enter, as a user does.
void typeIntoNextFileDialog(const QString &name)
{
    // A zero-length timer fires only once the event loop turns, which happens inside the dialog's
    // modal loop, so the dialog already exists; a failing QVERIFY here leaves only the lambda.
    QTimer::singleShot(0, [name] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

} // namespace

class FileChooserTest : public QObject {
    Q_OBJECT
private slots:
    void openDialogThatNeedNotFindTheFileTakesANewOrAnExistingName()
    {
        QTemporaryDir dir;
        QFile existing(dir.filePath(QStringLiteral("old.vdt")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();

        FileDialogRequest request;
        request.folder = QFile::encodeName(dir.path()).toStdString();
        request.filters = {QStringLiteral("VDT Files (*.vdt)"), QStringLiteral("All Files (*)")};
        request.mustExist = false;
        QtFileChooser chooser;
        for (const QString &name : {QStringLiteral("new.vdt"), QStringLiteral("old.vdt")}) {
            typeIntoNextFileDialog(name);
            const auto path = chooser.openFile(nullptr, request);
            QVERIFY2(path, qPrintable(name));
            QCOMPARE(QString::fromStdString(*path), dir.filePath(name));
        }
        // Choosing a new name only returns the path: the chooser creates no file.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("new.vdt"))));
    }

    // Open and save dialogs show a long file name with its size, type and date in full.
    void dialogsAreWideEnoughForEveryColumn()
    {
        QTemporaryDir dir;
        makeListedFile(dir.path(), QStringLiteral("Alloy survey of the north yard, second shift.vdt"),
                       200000); // "195.31 KiB"
        FileDialogRequest request;
        request.folder = QFile::encodeName(dir.path()).toStdString();
        QtFileChooser chooser;
        for (bool save : {false, true}) {
            int shown = 0;
            QTimer::singleShot(0, [&shown] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                shown = checkFileListInSight(dialog, 1);
                if (dialog)
                    dialog->reject();
            });
            // The rejected dialog gives no path either way, and all four columns were in sight.
            QVERIFY(!(save ? chooser.saveFile(nullptr, request) : chooser.openFile(nullptr, request)));
            QCOMPARE(shown, 4);
        }
    }
};

VDT_GUI_TEST_MAIN(FileChooserTest)
#include "file_chooser_test.moc"
