// The remote control's download to a reading file and its data-field editor, in the window
// against the simulated analyzer under the offscreen platform, driven by real clicks and
// keys: "File Dialog", the Download button, "Change VDT File", the word to a running VDT,
// and the Barcode button with the editor it opens.

#include "analyzer_sim/sim_remote_faults.h"
#include "readings/ui/vdf_small_dialogs.h"
#include "readings/vdf_file.h"
#include "support/reading_file_builder.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "vdtr/download_fixtures.h"
#include "vdtr/ui/barcode_dlg.h"
#include "vdtr/ui/end_signals.h"
#include "vdtr/ui/file_download_dlg.h"
#include "vdtr/ui/key_button.h"
#include "vdtr/ui/remote_rig.h"
#include "vdtr/ui/vdt_notice.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <csignal>
#include <signal.h>

namespace {

// Answers "File Dialog" with a file name typed into it and the CSV box set as asked.
void answerFileDialog(const QString &fileName, bool saveToCsv)
{
    // Called before the click that opens the dialog, so the answer is waiting when the dialog
    // shows.
    whenModal<CFileDownloadDlg>([fileName, saveToCsv](CFileDownloadDlg *dialog) {
        // Selecting all first makes the typed name replace whatever name the dialog proposes
        // instead of being added to it.
        dialog->fileEdit()->selectAll();
        QTest::keyClicks(dialog->fileEdit(), fileName);
        // The box is clicked only when its state differs from the one wanted, since each click
        // toggles it.
        if (dialog->saveToCsvBox()->isChecked() != saveToCsv)
            clickCheckBox(dialog->saveToCsvBox());
        // Return in the file field accepts the dialog.
        QTest::keyClick(dialog->fileEdit(), Qt::Key_Return);
    });
}

// Answers "File Dialog" with a folder and a file name typed into it.
void answerFileDialogIn(const std::filesystem::path &folder, const QString &fileName)
{
    whenModal<CFileDownloadDlg>([folder, fileName](CFileDownloadDlg *dialog) {
        // The folder field is cleared and typed the same way as the file field, and before it.
        dialog->folderEdit()->selectAll();
        QTest::keyClicks(dialog->folderEdit(), QString::fromStdString(folder.string()));
        dialog->fileEdit()->selectAll();
        QTest::keyClicks(dialog->fileEdit(), fileName);
        QTest::keyClick(dialog->fileEdit(), Qt::Key_Return);
    });
}

// "Change VDT File" from the tool bar's context menu, the only place that offers it.
void chooseChangeVdtFile(Rig &rig)
{
    // The menu is handled by a call queued before the event is sent, so the call is already
    // waiting when the popup comes up; it checks that the menu offers exactly one action, "Change
    // VDT File", and clicks the centre of that action.
    QTimer::singleShot(0, [] {
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Change VDT File"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[0]).center());
    });
    QWidget *bar = rig.dialog->toolBar();
    // The point lies 5 pixels in from the bar's right edge, halfway down, and the event also
    // carries the matching global position.
    const QPoint at(bar->width() - 5, bar->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &event);
}

std::size_t recordsIn(const std::filesystem::path &path)
{
    // A file not yet made counts as 0 records, so polling can begin before the first write.
    if (!std::filesystem::exists(path))
        return 0;
    return readBack(path).bodies.size();
}

// Takes one reading on the analyzer with the window's Start button.
void measure(Rig &rig)
{
    // The analyzer's count of sent readings is taken before Start, so the wait ends only on a new
    // reading; the wait does not cover the reading being written to any file.
    const auto sent = rig.state([](SimState &s) { return s.remote.readingsSent; });
    rig.clickTool(CVDTrDlg::Command::StartMeasurement);
    QTRY_VERIFY_WITH_TIMEOUT(rig.state([](SimState &s) { return s.remote.readingsSent; }) > sent, kWaitMs);
}

// The analyzer's data-field screen, where it offers the editor.
bool openDataFieldScreen(Rig &rig)
{
    QTest::mouseClick(rig.dialog->portraitKey(SkinKey::Down), Qt::LeftButton);
    if (!rig.waitForLine(2, "> TEXT ENTRY"))
        return false;
    QTest::mouseClick(rig.dialog->portraitKey(SkinKey::Down), Qt::LeftButton);
    if (!rig.waitForLine(3, "> DATA FIELDS"))
        return false;
    QTest::mouseClick(rig.dialog->portraitKey(SkinKey::Enter), Qt::LeftButton);
    // After Enter the window must report the editor as available; any step that does not show in
    // time gives false.
    return QTest::qWaitFor([&] { return rig.dialog->barcodeAvailable(); }, kWaitMs);
}

std::filesystem::path writeDataFields(const TempDir &dir)
{
    // The file holds one mode, "Alloy", with one field, "Heat", holding the entries "H-1138" and
    // "H-1139"; the editor tests count on exactly these.
    VdfFile file;
    auto mode = std::make_unique<VDF_MODE>();
    mode->name = "Alloy";
    auto field = std::make_unique<VDF_FIELD>();
    field->name = "Heat";
    for (const char *text : {"H-1138", "H-1139"}) {
        auto entry = std::make_unique<VDF_ENTRY>();
        entry->text = text;
        field->entries.push_back(std::move(entry));
    }
    mode->fields.push_back(std::move(field));
    file.modes.push_back(std::move(mode));
    const auto path = dir.file("fields.vdf");
    writeFileBytes(path, writeVdfFile(file));
    return path;
}

// Opens the data-field editor on `fields` from the analyzer's data-field screen and adds the
// entry "H-2001" to its field, unsaved; null when the editor did not open.
QPointer<CBarcodeDlg> openEditorWithAnUnsavedEntry(Rig &rig, const std::filesystem::path &fields)
{
    // Gives null if the Barcode button never becomes enabled.
    if (!QTest::qWaitFor([&] { return rig.toolButton(CVDTrDlg::Command::Barcode)->isEnabled(); }, kWaitMs))
        return nullptr;
    // The chooser's answer is set before the click, so the file asked for on the click is this
    // one.
    rig.chooser.answer(fields.string());
    rig.clickTool(CVDTrDlg::Command::Barcode);
    QPointer<CBarcodeDlg> editor(rig.dialog->findChild<CBarcodeDlg *>());
    if (!editor || !QTest::qWaitForWindowExposed(editor))
        return nullptr;
    // The Entry level is chosen first so that Add puts an entry under "Heat"; the text dialog's
    // answer is set up before Add opens it.
    QTest::mouseClick(editor->levelButton(BarcodeLevel::Entry), Qt::LeftButton);
    whenModal<CEnterText>([](CEnterText *dialog) {
        QTest::keyClicks(dialog->textEdit(), QStringLiteral("H-2001"));
        QTest::keyClick(dialog->textEdit(), Qt::Key_Return);
    });
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    // The editor is returned still open, with its new entry not yet written to the file.
    return editor;
}

} // namespace

