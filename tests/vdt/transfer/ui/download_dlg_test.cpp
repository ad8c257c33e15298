// The download dialog under the offscreen platform, against the simulated analyzer on a
// pseudo-terminal, with the prompter answering.

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/reading_synthesis.h"
#include "common/byte_reader.h"
#include "common/memory_profile.h"
#include "common/paths.h"
#include "common/scripted_prompter.h"
#include "common/text.h"
#include "common/ui/folder_picker.h"
#include "link/command_codes.h"
#include "link/instrument_link.h"
#include "link/messages.h"
#include "readings/reading_walk.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/ui/gui_test.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdt/transfer/messages.h"
#include "vdt/transfer/ui/download_dlg.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Builds a simulated reading whose body uses the V1 builder for V3_5 and the current builder
// otherwise; layout 5 goes with V5_0 and 4 with any other generation. The Fe result grows with the
// number (reading 21 gives 71), so no two readings have the same body.
SimReading reading(std::uint16_t identifier, std::uint16_t number, std::int32_t mode, CivilDateTime when,
                   AnalyzerGeneration generation = AnalyzerGeneration::V5_0)
{
    SyntheticReading r;
    r.number = number;
    r.modeId = mode;
    r.stamp = encodeReadingStamp(when);
    r.results = {{"Fe", 50.0f + number, 0.2f, 3.0f}};
    r.userFields = {{"Operator", "Lab"}};
    r.layout = generation == AnalyzerGeneration::V5_0 ? 5 : 4;
    SimReading out;
    out.identifier = identifier;
    out.number = number;
    out.modeId = static_cast<std::uint16_t>(mode);
    out.stamp = r.stamp;
    out.body = generation == AnalyzerGeneration::V3_5 ? buildReadingBodyV1(r) : buildReadingBody(r);
    return out;
}

// Four V5_0 readings numbered 21 to 24 whose stamps (2, 1, 4 and 3 May) do not follow the numbers,
// so sorting by date gives a different order from sorting by number; the modes show as the types
// ALLOY, SOIL, ALLOY and TEACH.
SimScenario fourReadings()
{
    SimScenario scenario = defaultScenario(AnalyzerGeneration::V5_0);
    scenario.state.readings = {
        reading(1, 21, ALLOY_MODE, {2023, 5, 2, 9, 0, 0}),
        reading(2, 22, BULK_MODE, {2023, 5, 1, 9, 0, 0}),
        reading(3, 23, ALLOY_MODE, {2023, 5, 4, 9, 0, 0}),
        reading(4, 24, TEACH_MODE, {2023, 5, 3, 9, 0, 0}),
    };
    return scenario;
}

// Texts of one column in the order the list currently shows its top-level rows, so a comparison
// also checks the sorting.
QStringList column(QTreeWidget *list, int col)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(col);
    return out;
}

// Counts top-level rows whose column-0 box is fully checked; partially checked rows do not count.
int checkedRows(QTreeWidget *list)
{
    int n = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        n += list->topLevelItem(i)->checkState(0) == Qt::Checked;
    return n;
}

// The reading count stored as a 32-bit value at kReadingCountFileOffset of a downloaded file.
std::uint32_t readingCountOf(const std::filesystem::path &path)
{
    std::uint32_t count = 0;
    readU32At(readFileBytes(path), kReadingCountFileOffset, count);
    return count;
}

// The room a file size limit leaves for the readings of path before `reading` (0-based)
// and its table: a download writing those over it stops at that reading.
std::uint64_t roomForReadingsBefore(const std::filesystem::path &path, std::size_t reading)
{
    // Collects each reading's start offset; walk.offset is where the walk ended, and the bytes
    // from there to the end of the file are the table counted in the room.
    std::vector<std::uint64_t> offsets;
    const WalkResult walk = walkRecordsInFile(path, [&](const WalkedRecord &r) {
        offsets.push_back(r.offset);
        return true;
    });
    // For reading 1 the room is the first reading's bytes plus the table; an index past the last
    // reading gives 0.
    return reading < offsets.size() ? offsets[reading] + (std::filesystem::file_size(path) - walk.offset) : 0;
}

} // namespace

