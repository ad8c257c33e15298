// Empirical calibrations as a user makes them in VDT beside the simulated analyzer: File >
// New > New Empirical File, the tables read from the analyzer, elements picked on the
// periodic table, regions and equations typed, the file saved, and opened again.

#include "app_fixture.h"

#include "analyzer_sim/analyzer_sim.h"
#include "link/command_codes.h"
#include "link/messages.h"
#include "common/ui/periodic_table_ctrl.h"
#include "support/analyzer_log.h"
#include "support/child_program.h"
#include "support/temp_dir.h"
#include "support/ui/gui_test.h"
#include "vdt/calib/ui/emp_pages.h"
#include "vdt/calib/ui/empirical_frame.h"
#include "vdt/calib/ui/serial_number_label.h"
#include "vdt/framework/command_ids.h"
#include "vdt/report/ui/list_helpers.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTabBar>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

struct EmpiricalApp {
    TempDir startup;
    std::unique_ptr<AnalyzerSim> sim;
    std::unique_ptr<App> app;

    // Beside a simulated analyzer of its own.
    EmpiricalApp()
    {
        std::string error;
        auto scenario = loadScenarioFile(std::string(ANALYZER_SIM_TESTDATA) + "/demo-readings-5.0.json", &error);
        sim = std::make_unique<AnalyzerSim>(std::move(*scenario));
        sim->start(&error);
        startOn(sim->devicePath());
    }
    // On the device of an analyzer the test runs elsewhere.
    explicit EmpiricalApp(const std::string &device) { startOn(device); }
    ~EmpiricalApp()
    {
        app.reset();
        if (sim)
            sim->stop();
    }
    void startOn(const std::string &device)
    {
        std::filesystem::copy_file(ELEMENT_NAMES_FILE, startup.file("elementNames.h"));
        const auto startedIn = std::filesystem::current_path();
        std::filesystem::current_path(startup.path());
        app = std::make_unique<App>();
        std::filesystem::current_path(startedIn);
        app->start({QStringLiteral("--port"), QString::fromStdString(device)});
    }
    std::vector<CEmpiricalChildFrame *> windows() const
    {
        std::vector<CEmpiricalChildFrame *> out;
        for (QMdiSubWindow *sub : app->vdt->mainFrame()->workspace()->subWindowList())
            if (auto *frame = qobject_cast<CEmpiricalChildFrame *>(sub))
                out.push_back(frame);
        return out;
    }
    CEmpiricalChildFrame *newFile()
    {
        app->vdt->mainFrame()->commandAction(cmd::ID_FILE_NEW_EMPIRICAL)->trigger();
        return windows().empty() ? nullptr : windows().back();
    }
};

void click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton, QPoint at = {})
{
    QTest::mouseClick(widget, button, {}, at.isNull() ? widget->rect().center() : at);
}

QPoint cellOf(CPeriodicTableCtrl *table, int atomicNumber)
{
    for (int r = 0; r < CPeriodicTable::kRows; ++r)
        for (int c = 0; c < table->table().columns(); ++c)
            if (table->table().cell(r, c).atomicNumber == atomicNumber)
                return table->cellRect(r, c).center();
    return {};
}

void showPage(CEmpiricalSheet *sheet, int index)
{
    QTabBar *tabs = sheet->tabBar();
    click(tabs, Qt::LeftButton, tabs->tabRect(index).center());
    QCOMPARE(sheet->currentIndex(), index);
}

// Every column title fits, also in the bold the header draws a selected row's titles in.
void titlesFit(QTableWidget *list)
{
    QFont bold = list->horizontalHeader()->font();
    bold.setBold(true);
    const int margins = 2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin);
    for (int c = 0; c < list->columnCount(); ++c) {
        const QString title = list->horizontalHeaderItem(c)->text();
        QVERIFY2(QFontMetrics(bold).horizontalAdvance(title) + margins <= list->columnWidth(c), qPrintable(title));
    }
}

