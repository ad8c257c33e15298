/*
 * Tests the main window and its report windows. They cover starting with or without a file and
 * opening files from the command line, File Open and the recent list. They also cover per-type
 * windows, Save As and Save Selected, sorting and stored column order, close prompts, window
 * titles, and closing while a file loads. File dialogs and questions go through app.files and
 * app.prompter, whose queued answers must be set before the command that asks. Loading pumps
 * events every CReportView::setPumpInterval readings. writeLongFile sets this to 0, and init sets
 * it back to 30 before each test.
 */
#include "app_fixture.h"

#include "support/ui/gui_test.h"
#include "vdt/framework/command_ids.h"
#include "vdt/plot/ui/plot_bars.h"
#include "vdt/report/ui/report_view.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

namespace {

// A sample reading in BULK_MODE, which the per-type windows list under the SOIL title.
SyntheticReading soilReading(std::uint32_t number)
{
    SyntheticReading r = sampleReading(number);
    r.modeId = BULK_MODE;
    return r;
}

// A file long enough that its load pumps events, with the pump made to run at every
// reading.
QString writeLongFile(App &app)
{
    // Forty readings, with the pump interval at 0, give events a chance to run during the load.
    // The setting is static and stays until init resets it.
    ReadingFileBuilder file(5.0f);
    for (std::uint32_t n = 1; n <= 40; ++n)
        file.add(sampleReading(n));
    CReportView::setPumpInterval(0);
    return app.write(file);
}

} // namespace

class ReportWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test, which undoes the 0 that writeLongFile sets.
    void init() { CReportView::setPumpInterval(30); }

    void startsWithoutADocument()
    {
        App app;
        QVERIFY(app.start());
        // Either maximized or at least visible, depending on how the window system shows the main
        // window.
        QVERIFY(app.vdt->mainFrame()->isMaximized() || app.vdt->mainFrame()->isVisible());
        QVERIFY(app.frames().empty());
        CMainFrame *main = app.vdt->mainFrame();
        // Menu 2 holds 10 actions before any document is open.
        QCOMPARE(main->menu(2)->actions().size(), 10);
        QVERIFY(main->commandAction(cmd::ID_TOOLS_DOWNLOAD)->isEnabled());
        QVERIFY(!main->commandAction(cmd::ID_FILE_SAVE)->isEnabled());
        QVERIFY(main->commandAction(cmd::ID_TOOLS_OPTIONS)->isEnabled());
        QVERIFY(!main->commandAction(cmd::ID_VIEW_CUSTOMIZE_REPORT)->isEnabled());
        QVERIFY(main->commandAction(cmd::ID_FILE_OPEN)->isEnabled());
        // The main frame's xray-line dock holds the plot bars' own widget.
        QCOMPARE(main->xrayLineBar()->widget(), static_cast<QWidget *>(app.vdt->plotBars()->xrayLineBar()));
    }

    void commandLineFileOpensAsAReport()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1)).add(paintReading(2, 62.5f));
        const QString path = app.write(file);
        QVERIFY(app.start({path}));
        const auto frames = app.frames();
        // One all-types window, titled with the file's path.
        QCOMPARE(frames.size(), std::size_t(1));
        QCOMPARE(frames[0]->windowTitle(), path);
        QCOMPARE(app.vdt->mainFrame()->windowTitle(), QStringLiteral("VORNA Data Transfer - ") + path);
        CReportView *view = frames[0]->view();
        // The columns are the fixed report columns followed by the element columns of the
        // readings.
        QCOMPARE(App::headerTexts(view), (QStringList{"Index", "Reading No", "Time", "Type", "Duration", "Units", "Sequence",
                                                 "Sample", "Operator", "Depth Index", "Fe", "Ni", "Pb"}));
        QCOMPARE(view->model()->rowCount(), 2);
        // Values are printed with their error, for example "70.50   ±   0.25".
        QCOMPARE(App::cell(view, 0, "Fe"), QString::fromUtf8("70.50   ±   0.25"));
        QCOMPARE(App::cell(view, 1, "Depth Index"), QStringLiteral("2.50 mm."));
        QCOMPARE(App::cell(view, 1, "Type"), QStringLiteral("PAINT"));
        QCOMPARE(app.vdt->app().recentFiles().paths(), std::vector<std::string>{path.toStdString()});
        QVERIFY(app.prompter.prompts().empty());
        // The "Loading" progress is gone again and every read-out pane shows.
        for (int pane = 1; pane <= 5; ++pane)
            QVERIFY2(app.vdt->mainFrame()->statusPane(pane)->isVisible(), qPrintable(QString::number(pane)));
        QCOMPARE(app.vdt->mainFrame()->statusPane(1)->text(), QStringLiteral("Ka"));

    }

    void unreadableCommandLineFileEndsTheProgram()
    {
        App app;
        // start returns false when the command-line file cannot be read.
        QVERIFY(!app.start({QString::fromStdString(app.dir.file("missing.vdt").string())}));
    }

    void perTypeWindowsAskBeforeClosingTogether()
    {
        App app;
        // The profile switch is set before start, so the command-line file opens as one window per
        // reading type.
        app.profile.setInt("General", "LoadRptInMultiWnds", 1);
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1)).add(paintReading(2, 62.5f)).add(soilReading(3)).add(sampleReading(4));
        const QString path = app.write(file);
        QVERIFY(app.start({path}));
        auto frames = app.frames();
        // Readings 1 and 4 share the ALLOY window, so it has 2 rows and PAINT has 1.
        QCOMPARE(App::titles(frames), (QStringList{path + " : ALLOY", path + " : PAINT", path + " : SOIL"}));
        QCOMPARE(frames[0]->view()->model()->rowCount(), 2);
        QCOMPARE(frames[1]->view()->model()->rowCount(), 1);

        // Answering No refuses the close, and all three windows stay open.
        app.prompter.answer(PromptAnswer::No);
        QVERIFY(!frames[1]->close());
        App::settle();
        QCOMPARE(app.frames().size(), std::size_t(3));
        const std::string question = "Closing this window will close all windows\nfrom the file '" +
                                     path.toStdString() + "'\n\nDo you want to continue?";
        QCOMPARE(app.prompter.texts(), std::vector<std::string>{question});
        QCOMPARE(app.prompter.prompts()[0].icon, PromptIcon::Warning);

        // Answering Yes closes every window of the file through one window's close.
        app.prompter.answer(PromptAnswer::Yes);
        QVERIFY(frames[1]->close());
        App::settle();
        QVERIFY(app.frames().empty());
        // One question from the No round and one from the Yes round: one question covers all three
        // windows.
        QCOMPARE(app.prompter.prompts().size(), std::size_t(2)); // asked once for the three windows
        QVERIFY(app.prompter.unexpected().empty());
    }

    void allTypesWindowClosesWithoutAQuestion()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1));
        const QString path = app.write(file);
        QVERIFY(app.start({path}));
        // Switched on after start, so the first window shows all types and OpenFileByType adds a
        // single ALLOY window.
        app.profile.setInt("General", "LoadRptInMultiWnds", 1);
        QVERIFY(app.vdt->app().OpenFileByType(path.toStdString()));
        QCOMPARE(app.frames().size(), std::size_t(2));
        // Neither the all-types window nor a window with no sibling of its type asks before
        // closing.
        QVERIFY(app.frames()[0]->close());
        QVERIFY(app.frames().back()->close()); // the only window of its type asks nothing
        App::settle();
        QVERIFY(app.frames().empty());
        QVERIFY(app.prompter.prompts().empty());
    }

    void fileOpenRemembersItsFolder()
    {
        App app;
        QVERIFY(app.start());
        // The maximized main window has its final size once the window system has shown it.
        QVERIFY(QTest::qWaitForWindowExposed(app.vdt->mainFrame()));
        ReadingFileBuilder file(4.0f);
        file.add(sampleReading(1));
        const QString path = app.write(file);
        // The queued answer is taken by the next file dialog.
        app.files.answer(path.toStdString());
        // The main window has its maximized size before a document window is sized to it.
        QVERIFY(QTest::qWaitForWindowExposed(app.vdt->mainFrame()));
        QCoreApplication::processEvents();
        app.vdt->mainFrame()->runCommand(cmd::ID_FILE_OPEN);
        QCOMPARE(app.files.requests().back().title, QStringLiteral("Select File"));
        // The first dialog starts in the home folder, and picking a file stores its folder in the
        // profile.
        QCOMPARE(app.files.requests().back().folder, homeFolder());
        QCOMPARE(app.frames().size(), std::size_t(1));
        QCOMPARE(app.profile.getString("Settings", "VDTFileFolder", ""), app.dir.path().string());
        // A new window takes most of the workspace, not the few rows of its size hint.
        const QSize area = app.vdt->mainFrame()->workspace()->viewport()->size();
        // A new window covers at least three quarters of the workspace, less one pixel for
        // rounding. A viewport 1000 wide needs at least 749.
        QVERIFY(app.frames()[0]->width() >= area.width() * 3 / 4 - 1);
        QVERIFY(app.frames()[0]->height() >= area.height() * 3 / 4 - 1);
        // Cancel changes nothing.
        app.vdt->mainFrame()->runCommand(cmd::ID_FILE_OPEN);
        QCOMPARE(app.files.requests().back().folder, app.dir.path().string());
        QCOMPARE(app.frames().size(), std::size_t(1));
    }

    void saveAsAndSaveSelectedThroughTheirDialogs()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1)).add(sampleReading(2)).add(sampleReading(3));
        const QString path = app.write(file);
        QVERIFY(app.start({path}));
        CChildFrame *frame = app.frames()[0];
        CMainFrame *main = app.vdt->mainFrame();
        QVERIFY(main->commandAction(cmd::ID_FILE_SAVE)->isEnabled());
        // The 5.0 file offers no conversion.
        QVERIFY(!main->commandAction(cmd::ID_FILE_CONVERT)->isEnabled());

        // An answer without an extension is saved as copy.vdt, and the window title and the recent
        // list follow it.
        app.files.answer(app.dir.file("copy").string());
        main->runCommand(cmd::ID_FILE_SAVE_AS);
        QCOMPARE(app.files.requests().back().fileName, path.toStdString());
        const QString copy = QString::fromStdString(app.dir.file("copy.vdt").string());
        QCOMPARE(frame->windowTitle(), copy);
        QCOMPARE(QString::fromStdString(app.vdt->app().recentFiles()[0]), copy);

        // Nothing selected: the message, no dialog.
        const auto dialogs = app.files.requests().size();
        main->runCommand(cmd::ID_FILE_SAVE_SELECTED);
        QCOMPARE(app.prompter.texts().back(), std::string("Please select reading(s)"));
        QCOMPARE(app.files.requests().size(), dialogs);

        // Rows 0 and 2 are selected, so the new file holds readings 1 and 3.
        frame->view()->selectRow(0);
        frame->view()->selectionModel()->select(frame->view()->model()->index(2, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        app.files.answer(app.dir.file("two.vdt").string());
        main->runCommand(cmd::ID_FILE_SAVE_SELECTED);
        // The Save Selected dialog starts in the home folder.
        QCOMPARE(app.files.requests().back().folder, homeFolder());
        const auto frames = app.frames();
        QCOMPARE(frames.size(), std::size_t(2));
        QCOMPARE(frames[1]->windowTitle(), QString::fromStdString(app.dir.file("two.vdt").string()));
        QCOMPARE(frames[1]->view()->model()->rowCount(), 2);
        QCOMPARE(App::cell(frames[1]->view(), 1, "Reading No"), QStringLiteral("3"));
    }

    void openingAnOpenFileAgainBringsItsWindowToTheFront()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1));
        // Two files with the same readings under different names.
        const QString first = app.write(file, "first.vdt");
        const QString second = app.write(file, "second.vdt");
        QVERIFY(app.start({first}));
        CMainFrame *main = app.vdt->mainFrame();
        app.files.answer(second.toStdString());
        main->runCommand(cmd::ID_FILE_OPEN);
        QCOMPARE(app.frames().size(), std::size_t(2));
        QCOMPARE(main->workspace()->currentSubWindow(), static_cast<QMdiSubWindow *>(app.frames()[1]));

        // The recent-file entry of the first file: its window comes to the front.
        QCOMPARE(QString::fromStdString(app.vdt->app().recentFiles()[1]), first);
        // The second recent entry is the first file; choosing it activates its window, opens no
        // new one and moves it to the top of the recent list.
        main->commandAction(cmd::ID_FILE_MRU_FILE1 + 1)->trigger();
        QCOMPARE(app.frames().size(), std::size_t(2));
        QCOMPARE(main->workspace()->currentSubWindow(), static_cast<QMdiSubWindow *>(app.frames()[0]));
        QCOMPARE(QString::fromStdString(app.vdt->app().recentFiles()[0]), first);

        // File > Open of the second file under another spelling of its path.
        app.files.answer((app.dir.path() / "." / "second.vdt").string());
        main->runCommand(cmd::ID_FILE_OPEN);
        QCOMPARE(app.frames().size(), std::size_t(2));
        QCOMPARE(main->workspace()->currentSubWindow(), static_cast<QMdiSubWindow *>(app.frames()[1]));
    }

    void firstPaintShowsTheScrollBarItsRowsNeed()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        // Two hundred rows need a vertical scroll bar.
        for (std::uint32_t n = 1; n <= 200; ++n)
            file.add(sampleReading(n));
        const QString path = app.write(file);
        QVERIFY(app.start());
        QCoreApplication::processEvents();
        app.files.answer(path.toStdString());
        app.vdt->mainFrame()->runCommand(cmd::ID_FILE_OPEN);
        QCOMPARE(app.frames().size(), std::size_t(1));
        CReportView *view = app.frames()[0]->view();

        // The window as it is first painted: a bar shown a moment later would make the
        // rows jump under the user's eyes.
        struct FirstPaint : QObject {
            CReportView *view;
            int paints = 0;
            bool barShown = false;
            int viewportWidth = 0;
            explicit FirstPaint(CReportView *v) : view(v) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                // The post-increment counts every paint but takes the values only when the count
                // was 0.
                if (event->type() == QEvent::Paint && paints++ == 0) {
                    barShown = view->verticalScrollBar()->isVisible();
                    viewportWidth = view->viewport()->width();
                }
                // Returning false lets the paint go through.
                return false;
            }
        } firstPaint(view);
        view->viewport()->installEventFilter(&firstPaint);
        // Two passes of the event loop give the pending layout and paint a chance to run.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        view->viewport()->removeEventFilter(&firstPaint);

        QVERIFY(firstPaint.paints > 0);
        QVERIFY(view->verticalScrollBar()->isVisible());
        QVERIFY(firstPaint.barShown);
        // An unchanged width shows that no bar appeared after the first paint.
        QCOMPARE(firstPaint.viewportWidth, view->viewport()->width());
    }

    void mainTitleFollowsTheActiveWindow()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        SyntheticReading one = sampleReading(1);
        SyntheticSpectrum s;
        // Both readings share this spectrum, and reading two gets its own number and time stamp.
        s.channels = {0, 10, 20, 30};
        s.endEnergyKeV = 0.1f;
        s.channelWidth = 25.0f;
        one.spectra = {s};
        SyntheticReading two = one;
        two.number = 2;
        two.stamp = encodeReadingStamp({2024, 6, 21, 13, 2, 0});
        file.add(one).add(two);
        const QString path = app.write(file);
        QVERIFY(app.start({path}));
        CMainFrame *main = app.vdt->mainFrame();
        const QString program = QStringLiteral("VORNA Data Transfer");
        // The main title is updated through events, so QTRY_COMPARE waits for it.
        QTRY_COMPARE(main->windowTitle(), program + QStringLiteral(" - ") + path);

        // Save As: the new name.
        app.files.answer(app.dir.file("copy").string());
        main->runCommand(cmd::ID_FILE_SAVE_AS);
        const QString copy = QString::fromStdString(app.dir.file("copy.vdt").string());
        QTRY_COMPARE(main->windowTitle(), program + QStringLiteral(" - ") + copy);

        // A maximized window's title once, in brackets.
        CChildFrame *frame = app.frames()[0];
        frame->showMaximized();
        // A maximized document window shows its name in brackets.
        QTRY_COMPARE(main->windowTitle(), program + QStringLiteral(" - [") + copy + QLatin1Char(']'));
        QCoreApplication::processEvents();
        // The name appears only once, not once from the frame and once from the window.
        QCOMPARE(main->windowTitle().count(copy), 1);
        frame->showNormal();
        QTRY_COMPARE(main->windowTitle(), program + QStringLiteral(" - ") + copy);

        // A plot that gains a reading.
        frame->view()->selectRow(0);
        // The spectra plot of reading 1 adds the reading number to the title.
        main->runCommand(cmd::ID_VIEW_SPECTRA);
        QCOMPARE(app.plots().size(), std::size_t(1));
        QTRY_COMPARE(main->windowTitle(), program + QStringLiteral(" - ") + copy + QStringLiteral(": Reading No 1"));
        // Running the command again from the report window, with row 1 selected, adds reading 2 to
        // the same plot.
        main->workspace()->setActiveSubWindow(frame);
        frame->view()->selectRow(1);
        main->runCommand(cmd::ID_VIEW_SPECTRA);
        QTRY_COMPARE(main->windowTitle(), program + QStringLiteral(" - ") + copy + QStringLiteral(": Reading No 1, 2"));

        // Every window shows the program's own icon.
        QVERIFY(!QApplication::windowIcon().isNull());
        QVERIFY(!main->windowIcon().pixmap(32, 32).isNull());
        QCOMPARE(main->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    }

    void saveAsAsksBeforeReplacingTheNameWithItsExtension()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1));
        QVERIFY(app.start({app.write(file)}));
        // An existing keep.vdt with one byte, 7.
        writeFileBytes(app.dir.file("keep.vdt"), {7});
        // The answer has no extension; once ".vdt" is added the name exists, so Save As asks
        // before replacing it.
        app.files.answer(app.dir.file("keep").string());
        app.prompter.answer(PromptAnswer::No);
        app.vdt->mainFrame()->runCommand(cmd::ID_FILE_SAVE_AS);
        QCOMPARE(app.prompter.texts().back(), app.dir.file("keep.vdt").string() + " already exists.\nDo you want to replace it?");
        QCOMPARE(readFileBytes(app.dir.file("keep.vdt")), std::vector<std::uint8_t>{7});
        // After No, the file keeps its bytes and the document keeps its old path.
        QCOMPARE(app.frames()[0]->document()->GetPathName(), app.dir.file("run.vdt").string());
    }

    void headerClickSortsAndColumnOrderIsStored()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        // Readings are written in the order 3, 1, 2.
        for (std::uint32_t n : {3u, 1u, 2u})
            file.add(sampleReading(n));
        QVERIFY(app.start({app.write(file)}));
        CReportView *view = app.frames()[0]->view();
        const int column = static_cast<int>(App::headerTexts(view).indexOf("Reading No"));
        // The first click sorts descending, so reading 3 comes first; the second click sorts
        // ascending.
        view->OnColumnClick(column);
        QCOMPARE(App::cell(view, 0, "Reading No"), QStringLiteral("3"));
        QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        view->OnColumnClick(column);
        QCOMPARE(App::cell(view, 0, "Reading No"), QStringLiteral("1"));
        QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

        // The column moves to the front, and Save stores the order with its column count.
        view->horizontalHeader()->moveSection(column, 0);
        app.vdt->mainFrame()->runCommand(cmd::ID_FILE_SAVE);
        QCOMPARE(app.profile.getInt("ColumnOrder", "ColumnCount", 0), view->model()->columnCount());
        // The next report of the same columns shows them in the stored order.
        app.vdt->app().OpenFileByType(app.dir.file("run.vdt").string());
        CReportView *next = app.frames().back()->view();
        QCOMPARE(next->horizontalHeader()->logicalIndex(0), column);
    }

    void modifiedReportAsksToSaveWhenClosed()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1));
        const QString path = app.write(file);
        QVERIFY(app.start({path}));
        CChildFrame *frame = app.frames()[0];
        // A modified document asks before closing; Cancel keeps the window open.
        frame->document()->SetModifiedFlag();
        app.prompter.answer(PromptAnswer::Cancel);
        QVERIFY(!frame->close());
        QCOMPARE(app.prompter.texts().back(), "Save changes to " + path.toStdString() + "?");
        // No closes the window without saving.
        app.prompter.answer(PromptAnswer::No);
        QVERIFY(frame->close());
    }

    void windowClosedWhileLoadingIsNotTouchedAgain()
    {
        App app;
        QVERIFY(app.start());
        const QString path = writeLongFile(app);
        bool closedDuringLoad = false;
        // The timer fires while the load pumps events and closes the new window partway through
        // the load.
        QTimer::singleShot(0, app.vdt.get(), [&] {
            if (auto *sub = app.vdt->mainFrame()->workspace()->currentSubWindow()) {
                sub->close();
                closedDuringLoad = true;
            }
        });
        app.vdt->app().OpenFileByType(path.toStdString());
        QVERIFY(closedDuringLoad);
        App::settle();
        QVERIFY(app.frames().empty());
        // The load stops without touching the closed window, and the progress bar is removed.
        QVERIFY(app.vdt->mainFrame()->progressBar() == nullptr);
    }

    void programClosedWhileLoadingEndsOnceTheLoadHasStopped()
    {
        App app;
        QVERIFY(app.start());
        const QString path = writeLongFile(app);
        bool refused = false;
        // A close of the main window during the load is refused.
        QTimer::singleShot(0, app.vdt.get(), [&] { refused = !app.vdt->mainFrame()->close(); });
        app.vdt->app().OpenFileByType(path.toStdString());
        QVERIFY(refused);
        // Once the load has stopped, the main window closes.
        App::settle();
        QVERIFY(app.frames().empty());
        QVERIFY(!app.vdt->mainFrame()->isVisible());
    }
};

VDT_GUI_TEST_MAIN(ReportWindowTest)
#include "report_window_test.moc"
