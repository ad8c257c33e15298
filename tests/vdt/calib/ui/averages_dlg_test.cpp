// The averages dialog and its result dialog as the user works them: what opening shows,
// the result list and its Copy, Print to PDF, Write to File with the folder picker, and the
// factors computed again.

#include "../calfactor_cases.h"

#include "common/file_messages.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "common/text.h"
#include "common/ui/folder_picker.h"
#include "support/file_size_limit.h"
#include "support/ui/gui_test.h"
#include "support/ui/pdf_text.h"
#include "vdt/calib/ui/averages_dlg.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/ui/report_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Fixture for the averages tests: writes the general calfactor case as a reference file and a
// reading file, then opens the reading file as a report document and view for the dialog to work
// on. The members are destroyed in reverse order of declaration, so the view goes before the
// document, and both go before the profile and prompter they were built from.
struct CaseReport {
    MemoryProfile profile;
    ScriptedPrompter prompter;
    TempDir startup;
    TempDir dir;
    QPrinter printer{QPrinter::HighResolution};
    // Loaded while the members are initialised, so the case exists before the constructor body
    // writes its files.
    CalfactorCase c = loadCalfactorCase("calfactor_general");
    // Held by pointer so that the document and view are built only after the constructor has
    // written the files they open.
    std::unique_ptr<CReportDoc> doc;
    std::unique_ptr<CReportView> view;
    // Each result the dialog hands to showResult, with its caption, in the order given. Tests read
    // this list in place of a result window.
    std::vector<std::pair<CalfactorResult, QString>> results;

    CaseReport()
    {
        // The reference factors go into the startup folder under this name. That folder's path is
        // passed to the dialog in open().
        writeCaseReferenceFile(c, startup.file("VDTCalfactors.txt"));
        const auto path = writeCaseReadingFile(c, dir.file("case.vdt"));
        doc = std::make_unique<CReportDoc>(profile, prompter);
        view = std::make_unique<CReportView>(*doc, profile);
        doc->OnOpenDocument({path.string(), -1});
        // Fills the view's list. The dialog's list takes its column count from it, as
        // openingComputesEverythingFirst checks.
        view->OnInitialUpdate({});
    }
    std::unique_ptr<CAveragesDlg> open()
    {
        // showResult is replaced before OnInitDialog because opening already computes once; the
        // first test expects exactly one result right after open().
        auto dialog = std::make_unique<CAveragesDlg>(CAveragesModel::Variant::General, *view, profile, prompter,
                                                     printer, startup.path().string());
        dialog->showResult = [this](const CalfactorResult &r, const QString &caption) {
            results.emplace_back(r, caption);
        };
        dialog->OnInitDialog();
        dialog->show();
        return dialog;
    }
};