class DownloadEditorTest : public QObject {
    Q_OBJECT
private slots:
    void theFileDialogChoosesTheFileAndEachReadingLandsInIt()
    {
        Rig rig;
        QLocalServer vdt;
        // The server listens under the window's VDT name before start, so a connection from the
        // window has somewhere to land.
        QVERIFY(vdt.listen(rig.dialog->vdtServerName));
        QVERIFY(rig.start());
        QVERIFY(rig.toolButton(CVDTrDlg::Command::Download)->isEnabled());

        answerFileDialog(QStringLiteral("remote"), true);
        // The click opens the dialog answered above; the bare name "remote" becomes remote.vdt in
        // the rig folder.
        rig.clickTool(CVDTrDlg::Command::Download);
        const auto path = rig.dir.file("remote.vdt");
        QVERIFY(rig.dialog->action(CVDTrDlg::Command::Download)->isChecked());
        const QString shown = QString::fromStdString(path.string());
        QCOMPARE(rig.dialog->statusBar()->currentMessage(), QStringLiteral("Download to ") + shown);
        QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("VDTr v5.0 - ") + shown);
        // Only the file name is stored, in the VDT profile, while the CSV choice goes to the
        // program's profile as 1.
        QCOMPARE(rig.vdtProfile.getString("Settings", "LastDownloadFile", ""), std::string("remote.vdt"));
        QCOMPARE(rig.profile.getInt("General", "SaveToCSV", 0), 1);

