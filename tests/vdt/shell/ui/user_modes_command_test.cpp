// Tools > Configure User Modes and the tool bar's Poly as a user meets them: VDT started
// beside the simulated analyzer with the stand-in library's folder for the run, the user-mode
// window run modally on the program's port.

#include "analyzer_sim/analyzer_sim.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "support/ui/gui_test.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdt/calib/ui/color_rich_edit_ctrl.h"
#include "vdt/calib/ui/user_mode_config_dlg.h"
#include "vdt/framework/command_ids.h"
#include "vdt/shell/ui/main_frame.h"
#include "vdt/shell/ui/text_tool_bar.h"
#include "vdt/shell/ui/vdt_application.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

class UserModesCommandTest : public QObject {
    Q_OBJECT

private slots:
    void menuAndToolBarOpenTheUserModeWindow()
    {
        std::string error;
        auto scenario = loadScenarioFile(std::string(ANALYZER_SIM_TESTDATA) + "/demo-readings-5.0.json", &error);
        QVERIFY2(scenario, error.c_str());
        AnalyzerSim sim(std::move(*scenario));
        QVERIFY2(sim.start(&error), error.c_str());

        MemoryProfile profile;
        ScriptedPrompter prompter;
        ScriptedFileChooser files;
        // VDT starts in the demo folder, as `make run` starts it: elementNames.h is there.
        const std::string demo = std::filesystem::path(STANDIN_CALIBRATION_V5).parent_path().string();
        const auto startedIn = std::filesystem::current_path();
        std::filesystem::current_path(demo);
        VdtApplication vdt(profile, prompter, files);
        std::filesystem::current_path(startedIn);
        QVERIFY(vdt.InitInstance({QStringLiteral("vdt"), QStringLiteral("--port"), QString::fromStdString(sim.devicePath()),
                                  QStringLiteral("--calfile-folder"), QString::fromStdString(demo)}));
        QVERIFY(vdt.mainFrame()->commandAction(cmd::ID_TOOLS_CONFIGURE_USER_MODES)->isEnabled());

        // From the menu: the window connects, loads the library the user picks in the
        // run's folder, reads user mode 1 and closes with Done.
        bool driven = false;
        files.answer(std::string(STANDIN_CALIBRATION_V5));
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<CUserModeConfigDlg *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            driven = dialog->windowTitle() == QStringLiteral("User Mode Configuration") && vdt.link().port().isOpen()
                && dialog->parent() == nullptr;
            QTest::mouseClick(dialog->button("loadDll"), Qt::LeftButton);
            QTest::mouseClick(dialog->button("getFromAnalyzer"), Qt::LeftButton);
            driven = driven && dialog->row(0)->toPlainText() == QStringLiteral("Cu = (Cu * 1.02)");
            QTest::mouseClick(dialog->button("done"), Qt::LeftButton);
        });
        vdt.mainFrame()->commandAction(cmd::ID_TOOLS_CONFIGURE_USER_MODES)->trigger();
        QVERIFY(driven);
        QCOMPARE(files.requests().front().folder, demo);
        QCOMPARE(prompter.texts(), std::vector<std::string>{});
        QVERIFY(!vdt.link().port().isOpen());
        // The run's folder is not stored; the folder of the chosen library is.
        QCOMPARE(profile.getString("Settings", "CalfileFolder", ""), demo);

        // The tool bar's Poly opens the same window; closing it keeps nothing.
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<CUserModeConfigDlg *>(QApplication::activeModalWidget())) {
                opened = true;
                dialog->reject();
            }
        });
        QToolButton *poly = vdt.mainFrame()->toolBar()->button(5);
        QCOMPARE(poly->text(), QStringLiteral("Poly"));
        QTest::mouseClick(poly, Qt::LeftButton);
        QVERIFY(opened);
        QCOMPARE(profile.getInt("Equations", "PopupMsgs", -1), 0);
        sim.stop();
    }
};

VDT_GUI_TEST_MAIN(UserModesCommandTest)
#include "user_modes_command_test.moc"