void editCell(CEditListCtrl *list, int row, int column, const QString &text)
{
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, column)).center());
    CInPlaceEdit *edit = list->editor();
    QVERIFY(edit->isVisible());
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

class EmpiricalWindowTest : public QObject {
    Q_OBJECT

private slots:
    void aNewWindowWaitsForTheAnalyzer()
    {
        EmpiricalApp run;
        CEmpiricalChildFrame *frame = run.newFile();
        QVERIFY(frame);
        QCOMPARE(frame->windowTitle(), QStringLiteral("Untitled"));
        CEmpiricalView *view = frame->view();
        QCOMPARE(view->serialNumber()->text(), QStringLiteral("- - - - "));
        QCOMPARE(view->sheet()->currentIndex(), 0);
        QCOMPARE(view->sheet()->tabText(1), QStringLiteral(" Regions "));
        QVERIFY(view->button("connect")->isEnabled());
        QVERIFY(!view->button("disconnect")->isEnabled());
        QVERIFY(!view->button("test")->isEnabled());
        QVERIFY(!view->sheet()->elementsPage()->queryButton()->isEnabled());
        // The border cannot be dragged: the window keeps its size.
        QCOMPARE(frame->minimumSize(), QSize(910, 600));
        QCOMPARE(frame->maximumSize(), QSize(910, 600));
        // What the Elements page set while the window was built.
        const CEmpiricalDoc &doc = *frame->document();
        QCOMPARE(doc.m_Settings.baseModeName, std::string("BULK_MODE"));
        QCOMPARE(doc.m_Settings.userModeName, std::string("USER_MODE1"));
        QCOMPARE(doc.m_Settings.sourceCode, 2);
        QVERIFY(!doc.IsModified());
        QCOMPARE(run.app->prompter.texts(), std::vector<std::string>{});
    }

