// The programmer's windows under the offscreen platform against the simulated analyzer:
// start-up, the port buttons and settings, the test, Browse and Enter, the upload dialog
// from start to end, closing it mid-upload, refused images, Exit during a transfer, About.

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/sim_firmware_image.h"
#include "common/scripted_prompter.h"
#include "common/ui/window_caption.h"
#include "link/ui/comm_port_dlg.h"
#include "support/temp_dir.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "support/ui/message_boxes.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdtp/firmware_upload.h"
#include "vdtp/messages.h"
#include "vdtp/programmer_port.h"
#include "vdtp/ui/about_dlg.h"
#include "vdtp/ui/firmware_upload_dlg.h"
#include "vdtp/ui/vdtp_app.h"
#include "vdtp/ui/vdtp_dlg.h"

#include "../sim_requests.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

bool holdsItsAnswerBack(const AnalyzerSim &sim)
{
    for (const SimLogEntry &entry : sim.log())
        if (entry.note.starts_with("fault: late reply, waiting 30000"))
            return true;
    return false;
}

constexpr int kUploadWaitMs = 30000;

// The dialog of the programmer's port on a running simulated analyzer.
struct Rig {
    // With a link path in the options the port goes by that name, as a plugged-in adapter's does.
    // `asks`, when given, answers the program in place of the scripted prompter.
    explicit Rig(SimScenario scenario = defaultScenario(AnalyzerGeneration::V5_0), SimOptions options = {},
                 LinkTiming timing = {}, Prompter *asks = nullptr)
        : sim(std::move(scenario), options)
    {
        Prompter &answering = asks ? *asks : prompter;
        std::string error;
        started = sim.start(&error);
        port.port().timing() = timing;
        port.setPortName(options.linkPath.empty() ? sim.devicePath() : options.linkPath);
        started = started && port.port().Open(answering) == 1;
        dialog = std::make_unique<CVDTpDlg>(port, answering, files);
        dialog->setPortLister([] { return std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0"}; });
        dialog->show();
    }

    std::string writeImage(const std::string &name, const SimFirmwareImageSpec &spec)
    {
        writeFileBytes(dir.file(name), buildFirmwareImage(spec));
        return dir.file(name).string();
    }
    std::vector<std::uint8_t> reprogramSteps() const { return ::reprogramSteps(sim); }
    SimFirmwarePart part(const std::string &name) { return firmwarePart(sim, name); }

    AnalyzerSim sim;
    bool started = false;
    ScriptedPrompter prompter;
    ScriptedFileChooser files;
    CProgrammerPort port;
    std::unique_ptr<CVDTpDlg> dialog;
    TempDir dir;
};

void click(QPushButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

// What the upload window showed at the end of an upload.
struct UploadSeen {
    QString status;
    QString label; // of the part asked for
    bool barFull = false;
};

// Clicks Upload in the main window, runs `meanwhile` once the first write frame is out, and
// waits for the upload to end; closes the upload window then.
UploadSeen uploadFromTheMainWindow(Rig &rig, const char *partName = "TIX",
                                   const std::function<void(CFirmwareUploadDlg &)> &meanwhile = {})
{
    UploadSeen seen;
    QTimer::singleShot(0, [&] {
        auto *upload = qobject_cast<CFirmwareUploadDlg *>(QApplication::activeModalWidget());
        if (!upload)
            return;
        [&] {
            if (meanwhile) {
                QTRY_VERIFY_WITH_TIMEOUT(upload->upload().progressCount() > 16, kUploadWaitMs);
                meanwhile(*upload);
            }
            QTRY_COMPARE_WITH_TIMEOUT(upload->button()->text(), QStringLiteral("Close"), kUploadWaitMs);
        }();
        seen.status = upload->statusLabel()->text();
        seen.label = upload->partLabel(partName)->text();
        seen.barFull = upload->partBar(partName)->value() == upload->partBar(partName)->maximum();
        click(upload->button());
    });
    click(rig.dialog->uploadButton());
    return seen;
}

// What the upload dialog shows once the upload from the main window has ended, and that the
// main window refuses to close meanwhile.
bool checkUploadWhileModal(CFirmwareUploadDlg &upload, Rig &rig)
{
    [&] {
        QVERIFY(upload.windowTitle().startsWith(QStringLiteral("Uploading /")));
        // The path in the caption shows whole.
        QVERIFY2(upload.width() >= fittedCaptionWidth(upload), qPrintable(QString::number(upload.width())));
        QVERIFY(rig.dialog->transferring());
        QTRY_COMPARE_WITH_TIMEOUT(upload.button()->text(), QStringLiteral("Close"), kUploadWaitMs);
        QCOMPARE(upload.statusLabel()->text(), QStringLiteral("Please RESTART the Instrument"));
        QCOMPARE(upload.partLabel("SH4")->text(), QStringLiteral("SH4 SUCCESSFULLY Updated"));
        QCOMPARE(upload.partLabel("TIX")->text(), QStringLiteral("TIX"));
        QCOMPARE(upload.partBar("SH4")->maximum(), 80016);
        QCOMPARE(upload.partBar("SH4")->value(), 80016);
        QCOMPARE(upload.partBar("TIX")->value(), 0);
        rig.dialog->accept();
        rig.dialog->close();
        QVERIFY(rig.dialog->isVisible());
    }();
    return !QTest::currentTestFailed();
}

} // namespace

class VdtpDlgTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithConnectEnabledWhenThePortDoesNotOpen()
    {
        ScriptedPrompter prompter;
        ScriptedFileChooser files;
        CVDTpApp app(prompter, files);
        CVDTpDlg &dialog = app.InitInstance({"vdtp", "--port", "/nonexistent/ttyX"});
        QCOMPARE(prompter.texts(), std::vector<std::string>{"Couldn't open /nonexistent/ttyX\nError Code: 2\nThere is no "
                                                            "device of this name: check the port's name and that "
                                                            "the analyzer's cable is plugged in."});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("VDTp"));
        QVERIFY(dialog.connectButton()->isEnabled());
        QVERIFY(!dialog.disconnectButton()->isEnabled());
        QVERIFY(dialog.browseButton()->isDefault());
        QVERIFY(!dialog.timeoutEdit()->isVisible());

        // The painted title: the text shows in the title's place above the controls.
        const QImage shot = dialog.grab().toImage();
        const QColor background = shot.pixelColor(2, 2);
        int painted = 0;
        for (int y = 10; y < 36; ++y)
            for (int x = 10; x < 140; ++x)
                painted += shot.pixelColor(x, y) != background;
        QVERIFY2(painted > 100, qPrintable(QString::number(painted)));

        QCOMPARE(portArgument({"vdtp"}), std::optional<std::string>());
        QCOMPARE(portArgument({"vdtp", "--port=/dev/pts/3"}), std::optional<std::string>("/dev/pts/3"));
        QCOMPARE(portArgument({"vdtp", "--port"}), std::optional<std::string>());
    }

