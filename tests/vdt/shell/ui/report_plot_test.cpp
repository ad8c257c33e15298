/*
 * Drives report windows and the plot windows they open. Selecting rows and running the spectra
 * command opens one plot with those readings, and double clicking a row adds its reading to that
 * plot. Printing a plot names the job after the file, and a report built at version 1.0f refuses
 * the double click with a message. Each test builds its files with ReadingFileBuilder, writes them
 * through the App fixture and starts the app on them. Commands go through the main frame's
 * runCommand, so each test first activates the subwindow the command is meant for.
 */
#include "app_fixture.h"

#include "support/ui/gui_test.h"
#include "vdt/framework/command_ids.h"
#include "vdt/plot/ui/plot_bars.h"
#include "vdt/report/messages.h"
#include "vdt/report/ui/report_view.h"

#include <QDockWidget>
#include <QMdiSubWindow>
#include <QPrinter>


class ReportPlotTest : public QObject {
    Q_OBJECT
private slots:
    void viewSpectraPlotsTheSelectedReadings()
    {
        App a;
        ReadingFileBuilder file(5.0f);
        file.add(readingWithSpectrum(1)).add(readingWithSpectrum(2)).add(readingWithSpectrum(3));
        const QString path = a.write(file);
        QVERIFY(a.start({path}));
        CMainFrame *frame = a.vdt->mainFrame();
        // The type checks come first, so a dock holding the wrong kind of widget fails here rather
        // than in the identity comparisons below.
        QVERIFY(qobject_cast<CXRayLineBar *>(frame->xrayLineBar()->widget()));
        QVERIFY(qobject_cast<CCursorInfoBar *>(frame->cursorInfoBar()->widget()));
        // The docks show the very bars the plot windows write to.
        CPlotBars *bars = frame->plotBars();
        QCOMPARE(a.vdt->plotBars(), bars);
        QCOMPARE(frame->resultBar()->widget(), static_cast<QWidget *>(bars->resultBar()));
        QCOMPARE(frame->cursorInfoBar()->widget(), static_cast<QWidget *>(bars->cursorInfoBar()));
        QCOMPARE(frame->xrayLineBar()->widget(), static_cast<QWidget *>(bars->xrayLineBar()));
        QCOMPARE(frame->spectrumDataBar()->widget(), static_cast<QWidget *>(bars->spectrumDataBar()));

        QCOMPARE(a.vdt->reportFrames().size(), std::size_t(1));
        CChildFrame *report = a.vdt->reportFrames().front();
        frame->workspace()->setActiveSubWindow(report);
        // selectRow(0) replaces the selection, then Select adds row 2 without clearing it, so
        // readings 1 and 3 are selected; that gives two spectra and the title suffix "Reading No
        // 1, 3".
        report->view()->selectRow(0);
        report->view()->selectionModel()->select(report->view()->model()->index(2, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QVERIFY(frame->runCommand(cmd::ID_VIEW_SPECTRA));
        QCOMPARE(a.plots().size(), std::size_t(1));
        CPlotView *plot = a.plots().front();
        QCOMPARE(plot->GetDocument()->m_spectra.size(), std::size_t(2));
        QCOMPARE(plot->windowTitle(), path + QStringLiteral(": Reading No 1, 3"));
        // An empty prompter shows the command ran without a message box.
        QVERIFY(a.prompter.texts().empty());
        // The plot window cascades below the report, whole inside the workspace.
        auto *plotWindow = qobject_cast<QMdiSubWindow *>(plot->parentWidget());
        QVERIFY(plotWindow);
        QVERIFY(frame->workspace()->viewport()->rect().contains(plotWindow->geometry()));
        QVERIFY(plotWindow->y() > report->y());

        // The plot's commands reach it through the frame while it is active.
        const std::int32_t range = plot->state().m_nXMax - plot->state().m_nXMin;
        QVERIFY(frame->runCommand(cmd::ID_TOOLS_FULL_SPECTRA));
        QVERIFY(plot->state().m_nXMax - plot->state().m_nXMin != range);

        // A double click on a row adds its reading to the plot.
        frame->workspace()->setActiveSubWindow(report);
        // Row 1 holds reading 2, the one not yet plotted, so the spectrum count goes from 2 to 3.
        App::doubleClickCell(report->view(), 1, App::column(report->view(), QStringLiteral("Index")));
        QCOMPARE(plot->GetDocument()->m_spectra.size(), std::size_t(3));
    }

    void printingAPlotNamesTheJobAfterTheFile()
    {
        App a;
        ReadingFileBuilder file(5.0f), other(5.0f);
        file.add(readingWithSpectrum(1));
        other.add(readingWithSpectrum(2));
        // The other file is only written here; it is opened later, after the plot exists, so its
        // reading joins a plot titled from the first file.
        const QString otherPath = a.write(other, "other.vdt");
        QVERIFY(a.start({a.write(file)}));
        CMainFrame *frame = a.vdt->mainFrame();
        CChildFrame *report = a.vdt->reportFrames().front();
        report->view()->selectRow(0);
        QVERIFY(frame->runCommand(cmd::ID_VIEW_SPECTRA));
        QCOMPARE(a.plots().size(), std::size_t(1));
        CPlotView *plot = a.plots().front();
        // A reading of another file joins the plot; the title still starts with run.vdt.
        QVERIFY(a.vdt->app().OpenFileByType(otherPath.toStdString()));
        CReportView *otherView = a.vdt->reportFrames().back()->view();
        // Double clicking in the second report adds to the plot already open rather than opening a
        // new one, as the count of two shows.
        App::doubleClickCell(otherView, 0, App::column(otherView, QStringLiteral("Index")));
        QCOMPARE(plot->GetDocument()->m_spectra.size(), std::size_t(2));
        frame->workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(plot->parentWidget()));

        // The print dialog proposes its PDF file from the job's name: the path in front of
        // the title would name a folder that does not exist.
        QString job;
        // Returning false cancels the print after the job name is captured, so no output is
        // produced.
        plot->askPrinter = [&job](QPrinter &printer) {
            job = printer.docName();
            return false;
        };
        // The Ctrl+P shortcut reaches the plot only once the main frame is the active window.
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(job, QStringLiteral("run.vdt"));
    }

    void versionOneReportsRefuseTheDoubleClick()
    {
        App a;
        // A builder version of 1.0f makes the file one whose report refuses to plot on a double
        // click.
        ReadingFileBuilder file(1.0f);
        file.add(readingWithSpectrum(4));
        const QString path = a.write(file, "old.vdt");
        QVERIFY(a.start({path}));
        QCOMPARE(a.vdt->reportFrames().size(), std::size_t(1));
        a.prompter.clear();
        CReportView *view = a.vdt->reportFrames().front()->view();
        App::doubleClickCell(view, 0, App::column(view, QStringLiteral("Operator")));
        // Below the last row too: the message comes first.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, view->viewport()->height() - 3));
        // Each of the two double clicks shows the message once, so the list holds it twice.
        QCOMPARE(a.prompter.texts(),
                 (std::vector<std::string>{msg::kPreviousVersionViewSpectra, msg::kPreviousVersionViewSpectra}));
        // Neither double click opens a plot window.
        QVERIFY(a.plots().empty());
    }
};

VDT_GUI_TEST_MAIN(ReportPlotTest)
#include "report_plot_test.moc"
