// The report's calibration dialogs as the shell runs them on a report window's request:
// which dialog opens, over which window, and in which order.

#include "app_fixture.h"

#include "../../calib/calfactor_cases.h"
#include "../../calib/paint_cases.h"
#include "support/ui/gui_test.h"
#include "vdt/calib/ui/averages_dlg.h"
#include "vdt/calib/ui/paint_calibration_dlg.h"
#include "vdt/report/ui/report_view.h"

#include <QLineEdit>
#include <QTimer>

namespace {

// The application started in a folder of its own, which holds the reference files.
struct CalibrationApp {
    TempDir startup;
    std::unique_ptr<App> app;

    // The App is built while the working folder is `startup`, so the application takes that as the
    // folder it started in, which is where the tests write the reference files; the old folder
    // comes back before start().
    CalibrationApp()
    {
        const auto startedIn = std::filesystem::current_path();
        std::filesystem::current_path(startup.path());
        app = std::make_unique<App>();
        std::filesystem::current_path(startedIn);
        app->start();
    }
    CReportView &openReport(const ReadingFileBuilder &file)
    {
        // Expects this to be the only report open: at(0) throws when no frame was opened.
        app->vdt->openFileByType(app->write(file).toStdString());
        return *app->frames().at(0)->view();
    }
};

// Answers each modal window that opens while `run` runs: its class, title and parent are
// recorded, then it is closed with OK.
QStringList modalsDuring(const std::function<void()> &run, const std::function<void(QWidget *)> &look = {})
{
    // The zero-interval timer fires whenever an event loop is idle, which during run() means
    // inside each dialog's own modal loop. `last` keeps a dialog from being recorded again when
    // the timer fires before accept() has closed it. Entries read "ClassName: title".
    QStringList seen;
    QTimer timer;
    timer.setInterval(0);
    QWidget *last = nullptr;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog == last)
            return;
        last = dialog;
        seen << QString::fromLatin1(dialog->metaObject()->className()) + QStringLiteral(": ") + dialog->windowTitle();
        if (look)
            look(dialog);
        // accept() ends the modal loop, so run() can go on to the next dialog or return.
        dialog->accept();
    });
    timer.start();
    run();
    timer.stop();
    return seen;
}

} // namespace

class CalibrationCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void calfactorsShowTheResultFirstThenTheAverages()
    {
        CalibrationApp run;
        // The case supplies both the reference file, put where the application started, and the
        // reading file the report opens.
        const CalfactorCase c = loadCalfactorCase("calfactor_general");
        writeCaseReferenceFile(c, run.startup.file("VDTCalfactors.txt"));
        const auto path = writeCaseReadingFile(c, run.app->dir.file("case.vdt"));
        run.app->vdt->openFileByType(path.string());
        CReportView &view = *run.app->frames().at(0)->view();
        QWidget *parent = nullptr;
        // Calfactors shows its result dialog first, then the averages over the report view that
        // asked for them.
        const QStringList seen = modalsDuring(
            [&] { run.app->vdt->openCalibrationDialog(CalibrationDialog::Calfactors, &view); },
            [&](QWidget *dialog) {
                if (qobject_cast<CAveragesDlg *>(dialog))
                    parent = dialog->parentWidget();
            });
        QCOMPARE(seen, (QStringList{QStringLiteral("CCalfactorsDlg: Calfactors"), QStringLiteral("CAveragesDlg: Averages")}));
        QCOMPARE(parent, static_cast<QWidget *>(&view));
        // Only the written file's size is compared with the golden text, not its bytes.
        QCOMPARE(readFileBytes(run.startup.file("globalCalfactors.txt")).size(), goldenText("calfactor_general").size());
        // The general case raises no prompt at all.
        QCOMPARE(run.app->prompter.texts(), std::vector<std::string>{});
    }

    void theCustomerVariantHangsOnTheMainWindow()
    {
        CalibrationApp run;
        const CalfactorCase c = loadCalfactorCase("calfactor_customer");
        writeCaseReferenceFile(c, run.startup.file("HlbkCalfactors.txt"));
        const auto path = writeCaseReadingFile(c, run.app->dir.file("case.vdt"));
        run.app->vdt->openFileByType(path.string());
        QWidget *parent = nullptr;
        const QStringList seen = modalsDuring(
            [&] {
                run.app->vdt->openCalibrationDialog(CalibrationDialog::HalbrookCalfactors,
                                                    run.app->frames().at(0)->view());
            },
            [&](QWidget *dialog) {
                if (qobject_cast<CAveragesDlg *>(dialog))
                    parent = dialog->parentWidget();
            });
        QCOMPARE(seen, (QStringList{QStringLiteral("CCalfactorsDlg: Halbrook Calfactors"),
                                    QStringLiteral("CAveragesDlg: Averages")}));
        // Unlike the general case, the averages here open over the main window, not the report
        // view.
        QCOMPARE(parent, static_cast<QWidget *>(run.app->vdt->mainFrame()));
        // The loader reports one element it does not expect, yet both dialogs still run.
        QCOMPARE(run.app->prompter.texts(), std::vector<std::string>{"Unexpected element [11] [W]"});

        // Without its reference file the dialog ends at once, with the loader's message.
        std::filesystem::remove(run.startup.file("HlbkCalfactors.txt"));
        // Cleared so that only prompts from the second run are counted.
        run.app->prompter.clear();
        const QStringList none = modalsDuring([&] {
            run.app->vdt->openCalibrationDialog(CalibrationDialog::HalbrookCalfactors, run.app->frames().at(0)->view());
        });
        // No dialog opens, and exactly one prompt, the loader's message, is shown.
        QVERIFY(none.isEmpty());
        QCOMPARE(run.app->prompter.prompts().size(), std::size_t(1));
    }

    void paintCalibrationOpensOverTheReport()
    {
        CalibrationApp run;
        CReportView &view = run.openReport(paintFile(loadPaintReadings()));
        QString shown;
        const QStringList seen = modalsDuring(
            [&] { run.app->vdt->openCalibrationDialog(CalibrationDialog::PaintCalibration, &view); },
            [&](QWidget *dialog) {
                // The first value field shows the calibration value with six decimals; the parent
                // check runs while the dialog is still open.
                shown = static_cast<CPaintCalibrationDlg *>(dialog)->valueField(0)->text();
                QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(&view));
            });
        QCOMPARE(seen, QStringList{QStringLiteral("CPaintCalibrationDlg: PAINT CALIBRATION")});
        QCOMPARE(shown, QStringLiteral("2.100000"));
    }
};

VDT_GUI_TEST_MAIN(CalibrationCommandsTest)
#include "calibration_commands_test.moc"