    void theHiddenTimeOutIsClamped()
    {
        Rig rig;
        const std::pair<QString, int> cases[] = {
            {"50000", 50000}, {"0", 1}, {"-5", 1}, {"65535", 65535}, {"70000", 65535}, {"abc", 50000}};
        for (const auto &[text, ms] : cases) {
            rig.dialog->timeoutEdit()->setText(text);
            QCOMPARE(rig.dialog->replyTimeoutMs(), ms);
        }
    }

    void connectDisconnectAndSettings()
    {
        Rig rig;
        QVERIFY(rig.started);
        QVERIFY(QTest::qWaitForWindowExposed(rig.dialog.get()));
        QVERIFY(!rig.dialog->connectButton()->isEnabled());
        click(rig.dialog->disconnectButton());
        QVERIFY(!rig.port.isOpen());
        QVERIFY(rig.dialog->connectButton()->isEnabled());
        QVERIFY(rig.dialog->connectButton()->hasFocus());
        click(rig.dialog->connectButton());
        QVERIFY(rig.port.isOpen());
        QVERIFY(rig.dialog->disconnectButton()->hasFocus());
        rig.dialog->OnConnect();
        QCOMPARE(rig.prompter.texts(), std::vector<std::string>{"Serial Port Already Opened"});

        // Settings: only the port list; OK leaves the port closed, even on the same port.
        const QString device = QString::fromStdString(rig.sim.devicePath());
        QTimer::singleShot(0, [device] {
            auto *settings = qobject_cast<CCommPortDlg *>(QApplication::activeModalWidget());
            QVERIFY(settings);
            QVERIFY(!settings->baudRateCombo()->isVisible());
            QCOMPARE(settings->portCombo()->currentText(), device);
            click(settings->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
        });
        click(rig.dialog->settingsButton());
        QVERIFY(!rig.port.isOpen());
        QCOMPARE(rig.port.portName(), rig.sim.devicePath());
        QVERIFY(rig.dialog->connectButton()->isEnabled());

        click(rig.dialog->connectButton());
        QTimer::singleShot(0, [] {
            auto *settings = qobject_cast<CCommPortDlg *>(QApplication::activeModalWidget());
            QVERIFY(settings);
            settings->portCombo()->setEditText(QStringLiteral("/dev/ttyUSB0"));
            click(settings->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel));
        });
        click(rig.dialog->settingsButton());
        QVERIFY2(rig.port.isOpen(), "Cancel changes nothing");
        QCOMPARE(rig.port.portName(), rig.sim.devicePath());
    }

