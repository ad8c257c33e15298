// The paint-calibration dialog as the user works it: the members shown when it opens,
// Copy (once), Print to PDF, the context menu, and a computation that stops.

#include "../paint_cases.h"

#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/ui/gui_test.h"
#include "support/ui/pdf_text.h"
#include "vdt/calib/ui/paint_calibration_dlg.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/ui/report_view.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>

namespace {

// Fixture for the paint tests: writes the readings as a .vdt file, opens it as a report document
// and view, and keeps the file's path, which the printout must show.
struct PaintReport {
    MemoryProfile profile;
    ScriptedPrompter prompter;
    TempDir dir;
    QPrinter printer{QPrinter::HighResolution};
    std::unique_ptr<CReportDoc> doc;
    std::unique_ptr<CReportView> view;
    std::string path;

    // Defaults to the golden readings. A test passes a changed list to make the computation stop.
    explicit PaintReport(std::vector<PaintReading> readings = loadPaintReadings())
    {
        path = paintFile(readings).writeTo(dir.file("paint.vdt")).string();
        doc = std::make_unique<CReportDoc>(profile, prompter);
        view = std::make_unique<CReportView>(*doc, profile);
        doc->OnOpenDocument({path, -1});
        view->OnInitialUpdate({});
    }
    std::unique_ptr<CPaintCalibrationDlg> open()
    {
        // The dialog computes when OnInitDialog runs, so each test finds the results, or their
        // failure, already shown after open().
        auto dialog = std::make_unique<CPaintCalibrationDlg>(*view, prompter, printer);
        dialog->OnInitDialog();
        dialog->show();
        return dialog;
    }
};

// Opens the dialog's context menu at (5, 5) and returns the offered action texts, with "
// (disabled)" added to those that are disabled. When choose is false it returns nullptr, so no
// action runs; when true it picks the first action.
QStringList menuOf(CPaintCalibrationDlg &dialog, bool choose)
{
    QStringList offered;
    dialog.execMenu = [&](QMenu &menu, const QPoint &) -> QAction * {
        for (QAction *a : menu.actions())
            offered << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
        return choose ? menu.actions().value(0) : nullptr;
    };
    QContextMenuEvent event(QContextMenuEvent::Mouse, {5, 5}, dialog.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&dialog, &event);
    return offered;
}

} // namespace

class PaintCalibrationDlgTest : public QObject {
    Q_OBJECT

private slots:
    // Copy works only once: after one use the button is disabled and the menu offers Copy
    // disabled. Printing puts the dialog's title, the file path, the labels and the shown values
    // into the PDF.
    void theMembersAreShownCopiedOnceAndPrinted()
    {
        PaintReport report;
        auto dialog = report.open();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("PAINT CALIBRATION"));
        // Values are shown with six decimals, as "2.100000" shows.
        QCOMPARE(dialog->valueField(0)->text(), QStringLiteral("2.100000"));
        QCOMPARE(dialog->valueField(1)->text(), QStringLiteral("9.970000"));
        // Field 20 holds a list of values; three ", " separators mean it holds four.
        QCOMPARE(dialog->valueField(20)->text().count(QStringLiteral(", ")), 3);
        QVERIFY(report.prompter.prompts().empty());

        QApplication::clipboard()->clear();
        QTest::mouseClick(dialog->copyButton(), Qt::LeftButton);
        // The clipboard must hold exactly the golden text made for these readings.
        QCOMPARE(QApplication::clipboard()->text(), QString::fromLatin1(goldenText("paint_standards").c_str()));
        QVERIFY(!dialog->copyButton()->isEnabled());
        QCOMPARE(menuOf(*dialog, false), QStringList{QStringLiteral("Copy (disabled)")});

        const QString pdf = QString::fromStdString(report.dir.file("paint.pdf").string());
        dialog->askPrinter = [&](QPrinter &printer, QAbstractPrintDialog::PrintDialogOptions) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        QTest::mouseClick(dialog->printButton(), Qt::LeftButton);
        const QString text = pdfPageTexts(pdf).value(0);
        QVERIFY2(text.contains(QStringLiteral("[PAINT CALIBRATION]")), qPrintable(text));
        QVERIFY(text.contains(QString::fromStdString(report.path)));
        for (const char *label : {"CorPow", "KCOEF", "KBACK", "CompAir"})
            QVERIFY2(text.contains(QLatin1String(label)), label);
        // The printout carries the same text as value field 2.
        QVERIFY(text.contains(dialog->valueField(2)->text()));
    }

    // Choosing Copy from the menu fills the clipboard with the golden text and disables the
    // button, exactly as the button does.
    void theMenusCopyDoesWhatTheButtonDoes()
    {
        PaintReport report;
        auto dialog = report.open();
        QApplication::clipboard()->clear();
        QCOMPARE(menuOf(*dialog, true), QStringList{QStringLiteral("Copy")});
        QCOMPARE(QApplication::clipboard()->text(), QString::fromLatin1(goldenText("paint_standards").c_str()));
        QVERIFY(!dialog->copyButton()->isEnabled());
    }

    // Without any SR reading the computation stops: one "SR Missing" message, and the fields show
    // names such as COR_POW instead of values.
    void aStoppedComputationPutsNothingOut()
    {
        auto readings = loadPaintReadings();
        readings.erase(std::remove_if(readings.begin(), readings.end(),
                                      [](const PaintReading &r) { return r.component == "SR"; }),
                       readings.end());
        PaintReport report(readings);
        auto dialog = report.open();
        QCOMPARE(report.prompter.texts(), std::vector<std::string>{"SR Missing"});
        QCOMPARE(dialog->valueField(0)->text(), QStringLiteral("COR_POW"));
        QCOMPARE(dialog->valueField(23)->text(), QStringLiteral("COMP_AIR"));
        QVERIFY(!dialog->copyButton()->isEnabled());
        QVERIFY(!dialog->printButton()->isEnabled());
        // The clipboard is preset so the comparison below proves that choosing the disabled Copy
        // writes nothing.
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        // choose is true, yet the only action is disabled, so nothing is copied.
        QCOMPARE(menuOf(*dialog, true), QStringList{QStringLiteral("Copy (disabled)")});
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    }
};

// Builds the program that runs this class's private slots as tests.
VDT_GUI_TEST_MAIN(PaintCalibrationDlgTest)
#include "paint_calibration_dlg_test.moc"
