// Tools > Download... as a user meets it: VDT started with its port pointed at the
// simulated analyzer, the download window run modally, and the downloaded file opened
// as report windows on Done.

#include "support/analyzer_session.h"
#include "common/memory_profile.h"
#include "common/paths.h"
#include "common/text.h"
#include "common/scripted_prompter.h"
#include "support/full_disk.h"
#include "support/scratch_folder.h"
#include "support/temp_dir.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "support/ui/scripted_file_chooser.h"
#include "support/workbook_readers.h"
#include "vdt/framework/command_ids.h"
#include "vdt/plot/plot_doc.h"
#include "vdt/plot/ui/plot_view.h"
#include "vdt/plot/ui/plot_windows.h"
#include "vdt/report/ui/child_frame.h"
#include "vdt/report/ui/workbook_viewer.h"
#include "vdt/report/ui/column_select_dlg.h"
#include "vdt/report/ui/list_helpers.h"
#include "vdt/report/ui/report_properties_dlg.h"
#include "vdt/report/ui/report_view.h"
#include "vdt/shell/ui/main_frame.h"
#include "vdt/shell/ui/vdt_application.h"
#include "vdt/transfer/messages.h"
#include "vdt/transfer/ui/download_dlg.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QClipboard>
#include <QLabel>
#include <QMdiArea>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>

namespace {

// VDT started with its port on a simulated analyzer, with the test's settings,
// answers and files; reports open one window per reading type.
struct DemoSession {
    std::string error;
    std::unique_ptr<AnalyzerSim> analyzer;
    MemoryProfile profile;
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    TempDir dir;
    std::unique_ptr<VdtApplication> vdt;

    // The demo analyzer's readings, or those of another scenario file.
    bool start(const std::string &scenario = std::string(ANALYZER_SIM_TESTDATA) + "/demo-readings-5.0.json")
    {
        analyzer = startAnalyzerSim(scenario, error);
        if (!analyzer)
            return false;
        profile.setInt("General", "LoadRptInMultiWnds", 1);
        vdt = std::make_unique<VdtApplication>(profile, prompter, files);
        return vdt->InitInstance({QStringLiteral("vdt"), QStringLiteral("--port"),
                                  QString::fromStdString(analyzer->devicePath())});
    }
};

} // namespace

class DownloadCommandTest : public QObject {
    Q_OBJECT

    // Runs the modal download window's steps once it is up, then presses Done.
    static void driveDownload(const std::string &folder, bool &driven)
    {
        QTimer::singleShot(0, [folder, &driven] {
            auto *dialog = qobject_cast<CDownloadDlg *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->button("queryReadings")->click();
            dialog->filterBox(kFilterAll)->click();
            dialog->folderEdit()->setText(QString::fromStdString(folder));
            dialog->fileNameEdit()->setText(QStringLiteral("demo"));
            dialog->button("download")->click();
            driven = dialog->list()->topLevelItemCount() > 0;
            dialog->button("done")->click();
        });
    }

    // The download window as a user drives it: the list queried, every reading checked,
    // the folder and name typed, Download clicked; then Done.
    static void clickThroughDownload(const std::string &folder, const QString &name, bool &driven)
    {
        whenModal<CDownloadDlg>([folder, name, &driven](CDownloadDlg *dialog) {
            QTest::mouseClick(dialog->button("queryReadings"), Qt::LeftButton);
            if (!dialog->filterBox(kFilterAll)->isChecked())
                clickCheckBox(dialog->filterBox(kFilterAll));
            dialog->folderEdit()->setText(QString::fromStdString(folder));
            dialog->fileNameEdit()->selectAll();
            QTest::keyClicks(dialog->fileNameEdit(), name);
            QTest::mouseClick(dialog->button("download"), Qt::LeftButton);
            driven = dialog->list()->topLevelItemCount() > 0;
            QTest::mouseClick(dialog->button("done"), Qt::LeftButton);
        });
    }

    static int readingsShown(VdtApplication &vdt)
    {
        int rows = 0;
        for (CChildFrame *frame : vdt.reportFrames())
            rows += frame->view()->model()->rowCount();
        return rows;
    }

