// The editor's Serial commands against the simulated analyzer: the port named on the command
// line, the settings dialog, Connect and Disconnect, the connection test from the tool bar,
// and uploads and downloads through the progress window, closed part way too.

#include "vdtl_gui_test.h"

#include "analyzer_sim/analyzer_sim.h"
#include "common/text.h"
#include "common/ui/window_caption.h"
#include "link/command_codes.h"
#include "link/ui/tv_mode_dlg.h"
#include "support/analyzer_log.h"
#include "support/child_program.h"
#include "support/ui/gui_steps.h"
#include "vdtl/comm_mgr.h"
#include "vdtl/messages.h"
#include "vdtl/ui/library_dialogs.h"
#include "vdtl/ui/progress_dlg.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>

#include <csignal>
#include <mutex>

namespace {

// A 5.0 analyzer holding a normal library of 30 alloys named "Lab.alb".
SimScenario labAnalyzer()
{
    std::string alloys;
    for (int i = 0; i < 30; ++i)
        alloys += formatText(R"(%s{"name": "Lab %02d", "ranges": [[0, 1], [%d, %d]]})", i ? "," : "", i, i, i + 1);
    std::string error;
    auto scenario = parseScenario(
        R"({"libraries": [{"kind": "normal", "name": "Lab.alb", "elements": [["Ti", 22], ["V", 23]], "alloys": [)" +
            alloys + "]}]}",
        &error);
    if (!scenario)
        qFatal("%s", error.c_str());
    return std::move(*scenario);
}

struct Bench {
    AnalyzerSim sim;
    std::unique_ptr<Editor> editor;

    explicit Bench(SimScenario scenario = defaultScenario(AnalyzerGeneration::V5_0), const QStringList &more = {})
        : sim(std::move(scenario))
    {
        std::string error;
        if (!sim.start(&error))
            qFatal("%s", error.c_str());
        editor = std::make_unique<Editor>(QStringList{QStringLiteral("--port"), QString::fromStdString(sim.devicePath())} + more);
    }
    Editor &e() { return *editor; }
    CCommMgr &link() { return editor->app().commMgr(); }
    std::size_t requests(std::uint8_t command) const
    {
        std::size_t n = 0;
        for (const auto &entry : sim.log())
            if (entry.kind == SimLogEntry::Kind::Request && entry.command == command)
                ++n;
        return n;
    }
    QAction *action(CMainFrame::Command c) const { return editor->frame()->action(c); }
};

// The messages Qt's log is given while it lives, from any thread.
class PrintedMessages {
public:
    PrintedMessages()
    {
        {
            const std::lock_guard lock(mutex());
            store().clear();
        }
        m_before = qInstallMessageHandler(&PrintedMessages::record);
    }
    ~PrintedMessages() { qInstallMessageHandler(m_before); }
    QStringList texts() const
    {
        const std::lock_guard lock(mutex());
        return store();
    }

private:
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static QStringList &store()
    {
        static QStringList s;
        return s;
    }
    static void record(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        const std::lock_guard lock(mutex());
        store() << text;
    }
    QtMessageHandler m_before = nullptr;
};

// Waits in the progress window until the transfer has ended, then presses Done.
void pressDoneWhenEnded(CTVProgressDlg *dialog, QString *status)
{
    QTRY_VERIFY_WITH_TIMEOUT(dialog->doneButton()->isEnabled(), 20000);
    *status = dialog->statusLine()->text();
    QTest::mouseClick(dialog->doneButton(), Qt::LeftButton);
}

} // namespace