// Each private slot is one GUI test against a freshly started simulated analyzer; QtTest runs init
// before and cleanup after every slot, so the temp folder, the prompter script and the profile
// start empty each time.
class DownloadDlgTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AnalyzerSim> m_sim;
    // Link whose port is named after the simulator's device; the dialog opens and closes this
    // port.
    std::unique_ptr<InstrumentLink> m_link;
    std::unique_ptr<TempDir> m_dir;
    // Records each prompt the code under test shows and answers it with the PromptAnswers queued
    // by answer().
    ScriptedPrompter m_prompter;
    // Settings store handed to the dialog; tests read DownloadFolder and DownloadToExcel back from
    // it.
    MemoryProfile m_profile;

    void startSim(SimScenario scenario)
    {
        m_sim = std::make_unique<AnalyzerSim>(std::move(scenario));
        std::string error;
        QVERIFY2(m_sim->start(&error), error.c_str());
        m_link = std::make_unique<InstrumentLink>();
        // Only the port's name is set here; opening the dialog is what opens the port.
        m_link->port().SetPortName(m_sim->devicePath());
    }

    std::unique_ptr<CDownloadDlg> openDialog()
    {
        auto dialog = std::make_unique<CDownloadDlg>(*m_link, m_profile, m_prompter);
        // Shown so that visibility, widget sizes and the label wrapping checked later are those of
        // a real window.
        dialog->show();
        return dialog;
    }

    // Every reading of the list downloaded into day.vdt with the window's buttons, without
    // a workbook; the file's path.
    std::filesystem::path downloadDay(CDownloadDlg &dialog)
    {
        QTest::mouseClick(dialog.button("queryReadings"), Qt::LeftButton);
        // Right after a query no row is checked, so clicking the All filter checks every row.
        QTest::mouseClick(dialog.filterBox(kFilterAll), Qt::LeftButton);
        dialog.excelBox()->setChecked(false);
        dialog.folderEdit()->setText(QString::fromStdString(m_dir->path().string()));
        dialog.fileNameEdit()->setText(QStringLiteral("day"));
        QTest::mouseClick(dialog.button("download"), Qt::LeftButton);
        // The name is typed without an extension and the file gets .vdt.
        return m_dir->file("day.vdt");
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<TempDir>();
        // Clearing the script and the recorded prompts, and a new profile, keep one test's answers
        // and saved settings out of the next.
        m_prompter.clear();
        m_profile = MemoryProfile();
    }

    void cleanup()
    {
        // Drops any folder-picker override a test installed.
        setFolderDialog({});
        // The port is closed while the link still exists; the link is reset before the simulator
        // whose device it uses, and the temp folder goes last.
        if (m_link && m_link->port().isOpen())
            m_link->port().Close(m_prompter);
        m_link.reset();
        m_sim.reset();
        m_dir.reset();
    }

    void connectsListsFiltersDownloadsAndHandsTheFileOver()
    {
        startSim(fourReadings());
        auto dialog = openDialog();
        QVERIFY(m_link->port().isOpen());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Download Readings from XRF Analyzer"));
        // The status line shows the baud rate and the simulator's device path.
        QCOMPARE(dialog->statusText()->text(), QStringLiteral("115200, %1").arg(QString::fromStdString(m_sim->devicePath())));
        // Connect is off because opening the dialog already opened the port, and Done stays off
        // until a download finishes.
        QVERIFY(!dialog->button("connect")->isEnabled());
        QVERIFY(!dialog->button("done")->isEnabled());
        // With a fresh profile the folder starts at the home folder and the workbook box starts
        // checked.
        QCOMPARE(dialog->folderEdit()->text(), QString::fromStdString(homeFolder()));
        QVERIFY(dialog->excelBox()->isChecked());

        // Test only reports that the hardware is communicating.
        dialog->button("test")->click();
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{msg::kHardwareCommunicating});
        m_prompter.clear();

        dialog->button("queryReadings")->click();
        QTreeWidget *list = dialog->list();
        QCOMPARE(list->topLevelItemCount(), 4);
        // Column 0 holds the reading numbers, column 1 the type, column 2 the kind and column 3
        // the stamp as year-month-day hour:minute.
        QCOMPARE(column(list, 0), QStringList({"21", "22", "23", "24"}));
        QCOMPARE(column(list, 1), QStringList({"ALLOY", "SOIL", "ALLOY", "TEACH"}));
        QCOMPARE(column(list, 2), QStringList({"Reading", "Reading", "Reading", "Teach"}));
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("2023-05-02 09:00"));
        QVERIFY(!list->isColumnHidden(2));

        dialog->filterBox(kFilterAlloy)->click();
        // The two ALLOY rows are checked, and the progress maximum follows the checked count.
        QCOMPARE(checkedRows(list), 2);
        QCOMPARE(dialog->progress()->maximum(), 2);
        // Soil adds the one SOIL row and keeps the ALLOY checks.
        dialog->filterBox(kFilterSoil)->click();
        QCOMPARE(checkedRows(list), 3);

        dialog->excelBox()->setChecked(false);
        dialog->folderEdit()->setText(QString::fromStdString(m_dir->path().string()));
        dialog->fileNameEdit()->setText(QStringLiteral("shift"));
        dialog->button("download")->click();
        QVERIFY(m_prompter.prompts().empty());
        // The bar ends at 3, one step per downloaded reading.
        QCOMPARE(dialog->progress()->value(), 3);
        QVERIFY(dialog->button("done")->isEnabled());
        const auto path = m_dir->file("shift.vdt");
        QCOMPARE(readingCountOf(path), 3u);
        // A finished download saves its folder to the profile.
        QCOMPARE(m_profile.getString("Settings", "DownloadFolder", ""), m_dir->path().string());

        std::vector<std::string> opened;
        std::vector<std::string> exported; // the box is not checked: no workbook
        dialog->setFileOpener([&](const std::string &p) { opened.push_back(p); });
        // Done calls these hooks, so the test sees which file it opens and whether it exports a
        // workbook.
        dialog->setWorkbookExporter([&](const DOWNLOAD_EXPORT_REQUEST &r) {
            exported.push_back(r.workbook);
            return true;
        });
        dialog->button("done")->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(opened, std::vector<std::string>{path.string()});
        QCOMPARE(exported, std::vector<std::string>{});
        // Done closes the port and stores the unchecked workbook box as 0.
        QVERIFY(!m_link->port().isOpen());
        QCOMPARE(m_profile.getInt("Settings", "DownloadToExcel", 1), 0);
    }

    void downloadEndShowsItsPercentCountAndFile()
    {
        startSim(fourReadings());
        auto dialog = openDialog();
        QTest::mouseClick(dialog->button("queryReadings"), Qt::LeftButton);
        QTest::mouseClick(dialog->filterBox(kFilterAll), Qt::LeftButton);
        dialog->excelBox()->setChecked(false);
        dialog->folderEdit()->setText(QString::fromStdString(m_dir->path().string()));
        dialog->fileNameEdit()->setText(QStringLiteral("day"));
        QTest::mouseClick(dialog->button("download"), Qt::LeftButton);
        QVERIFY(m_prompter.prompts().empty());
        // Four of four readings give the bar's text 100%, and the status line names the count and
        // the file.
        QVERIFY(dialog->progress()->isTextVisible());
        QCOMPARE(dialog->progress()->text(), QStringLiteral("100%"));
        const QString path = QString::fromStdString(m_dir->file("day.vdt").string());
        QCOMPARE(dialog->downloadStatus()->text(), QStringLiteral("4 readings downloaded into %1").arg(path));

        // One reading, and a new download clears the line first.
        QTest::mouseClick(dialog->filterBox(kFilterAll), Qt::LeftButton);
        // All again unchecks every row, so only row 1, number 22, is checked.
        dialog->list()->topLevelItem(1)->setCheckState(0, Qt::Checked);
        // An accented name shows as the file system spells it.
        dialog->fileNameEdit()->setText(QStringLiteral("un café"));
        QTest::mouseClick(dialog->button("download"), Qt::LeftButton);
        const QString one = QStringLiteral("1 reading downloaded into %1").arg(QString::fromStdString(m_dir->file("un café.vdt").string()));
        QCOMPARE(dialog->downloadStatus()->text(), one);

        // While the workbook box is checked the line also names the workbook Done saves.
        const QPoint box(6, dialog->excelBox()->height() / 2);
        QTest::mouseClick(dialog->excelBox(), Qt::LeftButton, {}, box);
        QVERIFY(dialog->excelBox()->isChecked());
        QCOMPARE(dialog->downloadStatus()->text(),
                 one + QStringLiteral("\nDone also saves the workbook %1")
                           .arg(QString::fromStdString(m_dir->file("un café.xlsx").string())));
        QTest::mouseClick(dialog->excelBox(), Qt::LeftButton, {}, box);
        QCOMPARE(dialog->downloadStatus()->text(), one);
    }

    // The disk fills while a download replaces a file: the line says so and where the
    // readings went, and Done opens them there, not in place of the old file.
    void aWriteFailureOverAFileSaysTheOldOneStaysAndWhereTheReadingsAre()
    {
        startSim(fourReadings());
        auto dialog = openDialog();
        const auto path = downloadDay(*dialog);
        // Bytes of the four-reading file, to show that the failed download leaves them unchanged.
        const auto before = readFileBytes(path);
        std::vector<std::uint64_t> offsets;
        const WalkResult walk = walkRecordsInFile(path, [&](const WalkedRecord &r) {
            offsets.push_back(r.offset);
            return true;
        });
        QCOMPARE(offsets.size(), std::size_t(4));

        // Yes answers the question whether to overwrite day.vdt.
        m_prompter.answer(PromptAnswer::Yes);
        {
            // Room for three readings and the table, not for the fourth.
            FileSizeLimit limit(offsets[3] + (before.size() - walk.offset));
            // The limit lasts until the block closes, so it covers only this download.
            QTest::mouseClick(dialog->button("download"), Qt::LeftButton);
        }
        // Writing the fourth reading fails with EFBIG, which the dialog reports after the
        // overwrite question.
        QCOMPARE(m_prompter.texts(),
                 (std::vector<std::string>{formatText(msg::kFileExistsOverwrite, path.c_str()),
                                           formatText(msg::kWriteToDiskFailed, EFBIG)}));
        QVERIFY(readFileBytes(path) == before);
        // The readings received go to a file with " (incomplete)" before the extension, next to
        // the untouched original.
        const auto kept = m_dir->file("day (incomplete).vdt");
        QCOMPARE(readingCountOf(kept), 3u);
        QCOMPARE(dialog->progress()->value(), 3);
        QCOMPARE(dialog->downloadStatus()->text(),
                 QStringLiteral("Download stopped: a reading could not be written to disk.\n%1 was left as it was.\n"
                                "The 3 readings received are kept in %2")
                     .arg(QString::fromStdString(path.string()), QString::fromStdString(kept.string())));

        std::vector<std::string> opened;
        dialog->setFileOpener([&](const std::string &p) { opened.push_back(p); });
        QTest::mouseClick(dialog->button("done"), Qt::LeftButton);
        QCOMPARE(opened, std::vector<std::string>{kept.string()});
    }

    // A stop that kept one reading says one reading, over an existing file and in a new one.
    void aStopThatKeptOneReadingSaysOneReading()
    {
        startSim(fourReadings());
        auto dialog = openDialog();
        const auto path = downloadDay(*dialog);
        QCOMPARE(readingCountOf(path), 4u);
        // Room for the first reading and the table only, so writing the second reading fails.
        const std::uint64_t room = roomForReadingsBefore(path, 1);

        m_prompter.answer(PromptAnswer::Yes);
        {
            FileSizeLimit limit(room);
            QTest::mouseClick(dialog->button("download"), Qt::LeftButton);
        }
        const auto kept = m_dir->file("day (incomplete).vdt");
        QCOMPARE(readingCountOf(kept), 1u);
        QCOMPARE(dialog->downloadStatus()->text(),
                 QStringLiteral("Download stopped: a reading could not be written to disk.\n%1 was left as it was.\n"
                                "The 1 reading received is kept in %2")
                     .arg(QString::fromStdString(path.string()), QString::fromStdString(kept.string())));

        // A new name has no old file, so the readings stay in new.vdt itself and the status drops
        // the left-as-it-was line.
        dialog->fileNameEdit()->setText(QStringLiteral("new"));
        {
            FileSizeLimit limit(room);
            QTest::mouseClick(dialog->button("download"), Qt::LeftButton);
        }
        const auto fresh = m_dir->file("new.vdt");
        QCOMPARE(readingCountOf(fresh), 1u);
        QCOMPARE(dialog->downloadStatus()->text(),
                 QStringLiteral("Download stopped: a reading could not be written to disk.\nThe 1 reading received is kept in %1")
                     .arg(QString::fromStdString(fresh.string())));
    }

    // The analyzer unplugged while a download replaces a file: the file stays, the
    // readings that came are kept beside it, and the status line says both.
    void aLostAnalyzerOverAFileSaysTheOldOneStaysAndWhereTheReadingsAre()
    {
        startSim(fourReadings());
        auto dialog = openDialog();
        const auto path = downloadDay(*dialog);
        const auto before = readFileBytes(path);
        QCOMPARE(readingCountOf(path), 4u);

        m_prompter.answer(PromptAnswer::Yes);
        // Stops the simulator once two readings are in; the running check keeps the stop to one
        // call.
        dialog->setStepObserver([&] {
            if (dialog->progress()->value() == 2 && m_sim->running())
                m_sim->stop();
        });
        QTest::mouseClick(dialog->button("download"), Qt::LeftButton);
        // Cleared because the observer captures this test's locals by reference.
        dialog->setStepObserver({});
        // The port's own report tells of the loss (the program shows it); the download asks
        // nothing more and says that it stopped.
        QCOMPARE(m_prompter.texts(), (std::vector<std::string>{formatText(msg::kFileExistsOverwrite, path.c_str()),
                                                               msg::kDownloadAborted}));
        QVERIFY(m_prompter.unexpected().empty());
        QVERIFY(readFileBytes(path) == before);
        const auto kept = m_dir->file("day (incomplete).vdt");
        // Two readings arrived before the loss, so the kept file holds two.
        QCOMPARE(readingCountOf(kept), 2u);
        QCOMPARE(dialog->downloadStatus()->text(),
                 QStringLiteral("%1\n%2 was left as it was.\nThe 2 readings received are kept in %3")
                     .arg(QString::fromLatin1(msg::kStoppedByLostAnalyzer), QString::fromStdString(path.string()),
                          QString::fromStdString(kept.string())));
    }

    // Whatever stops a download, the status line says what it was, over the count of the
    // readings that came and where they are.
    void aStoppedDownloadSaysWhatStoppedIt()
    {
        struct Case {
            const char *what;
            std::function<void(CDownloadDlg &)> stop; // after the first reading
            std::vector<PromptAnswer> answers;
            const char *reason;
        };
        const std::vector<Case> cases = {
            {"Abort", [](CDownloadDlg &dialog) { QTest::mouseClick(dialog.button("abort"), Qt::LeftButton); }, {},
             msg::kStoppedByAbort},
            {"Cancel at Hardware not ready",
             [this](CDownloadDlg &) {
                 // A NoReply fault on R_READ_STRUCTURE, with waits scaled down so the not-ready
                 // prompt comes quickly; the queued Cancel answers it.
                 m_sim->injectFault({SimFaultKind::NoReply, 100, 0, R_READ_STRUCTURE});
                 m_link->port().timing().timeoutScale = 0.02;
             },
             {PromptAnswer::Cancel}, msg::kStoppedByNotReady},
            {"the analyzer lost",
             [this](CDownloadDlg &) {
                 // The port must have closed before the download goes on, so the loss is seen on
                 // the next step.
                 m_sim->stop();
                 m_link->port().timing().timeoutScale = 0.02;
                 QTRY_VERIFY(!m_link->port().isOpen());
             },
             {PromptAnswer::Cancel}, msg::kStoppedByLostAnalyzer},
        };
        // Each case writes day.vdt into a fresh folder, so no old file exists and the status has
        // no left-as-it-was line.
        for (const Case &c : cases) {
            startSim(fourReadings());
            auto dialog = openDialog();
            m_prompter.clear();
            for (const PromptAnswer a : c.answers)
                m_prompter.answer(a);
            bool stopped = false;
            // stopped makes the stop run once, even if the observer is called again while the
            // value is 1.
            dialog->setStepObserver([&] {
                if (!stopped && dialog->progress()->value() == 1) {
                    stopped = true;
                    c.stop(*dialog);
                }
            });
            const auto path = downloadDay(*dialog);
            dialog->setStepObserver({});
            QVERIFY2(stopped, c.what);
            QVERIFY2(m_prompter.unexpected().empty(), c.what);
            QCOMPARE(readingCountOf(path), 1u);
            QCOMPARE(dialog->downloadStatus()->text(),
                     QStringLiteral("%1\nThe 1 reading received is kept in %2")
                         .arg(QString::fromLatin1(c.reason), QString::fromStdString(path.string())));
            // QtTest runs init and cleanup only around a whole test function, so each case resets
            // by hand; the dialog goes first because it holds the link.
            dialog.reset();
            cleanup();
            init();
        }
    }

    // Every name a download may keep its readings under beside the file is taken, and another
    // program changes the file meanwhile: the status line's last line names two whole paths,
    // longer than the dialog is wide. It reads whole at the dialog's size, wrapped.
    void theStatusLineReadsWholeWhenEveryNameBesideTheFileIsTaken()
    {
        startSim(fourReadings());
        auto dialog = openDialog();
        const auto path = downloadDay(*dialog);
        // Takes the plain name and the 98 numbered names from 2 to 99 beside the file.
        writeFileBytes(m_dir->file("day (downloaded).vdt"), {'1'});
        for (int n = 2; n <= 99; ++n)
            writeFileBytes(m_dir->file("day (downloaded " + std::to_string(n) + ").vdt"), {'1'});
        m_prompter.answer(PromptAnswer::Yes);
        // Once the first reading is in, day.vdt is overwritten with five bytes; the size check
        // makes this happen once, since the file then holds exactly five.
        dialog->setStepObserver([&] {
            if (dialog->progress()->value() == 1 && readFileBytes(path).size() > 5)
                writeFileBytes(path, {'o', 't', 'h', 'e', 'r'});
        });
        QTest::mouseClick(dialog->button("download"), Qt::LeftButton);
        dialog->setStepObserver({});
        QLabel *status = dialog->downloadStatus();
        const QString lastLine = QStringLiteral("The readings received could not be kept: every name from %1 to %2 is in use.")
                                     .arg(QString::fromStdString(m_dir->file("day (downloaded).vdt").string()),
                                          QString::fromStdString(m_dir->file("day (downloaded 99).vdt").string()));
        QVERIFY2(status->text().endsWith(lastLine), qPrintable(status->text()));
        // The last line alone is wider than the label, so it fits only when wrapped.
        QVERIFY(status->fontMetrics().horizontalAdvance(lastLine) > status->width());
        // Every line of the text, wrapped at the label's width, fits in the label.
        const auto needed = [status] {
            // A rectangle 1 << 20 pixels tall keeps the height from limiting the wrap, so the
            // result's height is what the text needs.
            return status->fontMetrics().boundingRect(QRect(0, 0, status->contentsRect().width(), 1 << 20),
                                                      Qt::TextWordWrap, status->text());
        };
        // QTRY because the label may only grow after queued layout events.
        QTRY_VERIFY2(needed().height() <= status->contentsRect().height(),
                     qPrintable(QStringLiteral("%1 of %2").arg(needed().height()).arg(status->contentsRect().height())));
        QVERIFY2(needed().width() <= status->contentsRect().width(),
                 qPrintable(QStringLiteral("%1 of %2").arg(needed().width()).arg(status->contentsRect().width())));
        QVERIFY(status->wordWrap());
    }

    void analyzerThatHungUpCanBeConnectedAgain()
    {
        startSim(fourReadings());
        auto dialog = openDialog();
        QVERIFY(m_link->port().isOpen());
        QVERIFY(!dialog->button("connect")->isEnabled());
        // Stopping the simulator makes the port close on its own; QTRY waits for that.
        m_sim->stop();
        QTRY_VERIFY(!m_link->port().isOpen());

        // Back in the window (after the message of the lost device), Connect is offered.
        QTest::mouseClick(dialog->button("test"), Qt::LeftButton);
        QVERIFY(dialog->button("connect")->isEnabled());
        QVERIFY(!dialog->button("disconnect")->isEnabled());
        m_prompter.clear();

        // The analyzer is back: Connect opens the port again and the list comes.
        m_sim = std::make_unique<AnalyzerSim>(fourReadings());
        std::string error;
        QVERIFY2(m_sim->start(&error), error.c_str());
        m_link->port().SetPortName(m_sim->devicePath());
        QTest::mouseClick(dialog->button("connect"), Qt::LeftButton);
        QVERIFY(m_link->port().isOpen());
        QVERIFY(dialog->button("disconnect")->isEnabled());
        QTest::mouseClick(dialog->button("queryReadings"), Qt::LeftButton);
        QCOMPARE(dialog->list()->topLevelItemCount(), 4);
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{});
    }

    void headerClicksSortAndSelectedRowsFollowACheck()
    {
        startSim(fourReadings());
        auto dialog = openDialog();
        dialog->button("queryReadings")->click();
        QTreeWidget *list = dialog->list();
        QHeaderView *header = list->header();

        // Another column sorts descending; the same column again reverses.
        emit header->sectionClicked(3);
        // Descending by stamp: 23 (4 May), 24 (3 May), 21 (2 May), 22 (1 May).
        QCOMPARE(column(list, 0), QStringList({"23", "24", "21", "22"}));
        emit header->sectionClicked(3);
        QCOMPARE(column(list, 0), QStringList({"22", "21", "24", "23"}));
        // A newly clicked column again starts descending.
        emit header->sectionClicked(0);
        QCOMPARE(column(list, 0), QStringList({"24", "23", "22", "21"}));
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

        // Rows 0 and 2 now hold 24 and 22; checking one selected row also checks the other.
        list->topLevelItem(0)->setSelected(true);
        list->topLevelItem(2)->setSelected(true);
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QCOMPARE(list->topLevelItem(2)->checkState(0), Qt::Checked);
        QCOMPARE(checkedRows(list), 2);

        // The download takes the rows in the order the list shows them.
        dialog->folderEdit()->setText(QString::fromStdString(m_dir->path().string()));
        // A name that already ends in .vdt is kept as typed and gets no second extension.
        dialog->fileNameEdit()->setText(QStringLiteral("sorted.vdt"));
        dialog->button("download")->click();
        std::vector<std::uint16_t> numbers;
        walkRecordsInFile(m_dir->file("sorted.vdt"), [&](const WalkedRecord &r) {
            numbers.push_back(r.head.readingNumber);
            return true;
        });
        QCOMPARE(numbers, (std::vector<std::uint16_t>{24, 22}));
    }

    void abortDuringADownloadKeepsTheReadingsSoFarAndTheWindowOpen()
    {
        startSim(fourReadings());
        auto dialog = openDialog();
        dialog->button("queryReadings")->click();
        dialog->filterBox(kFilterAll)->click();
        QCOMPARE(checkedRows(dialog->list()), 4);
        dialog->folderEdit()->setText(QString::fromStdString(m_dir->path().string()));
        dialog->fileNameEdit()->setText(QStringLiteral("stopped"));

        bool triedToClose = false;
        // From the second reading on, each step checks the buttons while the dialog is busy and
        // clicks Abort; reject is tried only once.
        dialog->setStepObserver([&] {
            if (!dialog->busy() || dialog->progress()->value() < 2)
                return;
            QVERIFY(!dialog->button("download")->isEnabled());
            QVERIFY(dialog->button("abort")->isEnabled());
            if (!triedToClose) {
                triedToClose = true;
                dialog->reject(); // Escape while a download runs does nothing
                QVERIFY(dialog->isVisible());
            }
            dialog->button("abort")->click();
        });
        dialog->button("download")->click();
        dialog->setStepObserver({});
        QVERIFY(triedToClose);
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{msg::kDownloadAborted});
        // Two readings made it before the abort, and the dialog keeps stopped.vdt as its
        // downloaded file.
        QCOMPARE(readingCountOf(m_dir->file("stopped.vdt")), 2u);
        QVERIFY(dialog->button("download")->isEnabled());
        QVERIFY(dialog->button("done")->isEnabled());
        QCOMPARE(dialog->downloadedFile(), m_dir->file("stopped.vdt").string());
    }

    void olderListWithoutNumbersShowsIdentifiersWithoutGroup()
    {
        SimScenario scenario = defaultScenario(AnalyzerGeneration::V3_5);
        // V3_5 readings with number 0 and one shared stamp.
        scenario.state.readings = {reading(7, 0, ALLOY_MODE, {2023, 1, 1, 0, 0, 0}, AnalyzerGeneration::V3_5),
                                   reading(8, 0, TEACH_MODE, {2023, 1, 1, 0, 0, 0}, AnalyzerGeneration::V3_5)};
        startSim(scenario);
        auto dialog = openDialog();
        dialog->button("queryReadings")->click();
        QTreeWidget *list = dialog->list();
        // Without numbers the first column shows the identifiers, the kind column is hidden and
        // the stamp column is empty.
        QCOMPARE(column(list, 0), QStringList({"7", "8"}));
        QVERIFY(list->isColumnHidden(2));
        QCOMPARE(list->topLevelItem(0)->text(3), QString());
    }

    void fileButtonTakesFolderAndNameOfTheChosenFile()
    {
        startSim(fourReadings());
        auto dialog = openDialog();
        ScriptedFileChooser files;
        dialog->setFileChooser(&files);
        const QString folder = QString::fromStdString(m_dir->path().string());
        dialog->folderEdit()->setText(folder);
        // The answer lies in a subfolder and names a file that need not exist yet.
        files.answer((m_dir->path() / "sub" / "last week.vdt").string());
        dialog->button("chooseFile")->click();
        QCOMPARE(files.requests().size(), std::size_t(1));
        QCOMPARE(files.requests()[0].title, QStringLiteral("Select File"));
        QCOMPARE(files.requests()[0].folder, m_dir->path().string());
        QCOMPARE(files.requests()[0].filters.front(), QStringLiteral("VDT Files (*.vdt)"));
        QVERIFY(!files.requests()[0].mustExist); // the download may start a new file
        // The chosen path is split into folder and file name, and the name keeps its extension.
        QCOMPARE(dialog->folderEdit()->text(), folder + QStringLiteral("/sub"));
        QCOMPARE(dialog->fileNameEdit()->text(), QStringLiteral("last week.vdt"));
        dialog->button("chooseFile")->click(); // Cancel changes nothing
        QCOMPARE(dialog->fileNameEdit()->text(), QStringLiteral("last week.vdt"));
    }

    void folderButtonStartsThePickerInTheTypedFolder()
    {
        startSim(fourReadings());
        auto dialog = openDialog();
        QString asked;
        std::optional<QString> answer = QStringLiteral("/data/out");
        // The override records the title and the start folder and returns answer; an empty
        // optional counts as a cancel.
        setFolderDialog([&](QWidget *, const QString &title, const QString &start) {
            asked = title + QLatin1Char('|') + start;
            return answer;
        });
        dialog->folderEdit()->setText(QStringLiteral("/data"));
        dialog->button("chooseFolder")->click();
        QCOMPARE(asked, QStringLiteral("Select the folder.|/data"));
        QCOMPARE(dialog->folderEdit()->text(), QStringLiteral("/data/out"));
        answer.reset();
        dialog->button("chooseFolder")->click(); // Cancel keeps the folder
        QCOMPARE(dialog->folderEdit()->text(), QStringLiteral("/data/out"));
    }

    void nothingCheckedOrNoNameIsRefusedBeforeAnythingIsSent()
    {
        startSim(fourReadings());
        auto dialog = openDialog();
        dialog->button("queryReadings")->click();
        dialog->folderEdit()->setText(QString::fromStdString(m_dir->path().string()));
        // With no file name the download is refused with kSelectFileName and its caption.
        dialog->button("download")->click();
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{msg::kSelectFileName});
        QCOMPARE(m_prompter.prompts()[0].caption, std::string(msg::kSelectFileNameCaption));
        m_prompter.clear();
        dialog->fileNameEdit()->setText(QStringLiteral("x"));
        dialog->button("download")->click();
        // With a name but no row checked the download is refused, and nothing is written to the
        // folder.
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{msg::kNoReadingSelected});
        QVERIFY(!dialog->button("done")->isEnabled());
        QVERIFY(std::filesystem::is_empty(m_dir->path()));

        // Closing the window closes the port.
        dialog->reject();
        QVERIFY(!m_link->port().isOpen());
    }
};

VDT_GUI_TEST_MAIN(DownloadDlgTest)
#include "download_dlg_test.moc"