    void theTestSaysWhichPartAnswered()
    {
        SimScenario scenario = defaultScenario(AnalyzerGeneration::V5_0);
        scenario.state.deviceStatus = 1;
        Rig rig(std::move(scenario));
        QVERIFY(rig.started);
        click(rig.dialog->testButton());
        QTRY_COMPARE(rig.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(rig.prompter.prompts()[0].text, std::string("TIX successfully communicating\r\nResult: SUCCESS"));
        QCOMPARE(rig.prompter.prompts()[0].caption, std::string("Remote Device Status"));

        click(rig.dialog->disconnectButton());
        click(rig.dialog->testButton());
        QCOMPARE(rig.prompter.prompts().back().text, std::string("The Serial Port is not Open.\nPlease Open the Port"));
        QCOMPARE(rig.prompter.prompts().back().caption, std::string("Port Settings"));
        click(rig.dialog->uploadButton());
        QCOMPARE(rig.prompter.prompts().size(), std::size_t(3));
        QCOMPARE(rig.prompter.prompts().back().text, std::string("The Serial Port is not Open.\nPlease Open the Port"));
    }

    void enterPressesBrowseAndBrowseFillsThePath()
    {
        Rig rig;
        QVERIFY(QTest::qWaitForWindowExposed(rig.dialog.get()));
        rig.files.answer(std::string("/data/images/demo-tix.tvl"));
        rig.dialog->pathEdit()->setFocus();
        QTest::keyClick(rig.dialog->pathEdit(), Qt::Key_Return);
        QCOMPARE(rig.files.requests().size(), std::size_t(1));
        QCOMPARE(rig.files.requests()[0].filters, QStringList({"Tavlo Files (*.tvl)", "All (*.*)"}));
        QCOMPARE(rig.dialog->pathEdit()->text(), QStringLiteral("/data/images/demo-tix.tvl"));
        QVERIFY2(rig.prompter.prompts().empty(), "Upload did not run");

        // Cancel in the file dialog keeps the path.
        click(rig.dialog->browseButton());
        QCOMPARE(rig.dialog->pathEdit()->text(), QStringLiteral("/data/images/demo-tix.tvl"));
    }

    void anImageThatDoesNotOpenIsToldBeforeAnyUpload()
    {
        Rig rig;
        QVERIFY(rig.started);
        rig.dialog->pathEdit()->setText(QString::fromStdString(rig.dir.file("missing.tvl").string()));
        click(rig.dialog->uploadButton());
        QCOMPARE(rig.prompter.texts(), std::vector<std::string>{"File not found"});
        QCOMPARE(rig.prompter.prompts()[0].caption, std::string("Upload File"));
        QVERIFY(rig.dialog->uploadButton()->isEnabled());
        QVERIFY(rig.sim.log().empty());
    }

    void uploadsAnImageFromTheMainWindow()
    {
        Rig rig;
        QVERIFY(rig.started);
        const SimFirmwareImageSpec spec{"SH4V", "5.01", 0x00100000, 80000, 0x00100000, 2};
        rig.dialog->pathEdit()->setText(QString::fromStdString(rig.writeImage("sh4.tvl", spec)));
        bool checked = false;
        QTimer::singleShot(0, [&] {
            auto *upload = qobject_cast<CFirmwareUploadDlg *>(QApplication::activeModalWidget());
            if (!upload)
                return;
            checked = checkUploadWhileModal(*upload, rig);
            // Closed whatever the checks found, so that a failure cannot hang the test.
            upload->done(QDialog::Accepted);
        });
        click(rig.dialog->uploadButton());
        QVERIFY(checked);
        QVERIFY(!rig.dialog->transferring());
        QVERIFY(rig.dialog->uploadButton()->isEnabled());
        QCOMPARE(rig.prompter.texts(), (std::vector<std::string>{"Cann't Exit\nFile Transfer in Progress...",
                                                                 "Cann't Exit\nFile Transfer in Progress..."}));
        QCOMPARE(rig.prompter.prompts()[0].caption, std::string("Tavlo Application"));
        const auto sh4 = rig.part("SH4");
        QVERIFY(sh4.finished);
        QVERIFY(sh4.image == firmwareImageBytes(spec));

        // Exit now disconnects and ends the dialog.
        click(rig.dialog->exitButton());
        QVERIFY(!rig.dialog->isVisible());
        QVERIFY(!rig.port.isOpen());
    }

    void closingTheUploadMidwayStopsIt()
    {
        Rig rig;
        QVERIFY(rig.started);
        const auto path = rig.writeImage("fpga.tvl", {"FPGV", "2.01", 0x00200000, 20000, 0x00000001, 3});
        // The first write frame is answered late (the erase before it at once), so that
        // Cancel meets it outstanding.
        rig.sim.injectFault({SimFaultKind::LateReply, 1, 0, R_REPROGRAM});
        rig.sim.injectFault({SimFaultKind::LateReply, 1, 500, R_REPROGRAM});
        auto upload = std::make_unique<CFirmwareUploadDlg>(*rig.dialog, path, 20034);
        upload->show();
        // Cancel once the analyzer has taken the write frame whole, not when the frame is
        // handed to the port: on a busy machine the analyzer reads it much later.
        const auto writeTaken = [&] {
            for (const auto &entry : rig.sim.log())
                if (entry.kind == SimLogEntry::Kind::Request && entry.command == R_REPROGRAM &&
                    entry.bytes[6] == R_REPROGRAM_WRITE)
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(writeTaken(), kUploadWaitMs);
        click(upload->button());
        QVERIFY(!upload->isVisible());
        QCOMPARE(upload->result(), int(QDialog::Rejected));
        upload.reset();

        // The next frame on the line is the Test button's: the upload sent nothing more, and
        // the late answer to its write did not pass for the test's.
        click(rig.dialog->testButton());
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.prompts().size(), std::size_t(1), kUploadWaitMs);
        QCOMPARE(rig.prompter.prompts()[0].text, std::string("SH4 successfully communicating\r\nResult: SUCCESS"));
        std::vector<std::uint8_t> requests;
        for (const auto &entry : rig.sim.log())
            if (entry.kind == SimLogEntry::Kind::Request)
                requests.push_back(entry.command == R_REPROGRAM ? entry.bytes[6] : entry.command);
        QCOMPARE(requests, (std::vector<std::uint8_t>{R_CONNECTION_STATUS, R_REPROGRAM_ERASE, R_REPROGRAM_WRITE,
                                                      R_CONNECTION_STATUS}));
        QVERIFY(!rig.part("FPGA").finished);
    }

    void theAnalyzerGoingAwayIsToldOnceAndConnectOpensThePortAgain()
    {
        struct Case {
            const char *what;
            bool paced; // the line carries 115200 baud both ways: a write frame of SH4 takes seconds
            std::function<void(AnalyzerSim &)> setUp;
            std::function<void(AnalyzerSim &)> pullTheCable; // once the first write frame is out
        };
        const Case cases[] = {
            {"while the analyzer holds its answer to a write back", false,
             [](AnalyzerSim &sim) {
                 sim.injectFault({SimFaultKind::LateReply, 1, 0, R_REPROGRAM});
                 sim.injectFault({SimFaultKind::LateReply, 1, 30000, R_REPROGRAM});
             },
             [](AnalyzerSim &sim) {
                 // It has the whole frame: nothing is being written when it goes away.
                 QTRY_VERIFY_WITH_TIMEOUT(holdsItsAnswerBack(sim), kUploadWaitMs);
                 sim.stop();
             }},
            // The write and the wait for the line both fail: one loss, told once.
            {"while a write frame is on the line", true, [](AnalyzerSim &) {}, [](AnalyzerSim &sim) { sim.stop(); }},
        };
        for (const auto &c : cases) {
            TempDir links;
            SimOptions options;
            options.linkPath = links.file("analyzer").string();
            options.paceBaud = c.paced ? 115200 : 0;
            options.paceRequests = c.paced;
            Rig rig(defaultScenario(AnalyzerGeneration::V5_0), options);
            QVERIFY(rig.started);
            const SimFirmwareImageSpec spec{"SH4V", "5.01", 0x00100000, 80000, 0x00100000, 2};
            rig.dialog->pathEdit()->setText(QString::fromStdString(rig.writeImage("sh4.tvl", spec)));
            c.setUp(rig.sim);
            const auto seen = uploadFromTheMainWindow(rig, "SH4", [&](CFirmwareUploadDlg &) { c.pullTheCable(rig.sim); });
            QCOMPARE(seen.status, QStringLiteral("    The Instrument is NOT Programmed"));
            QCOMPARE(seen.label, QStringLiteral("SH4 NOT Updated"));
            // Whatever else the port's threads report of the loss has come by now.
            QTRY_VERIFY_WITH_TIMEOUT(rig.port.port().deviceGone(), kUploadWaitMs);
            // The upload may have ended on its own failed write before the port's report of
            // the loss reached the window: the window shows the port closed once it has.
            QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->connectButton()->isEnabled(), kUploadWaitMs);
            QCoreApplication::processEvents();
            // The failed wait for the line, or the failed write, whichever the port saw first.
            QCOMPARE(rig.prompter.texts().size(), std::size_t(1));
            QVERIFY2(rig.prompter.texts()[0].ends_with("\nThe device is no longer there: its cable may have been "
                                                       "unplugged or the analyzer switched off."),
                     rig.prompter.texts()[0].c_str());
            QVERIFY(rig.dialog->connectButton()->isEnabled());
            QVERIFY(!rig.dialog->disconnectButton()->isEnabled());
            QVERIFY(!rig.part("SH4").finished);
            click(rig.dialog->testButton());
            QCOMPARE(rig.prompter.texts().back(), std::string("The Serial Port is not Open.\nPlease Open the Port"));

            // The analyzer is back under the same name (on a quick line): Connect opens it and
            // the part is written.
            SimOptions quick;
            quick.linkPath = options.linkPath;
            AnalyzerSim again(defaultScenario(AnalyzerGeneration::V5_0), quick);
            std::string error;
            QVERIFY2(again.start(&error), error.c_str());
            rig.prompter.clear();
            click(rig.dialog->connectButton());
            QVERIFY(rig.port.isOpen());
            QVERIFY(rig.dialog->disconnectButton()->isEnabled());
            QCOMPARE(uploadFromTheMainWindow(rig, "SH4").status, QStringLiteral("Please RESTART the Instrument"));
            const std::vector<std::string> told = rig.prompter.texts();
            QVERIFY2(told.empty(), told.empty() ? "" : told[0].c_str());
            QVERIFY(firmwarePart(again, "SH4").image == firmwareImageBytes(spec));

            // Settings with OK lets go of a port whose device went away, as Disconnect does.
            again.stop();
            QTRY_VERIFY(rig.dialog->connectButton()->isEnabled());
            QVERIFY(rig.port.port().deviceGone());
            QTimer::singleShot(0, [] {
                if (auto *settings = qobject_cast<CCommPortDlg *>(QApplication::activeModalWidget()))
                    click(settings->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
            });
            click(rig.dialog->settingsButton());
            QVERIFY(!rig.port.port().deviceGone());
            QVERIFY(rig.dialog->connectButton()->isEnabled());
        }
    }

    void aRefusedImageLeavesTheInstrumentNotProgrammed()
    {
        Rig rig;
        QVERIFY(rig.started);
        auto bytes = buildFirmwareImage({"TIXV", "5.01", 0x10000, 100, 0x10000, 1});
        bytes[32] = 'Z';
        writeFileBytes(rig.dir.file("bad.tvl"), bytes);
        CFirmwareUploadDlg upload(*rig.dialog, rig.dir.file("bad.tvl").string(), bytes.size());
        upload.show();
        QTRY_COMPARE_WITH_TIMEOUT(upload.button()->text(), QStringLiteral("Close"), kUploadWaitMs);
        QCOMPARE(upload.statusLabel()->text(), QStringLiteral("    The Instrument is NOT Programmed"));
        QCOMPARE(rig.prompter.texts(), std::vector<std::string>{"Corrupt Signature"});
        QVERIFY(rig.reprogramSteps().empty());
        QCOMPARE(upload.upload().result(), UPLOAD_BAD_HEADER);
        click(upload.button());
        QCOMPARE(upload.result(), int(QDialog::Accepted));
    }

    // The whole image is written and the finish goes unanswered; the user gives up at the
    // retry question. The bar stands full, and the part's row says the part was not updated,
    // as the status line says the instrument is not programmed.
    void aPartNotProgrammedAfterItsLastFrameSaysSoInItsRow()
    {
        Rig rig;
        QVERIFY(rig.started);
        const SimFirmwareImageSpec spec{"TIXV", "5.01", 0x10000, 460, 0x10000, 9};
        rig.dialog->pathEdit()->setText(QString::fromStdString(rig.writeImage("tix.tvl", spec)));
        rig.dialog->timeoutEdit()->setText(QStringLiteral("500"));
        rig.sim.injectFault({SimFaultKind::NoReply, 1, 0, R_REPROGRAM, 0, 0, R_REPROGRAM_FINISH});
        rig.prompter.answer(PromptAnswer::Cancel);
        const UploadSeen seen = uploadFromTheMainWindow(rig);
        QCOMPARE(rig.prompter.texts(), std::vector<std::string>{"Hardware not ready"});
        QCOMPARE(seen.status, QStringLiteral("    The Instrument is NOT Programmed"));
        QVERIFY(seen.barFull);
        QCOMPARE(seen.label, QStringLiteral("TIX NOT Updated"));
        QVERIFY(!rig.part("TIX").finished);
    }

    // A write goes unanswered and "Hardware not ready" is up when the analyzer goes away: the
    // loss closes the question as Cancel and ends the upload before it is told, so its box is
    // the last one and nothing offers to send again to a device just said to be gone.
    void aRetryQuestionOpenWhenTheAnalyzerIsLostClosesAndTheLossIsTheLastWord()
    {
        NotingMessageBoxes boxes;
        Rig rig(defaultScenario(AnalyzerGeneration::V5_0), {}, {}, &boxes);
        QVERIFY(rig.started);
        const SimFirmwareImageSpec spec{"TIXV", "5.01", 0x10000, 460, 0x10000, 9};
        rig.dialog->pathEdit()->setText(QString::fromStdString(rig.writeImage("tix.tvl", spec)));
        rig.dialog->timeoutEdit()->setText(QStringLiteral("500"));
        rig.sim.injectFault({SimFaultKind::NoReply, 1, 0, R_REPROGRAM, 0, 1});

        LossOverQuestion lost;
        loseWhenAQuestionIsUp([&] { rig.sim.stop(); }, lost, kUploadWaitMs);
        const UploadSeen seen = uploadFromTheMainWindow(rig);
        QCOMPARE(lost.asked, QStringLiteral("Hardware not ready"));
        QCOMPARE(lost.besideTheLoss, QStringList());
        QCOMPARE(lost.afterTheLoss, QStringList());
        QCOMPARE(boxes.opened.size(), qsizetype(2));
        QVERIFY2(boxes.opened.back().endsWith(QLatin1String("The device is no longer there: its cable may have been "
                                                            "unplugged or the analyzer switched off.")),
                 qPrintable(boxes.opened.back()));
        QCOMPARE(boxes.answers[lost.asked], PromptAnswer::Cancel);
        QCOMPARE(seen.status, QStringLiteral("    The Instrument is NOT Programmed"));
        QCOMPARE(seen.label, QStringLiteral("TIX NOT Updated"));
        QVERIFY(visibleBoxes().isEmpty());
    }

    void aRetriedWriteIsNotAnsweredByTheOtherTry()
    {
        // Write 1 of a 460-byte TIX image times out and Retry sends it again; the late answer
        // to the first try comes while the retry waits, the answer to the retry while write 2
        // waits, and write 2 is refused a moment later. Only the whole image is reported as updated.
        Rig rig;
        QVERIFY(rig.started);
        const SimFirmwareImageSpec spec{"TIXV", "5.01", 0x10000, 460, 0x10000, 9};
        rig.dialog->pathEdit()->setText(QString::fromStdString(rig.writeImage("tix.tvl", spec)));
        rig.dialog->timeoutEdit()->setText(QStringLiteral("500"));
        rig.sim.injectFault({SimFaultKind::LateReply, 1, 800, R_REPROGRAM, 0, 1});
        rig.sim.injectFault({SimFaultKind::LateReply, 1, 200, R_REPROGRAM, 0, 1});
        rig.sim.injectFault({SimFaultKind::Fail, 1, 100, R_REPROGRAM, 0, 1});
        rig.prompter.answer(PromptAnswer::Retry);
        const auto [status, label, barFull] = uploadFromTheMainWindow(rig);
        QCOMPARE(rig.prompter.texts(), std::vector<std::string>{"Hardware not ready"});
        QVERIFY2(rig.part("TIX").image == firmwareImageBytes(spec), "every byte in the part");
        QCOMPARE(label, QStringLiteral("TIX SUCCESSFULLY Updated"));
        QCOMPARE(status, QStringLiteral("Please RESTART the Instrument"));
        const auto steps = rig.reprogramSteps();
        QCOMPARE(steps, (std::vector<std::uint8_t>{R_REPROGRAM_ERASE, R_REPROGRAM_WRITE, R_REPROGRAM_WRITE,
                                                   R_REPROGRAM_WRITE, R_REPROGRAM_WRITE, R_REPROGRAM_FINISH}));
    }

    void aLineThatRepeatsEveryReplyIsProgrammedOnlyWhenTheRepliesCanBeMatched()
    {
        // Every reply goes out three times, 50 ms apart, at 115200 baud, and write 6 of ten is
        // refused. An echoing analyzer's copies are passed over and the part is written whole;
        // one that puts a fixed byte in its replies leaves no way to tell which frame a reply
        // answered, and the upload stops and says why.
        struct Case {
            const char *what;
            bool echoes;
            QString status;
            QString label;
            std::vector<std::string> prompts;
        };
        const Case cases[] = {
            {"echoing", true, QStringLiteral("Please RESTART the Instrument"), QStringLiteral("TIX SUCCESSFULLY Updated"), {}},
            {"a fixed byte", false, QStringLiteral("    The Instrument is NOT Programmed"), QStringLiteral("TIX NOT Updated"),
             {msg::kRepliesUnmatched}},
        };
        SimOptions line;
        line.paceBaud = 115200;
        line.paceRequests = true;
        // The simulated analyzer shares the machine: when it is busy, the analyzer's thread
        // may stop for a while inside a reply, or answer the check after its half second,
        // as no analyzer on a real line does. Every reply must come whole for the upload to
        // be judged on what it heard, so the line's limits are ones no such stop comes near.
        LinkTiming patient;
        patient.timeoutScale = 4.0;
        patient.quietGapMs = 2000;
        for (const auto &c : cases) {
            Rig rig(defaultScenario(AnalyzerGeneration::V5_0), line, patient);
            QVERIFY(rig.started);
            if (!c.echoes)
                rig.sim.setSequenceMode(SimSequenceMode::Fixed, std::uint8_t(currentSequence() + 0x80));
            rig.sim.setReplyCopies(3, 50);
            rig.sim.injectFault({SimFaultKind::Fail, 1, 0, R_REPROGRAM, 0, 6});
            const SimFirmwareImageSpec spec{"TIXV", "5.01", 0x10000, 2300, 0x10000, 4};
            rig.dialog->pathEdit()->setText(QString::fromStdString(rig.writeImage("tix.tvl", spec)));
            const auto [status, label, barFull] = uploadFromTheMainWindow(rig);
            QCOMPARE(status, c.status);
            QCOMPARE(label, c.label);
            QCOMPARE(rig.prompter.texts(), c.prompts);
            QCOMPARE(rig.part("TIX").image == firmwareImageBytes(spec), c.echoes);
        }
    }

    void anAnalyzerThatDoesNotEchoIsGivenItsWholeTimeOutAndTheUserIsToldWhy()
    {
        // The part is called updated only once the line stayed quiet for the reply time-out
        // after the finish; meanwhile the window says what it waits for.
        Rig rig;
        QVERIFY(rig.started);
        rig.sim.setSequenceMode(SimSequenceMode::Fixed, std::uint8_t(currentSequence() + 0x80));
        const SimFirmwareImageSpec spec{"TIXV", "5.01", 0x10000, 460, 0x10000, 9};
        rig.dialog->pathEdit()->setText(QString::fromStdString(rig.writeImage("tix.tvl", spec)));
        rig.dialog->timeoutEdit()->setText(QStringLiteral("1500"));
        QString waiting;
        QString label;
        QString status;
        QTimer::singleShot(0, [&] {
            auto *upload = qobject_cast<CFirmwareUploadDlg *>(QApplication::activeModalWidget());
            if (!upload)
                return;
            [&] {
                QTRY_VERIFY_WITH_TIMEOUT(!upload->statusLabel()->text().isEmpty(), kUploadWaitMs);
                waiting = upload->statusLabel()->text();
                QCOMPARE(upload->button()->text(), QStringLiteral("Cancel"));
                QTRY_COMPARE_WITH_TIMEOUT(upload->button()->text(), QStringLiteral("Close"), kUploadWaitMs);
            }();
            status = upload->statusLabel()->text();
            label = upload->partLabel("TIX")->text();
            click(upload->button());
        });
        click(rig.dialog->uploadButton());
        QCOMPARE(waiting,
                 QStringLiteral("Making sure every frame was answered: waiting the whole reply time-out (2 s)..."));
        QCOMPARE(label, QStringLiteral("TIX SUCCESSFULLY Updated"));
        QCOMPARE(status, QStringLiteral("Please RESTART the Instrument"));
        QVERIFY(rig.part("TIX").image == firmwareImageBytes(spec));
    }

    void theAboutBoxIsOnF1()
    {
        Rig rig;
        QVERIFY(QTest::qWaitForWindowExposed(rig.dialog.get()));
        QString title;
        QString version;
        QTimer::singleShot(0, [&] {
            auto *about = qobject_cast<CAboutDlg *>(QApplication::activeModalWidget());
            QVERIFY(about);
            title = about->windowTitle();
            version = about->versionLabel()->text();
            about->accept();
        });
        QTest::keyClick(rig.dialog.get(), Qt::Key_F1);
        QCOMPARE(title, QStringLiteral("About Pelprog"));
        QCOMPARE(version, QStringLiteral("VDTp 5.0"));
    }
};

VDT_GUI_TEST_MAIN(VdtpDlgTest)
#include "vdtp_dlg_test.moc"
