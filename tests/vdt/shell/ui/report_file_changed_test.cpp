// A report window whose file another program rewrote while it was open: the rows it had
// not read yet are not shown as readings, and copy, sort, export and print stop with a
// message naming the file instead of handing on rows of empty fields.

#include "app_fixture.h"

#include "common/file_messages.h"
#include "common/text.h"
#include "support/other_program.h"
#include "support/ui/gui_test.h"
#include "vdt/framework/command_ids.h"
#include "vdt/report/messages.h"
#include "vdt/report/ui/export_dlg.h"
#include "vdt/report/ui/list_helpers.h"
#include "vdt/report/ui/report_printing.h"
#include "vdt/report/ui/report_view.h"

#include <QBrush>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <fstream>

namespace {

constexpr int kReadings = 200;

// Readings a minute apart, each with its own operator; reading renumbered (if not 0)
// carries number 900 instead of its own.
ReadingFileBuilder readings(std::uint32_t renumbered = 0)
{
    ReadingFileBuilder file(5.0f);
    for (int n = 1; n <= kReadings; ++n) {
        SyntheticReading r = sampleReading(static_cast<std::uint32_t>(n));
        r.stamp = encodeReadingStamp({2024, 6, 21, 10 + n / 60, n % 60, 0});
        r.userFields = {{"Operator", "op" + std::to_string(n)}};
        if (r.number == renumbered)
            r.number = 900;
        file.add(r);
    }
    return file;
}

// As another program writes the file: the same file, its bytes replaced in place.
void rewriteInPlace(const QString &path, const std::vector<std::uint8_t> &bytes)
{
    std::fstream out(path.toStdString(), std::ios::in | std::ios::out | std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

QString changedMessage(const QString &path)
{
    return QString::fromStdString(formatText(msg::kFileChangedSinceOpened, path.toStdString().c_str()));
}

void selectRows(CReportView *view, std::initializer_list<int> rows)
{
    view->clearSelection();
    for (int row : rows)
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QStringList shownTexts(const ScriptedPrompter &prompter)
{
    QStringList texts;
    for (const std::string &text : prompter.texts())
        texts << QString::fromStdString(text);
    return texts;
}

} // namespace

class ReportFileChangedTest : public QObject {
    Q_OBJECT
private slots:
    void rowsOfAChangedFileAreNeitherShownNorHandedOn()
    {
        App app;
        const QString path = app.write(readings());
        std::filesystem::last_write_time(path.toStdString(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        QVERIFY(app.start({path}));
        CChildFrame *frame = app.frames().at(0);
        CReportView *view = frame->view();
        QCOMPARE(App::cell(view, 0, QStringLiteral("Operator")), QStringLiteral("op1"));
        rewriteInPlace(path, readings(181).bytes());

        // The rows further down, painted now: no texts of their own, grey, and the
        // window says why, once.
        view->scrollTo(view->model()->index(180, 0));
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(App::cell(view, 180, QStringLiteral("Operator")), QString());
        QCOMPARE(App::cell(view, 180, QStringLiteral("Index")), QStringLiteral("181"));
        QCOMPARE(App::cell(view, 180, QStringLiteral("Reading No")), QStringLiteral("181"));
        const QModelIndex lost = view->model()->index(180, App::column(view, QStringLiteral("Operator")));
        QCOMPARE(view->model()->data(lost, Qt::ForegroundRole).value<QBrush>().color(), QColor(0x80, 0x80, 0x80));
        view->scrollTo(view->model()->index(120, 0));
        view->viewport()->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(shownTexts(app.prompter), QStringList{changedMessage(path)});
        QCOMPARE(App::cell(view, 0, QStringLiteral("Operator")), QStringLiteral("op1"));

        // Ctrl+C leaves the clipboard as it was.
        app.prompter.clear();
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        view->setFocus();
        selectRows(view, {0, 150});
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        QCOMPARE(shownTexts(app.prompter), QStringList{changedMessage(path)});

        // A header click leaves the order as it was.
        app.prompter.clear();
        QHeaderView *header = view->horizontalHeader();
        const int operatorColumn = App::column(view, QStringLiteral("Operator"));
        view->scrollTo(view->model()->index(0, operatorColumn));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(operatorColumn) + 5, header->height() / 2));
        QCOMPARE(App::cell(view, 0, QStringLiteral("Index")), QStringLiteral("1"));
        QCOMPARE(shownTexts(app.prompter), QStringList{changedMessage(path)});

        // Every kind of data export stops before it writes anything, and is not "Done".
        app.profile.setString("Settings", "ExportFolder", app.dir.path().string());
        for (int type = 0; type < 3; ++type) {
            app.prompter.clear();
            selectRows(view, {0, 150});
            QString extension;
            QString startText;
            QTimer::singleShot(0, [&] {
                auto *dialog = qobject_cast<CExportDlg *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                dialog->typeList()->setCurrentIndex(type);
                extension = dialog->extensionText()->text();
                dialog->outputNameEdit()->setText(QStringLiteral("out"));
                QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
                startText = dialog->startButton()->text();
                dialog->reject();
            });
            QVERIFY(app.vdt->mainFrame()->runCommand(cmd::ID_EXPORT_DATA));
            QVERIFY(!extension.isEmpty());
            QCOMPARE(startText, QStringLiteral("Start"));
            QVERIFY2(!std::filesystem::exists(app.dir.file("out" + extension.toStdString())),
                     qPrintable(extension));
            QCOMPARE(shownTexts(app.prompter), QStringList{changedMessage(path)});
        }

        // A printout stops before its first page.
        app.prompter.clear();
        const QString pdf = QString::fromStdString(app.dir.file("out.pdf").string());
        QPrinter &printer = app.vdt->printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        int dialogs = 0;
        frame->printing().askPrinter = [&](QPrinter &, QAbstractPrintDialog::PrintDialogOptions) {
            ++dialogs;
            return true;
        };
        QVERIFY(app.vdt->mainFrame()->runCommand(cmd::ID_FILE_PRINT));
        QCOMPARE(dialogs, 0);
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(shownTexts(app.prompter), QStringList{changedMessage(path)});
        QVERIFY(!frame->printing().printReport(printer, PrintRange::All));
        QVERIFY(!QFile::exists(pdf));
    }

    // Copies of one reading told apart by their Lot, edited in the window; another program
    // saves them in reverse order over the file. Save (Yes at its question) puts each edit
    // into the copy the user edited.
    void editsOfCopiesOfOneReadingLandInTheCopiesEdited()
    {
        App app;
        const QString path = app.write(copiesOfOneReading({"A", "B", "C"}));
        QVERIFY(app.start({path}));
        // The cell editor ends its edit when it loses the keyboard, which an inactive
        // window never gives it.
        QVERIFY(QTest::qWaitForWindowActive(app.vdt->mainFrame()));
        CChildFrame *frame = app.frames().at(0);
        CReportView *view = frame->view();
        CInPlaceEdit *editor = view->cellEditor();
        const int heat = App::column(view, QStringLiteral("Heat"));
        for (const auto &[row, text] : {std::pair{0, QStringLiteral("A-edit")}, std::pair{2, QStringLiteral("C-edit")}}) {
            App::doubleClickCell(view, row, heat);
            QVERIFY(editor->isVisible());
            editor->selectAll();
            QTest::keyClicks(editor, text);
            QTest::keyClick(editor, Qt::Key_Return);
            QCOMPARE(App::cell(view, row, QStringLiteral("Heat")), text);
        }

        const std::string incoming = app.dir.file("incoming.vdt").string();
        copiesOfOneReading({"C", "B", "A"}).writeTo(incoming);
        QCOMPARE(runOtherProgram("mv " + shellQuoted(incoming) + " " + shellQuoted(path.toStdString())), 0);
        app.prompter.answer(PromptAnswer::Yes);
        app.vdt->mainFrame()->workspace()->setActiveSubWindow(frame);
        app.vdt->mainFrame()->runCommand(cmd::ID_FILE_SAVE);
        QCOMPARE(shownTexts(app.prompter),
                 QStringList{QString::fromStdString(formatText(msg::kWriteOverChangedFile, path.toStdString().c_str()))});
        QVERIFY(!frame->document()->IsModified());
        QVERIFY(readFileBytes(path.toStdString())
                == copiesOfOneReading({"C", "B", "A"}, {{"A", "A-edit"}, {"C", "C-edit"}}).bytes());
    }
};

VDT_GUI_TEST_MAIN(ReportFileChangedTest)
#include "report_file_changed_test.moc"