    static std::vector<CPlotView *> plots(VdtApplication &vdt)
    {
        std::vector<CPlotView *> out;
        for (QMdiSubWindow *sub : vdt.mainFrame()->workspace()->subWindowList())
            if (auto *frame = qobject_cast<CPlotFrame *>(sub))
                out.push_back(frame->view());
        return out;
    }

    // A double click on the reading number of a report's first row: its reading is plotted.
    static void plotFirstReading(CChildFrame *report)
    {
        CReportView *view = report->view();
        int index = -1;
        for (int c = 0; c < view->model()->columnCount() && index < 0; ++c)
            if (view->model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Index"))
                index = c;
        QVERIFY(index >= 0);
        report->mdiArea()->setActiveSubWindow(report);
        const QModelIndex cell = view->model()->index(0, index);
        view->scrollTo(cell);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    }

private slots:
    // A download into a name that is a link to a file report and plot windows show: a
    // download that the analyzer's going away stops leaves the file, the link and every
    // window as they were; a whole one writes through the link, the report windows show the
    // new readings and the plots of the old ones close.
    void aDownloadThroughALinkReplacesTheFileItsWindowsShowAndClosesItsPlots()
    {
        DemoSession session;
        session.profile.setInt("Settings", "DownloadToExcel", 0);
        QVERIFY2(session.start(), session.error.c_str());
        VdtApplication &vdt = *session.vdt;
        ScriptedPrompter &prompter = session.prompter;
        const std::string folder = session.dir.path().string();
        const auto real = session.dir.file("demo.vdt");
        const auto link = session.dir.file("ln.vdt");
        bool driven = false;
        clickThroughDownload(folder, QStringLiteral("demo"), driven);
        QVERIFY(vdt.mainFrame()->runCommand(cmd::ID_TOOLS_DOWNLOAD));
        QVERIFY(driven);
        std::filesystem::create_symlink("demo.vdt", link);
        const int allReadings = readingsShown(vdt);
        plotFirstReading(vdt.reportFrames().front());
        QCOMPARE(plots(vdt).size(), std::size_t(1));
        const auto before = readFileBytes(real);
        const std::string question = formatText(msg::kFileExistsOpenOverwrite, pathForMessage(link.string()).c_str());

        // The analyzer goes away after two readings.
        prompter.answer(PromptAnswer::Yes);
        prompter.answer(PromptAnswer::Cancel);
        whenModal<CDownloadDlg>([&](CDownloadDlg *dialog) {
            QTest::mouseClick(dialog->button("queryReadings"), Qt::LeftButton);
            if (!dialog->filterBox(kFilterAll)->isChecked())
                clickCheckBox(dialog->filterBox(kFilterAll));
            dialog->folderEdit()->setText(QString::fromStdString(folder));
            dialog->fileNameEdit()->setText(QStringLiteral("ln"));
            dialog->setStepObserver([&session, &vdt, dialog] {
                if (dialog->progress()->value() == 2 && session.analyzer->running()) {
                    session.analyzer->stop();
                    vdt.link().port().timing().timeoutScale = 0.02;
                }
            });
            QTest::mouseClick(dialog->button("download"), Qt::LeftButton);
            dialog->setStepObserver({});
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QVERIFY(vdt.mainFrame()->runCommand(cmd::ID_TOOLS_DOWNLOAD));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(prompter.texts().front(), question);
        QCOMPARE(prompter.texts().back(), std::string(msg::kDownloadAborted));
        QVERIFY(readFileBytes(real) == before);
        QVERIFY(std::filesystem::is_symlink(link));
        QVERIFY(std::filesystem::exists(session.dir.file("demo (incomplete).vdt")));
        QCOMPARE(readingsShown(vdt), allReadings);
        QCOMPARE(plots(vdt).size(), std::size_t(1));

        // The analyzer is back with one reading: the whole download goes through the link.
        session.analyzer = startAnalyzerSim(std::string(ANALYZER_SIM_TESTDATA) + "/demo-readings-5.0.json",
                                            session.error);
        QVERIFY2(session.analyzer, session.error.c_str());
        session.analyzer->withState([](SimState &s) { s.readings.resize(1); });
        vdt.link().port().SetPortName(session.analyzer->devicePath());
        vdt.link().port().timing().timeoutScale = 1.0;
        prompter.clear();
        prompter.answer(PromptAnswer::Yes);
        whenModal<CDownloadDlg>([&](CDownloadDlg *dialog) {
            QTest::mouseClick(dialog->button("connect"), Qt::LeftButton);
            QTest::mouseClick(dialog->button("queryReadings"), Qt::LeftButton);
            if (!dialog->filterBox(kFilterAll)->isChecked())
                clickCheckBox(dialog->filterBox(kFilterAll));
            dialog->folderEdit()->setText(QString::fromStdString(folder));
            dialog->fileNameEdit()->setText(QStringLiteral("ln"));
            QTest::mouseClick(dialog->button("download"), Qt::LeftButton);
            QTest::mouseClick(dialog->button("done"), Qt::LeftButton);
        });
        QVERIFY(vdt.mainFrame()->runCommand(cmd::ID_TOOLS_DOWNLOAD));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(prompter.texts(), std::vector<std::string>{question});
        QVERIFY(std::filesystem::is_symlink(link));
        QCOMPARE(std::filesystem::read_symlink(link), std::filesystem::path("demo.vdt"));
        QCOMPARE(readingsShown(vdt), 1);
        QVERIFY(plots(vdt).empty());
        QVERIFY(prompter.unexpected().empty());
    }


    // A download over a file that report windows show: the question says so, a window
    // with changes keeps them when the user says No, and after the download the file's
    // windows show the new file's readings, never beside windows of the old ones.
    void aDownloadOverAnOpenFileShowsTheNewReadings()
    {
        DemoSession session;
        session.profile.setInt("Settings", "DownloadToExcel", 0);
        QVERIFY2(session.start(), session.error.c_str());
        VdtApplication &vdt = *session.vdt;
        ScriptedPrompter &prompter = session.prompter;
        const std::string folder = session.dir.path().string();
        const std::string path = session.dir.file("demo.vdt").string();
        bool driven = false;
        clickThroughDownload(folder, QStringLiteral("demo"), driven);
        QVERIFY(vdt.mainFrame()->runCommand(cmd::ID_TOOLS_DOWNLOAD));
        QVERIFY(driven);
        const auto first = vdt.reportFrames();
        QCOMPARE(first.size(), std::size_t(6));
        const int allReadings = readingsShown(vdt);
        QVERIFY(allReadings > 6);

        // The analyzer now holds its first reading only.
        const auto readings = session.analyzer->withState([](SimState &s) { return s.readings; });
        session.analyzer->withState([](SimState &s) { s.readings.resize(1); });
        const auto fileBefore = readFileBytes(path);

        // A window with changes: No keeps them and the file as it was.
        first[2]->document()->SetModifiedFlag();
        prompter.answer(PromptAnswer::No);
        clickThroughDownload(folder, QStringLiteral("demo"), driven);
        QVERIFY(vdt.mainFrame()->runCommand(cmd::ID_TOOLS_DOWNLOAD));
        QCOMPARE(prompter.texts(), std::vector<std::string>{formatText(msg::kFileExistsOpenModifiedOverwrite,
                                                                       pathForMessage(path).c_str())});
        QCOMPARE(vdt.reportFrames(), first);
        QVERIFY(first[2]->document()->IsModified());
        QCOMPARE(readFileBytes(path), fileBefore);

        // Yes: the changes go, the file's windows show the one reading the file now holds.
        prompter.clear();
        prompter.answer(PromptAnswer::Yes);
        clickThroughDownload(folder, QStringLiteral("demo"), driven);
        QVERIFY(vdt.mainFrame()->runCommand(cmd::ID_TOOLS_DOWNLOAD));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(prompter.texts(), std::vector<std::string>{formatText(msg::kFileExistsOpenModifiedOverwrite,
                                                                       pathForMessage(path).c_str())});
        QCOMPARE(vdt.reportFrames().size(), std::size_t(1));
        QCOMPARE(readingsShown(vdt), 1);
        QVERIFY(!vdt.reportFrames()[0]->document()->IsModified());

        // A window without changes: the question says the file is open, and its window
        // shows the new file.
        session.analyzer->withState([&readings](SimState &s) { s.readings.push_back(readings[1]); });
        prompter.clear();
        prompter.answer(PromptAnswer::Yes);
        clickThroughDownload(folder, QStringLiteral("demo"), driven);
        QVERIFY(vdt.mainFrame()->runCommand(cmd::ID_TOOLS_DOWNLOAD));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(prompter.texts(),
                 std::vector<std::string>{formatText(msg::kFileExistsOpenOverwrite, pathForMessage(path).c_str())});
        QCOMPARE(readingsShown(vdt), 2);
        QSet<QString> titles;
        for (CChildFrame *frame : vdt.reportFrames())
            titles.insert(frame->windowTitle());
        QCOMPARE(titles.size(), static_cast<qsizetype>(vdt.reportFrames().size()));
        QVERIFY(prompter.unexpected().empty());
    }

    void downloadedFileOpensOneReportWindowPerType()
    {
        DemoSession session;
        QVERIFY2(session.start(), session.error.c_str());
        AnalyzerSim &sim = *session.analyzer;
        VdtApplication &vdt = *session.vdt;
        const MemoryProfile &profile = session.profile;
        const ScriptedPrompter &prompter = session.prompter;
        const TempDir &dir = session.dir;
        QCOMPARE(vdt.link().port().GetPortName(), sim.devicePath());
        // The port given for the run is not stored.
        QCOMPARE(profile.getString("Settings", "COMMPort", "none"), std::string("none"));

        // "Simultaneous Download to MS Excel" is checked by default: the workbook is
        // written beside the reading file and shown.
        std::vector<std::string> workbooksShown;
        setWorkbookViewer([&](const std::string &p) {
            workbooksShown.push_back(p);
            return true;
        });
        bool driven = false;
        driveDownload(dir.path().string(), driven);
        QVERIFY(vdt.mainFrame()->runCommand(cmd::ID_TOOLS_DOWNLOAD));
        setWorkbookViewer({});
        QVERIFY(driven);
        QCOMPARE(prompter.texts(), std::vector<std::string>{});
        QVERIFY(!vdt.link().port().isOpen());
        const auto workbook = dir.file("demo.xlsx");
        QCOMPARE(workbooksShown, std::vector<std::string>{workbook.string()});
        const auto bytes = readFileBytes(workbook);
        QVERIFY(bytes.size() > 1000 && bytes[0] == 'P' && bytes[1] == 'K');

        // Alloy, soil, paint, filter, teach and user-mode readings: one window each.
        const auto frames = vdt.reportFrames();
        QCOMPARE(frames.size(), std::size_t(6));
        QStringList titles;
        const QString path = QString::fromStdString(dir.file("demo.vdt").string());
        for (const char *type : {"ALLOY", "SOIL", "PAINT", "FILTER", "TEACH", "USER1"})
            titles << path + QStringLiteral(" : ") + QLatin1String(type);
        QStringList shown;
        for (auto *frame : frames)
            shown << frame->windowTitle();
        QCOMPARE(shown, titles);
        // The downloaded file is the first of the recent files.
        QCOMPARE(vdt.app().recentFiles().GetSize(), 1);
        QCOMPARE(QString::fromStdString(vdt.app().recentFiles()[0]), path);
        QVERIFY(vdt.mainFrame()->commandAction(cmd::ID_FILE_MRU_FILE1)->text().endsWith(path));
        sim.stop();
    }


    // The analyzer's accented Windows-1252 names and texts reach the download's workbook
    // as their characters: both readers take the file and show the same cells.
    void theWorkbookHoldsAccentedTextsAsTheirCharacters()
    {
        DemoSession session;
        const auto scenario = session.dir.file("accents.json");
        const std::string json = R"({"generation": "5.0", "readings": [{"id": 1, "number": 7, "mode": 13,
            "stamp": "2006-05-24 09:12:30", "duration": 10.0, "unit": 2,
            "dataFields": [{"name": "Temp °C", "text": "Nähe", "value": 21.5}],
            "results": [{"name": "Fé", "value": 70.5, "error": 0.25, "lod": 3}],
            "userFields": [{"name": "Opérateur", "value": "Müller ±2 µm"}]}]})";
        writeFileBytes(scenario, {json.begin(), json.end()});
        QVERIFY2(session.start(scenario.string()), session.error.c_str());
        setWorkbookViewer([](const std::string &) { return true; });
        bool driven = false;
        driveDownload(session.dir.path().string(), driven);
        QVERIFY(session.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_DOWNLOAD));
        setWorkbookViewer({});
        QVERIFY(driven);
        session.analyzer->stop();
        QCOMPARE(session.prompter.texts(), std::vector<std::string>{});

        const auto workbook = session.dir.file("demo.xlsx");
        const auto cells = openpyxlCells(workbook);
        QVERIFY2(cells.has_value(), "openpyxl refused the workbook");
        QCOMPARE(cellValues(*cells),
                 std::string("Reading No,Time,Type,Duration,Units,Sequence,Opérateur,Temp °C,Fé,Fé Error,"
                             "7,2006-05-24 09:12,ALLOY,10,%,Final,Müller ±2 µm,Nähe : 21.500000,70.5,0.25,"));
        const auto csv = spreadsheetCsv(workbook, session.dir.path());
        QVERIFY2(csv.has_value(), "the spreadsheet program could not convert the workbook");
        QCOMPARE(*csv, std::string("Reading No,Time,Type,Duration,Units,Sequence,Opérateur,Temp °C,Fé,Fé Error\n"
                                   "7,2006-05-24 09:12,ALLOY,10.00,%,Final,Müller ±2 µm,Nähe : 21.500000,70.50,0.25\n"));
    }

    // "Simultaneous Download to MS Excel" with the system's temporary folder, where the
    // workbook library writes the sheet first, on a full disk: the readings are downloaded
    // and shown, the workbook is not saved, the box gives the system's reason and names that
    // folder, and the workbook of an earlier download stays byte for byte.
    void aWorkbookWhoseLibraryFilesFindAFullDiskKeepsTheEarlierOne()
    {
        DemoSession session;
        QVERIFY2(session.start(), session.error.c_str());
        FullDisk disk(session.dir.file("disk"), 256 * 1024);
        if (!disk.mounted())
            QSKIP(("no full disk to write on: " + disk.whyNot()).c_str());
        ScratchFolder scratch(disk.path() / "tmp");
        const auto workbook = session.dir.file("demo.xlsx");
        const std::vector<std::uint8_t> earlier = {'P', 'K', ' ', 'e', 'a', 'r', 'l', 'i', 'e', 'r'};
        writeFileBytes(workbook, earlier);
        std::vector<std::string> workbooksShown;
        setWorkbookViewer([&](const std::string &p) {
            workbooksShown.push_back(p);
            return true;
        });
        QVERIFY(disk.fill());
        bool driven = false;
        driveDownload(session.dir.path().string(), driven);
        QVERIFY(session.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_DOWNLOAD));
        setWorkbookViewer({});
        disk.empty();
        QVERIFY(driven);
        session.analyzer->stop();
        QCOMPARE(session.prompter.texts(),
                 std::vector<std::string>{"The workbook '" + workbook.string() +
                                          "' couldn't be written.\nNo space left on device\n"
                                          "The sheet is written first in the temporary folder '" +
                                          scratch.path().string() + "'."});
        QCOMPARE(readFileBytes(workbook), earlier);
        QVERIFY(workbooksShown.empty());
        QVERIFY(readingsShown(*session.vdt) > 0);
        QVERIFY(std::filesystem::is_empty(scratch.path()));
    }

    void reportCommandsWorkOnADownloadedFile()
    {
        DemoSession session;
        session.profile.setInt("General", "PromptForHiddenCols", 0);
        session.profile.setInt("Settings", "DownloadToExcel", 0);
        QVERIFY2(session.start(), session.error.c_str());
        AnalyzerSim &sim = *session.analyzer;
        VdtApplication &vdt = *session.vdt;
        MemoryProfile &profile = session.profile;
        const ScriptedPrompter &prompter = session.prompter;
        const TempDir &dir = session.dir;
        QVERIFY(QTest::qWaitForWindowActive(vdt.mainFrame()));
        bool driven = false;
        driveDownload(dir.path().string(), driven);
        QVERIFY(vdt.mainFrame()->runCommand(cmd::ID_TOOLS_DOWNLOAD));
        QVERIFY(driven);
        sim.stop();

        // The per-type windows merge into one for every reading.
        QVERIFY(vdt.reportFrames().size() > 1);
        vdt.mainFrame()->workspace()->setActiveSubWindow(vdt.reportFrames().front());
        QVERIFY(vdt.mainFrame()->runCommand(cmd::ID_SPLIT_MERGE));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(vdt.reportFrames().size(), std::size_t(1));
        CChildFrame *frame = vdt.reportFrames().front();
        CReportView *view = frame->view();
        vdt.mainFrame()->workspace()->setActiveSubWindow(frame);
        const int readings = view->model()->rowCount();
        QVERIFY(readings > 6);

        QString serial;
        QTimer::singleShot(0, [&serial] {
            if (auto *sheet = qobject_cast<CReportPropertiesSheet *>(QApplication::activeModalWidget())) {
                serial = sheet->generalPage()->serialNo()->text();
                sheet->accept();
            }
        });
        vdt.mainFrame()->runCommand(cmd::ID_VIEW_PROPERTIES);
        QCOMPARE(serial, QStringLiteral("XR-5021"));

        auto columnOf = [view](const QString &name) {
            for (int c = 0; c < view->model()->columnCount(); ++c)
                if (view->model()->headerData(c, Qt::Horizontal).toString() == name)
                    return c;
            return -1;
        };
        view->setHeaderColumn(columnOf(QStringLiteral("Site")));
        QVERIFY(vdt.mainFrame()->runCommand(cmd::ID_HIDE_COLUMN));
        QCOMPARE(columnOf(QStringLiteral("Site")), -1);

        // The first reading's operator, edited in place (the window has the focus again
        // after the dialogs).
        vdt.mainFrame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(vdt.mainFrame()));
        const int op = columnOf(QStringLiteral("Operator"));
        QVERIFY(op >= 0);
        const QModelIndex first = view->model()->index(0, op);
        view->scrollTo(first);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
        QVERIFY(view->cellEditor()->isVisible());
        view->cellEditor()->selectAll();
        QTest::keyClicks(view->cellEditor(), QStringLiteral("carl"));
        QTest::keyClick(view->cellEditor(), Qt::Key_Return);
        QVERIFY(!view->cellEditor()->isVisible());
        QCOMPARE(view->model()->data(first).toString(), QStringLiteral("carl"));

        // Customize with every column it shows: the edit stays.
        QTimer::singleShot(0, [] {
            if (auto *dialog = qobject_cast<CColumnSelectDlg *>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        vdt.mainFrame()->runCommand(cmd::ID_VIEW_CUSTOMIZE_REPORT);
        QCOMPARE(view->model()->rowCount(), readings);
        QCOMPARE(view->model()->data(view->model()->index(0, columnOf(QStringLiteral("Operator")))).toString(),
                 QStringLiteral("carl"));
        view->selectRow(0);
        vdt.mainFrame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(vdt.mainFrame()));
        view->setFocus();
        vdt.mainFrame()->runCommand(cmd::ID_EDIT_COPY);
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("\tcarl\t")));

        vdt.mainFrame()->runCommand(cmd::ID_FILE_SAVE);
        QVERIFY(!frame->document()->IsModified());
        profile.setInt("General", "LoadRptInMultiWnds", 0);
        vdt.app().OpenFileByType(dir.file("demo.vdt").string());
        CReportView *reopened = vdt.reportFrames().back()->view();
        QCOMPARE(reopened->model()->rowCount(), readings);
        QCOMPARE(reopened->model()->data(reopened->model()->index(0, columnOf(QStringLiteral("Operator")))).toString(),
                 QStringLiteral("carl"));
        QCOMPARE(prompter.texts(), std::vector<std::string>{});
    }
};

VDT_GUI_TEST_MAIN(DownloadCommandTest)
#include "download_command_test.moc"
