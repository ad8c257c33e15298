// The options sheet as a user meets it: opened from its commands, its pages changed with
// the mouse and the keyboard, and what OK and Apply do to the settings, the open windows
// and the port.

#include "app_fixture.h"

#include "support/analyzer_session.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "vdt/framework/command_ids.h"
#include "vdt/shell/ui/option_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

// Runs act on the options sheet that the next command opens.
void onSheet(std::function<void(COptionSheet *)> act)
{
    // Queued with zero delay because the sheet runs modally inside the command. The check fails
    // the test when no sheet is up, and a sheet still open after act is rejected so the command
    // can return.
    QTimer::singleShot(0, [act] {
        auto *sheet = qobject_cast<COptionSheet *>(QApplication::activeModalWidget());
        QVERIFY(sheet);
        act(sheet);
        if (sheet->isVisible())
            sheet->reject();
    });
}

void clickTab(COptionSheet *sheet, int index)
{
    // Clicks the centre of the tab's rectangle so the page changes through the tab bar, as a
    // user's click would, rather than by setting the index.
    QTabBar *bar = sheet->tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

void clickButton(COptionSheet *sheet, QDialogButtonBox::StandardButton which)
{
    // Mouse-clicks one of the sheet's standard buttons, so the dialog reacts exactly as it would
    // to the user.
    QTest::mouseClick(sheet->buttons()->button(which), Qt::LeftButton);
}

} // namespace

class OptionSheetTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnThePageOfItsCommand()
    {
        App app;
        // Replaces port discovery with one fixed name so the Communications page has a list to
        // show.
        app.vdt->listPorts = [] { return std::vector<std::string>{"/dev/ttyS0"}; };
        QVERIFY(app.start());
        const struct {
            int command;
            int page;
            QString title;
        } cases[] = {{cmd::ID_TOOLS_OPTIONS, 0, "General"}, {cmd::ID_DOWNLOAD_SETTINGS, 3, "Communications "}};
        for (const auto &c : cases) {
            int page = -1;
            QString title;
            QStringList tabs;
            onSheet([&](COptionSheet *sheet) {
                page = sheet->tabs()->currentIndex();
                title = sheet->tabs()->tabText(page);
                for (int i = 0; i < sheet->tabs()->count(); ++i)
                    tabs << sheet->tabs()->tabText(i);
                // Apply must start disabled on a freshly opened sheet.
                QVERIFY(!sheet->applyButton()->isEnabled());
            });
            QVERIFY(app.vdt->mainFrame()->runCommand(c.command));
            QCOMPARE(page, c.page);
            QCOMPARE(title, c.title);
            QCOMPARE(tabs, (QStringList{"General", "Report  ", "Spectra ", "Communications "}));
        }
        // Opening the sheet either way raised no prompt.
        QVERIFY(app.prompter.prompts().empty());

        // Going through the pages changes nothing by itself.
        bool applyEnabled = true;
        onSheet([&](COptionSheet *sheet) {
            // Only moving between pages 1 to 3 must leave Apply disabled.
            for (int page : {1, 2, 3})
                clickTab(sheet, page);
            applyEnabled = sheet->applyButton()->isEnabled();
        });
        app.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_OPTIONS);
        QVERIFY(!applyEnabled);
    }

    void generalPageWritesOnlyWhatWasShown()
    {
        App app;
        QVERIFY(app.start());
        // With nothing set beforehand, the page shows CSV export, prompting for hidden columns,
        // and English.
        onSheet([](COptionSheet *sheet) {
            COGeneralPage *page = sheet->generalPage();
            QCOMPARE(page->exportTypeBox()->currentText(), QStringLiteral("*.CSV (Excel)"));
            QVERIFY(page->promptHiddenBox()->isChecked());
            QVERIFY(page->englishButton()->isChecked());
            clickCheckBox(page->multipleWindowsBox());
            QVERIFY(sheet->applyButton()->isEnabled());
            page->exportTypeBox()->setFocus();
            // The Down key moves the export type from the CSV entry to the TXT one.
            QTest::keyClick(page->exportTypeBox(), Qt::Key_Down);
            QCOMPARE(page->exportTypeBox()->currentText(), QStringLiteral("*.TXT (Text)"));
            // The second language button is clicked through the same helper; choosing it stores
            // Language as 1.
            clickCheckBox(page->otherButton());
            clickButton(sheet, QDialogButtonBox::Ok);
        });
        app.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_OPTIONS);
        QCOMPARE(app.profile.getInt("General", "LoadRptInMultiWnds", 0), 1);
        // Only the lower-case pattern is stored, not the text shown in the box.
        QCOMPARE(app.profile.getString("General", "ExportType", ""), std::string("*.txt"));
        QCOMPARE(app.profile.getInt("General", "Language", 0), 1);
        // PromptForHiddenCols is written as 1 even though it was only shown and never changed.
        QCOMPARE(app.profile.getInt("General", "PromptForHiddenCols", 0), 1);
        // The pages never shown wrote nothing.
        QCOMPARE(app.profile.getInt("Plot", "ShowGrid", -1), -1);
        QCOMPARE(app.profile.getInt("Headers", "Count", -1), -1);
        QCOMPARE(app.profile.getString("Settings", "COMMPort", "none"), std::string("none"));

        // Cancel writes nothing.
        onSheet([](COptionSheet *sheet) {
            // A second opening toggles the box back and then cancels, so the 1 stored before must
            // stand.
            clickCheckBox(sheet->generalPage()->multipleWindowsBox());
            clickButton(sheet, QDialogButtonBox::Cancel);
        });
        app.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_OPTIONS);
        QCOMPARE(app.profile.getInt("General", "LoadRptInMultiWnds", 0), 1);
    }

    void reportPageUnhidesNamesAndRecoloursReports()
    {
        App app;
        // Three globally hidden names stored out of order; the page lists them sorted, which puts
        // Alpha first.
        app.profile.setInt("Headers", "Count", 3);
        app.profile.setString("Headers", "Header0", "Zeta");
        app.profile.setString("Headers", "Header1", "Alpha");
        app.profile.setString("Headers", "Header2", "Mid");
        // Fake colour picker: it returns a new colour only for one starting value and reports a
        // cancel for any other.
        app.vdt->chooseColor = [](std::uint32_t current, QWidget *) -> std::optional<std::uint32_t> {
            return current == 0x0000FF ? std::optional<std::uint32_t>(0x00FF00) : std::nullopt;
        };
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1));
        // Cleared before start so opening the report is not expected to ask about its hidden
        // columns.
        app.profile.setInt("General", "PromptForHiddenCols", 0);
        QVERIFY(app.start({app.write(file)}));
        CReportView *view = app.frames()[0]->view();

        onSheet([](COptionSheet *sheet) {
            clickTab(sheet, 1);
            COReportPage *page = sheet->reportPage();
            QListWidget *list = page->hiddenList();
            QCOMPARE(list->count(), 3);
            QCOMPARE(list->item(0)->text(), QStringLiteral("Alpha"));
            // Alpha and Zeta, items 0 and 2 after sorting, are selected, leaving only Mid in the
            // list after Unhide.
            list->item(0)->setSelected(true);
            list->item(2)->setSelected(true);
            QTest::mouseClick(page->unhideButton(), Qt::LeftButton);
            QCOMPARE(list->count(), 1);
            // chooseButton(0) asks the picker for the positive colour; getting the new value back
            // shows the page passed the starting value the fake swaps.
            QTest::mouseClick(page->chooseButton(0), Qt::LeftButton);
            QCOMPARE(page->colors().positive, 0x00FF00u);
            // Apply, then OK: both write; the report takes the colours at the first.
            clickButton(sheet, QDialogButtonBox::Apply);
            // Apply disables itself until the next change.
            QVERIFY(!sheet->applyButton()->isEnabled());
            clickButton(sheet, QDialogButtonBox::Ok);
        });
        app.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_OPTIONS);
        // The stored list shrinks to one name, and Mid moves into Header0.
        QCOMPARE(app.profile.getInt("Headers", "Count", 0), 1);
        QCOMPARE(app.profile.getString("Headers", "Header0", ""), std::string("Mid"));
        QCOMPARE(app.profile.getString("Headers", "Header2", ""), std::string("Mid")); // left, past the count
        QCOMPARE(app.profile.getInt("PaintMachine", "Positve", 0), 0x00FF00);
        // A row marked positive is drawn in the new colour in the open report, proving the report
        // took the change.
        CReportRow positive;
        positive.m_cPaintResult = kPaintResultPositive;
        QCOMPARE(view->list().textColor(positive), 0x00FF00u);
    }

    void spectraPageReloadsAndClosesExtraPlotWindows()
    {
        App app;
        // Multiple plot windows are on, so three selected readings open three plots.
        app.profile.setInt("Plot", "MultipleWindows", 1);
        ReadingFileBuilder file(5.0f);
        file.add(readingWithSpectrum(1)).add(readingWithSpectrum(2)).add(readingWithSpectrum(3));
        QVERIFY(app.start({app.write(file)}));
        CReportView *view = app.frames()[0]->view();
        view->selectAll();
        app.vdt->mainFrame()->runCommand(cmd::ID_VIEW_SPECTRA);
        QCOMPARE(app.plots().size(), std::size_t(3));
        // Nothing stored: the page shows the grid set while the plots draw none.
        QVERIFY(!app.plots()[0]->state().m_bShowGrid);

        onSheet([](COptionSheet *sheet) {
            clickTab(sheet, 2);
            COPlotPage *page = sheet->plotPage();
            QVERIFY(page->showGridBox()->isChecked());
            QVERIFY(!page->singleWindowBox()->isChecked());
            // Checking single window is the only change; OK then closes the extra plots after a
            // message.
            clickCheckBox(page->singleWindowBox());
            clickButton(sheet, QDialogButtonBox::Ok);
        });
        app.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_OPTIONS);
        // Lets the closing of the extra windows finish before they are counted.
        App::settle();
        QCOMPARE(app.prompter.texts(), std::vector<std::string>{"Extra spectra window(s) will be closed"});
        QCOMPARE(app.plots().size(), std::size_t(1));
        // The one plot kept now draws the grid the page showed, and the page's other values were
        // written too, background colour included.
        QVERIFY(app.plots()[0]->state().m_bShowGrid);
        QCOMPARE(app.profile.getInt("Plot", "MultipleWindows", 1), 0);
        QCOMPARE(app.profile.getInt("Plot", "BkColor", 0), 0xFFFFFF);
    }

    void communicationsPageConnectsAndApplyClosesThePort()
    {
        std::string error;
        // Starts a simulated analyser from a test data file; if it fails to start, the error text
        // tells why the test stops.
        const auto analyzer = startAnalyzerSim(std::string(ANALYZER_SIM_TESTDATA) + "/demo-readings-5.0.json", error);
        QVERIFY2(analyzer, error.c_str());
        const AnalyzerSim &sim = *analyzer;

        App app;
        app.vdt->listPorts = [] { return std::vector<std::string>{"/dev/ttyS0", "/dev/ttyS1"}; };
        // The simulator's device path is passed with --port, so the link uses a port that the fake
        // listPorts does not list.
        QVERIFY(app.start({QStringLiteral("--port"), QString::fromStdString(sim.devicePath())}));
        CSerialPort &port = app.vdt->link().port();

        onSheet([&](COptionSheet *sheet) {
            COCommPage *page = sheet->commPage();
            // The port of this run is not among the system's: it shows as typed.
            QCOMPARE(page->portBox()->count(), 2);
            QCOMPARE(page->portBox()->currentText(), QString::fromStdString(sim.devicePath()));
            QCOMPARE(page->baudRateBox()->currentText(), QStringLiteral("115200"));
            QVERIFY(page->connectButton()->isEnabled());
            // Test stays disabled until a connection is made.
            QVERIFY(!page->testButton()->isEnabled());
            QTest::mouseClick(page->connectButton(), Qt::LeftButton);
            QVERIFY(port.isOpen());
            QVERIFY(!page->connectButton()->isEnabled());
            QVERIFY(page->disconnectButton()->isEnabled());
            // Test talks to the simulator; its success message is checked after the command
            // returns.
            QTest::mouseClick(page->testButton(), Qt::LeftButton);
            // OK without a change still closes the port and stores its name.
            clickButton(sheet, QDialogButtonBox::Ok);
        });
        app.vdt->mainFrame()->runCommand(cmd::ID_DOWNLOAD_SETTINGS);
        QCOMPARE(app.prompter.texts(), std::vector<std::string>{"Hardware successfully communicating"});
        QVERIFY(!port.isOpen());
        QCOMPARE(app.profile.getString("Settings", "COMMPort", ""), sim.devicePath());
        QCOMPARE(app.profile.getInt("Settings", "BaudRate", 0), 115200);

        // Options and OK without visiting the Communications page leave the port open.
        QCOMPARE(port.Open(app.prompter), 1);
        onSheet([](COptionSheet *sheet) { clickButton(sheet, QDialogButtonBox::Ok); });
        app.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_OPTIONS);
        QVERIFY(port.isOpen());

        // Another port chosen from the list, then Apply.
        onSheet([&](COptionSheet *sheet) {
            clickTab(sheet, 3);
            COCommPage *page = sheet->commPage();
            page->portBox()->setFocus();
            // Replaces the combo's editable text by typing, which counts as a change and enables
            // Apply.
            page->portBox()->lineEdit()->selectAll();
            QTest::keyClicks(page->portBox()->lineEdit(), QStringLiteral("/dev/ttyS1"));
            QVERIFY(sheet->applyButton()->isEnabled());
            clickButton(sheet, QDialogButtonBox::Apply);
        });
        app.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_OPTIONS);
        // Apply closes the port, renames it to the typed name and stores that name.
        QVERIFY(!port.isOpen());
        QCOMPARE(port.GetPortName(), std::string("/dev/ttyS1"));
        QCOMPARE(app.profile.getString("Settings", "COMMPort", ""), std::string("/dev/ttyS1"));
    }

    void noPortsOnTheSystemIsSaid()
    {
        App app;
        // No ports at all: the page's combo stays empty and a message says so.
        app.vdt->listPorts = [] { return std::vector<std::string>{}; };
        QVERIFY(app.start());
        onSheet([](COptionSheet *sheet) { QCOMPARE(sheet->commPage()->portBox()->count(), 0); });
        app.vdt->mainFrame()->runCommand(cmd::ID_DOWNLOAD_SETTINGS);
        QCOMPARE(app.prompter.texts(), std::vector<std::string>{"No Com ports on system"});
    }
};

VDT_GUI_TEST_MAIN(OptionSheetTest)
#include "option_sheet_test.moc"
