// Tools > Export Data... and Export Spectra... of the main menu: enabled with a report
// window, and running the export dialog on the report's selected readings.

#include "app_fixture.h"

#include "support/ui/gui_test.h"
#include "vdt/framework/command_ids.h"
#include "vdt/report/ui/export_dlg.h"
#include "vdt/report/ui/report_view.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace {

// Scans the entries of the menu at index 3 for one whose text matches exactly, trailing dots
// included; returns null when none matches, which the caller's check turns into a failure.
QAction *toolsEntry(CMainFrame *frame, const QString &text)
{
    for (QAction *action : frame->menu(3)->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class ExportCommandTest : public QObject {
    Q_OBJECT
private slots:
    void exportDataRunsTheDialogOnTheSelectedRows()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(4)).add(sampleReading(5)).add(sampleReading(6));
        const QString path = app.write(file);
        QVERIFY(app.start({path}));
        CMainFrame *main = app.vdt->mainFrame();
        QAction *exportData = toolsEntry(main, QStringLiteral("Export Data..."));
        QAction *exportSpectra = toolsEntry(main, QStringLiteral("Export Spectra..."));
        QVERIFY(exportData && exportSpectra);
        // Refreshes command states by hand so the enabled checks below reflect the report window
        // that start just opened.
        main->updateCommandStates();
        QVERIFY(exportData->isEnabled());
        QVERIFY(exportSpectra->isEnabled());

        CReportView *view = app.frames().at(0)->view();
        // Selects only row 1, the second of the three readings, whose number is 5; that is why the
        // dialog is expected to show "5,".
        view->selectionModel()->select(view->model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Points the export folder at the test's temporary directory so the output file lands
        // where it is read back below.
        app.profile.setString("Settings", "ExportFolder", app.dir.path().string());

        QString shownNumbers;
        bool driven = false;
        // The dialog runs modally inside trigger(), so driving it is queued on a zero-delay timer
        // that fires from the dialog's own event loop; if no export dialog is up, driven stays
        // false and the check after trigger fails.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<CExportDlg *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shownNumbers = dialog->readingNumbersEdit()->text();
            dialog->outputNameEdit()->selectAll();
            QTest::keyClicks(dialog->outputNameEdit(), QStringLiteral("picked"));
            QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
            QTest::mouseClick(dialog->startButton(), Qt::LeftButton); // Done
            driven = true;
        });
        exportData->trigger();
        QVERIFY(driven);
        QCOMPARE(shownNumbers, QStringLiteral("5,"));
        const auto bytes = readFileBytes(app.dir.file("picked.csv"));
        const std::string text(bytes.begin(), bytes.end());
        QVERIFY(text.starts_with("Index,Reading No,Time,"));
        // The header line ends with CRLF and is followed by one data row that starts with index 2
        // and reading number 5.
        QVERIFY(text.find("\r\n2,5,") != std::string::npos);
        // A single newline in the whole file means one line break between header and row; the row
        // itself ends without one.
        QCOMPARE(std::count(text.begin(), text.end(), '\n'), 1);
        QVERIFY(app.prompter.texts().empty());

        // With its only report window closed and the events settled, Export Data must be disabled
        // again after the next refresh.
        app.frames().at(0)->close();
        App::settle();
        main->updateCommandStates();
        QVERIFY(!exportData->isEnabled());
    }
};

VDT_GUI_TEST_MAIN(ExportCommandTest)
#include "export_command_test.moc"