    void tablesFromTheAnalyzerThenEditedSavedAndOpenedAgain()
    {
        EmpiricalApp run;
        CEmpiricalChildFrame *frame = run.newFile();
        CEmpiricalView *view = frame->view();
        CEmpElementsPage *elements = view->sheet()->elementsPage();

        click(view->button("connect"));
        QVERIFY(run.app->vdt->link().port().isOpen());
        QVERIFY(elements->queryButton()->isEnabled());
        click(elements->queryButton());
        QCOMPARE(run.app->prompter.texts(), std::vector<std::string>{});
        QCOMPARE(view->serialNumber()->text(), QStringLiteral("SIM-0001"));
        QCOMPARE(elements->progressBar()->value(), elements->progressBar()->maximum());
        CPeriodicTableCtrl *table = elements->periodicTable();
        QCOMPARE(table->GetElementState(26), 1); // the BULK CD table of the demo analyzer
        QCOMPARE(table->GetElementState(82), 1);
        QCOMPARE(frame->windowTitle(), QStringLiteral("Untitled*"));

        // Ti picked, Hg dropped, with the mouse.
        click(table, Qt::LeftButton, cellOf(table, 22));
        click(table, Qt::RightButton, cellOf(table, 80));
        CEmpiricalDoc &doc = *frame->document();
        QVERIFY(doc.m_ElementList.Contains(22));
        QVERIFY(!doc.m_ElementList.Contains(80));

        // Regions: Fe's minimum typed in keV.
        showPage(view->sheet(), 1);
        auto *regions = view->sheet()->regionsPage()->list();
        titlesFit(regions);
        int fe = -1;
        for (int r = 0; r < regions->rowCount(); ++r)
            if (regions->item(r, 0)->text() == QStringLiteral("Fe"))
                fe = r;
        QVERIFY(fe >= 0);
        QCOMPARE(regions->item(0, 0)->text(), QStringLiteral("Ti")); // by atomic number
        editCell(regions, fe, 1, QStringLiteral("6.15"));
        QCOMPARE(regions->item(fe, 1)->text(), QStringLiteral("6.15"));

        // Equations: Fe's equation, and its source icon turned once.
        showPage(view->sheet(), 2);
        auto *equations = view->sheet()->equationsPage()->list();
        titlesFit(equations);
        editCell(equations, fe, 3, QStringLiteral("Fe = Ni * 2"));
        QCOMPARE(equations->item(fe, 3)->text(), QStringLiteral("Fe = Ni * 2"));
        click(equations->viewport(), Qt::LeftButton, equations->visualRect(equations->model()->index(fe, 0)).center());
        QCOMPARE(view->sheet()->equationsPage()->iconOf(fe), 2);
        QCOMPARE(doc.m_ElementList.current()[std::size_t(fe)].source, std::string("AM241"));

        // Save asks for a name; ".vde" is added.
        const std::string chosen = run.app->dir.file("brass").string();
        run.app->files.answer(chosen);
        run.app->vdt->mainFrame()->runCommand(cmd::ID_FILE_SAVE);
        QCOMPARE(run.app->files.requests().back().filters.value(0), QStringLiteral("VORNA Data Equations (*.vde)"));
        QVERIFY(std::filesystem::exists(chosen + ".vde"));
        QCOMPARE(frame->windowTitle(), QStringLiteral("brass.vde"));
        QVERIFY(frame->close());
        App::settle();
        QVERIFY(run.windows().empty());

        // Opened again (as the command line and the recent files open it).
        QVERIFY(run.app->vdt->openFileByType(chosen + ".vde"));
        QCOMPARE(run.windows().size(), std::size_t(1));
        CEmpiricalChildFrame *again = run.windows().at(0);
        QCOMPARE(again->view()->serialNumber()->text(), QStringLiteral("SIM-0001"));
        CEmpElementsPage *page = again->view()->sheet()->elementsPage();
        QCOMPARE(page->modeList()->currentText(), QStringLiteral("USER_MODE1"));
        QCOMPARE(page->baseModeList()->currentText(), QStringLiteral("BULK_MODE"));
        QVERIFY(page->sourceButton(kSourceCd)->isChecked());
        QCOMPARE(page->periodicTable()->GetElementState(22), 1);
        QCOMPARE(page->periodicTable()->GetElementState(80), 0);
        showPage(again->view()->sheet(), 1);
        auto *reopened = again->view()->sheet()->regionsPage()->list();
        QCOMPARE(reopened->item(fe, 1)->text(), QStringLiteral("6.15"));
        showPage(again->view()->sheet(), 2);
        auto *reEquations = again->view()->sheet()->equationsPage()->list();
        QCOMPARE(reEquations->item(fe, 3)->text(), QStringLiteral("Fe = Ni * 2"));
        QCOMPARE(again->view()->sheet()->equationsPage()->iconOf(fe), 1); // icons are not kept
        QCOMPARE(run.app->prompter.texts(), std::vector<std::string>{});
        click(again->view()->button("disconnect"));
        QVERIFY(!run.app->vdt->link().port().isOpen());
    }