        // A running VDT hears of the start.
        QTRY_VERIFY_WITH_TIMEOUT(vdt.hasPendingConnections(), kWaitMs);
        QLocalSocket *word = vdt.nextPendingConnection();
        // The wait ends at four bytes or at a dropped connection, whichever comes first, so
        // readAll sees the whole word.
        QTRY_VERIFY_WITH_TIMEOUT(word->bytesAvailable() >= 4 || word->state() != QLocalSocket::ConnectedState,
                                 kWaitMs);
        // QByteArray("ABC", 4) takes four bytes: the three letters and the terminating zero.
        QCOMPARE(word->readAll(), QByteArray("ABC", 4));

        measure(rig);
        measure(rig);
        // Records appear as the readings arrive; WaitUntilIdle then lets the last write finish
        // before the file is checked whole.
        QTRY_COMPARE_WITH_TIMEOUT(recordsIn(path), std::size_t(2), kWaitMs);
        rig.dialog->download().WaitUntilIdle();
        QCOMPARE(readingFileProblem(readBack(path)), std::string());
        QVERIFY(std::filesystem::exists(rig.dir.file("remote.csv")));

        // Pressed again, the download stops: later readings go nowhere.
        rig.clickTool(CVDTrDlg::Command::Download);
        QVERIFY(!rig.dialog->action(CVDTrDlg::Command::Download)->isChecked());
        // When off, the status bar is cleared and the title goes back to the analyzer's name.
        QVERIFY(rig.dialog->statusBar()->currentMessage().isEmpty());
        QVERIFY(rig.dialog->windowTitle().startsWith(QStringLiteral("VDTr v5.0 - XR-5021")));
        measure(rig);
        rig.dialog->download().WaitUntilIdle();
        // The third reading adds nothing, so the count stays at 2.
        QCOMPARE(recordsIn(path), std::size_t(2));
        QVERIFY(rig.prompter.prompts().empty());
    }

    void withoutTheDialogTheStoredFileIsUsedAndNoVdtIsNeeded()
    {
        Rig rig;
        // With ShowFileDownloadDlg at 0 no File Dialog opens: the stored file, test.vdt in the rig
        // folder, is used, and no VDT server is set up here.
        rig.profile.setInt("General", "ShowFileDownloadDlg", 0);
        QVERIFY(rig.start());
        rig.clickTool(CVDTrDlg::Command::Download);
        QVERIFY(rig.dialog->action(CVDTrDlg::Command::Download)->isChecked());
        measure(rig);
        const auto path = rig.dir.file("test.vdt");
        QTRY_COMPARE_WITH_TIMEOUT(recordsIn(path), std::size_t(1), kWaitMs);
        // No CSV copy is made in this case.
        QVERIFY(!std::filesystem::exists(rig.dir.file("test.csv")));

        // Off and on again goes on with the file already started.
        rig.clickTool(CVDTrDlg::Command::Download);
        // Turned off and on again without a dialog, the download appends the next reading after
        // the first.
        rig.clickTool(CVDTrDlg::Command::Download);
        measure(rig);
        QTRY_COMPARE_WITH_TIMEOUT(recordsIn(path), std::size_t(2), kWaitMs);
        rig.dialog->download().WaitUntilIdle();
        QVERIFY(rig.prompter.prompts().empty());
    }

    // A folder where no file can be made (it is gone: root, who runs the tests, may write
    // into any folder that is there; the model's tests try a read-only one as a user).
    void aFileThatCannotBeMadeDisarmsAndTheBoxSaysWhy()
    {
        Rig rig;
        QVERIFY(rig.start());
        // The title is waited on until it names the analyzer, so the later comparison uses the
        // settled title.
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->windowTitle().startsWith(QStringLiteral("VDTr v5.0 - XR-5021")), kWaitMs);
        const QString title = rig.dialog->windowTitle();
        const auto gone = rig.dir.file("gone");
        // The folder "gone" does not exist, and nothing creates it.
        answerFileDialogIn(gone, QStringLiteral("remote-ro"));
        rig.clickTool(CVDTrDlg::Command::Download);

        const auto path = gone / "remote-ro.vdt";
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.texts().size(), std::size_t(1), kWaitMs);
        // The one message names the full path and the system's reason.
        QCOMPARE(QString::fromStdString(rig.prompter.texts()[0]),
                 QStringLiteral("Error opening the file\n%1\nNo such file or directory")
                     .arg(QString::fromStdString(path.string())));
        // The download is turned back off, both the button and the model, and the status bar
        // empties while the title stays as it was.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.dialog->action(CVDTrDlg::Command::Download)->isChecked(), kWaitMs);
        QVERIFY(!rig.dialog->download().armed());
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->statusBar()->currentMessage().isEmpty(), kWaitMs);
        QCOMPARE(rig.dialog->windowTitle(), title);

        // A measurement now goes to no file, and pressing Download again offers the dialog.
        measure(rig);
        rig.dialog->download().WaitUntilIdle();
        // The later measurement does not make the folder, and adds no message.
        QVERIFY(!std::filesystem::exists(gone));
        QCOMPARE(rig.prompter.texts().size(), std::size_t(1));
        answerFileDialogIn(rig.dir.path(), QStringLiteral("remote"));
        // Download offers File Dialog again; with a folder that exists it starts without a new
        // message.
        rig.clickTool(CVDTrDlg::Command::Download);
        QVERIFY(rig.dialog->action(CVDTrDlg::Command::Download)->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->download().started(), kWaitMs);
        QCOMPARE(rig.prompter.texts().size(), std::size_t(1));
    }

    void changeVdtFileRefusesAnotherAnalyzersFile()
    {
        Rig rig;
        const auto other = rig.dir.file("other.vdt");
        // other.vdt holds one reading from analyzer "XR-9999", not the rig's XR-5021, and its
        // bytes are kept for comparison.
        ReadingFileBuilder(5.0f).analyzerInfo(infoBlockOf("XR-9999")).add(sampleReading(1)).writeTo(other);
        const auto before = readFileBytes(other);
        QVERIFY(rig.start());
        // Typed with its extension, the name stays remote.vdt and is not doubled.
        answerFileDialog(QStringLiteral("remote.vdt"), false);
        rig.clickTool(CVDTrDlg::Command::Download);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->download().started(), kWaitMs);

        // "Change VDT File" opens File Dialog again, and "other" becomes other.vdt.
        answerFileDialog(QStringLiteral("other"), false);
        chooseChangeVdtFile(rig);

        QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.texts().size(), std::size_t(1), kWaitMs);
        // The refusal also turns the download off.
        QVERIFY(!rig.dialog->action(CVDTrDlg::Command::Download)->isChecked());
        QVERIFY(QString::fromStdString(rig.prompter.texts()[0]).startsWith(
            QStringLiteral("The selected file contains data from another analyzer.")));
        // The refused file does not become the download's.
        QCOMPARE(QString::fromStdString(rig.dialog->download().path()),
                 QString::fromStdString(rig.dir.file("remote.vdt").string()));
        measure(rig);
        rig.dialog->download().WaitUntilIdle();
        // The later reading does not touch other.vdt.
        QCOMPARE(readFileBytes(other), before);
    }

    void changeVdtFileMovesAnArmedDownloadAndTheWindowNamesTheNewFile()
    {
        Rig rig;
        QVERIFY(rig.start());
        answerFileDialog(QStringLiteral("remote.vdt"), false);
        rig.clickTool(CVDTrDlg::Command::Download);
        QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->download().started(), kWaitMs);

        answerFileDialog(QStringLiteral("next"), false);
        chooseChangeVdtFile(rig);
        const auto next = rig.dir.file("next.vdt");
        const QString shown = QString::fromStdString(next.string());
        // The status bar and the title change at once, while the tooltip is polled because it may
        // follow later.
        QCOMPARE(rig.dialog->statusBar()->currentMessage(), QStringLiteral("Download to ") + shown);
        QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("VDTr v5.0 - ") + shown);
        QTRY_COMPARE_WITH_TIMEOUT(rig.dialog->action(CVDTrDlg::Command::Download)->toolTip(),
                                  QStringLiteral("Download to ") + shown, kWaitMs);
        QVERIFY(rig.dialog->action(CVDTrDlg::Command::Download)->isChecked());

        measure(rig);
        // The reading goes to next.vdt.
        QTRY_COMPARE_WITH_TIMEOUT(recordsIn(next), std::size_t(1), kWaitMs);
        rig.dialog->download().WaitUntilIdle();
        // The old file, which was given no reading, has 0 records.
        QCOMPARE(recordsIn(rig.dir.file("remote.vdt")), std::size_t(0));
        QVERIFY(rig.prompter.prompts().empty());
    }

    // The analyzer unplugged, or switched off, while a reading is on its way: the window
    // says so, the reading file and its CSV copy keep the readings that came whole, byte for
    // byte, and after Connect the download goes on in the same files. Unplugged, the
    // analyzer is still in remote operation when it is back.
    void aLostAnalyzerKeepsTheFilesAndConnectGoesOnInThem()
    {
        for (const bool switchedOff : {false, true}) {
            const char *what = switchedOff ? "switched off" : "unplugged";
            TempDir links;
            SimOptions options;
            // Each case gets its own link path in a temporary folder, so the simulator can be
            // stopped and started again on the same path.
            options.linkPath = links.file("analyzer").string();
            Rig rig(kScenario, options);
            QVERIFY(rig.start());
            answerFileDialog(QStringLiteral("remote"), true);
            rig.clickTool(CVDTrDlg::Command::Download);
            measure(rig);
            measure(rig);
            const auto path = rig.dir.file("remote.vdt");
            const auto csv = rig.dir.file("remote.csv");
            QTRY_COMPARE_WITH_TIMEOUT(recordsIn(path), std::size_t(2), kWaitMs);
            rig.dialog->download().WaitUntilIdle();
            const auto readings = readFileBytes(path);
            const auto copy = readFileBytes(csv);
            // Raw bytes of both files, and the parsed records, are kept from before the fault.
            const ReadBackFile before = readBack(path);

            const SimFaultFrames cut =
                rig.state([](SimState &s) { return buildRemoteFault(SimRemoteFault::Truncated, R_READ_STRUCTURE, s); });
            const std::size_t sent = rig.sim.unsolicitedSent();
            rig.sim.sendUnsolicitedPieces(cut.pieces, cut.pauseMs);
            QVERIFY(rig.sim.waitForUnsolicited(sent + 1, kWaitMs));
            rig.sim.stop();
            // Connect is enabled once the window has seen the analyzer go, and exactly one message
            // is shown.
            QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->action(CVDTrDlg::Command::Connect)->isEnabled(), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.texts().size(), std::size_t(1), kWaitMs);
            QVERIFY2(QString::fromStdString(rig.prompter.texts()[0])
                         .contains(QStringLiteral("The device is no longer there: its cable may have been unplugged or "
                                                  "the analyzer switched off.\nClosing the application is not needed: "
                                                  "once the analyzer is back, press Connect.")),
                     rig.prompter.texts()[0].c_str());
            rig.dialog->download().WaitUntilIdle();
            // The cut reading adds nothing to either file, and the download stays checked.
            QVERIFY2(readFileBytes(path) == readings, what);
            QVERIFY2(readFileBytes(csv) == copy, what);
            QVERIFY(rig.dialog->action(CVDTrDlg::Command::Download)->isChecked());

            if (switchedOff)
                rig.state([](SimState &s) { s.remote.remoteOn = s.remote.measuring = false; });
            QVERIFY(rig.sim.start(nullptr));
            rig.clickTool(CVDTrDlg::Command::Connect);
            QTRY_VERIFY_WITH_TIMEOUT(rig.dialog->remoteAccepted(), kWaitMs);
            // After Connect the download must start again in both cases.
            QTRY_VERIFY2_WITH_TIMEOUT(rig.dialog->download().started(), what, kWaitMs);
            measure(rig);
            QTRY_COMPARE_WITH_TIMEOUT(recordsIn(path), std::size_t(3), kWaitMs);
            rig.dialog->download().WaitUntilIdle();
            const auto file = readBack(path);
            QCOMPARE(readingFileProblem(file), std::string());
            // The first two records come back unchanged at the start of the file.
            QVERIFY(std::equal(before.bodies.begin(), before.bodies.end(), file.bodies.begin()));
            const auto lines = readFileBytes(csv);
            QCOMPARE(std::count(lines.begin(), lines.end(), '\n'), 4);
            // Reconnecting adds no second message.
            QCOMPARE(rig.prompter.texts().size(), std::size_t(1));
        }
    }

    void noRunningVdtMeansNoWaitAndNoMessage()
    {
        TempDir dir;
        QElapsedTimer timer;
        timer.start();
        // A name with no server listening returns false in under a second.
        QVERIFY(!TellRunningVdt(QString::fromStdString(dir.file("nobody").string())));
        QVERIFY(timer.elapsed() < 1000);
    }

    void theBarcodeButtonOpensTheEditorWhileTheAnalyzerOffersIt()
    {
        Rig rig;
        const auto fields = writeDataFields(rig.dir);
        QVERIFY(rig.start());
        // Barcode stays disabled until the analyzer shows its data-field screen.
        QVERIFY(!rig.toolButton(CVDTrDlg::Command::Barcode)->isEnabled());
        QVERIFY(openDataFieldScreen(rig));
        QTRY_VERIFY_WITH_TIMEOUT(rig.toolButton(CVDTrDlg::Command::Barcode)->isEnabled(), kWaitMs);

        // Cancelling the file dialog opens no editor.
        rig.clickTool(CVDTrDlg::Command::Barcode);
        QVERIFY(!rig.dialog->findChild<CBarcodeDlg *>());

        rig.chooser.answer(fields.string());
        rig.clickTool(CVDTrDlg::Command::Barcode);
        // The file request is titled "Select File" and offers only the VDF filter.
        QCOMPARE(rig.chooser.requests().back().title, QStringLiteral("Select File"));
        QCOMPARE(rig.chooser.requests().back().filters, QStringList{QStringLiteral("VDF Files (*.vdf)")});
        auto *editor = rig.dialog->findChild<CBarcodeDlg *>();
        QVERIFY(editor);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // The editor opens on the file's only mode, showing its two entries.
        QCOMPARE(editor->list(BarcodeLevel::Mode)->currentText(), QStringLiteral("Alloy"));
        QCOMPARE(editor->list(BarcodeLevel::Entry)->count(), 2);

        // The second entry goes to the analyzer as typed text.
        QTest::keyClick(editor->list(BarcodeLevel::Entry), Qt::Key_Down);
        QCOMPARE(editor->list(BarcodeLevel::Entry)->currentText(), QStringLiteral("H-1139"));
        QTest::mouseClick(editor->uploadButton(), Qt::LeftButton);
        // Upload reports success through the prompter at once, while the simulated analyzer gets
        // the text as typed keys later, so that check is polled.
        QCOMPARE(rig.prompter.texts().back(), std::string("H-1139 successfully uploaded"));
        QTRY_VERIFY_WITH_TIMEOUT(rig.state([](SimState &s) { return s.remote.typed; }).find("H-1139") !=
                                     std::string::npos,
                                 kWaitMs);

        // A field added at the Field level, saved with S.
        QTest::mouseClick(editor->levelButton(BarcodeLevel::Field), Qt::LeftButton);
        // The Field level stays checked, so Add works on fields.
        QVERIFY(editor->levelButton(BarcodeLevel::Field)->isChecked());
        whenModal<CEnterText>([](CEnterText *dialog) {
            QTest::keyClicks(dialog->textEdit(), QStringLiteral("Grade"));
            QTest::keyClick(dialog->textEdit(), Qt::Key_Return);
        });
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        QCOMPARE(editor->list(BarcodeLevel::Field)->currentText(), QStringLiteral("Grade"));
        // A new field starts with no entries.
        QCOMPARE(editor->list(BarcodeLevel::Entry)->count(), 0);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        VdfFile saved;
        // Read back after Save, the new field is the last one in the mode.
        QCOMPARE(readVdfFile(readFileBytes(fields), saved), VdfReadStatus::Ok);
        QCOMPARE(saved.modes[0]->fields.back()->name, std::string("Grade"));

        // A mode added, then Esc: the question about the change, answered No.
        QTest::mouseClick(editor->levelButton(BarcodeLevel::Mode), Qt::LeftButton);
        whenModal<CSelectModeDlg>([](CSelectModeDlg *dialog) {
            // The mode dialog does not offer the mode the file already has.
            QCOMPARE(dialog->modeList()->findText(QStringLiteral("Alloy")), -1);
            QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        });
        QTest::mouseClick(editor->addButton(), Qt::LeftButton);
        QCOMPARE(editor->list(BarcodeLevel::Mode)->count(), 2);
        // QPointer becomes null once the editor is deleted, so its closing can be checked without
        // touching a dead object.
        QPointer<CBarcodeDlg> guard(editor);
        // The prompter's answer is set before the key, since the question comes during the key
        // press.
        rig.prompter.answer(PromptAnswer::Cancel);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY2(guard && guard->isVisible(), "Cancel keeps the editor");
        rig.prompter.answer(PromptAnswer::No);
        // Return brings the same question; answered No, it closes and deletes the editor without
        // saving.
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!guard);
        QCOMPARE(rig.prompter.prompts().back().text,
                 "Do you want to save the changes you made to " + fields.string());
        QCOMPARE(readVdfFile(readFileBytes(fields), saved), VdfReadStatus::Ok);
        QCOMPARE(saved.modes.size(), std::size_t(1)); // No discards the new mode
        // No prompt was left unanswered or unplanned.
        QVERIFY(rig.prompter.unexpected().empty());
    }

    void closingTheProgramAsksEachEditorAboutItsChangesFirst()
    {
        Rig rig;
        const auto fields = writeDataFields(rig.dir);
        QVERIFY(rig.start());
        QVERIFY(openDataFieldScreen(rig));
        const QPointer<CBarcodeDlg> editor = openEditorWithAnUnsavedEntry(rig, fields);
        QVERIFY(editor);

        // Cancel keeps the editor, and with it the program.
        rig.prompter.answer(PromptAnswer::Cancel);
        // With Cancel, close returns false and both windows stay open.
        QVERIFY(!rig.dialog->close());
        QVERIFY(rig.dialog->isVisible());
        QVERIFY(editor && editor->isVisible());

        // Yes saves the change before the program closes.
        rig.prompter.answer(PromptAnswer::Yes);
        // With Yes, the editor saves its entry, and then the window and the editor close.
        QVERIFY(rig.dialog->close());
        QVERIFY(!rig.dialog->isVisible());
        QTRY_VERIFY(!editor);
        VdfFile saved;
        QCOMPARE(readVdfFile(readFileBytes(fields), saved), VdfReadStatus::Ok);
        QCOMPARE(saved.modes[0]->fields[0]->entries.back()->text, std::string("H-2001"));
        QVERIFY(rig.prompter.unexpected().empty());
    }

    // A signal (a logout's SIGTERM) while an editor holds unsaved entries asks nothing: the
    // analyzer is let go, the entries are kept in a new file beside the editor's, which
    // replaces no file there, and the editor and the window close.
    void aSignalKeepsAnEditorsUnsavedEntriesBesideItsFile()
    {
        Rig rig;
        const auto fields = writeDataFields(rig.dir);
        const auto opened = readFileBytes(fields);
        const auto earlier = rig.dir.file("fields (unsaved).vdf");
        // A file named "fields (unsaved).vdf" already exists, so the kept entries must go under a
        // further name.
        writeFileBytes(earlier, {'e', 'a', 'r', 'l', 'i', 'e', 'r'});
        EndSignals endSignals;
        QVERIFY(endSignals.installed());
        // EndSignals must be installed before the signal arrives; its received signal ends the
        // window through EndBySignal.
        connect(&endSignals, &EndSignals::received, rig.dialog.get(), &CVDTrDlg::EndBySignal);
        QVERIFY(rig.start());
        QVERIFY(openDataFieldScreen(rig));
        const QPointer<CBarcodeDlg> editor = openEditorWithAnUnsavedEntry(rig, fields);
        QVERIFY(editor);
        // Log mark, so that only frames taken after it are compared.
        const std::size_t mark = rig.logMark();

        // SIGTERM is sent to the test's own process.
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!editor, kWaitMs);
        QVERIFY(!rig.dialog->isVisible());
        QVERIFY(!rig.dialog->link().IsConnected());
        QVERIFY(rig.prompter.prompts().empty());
        // After the mark, the analyzer takes only the release frame.
        QTRY_VERIFY_WITH_TIMEOUT(rig.framesTaken(mark) == std::vector{kReleaseTaken}, kWaitMs);
        // Neither the opened file nor the earlier kept file changes.
        QCOMPARE(readFileBytes(fields), opened);
        QCOMPARE(readFileBytes(earlier), (std::vector<std::uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
        VdfFile kept;
        // The entries go to "fields (unsaved 2).vdf" and include the unsaved "H-2001".
        QCOMPARE(readVdfFile(readFileBytes(rig.dir.file("fields (unsaved 2).vdf")), kept), VdfReadStatus::Ok);
        QCOMPARE(kept.modes[0]->fields[0]->entries.back()->text, std::string("H-2001"));
    }
};

VDT_GUI_TEST_MAIN(DownloadEditorTest)
#include "download_editor_test.moc"