// Sends a synthetic context-menu event to the widget, with the local point and its global
// position. The reason matters: the result dialog opens its menu for Mouse but not for Keyboard.
void contextMenu(QWidget *widget, QContextMenuEvent::Reason reason, QPoint at = {10, 10})
{
    QContextMenuEvent event(reason, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

// The centre of the row's cell in column 1, in viewport coordinates, which is where the mouse
// helpers click.
QPoint rowPoint(QTableWidget *list, int row)
{
    return list->visualRect(list->model()->index(row, 1)).center();
}

} // namespace

class AveragesDlgTest : public QObject {
    Q_OBJECT

private slots:
    // The dialog lists one row per sample, with "Average" in row 0 and STD-02 in row 1. Opening
    // also writes globalCalfactors.txt to the startup folder; only its size is compared with the
    // golden text.
    void openingComputesEverythingFirst()
    {
        CaseReport report;
        auto dialog = report.open();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Averages"));
        QTableWidget *list = dialog->list();
        QCOMPARE(list->rowCount(), int(report.c.samples.size()));
        QCOMPARE(list->columnCount(), int(report.view->list().columnCount()));
        QCOMPARE(list->item(0, 0)->text(), QStringLiteral("Average"));
        QCOMPARE(list->columnWidth(3), 80);
        const int sample = report.view->list().FindColumn("Sample");
        QCOMPARE(list->item(1, sample)->text(), QStringLiteral("STD-02"));
        QCOMPARE(report.results.size(), std::size_t(1));
        QCOMPARE(report.results[0].second, QStringLiteral("Calfactors"));
        QCOMPARE(readFileBytes(report.startup.file("globalCalfactors.txt")).size(),
                 goldenText("calfactor_general").size());
        // An empty list shows that opening raised no message box.
        QCOMPARE(report.prompter.texts(), std::vector<std::string>{});

        // Calfactors computes again and shows a new result.
        QTest::mouseClick(dialog->button("calfactors"), Qt::LeftButton);
        // The Calfactors button adds a second result, so each click computes again.
        QCOMPARE(report.results.size(), std::size_t(2));
    }

    // Both matrices of the result, and Copy of the selected rows. There are 22 columns: a label
    // column plus 21 values. There are 44 rows: matrix one in rows 0–20, empty rows 21 and 22,
    // then matrix two from row 23. That is 21 + 2 + 21 = 44, which is why row 23 + 6 carries the
    // label that row 6 carries in the first matrix.
    void theResultListShowsBothMatricesAndCopiesSelectedRows()
    {
        CaseReport report;
        report.open();
        const CalfactorResult &result = report.results.at(0).first;
        CCalfactorsDlg dialog(result, QStringLiteral("Calfactors"));
        dialog.show();
        QTableWidget *list = dialog.list();
        QCOMPARE(list->columnCount(), 22);
        QCOMPARE(list->rowCount(), 44);
        QCOMPARE(list->horizontalHeaderItem(0)->text(), QString());
        QCOMPARE(list->horizontalHeaderItem(1)->text(), QStringLiteral("/*Fe*/"));
        QCOMPARE(list->columnWidth(5), 50);
        QCOMPARE(list->item(6, 0)->text(), QStringLiteral("/*Pb*/"));
        QCOMPARE(list->item(23 + 6, 0)->text(), QStringLiteral("/*Re*/"));
        QVERIFY(list->item(21, 0)->text().isEmpty() && list->item(22, 5)->text().isEmpty());
        int marked = 0;
        for (int r = 0; r < 21; ++r)
            for (int c = 1; c <= 21; ++c) {
                const QString text = list->item(r, c)->text();
                // Value columns start at 1, so cell (r, c) shows f1(r, c - 1). For example, cell
                // (0, 1) shows f1(0, 0).
                QCOMPARE(text, QString::fromStdString(calfactorText(result.f1(r, c - 1))));
                // Counts the cells that show ERR. The golden case must contain at least one such
                // cell, or the check below fails.
                marked += text == QStringLiteral("ERR");
            }
        QVERIFY(marked > 0);

        // Rows 0 and 2 chosen with the mouse, then the popup's Copy.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowPoint(list, 0));
        // A plain click on row 0, then a Control-click on row 2, selects both rows without row 1.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowPoint(list, 2));
        QStringList offered;
        // Replaces the menu's execution: it records the offered action texts and picks the first
        // action instead of showing a popup.
        dialog.execMenu = [&](QMenu &menu, const QPoint &) -> QAction * {
            for (QAction *a : menu.actions())
                offered << a->text();
            return menu.actions().value(0);
        };
        // Clearing first makes the comparison below prove that Copy wrote the clipboard.
        QApplication::clipboard()->clear();
        contextMenu(list->viewport(), QContextMenuEvent::Keyboard);
        QVERIFY(offered.isEmpty()); // the menu key opens nothing
        contextMenu(list->viewport(), QContextMenuEvent::Mouse, rowPoint(list, 2));
        QCOMPARE(offered, QStringList{QStringLiteral("Copy")});
        QString expected;
        for (int r : {0, 2}) {
            expected += list->item(r, 0)->text() + QLatin1Char('\t');
            for (int c = 1; c <= 21; ++c)
                expected += list->item(r, c)->text() + QStringLiteral(",\t");
            expected += QStringLiteral("\r\n");
        }
        QCOMPARE(QApplication::clipboard()->text(), expected);
        QVERIFY(expected.startsWith(QStringLiteral("/*Fe*/\t")));
    }

    // Print goes to a PDF through askPrinter. A failed printout leaves the earlier file untouched.
    // Write to File uses the picked folder and the typed name.
    void printAndWriteToFileTakeTheLastRow()
    {
        CaseReport report;
        auto dialog = report.open();
        const QString pdf = QString::fromStdString(report.dir.file("averages.pdf").string());
        // Starts non-empty, so the comparison at the print click proves the dialog passes empty
        // options.
        QAbstractPrintDialog::PrintDialogOptions asked{QAbstractPrintDialog::PrintToFile};
        // Stands in for the print dialog: it sends output to a PDF file and returns true as if the
        // user accepted.
        dialog->askPrinter = [&](QPrinter &printer, QAbstractPrintDialog::PrintDialogOptions options) {
            asked = options;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        QTest::mouseClick(dialog->button("print"), Qt::LeftButton);
        QCOMPARE(asked, QAbstractPrintDialog::PrintDialogOptions());
        QCOMPARE(pdfPageCount(pdf), 1);
        const QString text = pdfPageTexts(pdf).value(0);
        QVERIFY2(text.contains(QStringLiteral("Average")) && text.contains(QStringLiteral("STD-45")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Sample")));
        // The name is set on the fixture's printer, which is the one the dialog was given.
        QCOMPARE(report.printer.docName(), QStringLiteral("VDT Calfactors"));

        // A printout that cannot be written whole (here past a file size limit, as on a
        // full disk) keeps the earlier PDF and says why.
        const auto earlier = readFileBytes(pdf.toStdString());
        // The directory listing is kept so that a failed printout can be shown to leave no extra
        // or missing file.
        const std::vector<std::string> files = filesIn(report.dir.path());
        report.prompter.clear();
        {
            // The limit lasts only for this block, so the click below cannot write a file larger
            // than 4096 bytes and the write fails with "File too large".
            FileSizeLimit limit(4096);
            QTest::mouseClick(dialog->button("print"), Qt::LeftButton);
        }
        // The single message names the PDF path and the system's reason.
        QCOMPARE(report.prompter.texts(), std::vector<std::string>{formatText(
                                              msg::kPrintoutNotWritten, qPrintable(pdf), "File too large")});
        QCOMPARE(readFileBytes(pdf.toStdString()), earlier);
        QCOMPARE(pdfPageTexts(pdf).value(0), text);
        // Besides the PDF keeping its old bytes, no temporary file is left behind.
        QCOMPARE(filesIn(report.dir.path()), files);
        report.prompter.clear();

        // The folder from the picker, the name typed.
        QString title;
        // The folder picker is replaced for all callers, so it is restored to the default right
        // after the click, before any other test runs.
        setFolderDialog([&](QWidget *, const QString &t, const QString &) -> std::optional<QString> {
            title = t;
            return QString::fromStdString(report.dir.path().string());
        });
        QTest::mouseClick(dialog->button("browse"), Qt::LeftButton);
        setFolderDialog({});
        QCOMPARE(title, QStringLiteral("Select the folder."));
        QCOMPARE(dialog->folderEdit()->text(), QString::fromStdString(report.dir.path().string()));
        // The name is typed without an extension; the file appears as standards.txt.
        QTest::keyClicks(dialog->fileEdit(), QStringLiteral("standards"));
        QTest::mouseClick(dialog->button("write"), Qt::LeftButton);
        QCOMPARE(report.prompter.texts(), std::vector<std::string>{"Operation successully completed"});
        const auto bytes = readFileBytes(report.dir.file("standards.txt"));
        const std::string written(bytes.begin(), bytes.end());
        // The written file keeps a line for the Sample column, with two tabs before the last
        // sample.
        QVERIFY(written.find("Sample\t\tSTD-45\r\n") != std::string::npos);
    }
};

// Builds the program that runs this class's private slots as tests.
VDT_GUI_TEST_MAIN(AveragesDlgTest)
#include "averages_dlg_test.moc"