    // The analyzer goes away while it holds back the tables' data: the port says so, once,
    // and the reading stops there without waiting out its time; the document and its file
    // keep the tables read before, and once the analyzer is back Connect is there and the
    // tables come.
    void anAnalyzerLostDuringTheReadingKeepsTheTablesAndConnectBringsItBack()
    {
        EmpiricalApp run;
        CEmpiricalChildFrame *frame = run.newFile();
        CEmpiricalView *view = frame->view();
        CEmpElementsPage *elements = view->sheet()->elementsPage();
        CSerialPort &port = run.app->vdt->link().port();
        click(view->button("connect"));
        click(elements->queryButton());
        const std::string path = run.app->dir.file("brass.vde").string();
        run.app->files.answer(path);
        run.app->vdt->mainFrame()->runCommand(cmd::ID_FILE_SAVE);
        const auto saved = readFileBytes(path);
        const auto document = frame->document()->Serialize();
        QCOMPARE(run.app->prompter.texts(), std::vector<std::string>{});

        // The tag, the header and the entry list come; the data is taken and its answer held
        // back, and the cable is pulled.
        run.sim->injectFault({SimFaultKind::LateReply, 1, 30000, R_READ_MEMORY, 0, 3});
        QTimer unplug;
        unplug.setInterval(5);
        connect(&unplug, &QTimer::timeout, [&run, &unplug] {
            for (const SimLogEntry &entry : run.sim->log()) {
                if (entry.note.starts_with("fault: late reply, waiting 30000")) {
                    unplug.stop();
                    run.sim->stop();
                }
            }
        });
        unplug.start();
        click(elements->queryButton());
        QVERIFY(!unplug.isActive());
        QCOMPARE(run.app->prompter.texts(),
                 (std::vector<std::string>{"WaitCommEvent Failed: Error Code = 5\nThe device is no longer there: its "
                                           "cable may have been unplugged or the analyzer switched off."}));
        QVERIFY(!port.isOpen());
        QVERIFY(view->button("connect")->isEnabled());
        QVERIFY(!view->button("disconnect")->isEnabled());
        QVERIFY(!view->button("test")->isEnabled());
        QVERIFY(!elements->queryButton()->isEnabled());
        // The bar shows no part of a reading that broke off.
        QCOMPARE(elements->progressBar()->value(), elements->progressBar()->minimum());
        QCOMPARE(elements->progressBar()->text(), QStringLiteral("0%"));
        QCOMPARE(frame->document()->Serialize(), document);
        QCOMPARE(frame->windowTitle(), QStringLiteral("brass.vde"));
        QCOMPARE(readFileBytes(path), saved);

        // The analyzer is back: Connect, and the tables are read whole.
        std::string error;
        auto scenario = loadScenarioFile(std::string(ANALYZER_SIM_TESTDATA) + "/demo-readings-5.0.json", &error);
        run.sim = std::make_unique<AnalyzerSim>(std::move(*scenario));
        QVERIFY2(run.sim->start(&error), error.c_str());
        port.SetPortName(run.sim->devicePath());
        run.app->prompter.clear();
        click(view->button("connect"));
        QVERIFY(port.isOpen());
        click(elements->queryButton());
        QCOMPARE(run.app->prompter.texts(), std::vector<std::string>{});
        QCOMPARE(elements->progressBar()->value(), elements->progressBar()->maximum());
        QCOMPARE(frame->windowTitle(), QStringLiteral("brass.vde*"));
    }