class TransferTest : public QObject {
    Q_OBJECT
private slots:
    void thePortOfTheCommandLineAndTheCommandsThatFollowThePort()
    {
        Bench b(defaultScenario(AnalyzerGeneration::V5_0), {QStringLiteral("NoSuchLibrary.alb")});
        QCOMPARE(b.link().GetPortName(), b.sim.devicePath());
        // The device that follows --port is no library to open.
        QCOMPARE(b.e().tree()->topLevelItem(0)->text(0), QStringLiteral("No Library"));
        b.e().frame()->updateCommandStates();
        QVERIFY(b.action(CMainFrame::Connect)->isEnabled());
        QVERIFY(!b.action(CMainFrame::Disconnect)->isEnabled());

        QVERIFY(b.e().frame()->runCommand(CMainFrame::Connect));
        QVERIFY(b.link().IsOpen());
        QVERIFY(!b.action(CMainFrame::Connect)->isEnabled());
        QVERIFY(!b.action(CMainFrame::Settings)->isEnabled());
        QVERIFY(b.action(CMainFrame::Disconnect)->isEnabled());
        QVERIFY(b.e().frame()->runCommand(CMainFrame::Disconnect));
        QVERIFY(!b.link().IsOpen());
        QVERIFY(b.action(CMainFrame::Connect)->isEnabled());
        QVERIFY2(!b.e().profile.contains("Com Port Settings", "Com Name"), "--port is for this run only");
    }

    void theSettingsDialogChoosesThePortOfTheNextConnect()
    {
        Bench b;
        b.link().SetPortChoice("COM1:", "115200");
        const QString device = QString::fromStdString(b.sim.devicePath());
        whenModal<CTVModeDlg>([&](CTVModeDlg *dialog) {
            QCOMPARE(dialog->windowTitle(), QString());
            dialog->portCombo()->setFocus();
            dialog->portCombo()->lineEdit()->selectAll();
            QTest::keyClicks(dialog->portCombo()->lineEdit(), device);
            QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        });
        QVERIFY(b.e().frame()->runCommand(CMainFrame::Settings));
        QCOMPARE(QString::fromStdString(b.link().GetPortName()), device);
        QCOMPARE(QString::fromStdString(b.e().profile.getString("Com Port Settings", "Com Name", "")), device);
        QVERIFY(b.e().frame()->runCommand(CMainFrame::Connect));
        QVERIFY(b.link().IsOpen());
    }

    void theTestButtonAsksTheAnalyzer()
    {
        Bench b;
        QToolBar *bar = b.e().frame()->toolBar();
        QAction *test = bar->findChild<QAction *>(QStringLiteral("ToolBarTest"));
        QVERIFY(test);
        QTest::mouseClick(bar->widgetForAction(test), Qt::LeftButton);
        QCOMPARE(b.e().prompter.texts(), std::vector<std::string>{msg::kRemoteConnected});
        QVERIFY2(!b.link().IsOpen(), "the test closes the port it opened");
    }

    void anUploadShowsItsProgressAndEndsWithDone()
    {
        Bench b;
        b.e().open({"Steels.alb"});
        QVERIFY(b.e().frame()->runCommand(CMainFrame::Connect));
        const int alloys = b.e().library().GetAlloyCount();
        QString title;
        int width = 0;
        int fitted = 0;
        QString status;
        int maximum = 0;
        int value = 0;
        whenModal<CTVProgressDlg>([&](CTVProgressDlg *dialog) {
            title = dialog->windowTitle();
            width = dialog->width();
            fitted = fittedCaptionWidth(*dialog);
            pressDoneWhenEnded(dialog, &status);
            maximum = dialog->progressBar()->maximum();
            value = dialog->progressBar()->value();
        });
        {
            // What the link traces on its thread ("Instr Version is 5.0", "Received
            // R_REPROGRAM Reply") is no output of the program's.
            PrintedMessages printed;
            QVERIFY(b.e().frame()->runCommand(CMainFrame::UploadToInstrument));
            QVERIFY2(printed.texts().filter(QStringLiteral("Instr Version")).isEmpty()
                         && printed.texts().filter(QStringLiteral("R_REPROGRAM")).isEmpty(),
                     qPrintable(printed.texts().join(u'\n')));
        }
        QCOMPARE(title, QStringLiteral("Uploading ") + QString::fromStdString(b.e().dir.file("Steels.alb").string()));
        // The library's whole path shows in the caption, as far as the screen has room.
        QVERIFY2(width >= fitted, qPrintable(QString::number(width)));
        QCOMPARE(status, QString::fromLatin1(msg::kProgrammedSuccessfully));
        QCOMPARE(maximum, alloys * 216 + 10);
        QCOMPARE(value, maximum);
        QVERIFY(b.e().prompter.texts().empty());
        QVERIFY2(b.link().IsOpen(), "Done keeps the connection");
        const std::string tag = b.sim.withState([](SimState &s) {
            const auto &bytes = s.findAreaByType(1)->bytes;
            return std::string(bytes.begin(), bytes.begin() + 4);
        });
        QCOMPARE(tag, std::string("XDRG"));
        QCOMPARE(b.requests(R_REPROGRAM), std::size_t(3));
    }

