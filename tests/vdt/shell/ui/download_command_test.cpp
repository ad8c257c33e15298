// Tools > Download... as a user meets it: VDT started with its port pointed at the
// simulated analyzer, the download window run modally, and the downloaded file opened
// as report windows on Done.

#include "analyzer_sim/analyzer_sim.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "support/ui/gui_test.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdt/framework/command_ids.h"
#include "vdt/report/ui/child_frame.h"
#include "vdt/shell/ui/main_frame.h"
#include "vdt/shell/ui/vdt_application.h"
#include "vdt/transfer/ui/download_dlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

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

private slots:
    void downloadedFileOpensOneReportWindowPerType()
    {
        std::string error;
        auto scenario = loadScenarioFile(std::string(ANALYZER_SIM_TESTDATA) + "/demo-readings-5.0.json", &error);
        QVERIFY2(scenario, error.c_str());
        AnalyzerSim sim(std::move(*scenario));
        QVERIFY2(sim.start(&error), error.c_str());

        MemoryProfile profile;
        profile.setInt("General", "LoadRptInMultiWnds", 1);
        ScriptedPrompter prompter;
        ScriptedFileChooser files;
        TempDir dir;
        VdtApplication vdt(profile, prompter, files);
        QVERIFY(vdt.InitInstance({QStringLiteral("vdt"), QStringLiteral("--port"),
                                  QString::fromStdString(sim.devicePath())}));
        QCOMPARE(vdt.link().port().GetPortName(), sim.devicePath());
        // The port given for the run is not stored.
        QCOMPARE(profile.getString("Settings", "COMMPort", "none"), std::string("none"));

        bool driven = false;
        driveDownload(dir.path().string(), driven);
        QVERIFY(vdt.mainFrame()->runCommand(cmd::ID_TOOLS_DOWNLOAD));
        QVERIFY(driven);
        QCOMPARE(prompter.texts(), std::vector<std::string>{});
        QVERIFY(!vdt.link().port().isOpen());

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
};

VDT_GUI_TEST_MAIN(DownloadCommandTest)
#include "download_command_test.moc"