    // The simulated analyzer's program sends the tables at 2400 baud, far slower than the
    // line is set to, and is killed two thirds of the way through the reply of their data:
    // long after it would have come at the line's own rate, and before all of it has. The
    // reading waits for the reply as long as it keeps coming; the loss is said once, by the
    // port, and ends the reading there: no failed try is counted, nothing is sent again and
    // no question follows. Connect is offered and the document is as it was.
    void aSlowAnalyzerKilledWhileTheTablesComeInIsSaidOnceAndEndsTheReading()
    {
        constexpr int kPaceBaud = 2400;
        TempDir run;
        const std::string log = run.file("analyzer.log").string();
        ChildProgram analyzer(ANALYZER_SIM_PROGRAM,
                              {"--scenario", std::string(ANALYZER_SIM_TESTDATA) + "/demo-readings-5.0.json", "--baud",
                               std::to_string(kPaceBaud), "--log", log});
        const std::string device = analyzer.firstLine();
        QVERIFY2(device.rfind("/dev/", 0) == 0, device.c_str());
        EmpiricalApp app(device);
        CEmpiricalChildFrame *frame = app.newFile();
        CEmpiricalView *view = frame->view();
        CEmpElementsPage *elements = view->sheet()->elementsPage();
        const auto document = frame->document()->Serialize();
        // A busy machine may hold the simulated analyzer back mid-reply: no such pause comes
        // near the line's quiet gap, so the reply ends only with the loss.
        app.app->vdt->link().port().timing().quietGapMs = 5000;
        click(view->button("connect"));
        QVERIFY(app.app->vdt->link().port().isOpen());

        // The data's reply is the first long one the analyzer logs as it sends it.
        QTimer kill;
        kill.setInterval(5);
        QElapsedTimer sending;
        qint64 onTheLineMs = -1;
        connect(&kill, &QTimer::timeout, [&] {
            if (onTheLineMs < 0) {
                const std::uint64_t replyBytes = firstLongMemoryReplyBytes(log);
                if (replyBytes == 0)
                    return;
                onTheLineMs = msOnTheLine(replyBytes, kPaceBaud);
                sending.start();
            }
            if (sending.elapsed() >= onTheLineMs * 2 / 3) {
                kill.stop();
                analyzer.end(SIGKILL);
            }
        });
        kill.start();
        click(elements->queryButton());
        QVERIFY2(!kill.isActive(), "the reading ended before the analyzer was killed");
        QCOMPARE(app.app->prompter.texts().size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(app.app->prompter.texts().front()).endsWith(QLatin1String(msg::kReasonDeviceGone)),
                 app.app->prompter.texts().front().c_str());
        QVERIFY(app.app->prompter.unexpected().empty());
        QVERIFY(!app.app->vdt->link().port().isOpen());
        QVERIFY(view->button("connect")->isEnabled());
        QVERIFY(!elements->queryButton()->isEnabled());
        QCOMPARE(elements->progressBar()->value(), elements->progressBar()->minimum());
        QCOMPARE(frame->document()->Serialize(), document);
    }