    void aDownloadAddsTheAnalyzersLibraryToTheTree()
    {
        Bench b(labAnalyzer());
        b.e().open({"Steels.alb"});
        QVERIFY(b.e().frame()->runCommand(CMainFrame::Connect));
        whenModal<CSelectLibDlg>([](CSelectLibDlg *dialog) {
            QVERIFY(!dialog->nameEdit()->isVisible());
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        QString status;
        whenModal<CTVProgressDlg>([&](CTVProgressDlg *dialog) {
            QCOMPARE(dialog->windowTitle(), QString::fromLatin1(msg::kDownloadingTitle));
            pressDoneWhenEnded(dialog, &status);
        });
        QVERIFY(b.e().frame()->runCommand(CMainFrame::DownloadFromInstrument));
        QCOMPARE(status, QString::fromLatin1(msg::kDownloadedSuccessfully));
        QCOMPARE(b.e().tree()->topLevelItemCount(), 2);
        QCOMPARE(b.e().root(1)->text(0), QStringLiteral("Lab.alb"));
        QCOMPARE(b.e().root(1)->childCount(), 30);
        QCOMPARE(b.e().childTexts(1).last(), QStringLiteral("Lab 29"));
        QCOMPARE(b.e().frame()->windowTitle(), QStringLiteral("Lab.alb - VDTl"));
        QVERIFY(b.e().library().IsModified());
    }

    void aFailedDownloadLeavesTheTreeAndTheSetAsTheyWere()
    {
        Bench b(labAnalyzer());
        b.e().open({"Superalloys.slb"});
        QVERIFY(b.e().frame()->runCommand(CMainFrame::Connect));
        // The kind the analyzer does not hold; then its library, whose second block of
        // records comes with a length it cannot have.
        const struct {
            int kind;
            const char *status;
            QString bar;
        } failures[] = {
            {kLibraryTypeSuperAlloy, msg::kNoLibraryOfThisType, QStringLiteral("0% - failed")},
            {kLibraryTypeNormal, msg::kAbortingDownload, QStringLiteral("76% - failed")},
        };
        for (const auto &failure : failures) {
            if (failure.kind == kLibraryTypeNormal)
                b.sim.injectFault({SimFaultKind::BadLength, 1, 0, R_READ_MEMORY, 0x7FFFFFF0, 3});
            whenModal<CSelectLibDlg>([&](CSelectLibDlg *dialog) {
                QTest::mouseClick(dialog->typeButton(failure.kind), Qt::LeftButton);
                QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            });
            QString status;
            QString bar;
            QColor barColour;
            whenModal<CTVProgressDlg>([&](CTVProgressDlg *dialog) {
                pressDoneWhenEnded(dialog, &status);
                bar = dialog->progressBar()->text();
                barColour = dialog->progressBar()->palette().color(QPalette::Highlight);
            });
            QVERIFY(b.e().frame()->runCommand(CMainFrame::DownloadFromInstrument));
            QCOMPARE(status, QString::fromLatin1(failure.status));
            QCOMPARE(bar, failure.bar);
            QCOMPARE(barColour, QColor(100, 0, 0));
            QCOMPARE(b.e().tree()->topLevelItemCount(), 1);
            QCOMPARE(b.e().library().LibraryCount(), 1);
            QVERIFY2(b.e().library().IsSuperAlloy(), "the kind chosen for the download is put back");
            QCOMPARE(b.e().library().GetRecordSize(), 152);
        }
    }

    void closingTheWindowWhileAReplyIsPendingStopsTheUpload()
    {
        Bench b;
        b.e().open({"Steels.alb"});
        QVERIFY(b.e().frame()->runCommand(CMainFrame::Connect));
        b.sim.injectFault({SimFaultKind::LateReply, 1, 1000, R_REPROGRAM, 0, 1});
        whenModal<CTVProgressDlg>([&](CTVProgressDlg *dialog) {
            // The block is on its way; the user closes the window before its reply comes.
            QTRY_COMPARE_WITH_TIMEOUT(b.requests(R_REPROGRAM), std::size_t(2), 20000);
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY2(dialog->isVisible(), "the window waits for the transfer to stop");
        });
        QVERIFY(b.e().frame()->runCommand(CMainFrame::UploadToInstrument));
        QCOMPARE(b.e().prompter.texts(),
                 (std::vector<std::string>{std::string(msg::kCancelled3) + " 0", msg::kUploadStopped, msg::kPressConnectAgain}));
        QCOMPARE(b.requests(R_REPROGRAM), std::size_t(2));
        QVERIFY(!b.link().IsOpen());
        QVERIFY(b.action(CMainFrame::Connect)->isEnabled());
    }

    // The analyzer goes away (the simulator's end of the line closes): while the port stood
    // open between transfers, while the library's type is chosen right after Download, while
    // a reply is awaited, or once a download has failed on a reply cut short and its window
    // still shows the failure. Every way the user is told, the port is closed and the tool
    // bar offers Connect again.
    void aLostAnalyzerIsSaidAndTheToolBarShowsTheLinkClosed()
    {
        const std::string portSaysGone = "While WaitCommEvent, get overlapped 5\nThe device is no longer there: its "
                                         "cable may have been unplugged or the analyzer switched off.";
        enum When { BeforeTheCommand, WhileChoosing, WhileWaiting, AfterAFailure };
        // How the transfer fails before the analyzer goes (AfterAFailure): the tag's reply cut
        // short, or every try of the erase refused.
        const SimFault cutShort{SimFaultKind::Truncated, 1, 0, R_READ_MEMORY};
        const SimFault refused{SimFaultKind::Fail, 1 + CCommMgr::kResendLimit, 0, R_REPROGRAM};
        const struct {
            CMainFrame::Command command;
            When when;
            std::vector<std::string> texts;
            const char *failed = ""; // the window's bar and status line as Done is offered
        } cases[] = {
            {CMainFrame::DownloadFromInstrument, WhileWaiting, {portSaysGone, msg::kDownloadStopped, msg::kPressConnectAgain}},
            {CMainFrame::DownloadFromInstrument, BeforeTheCommand, {msg::kAnalyzerLost, msg::kDownloadStopped, msg::kPressConnectAgain}},
            {CMainFrame::DownloadFromInstrument, WhileChoosing, {msg::kAnalyzerLost, msg::kDownloadStopped, msg::kPressConnectAgain}},
            {CMainFrame::DownloadFromInstrument, AfterAFailure,
             {msg::kAnalyzerLost, msg::kDownloadStopped, msg::kPressConnectAgain}, "0% - failed|ERROR: Aborting Download"},
            {CMainFrame::UploadToInstrument, BeforeTheCommand, {msg::kAnalyzerLost, msg::kUploadStopped, msg::kPressConnectAgain}},
            {CMainFrame::UploadToInstrument, AfterAFailure,
             {msg::kConnectionProblem, msg::kAnalyzerLost, msg::kUploadStopped, msg::kPressConnectAgain},
             "0% - failed|ERROR : Received fail . Aborting Download"},
        };
        for (const auto &c : cases) {
            qInfo("command %d, lost at %d", int(c.command), int(c.when));
            Bench b(labAnalyzer());
            b.e().open({"Steels.alb"});
            QVERIFY(b.e().frame()->runCommand(CMainFrame::Connect));
            if (c.when == WhileWaiting)
                b.sim.injectFault({SimFaultKind::LateReply, 1, 30000, R_READ_MEMORY, 0, 2});
            else if (c.when == BeforeTheCommand)
                b.sim.stop();
            else if (c.when == AfterAFailure)
                b.sim.injectFault(c.command == CMainFrame::DownloadFromInstrument ? cutShort : refused);
            if (c.command == CMainFrame::DownloadFromInstrument)
                whenModal<CSelectLibDlg>([&](CSelectLibDlg *dialog) {
                    if (c.when == WhileChoosing)
                        b.sim.stop();
                    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
                });
            bool doneOffered = false;
            QString failure;
            whenModal<CTVProgressDlg>([&](CTVProgressDlg *dialog) {
                QPointer<CTVProgressDlg> guard(dialog);
                if (c.when == WhileWaiting) {
                    // The first block of records is on its way; its answer is held back.
                    QTRY_VERIFY_WITH_TIMEOUT(
                        [&] {
                            for (const SimLogEntry &entry : b.sim.log())
                                if (entry.note.starts_with("fault: late reply"))
                                    return true;
                            return false;
                        }(),
                        20000);
                    b.sim.stop();
                }
                QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible() || guard->doneButton()->isEnabled(), 20000);
                doneOffered = guard && guard->isVisible();
                if (doneOffered) {
                    failure = guard->progressBar()->text() + QLatin1Char('|') + guard->statusLine()->text();
                    if (c.when == AfterAFailure)
                        b.sim.stop();
                    QTest::mouseClick(guard->doneButton(), Qt::LeftButton);
                }
            });
            QVERIFY(b.e().frame()->runCommand(c.command));
            // Only the transfer that failed before the analyzer went offers Done.
            QCOMPARE(doneOffered, c.when == AfterAFailure);
            if (doneOffered)
                QCOMPARE(failure, QString::fromLatin1(c.failed));
            QCOMPARE(b.e().prompter.texts(), c.texts);
            QVERIFY(!b.link().IsOpen());
            QToolBar *bar = b.e().frame()->toolBar();
            QVERIFY(bar->findChild<QAction *>(QStringLiteral("ToolBarConnect"))->isEnabled());
            QVERIFY(!bar->findChild<QAction *>(QStringLiteral("ToolBarDisconnect"))->isEnabled());
            QCOMPARE(b.e().tree()->topLevelItemCount(), 1);
        }
    }

    // The simulated analyzer's program sends a library at 9600 baud, slower than the 115200
    // its line is set to, and is killed two thirds of the way through the records' reply:
    // long after the reply's bytes would have come at the line's own rate, and before they
    // all have. Whether the port was opened through a symbolic link to the analyzer's
    // terminal or by the terminal's own name, the download waits for the reply as long as
    // it keeps coming, the loss ends it at once with the box, "Download Stopped!" and "Press
    // Connect Button Again!", and the tool bar offers Connect: no window is left offering
    // Done over a connection that looks alive.
    void aSlowAnalyzerKilledWhileItsRecordsComeInIsSaidWhateverNameThePortHas()
    {
        constexpr int kPaceBaud = 9600;
        for (const bool byLink : {true, false}) {
            qInfo("port opened by %s", byLink ? "a link" : "the terminal's name");
            TempDir run;
            const std::string link = run.file("analyzer").string();
            const std::string log = run.file("analyzer.log").string();
            ChildProgram analyzer(ANALYZER_SIM_PROGRAM,
                                  {"--scenario", std::string(ANALYZER_SIM_TESTDATA) + "/demo-libraries-5.0.json",
                                   "--baud", std::to_string(kPaceBaud), "--link", link, "--log", log});
            const std::string device = analyzer.firstLine();
            QVERIFY2(device.rfind("/dev/", 0) == 0, device.c_str());
            Editor e({QStringLiteral("--port"), QString::fromStdString(byLink ? link : device)});
            e.open({"Steels.alb"});
            QToolBar *bar = e.frame()->toolBar();
            const auto click = [bar](const char *name) {
                QAction *action = bar->findChild<QAction *>(QString::fromLatin1(name));
                QVERIFY(action && action->isEnabled());
                QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
            };
            click("ToolBarConnect");
            QVERIFY(e.app().commMgr().IsOpen());

            whenModal<CSelectLibDlg>([](CSelectLibDlg *dialog) { QTest::mouseClick(dialog->okButton(), Qt::LeftButton); });
            bool doneOffered = false;
            whenModal<CTVProgressDlg>([&](CTVProgressDlg *dialog) {
                QPointer<CTVProgressDlg> guard(dialog);
                // The records' reply is the first long one the analyzer logs as it sends it.
                std::uint64_t replyBytes = 0;
                QTRY_VERIFY_WITH_TIMEOUT((replyBytes = firstLongMemoryReplyBytes(log)) > 0, 20000);
                QElapsedTimer sending;
                sending.start();
                const qint64 onTheLineMs = msOnTheLine(replyBytes, kPaceBaud);
                QTRY_VERIFY_WITH_TIMEOUT(!guard || guard->doneButton()->isEnabled() || sending.elapsed() >= onTheLineMs * 2 / 3,
                                         20000);
                analyzer.end(SIGKILL);
                QTRY_VERIFY_WITH_TIMEOUT(!guard || !guard->isVisible() || guard->doneButton()->isEnabled(), 20000);
                doneOffered = guard && guard->isVisible();
                if (doneOffered)
                    QTest::mouseClick(guard->doneButton(), Qt::LeftButton);
            });
            click("ToolBarDownload");
            QVERIFY2(!doneOffered, "the window offered Done over a lost analyzer");
            QCOMPARE(e.prompter.texts(),
                     (std::vector<std::string>{msg::kAnalyzerLost, msg::kDownloadStopped, msg::kPressConnectAgain}));
            QVERIFY(!e.app().commMgr().IsOpen());
            QVERIFY(bar->findChild<QAction *>(QStringLiteral("ToolBarConnect"))->isEnabled());
            QVERIFY(!bar->findChild<QAction *>(QStringLiteral("ToolBarDisconnect"))->isEnabled());
            QCOMPARE(e.tree()->topLevelItemCount(), 1);
        }
    }

    void uploadsNeedFourAlloysAndDownloadsAConnection()
    {
        Editor e;
        e.frame()->askNewLibrary = [] { return CMainFrame::NewLibraryChoice{kLibraryTypeNormal, "Few.alb"}; };
        e.frame()->runCommand(CMainFrame::NewLibrary);
        for (int i = 0; i < 3; ++i)
            e.frame()->runCommand(CMainFrame::InsertNewAlloy);
        e.frame()->runCommand(CMainFrame::UploadToInstrument);
        QCOMPARE(e.prompter.texts(), std::vector<std::string>{msg::kTooFewAlloysToUpload});

        // With a fourth the progress window opens; the closed port refuses, and the window
        // asks for a new connection as it goes.
        e.prompter.clear();
        e.frame()->runCommand(CMainFrame::InsertNewAlloy);
        e.frame()->runCommand(CMainFrame::UploadToInstrument);
        QCOMPARE(e.prompter.texts(), (std::vector<std::string>{msg::kConnectSerialPort, msg::kPressConnectAgain}));

        e.prompter.clear();
        e.frame()->runCommand(CMainFrame::DownloadFromInstrument);
        QCOMPARE(e.prompter.texts(), std::vector<std::string>{msg::kConnectSerialPort});
    }
};

VDTL_GUI_TEST_MAIN(TransferTest)
#include "vdtl_transfer_test.moc"