    // The analyzer stalls in the middle of the data's reply and is lost right as the port's
    // reader hands on the part that came, and a busy machine runs that reader late: it has
    // not got to the hang-up yet when the reading judges the try cut short. The loss still
    // ends the reading there: no failed try is counted and no question asked; the port says
    // it once, and Connect is offered. The test holds VDT back while the reply is cut short,
    // and the reader once it has handed the part on, until the reading has ended.
    void anAnalyzerLostAsACutReplyComesInEndsTheReadingWhateverTheReaderKnows()
    {
        EmpiricalApp run;
        CEmpiricalChildFrame *frame = run.newFile();
        CEmpiricalView *view = frame->view();
        CEmpElementsPage *elements = view->sheet()->elementsPage();
        CSerialPort &port = run.app->vdt->link().port();
        const auto document = frame->document()->Serialize();
        // The reply is cut short only by this quiet gap, and VDT is held back long before it ends.
        port.timing().quietGapMs = 3000;
        click(view->button("connect"));
        QVERIFY(port.isOpen());
        run.sim->injectFault({SimFaultKind::Stalled, 1, 30000, R_READ_MEMORY, 0, 3});

        constexpr auto kHoldAtMost = std::chrono::seconds(60);
        const auto holdUntil = [kHoldAtMost](const std::atomic<bool> &flag) {
            const auto until = std::chrono::steady_clock::now() + kHoldAtMost;
            while (!flag && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        std::atomic<bool> stalled{false}, lineClosed{false}, readerReleased{false};
        port.setReplyNotifier([&] {
            if (!stalled || lineClosed)
                return;
            run.sim->stop();
            lineClosed = true;
            holdUntil(readerReleased);
        });
        const auto release = qScopeGuard([&] {
            readerReleased = true;
            port.setReplyNotifier({});
        });
        QTimer hold;
        hold.setInterval(5);
        connect(&hold, &QTimer::timeout, [&] {
            for (const SimLogEntry &entry : run.sim->log()) {
                if (entry.note.starts_with("fault: stalled reply")) {
                    hold.stop();
                    stalled = true;
                    holdUntil(lineClosed);
                    return;
                }
            }
        });
        hold.start();
        click(elements->queryButton());
        QVERIFY(lineClosed);
        // What the window offers as the reading ends, before the reader is let go.
        const bool connectOffered = view->button("connect")->isEnabled();
        const bool disconnectOffered = view->button("disconnect")->isEnabled();
        const bool queryOffered = elements->queryButton()->isEnabled();

        readerReleased = true;
        QTRY_VERIFY_WITH_TIMEOUT(!run.app->prompter.texts().empty()
                                     && QString::fromStdString(run.app->prompter.texts().back())
                                            .endsWith(QLatin1String(msg::kReasonDeviceGone)),
                                 20000);
        QCOMPARE(run.app->prompter.texts().size(), std::size_t(1));
        QVERIFY(run.app->prompter.unexpected().empty());
        QVERIFY(connectOffered);
        QVERIFY(!disconnectOffered);
        QVERIFY(!queryOffered);
        QVERIFY(!port.isOpen());
        QCOMPARE(elements->progressBar()->value(), elements->progressBar()->minimum());
        QCOMPARE(frame->document()->Serialize(), document);
    }

    // The analyzer goes away while the window waits: back in VDT after the message of the
    // lost device, Connect is offered.
    void anAnalyzerLostWhileIdleOffersConnect()
    {
        EmpiricalApp run;
        CEmpiricalView *view = run.newFile()->view();
        click(view->button("connect"));
        QVERIFY(QTest::qWaitForWindowActive(run.app->vdt->mainFrame()));
        run.sim->stop();
        QTRY_COMPARE(run.app->prompter.texts().size(), std::size_t(1));
        QVERIFY(!run.app->vdt->link().port().isOpen());
        // The message box takes the main window's activation for a while.
        QWidget box;
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        box.close();
        run.app->vdt->mainFrame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(run.app->vdt->mainFrame()));
        QVERIFY(view->button("connect")->isEnabled());
        QVERIFY(!view->button("test")->isEnabled());
        QVERIFY(!view->sheet()->elementsPage()->queryButton()->isEnabled());
    }

    void sourcesFollowTheTablesAndClosingAsksToSave()
    {
        EmpiricalApp run;
        // An analyzer whose tables list only Cd-109.
        run.sim->withState([](SimState &s) {
            SimMemoryArea *area = s.findAreaByType(4);
            const std::size_t info = 12 + 8 * 14 + 84;
            area->bytes[info] = 2;
        });
        CEmpiricalChildFrame *frame = run.newFile();
        CEmpiricalView *view = frame->view();
        CEmpElementsPage *elements = view->sheet()->elementsPage();
        click(view->button("connect"));
        click(elements->queryButton());
        QVERIFY(elements->sourceButton(kSourceCd)->isEnabled());
        QVERIFY(!elements->sourceButton(kSourceFe)->isEnabled());
        QVERIFY(!elements->sourceButton(kSourceAm)->isEnabled());

        // Another base mode replaces the list: FILTER_37's CD table is not in the demo.
        QComboBox *base = elements->baseModeList();
        base->setFocus();
        while (base->currentText() != QStringLiteral("FILTER_37_MODE"))
            QTest::keyClick(base, Qt::Key_Down);
        QVERIFY(frame->document()->m_ElementList.current().empty());
        QCOMPARE(frame->document()->m_Settings.baseModeName, std::string("FILTER_37_MODE"));

        run.app->prompter.answer(PromptAnswer::Cancel);
        QVERIFY(!frame->close());
        QCOMPARE(run.app->prompter.texts(), std::vector<std::string>{"Save changes to Untitled?"});
        run.app->prompter.answer(PromptAnswer::No);
        QVERIFY(frame->close());
    }
};

VDT_GUI_TEST_MAIN(EmpiricalWindowTest)
#include "empirical_window_test.moc"
