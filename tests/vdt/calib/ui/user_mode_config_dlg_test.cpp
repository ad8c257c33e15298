// The "User Mode Configuration" window under the offscreen platform, driven by keys and
// clicks, against the simulated analyzer on a pseudo-terminal.

#include "analyzer_sim/analyzer_sim.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "link/command_codes.h"
#include "link/instrument_link.h"
#include "link/ui/link_gui.h"
#include "support/other_program.h"
#include "support/temp_dir.h"
#include "support/ui/gui_test.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdt/calib/ui/color_rich_edit_ctrl.h"
#include "vdt/calib/ui/user_mode_config_dlg.h"

#include "../user_mode_images.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

namespace {

// The colours that colours() maps to B and R; the rows draw accepted and faulty text in them.
const QColor kBlue(0, 0, 128);
const QColor kRed(255, 0, 0);

// The colour of each character: B accepted, R faulty, N the row's normal text colour.
QString colours(CColorRichEditCtrl *row)
{
    // One letter per character. Any colour other than blue, red or the palette's text colour
    // becomes '?', so an unexpected colour fails a string comparison.
    QString out;
    const int length = static_cast<int>(row->toPlainText().size());
    const QColor normal = row->palette().color(QPalette::Text);
    for (int i = 0; i < length; ++i) {
        const QColor c = row->colorAt(i);
        out += c == kBlue ? QLatin1Char('B') : c == kRed ? QLatin1Char('R') : c == normal ? QLatin1Char('N') : QLatin1Char('?');
    }
    return out;
}

std::string readFile(const std::string &path)
{
    // Binary mode keeps the CRLF line ends that the equation files are checked for.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

void writeFile(const std::string &path, const std::string &text)
{
    // Binary mode writes the explicit \r\n sequences unchanged, so a test can build equation files
    // in the program's own line format.
    std::ofstream(path, std::ios::binary) << text;
}

// What the window says when the analyzer goes while an answer is awaited: the program's
// message of the lost device, and nothing more.
const std::vector<std::string> kLost = {
    "WaitCommEvent Failed: Error Code = 5\nThe device is no longer there: its cable may have been unplugged or the "
    "analyzer switched off."};

// Answers as scripted and notes what the window showed as each box came up.
class WatchingPrompter : public ScriptedPrompter {
public:
    using Prompter::ask;
    // Takes the snapshot before answering, so seen holds the window's state at the moment each box
    // appears, one entry per box and in order. With look unset, nothing is recorded.
    PromptAnswer ask(const Prompt &prompt) override
    {
        if (look)
            seen.push_back(look());
        return ScriptedPrompter::ask(prompt);
    }

    // Set by a test to describe the window as one string. init() clears it, because the prompter
    // is a member shared across tests.
    std::function<QString()> look;
    QStringList seen;
};

// Picks an item of a drop-down as a user does: opens its list and clicks the item.
void choose(QComboBox *combo, const QString &text)
{
    // A failed QVERIFY inside this helper ends only the helper. The failure is still recorded, but
    // the caller goes on.
    const int index = combo->findText(text);
    QVERIFY(index >= 0);
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    // Waits until the popup is exposed, so the press and release reach its list rather than a
    // window not yet shown.
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    const QModelIndex item = view->model()->index(index, 0);
    view->scrollTo(item);
    const QPoint at = view->visualRect(item).center();
    // The list takes the item on release, after a press that did not open it.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    // Closing the popup is asynchronous, so the check retries until the list is hidden.
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(combo->currentText(), text);
}

} // namespace

class UserModeConfigDlgTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AnalyzerSim> m_sim;
    // Rebuilt by every startSim; cleanup() releases it before the simulator stops.
    std::unique_ptr<InstrumentLink> m_link;
    // A fresh folder per test, made in init() and passed to the dialog as its working folder.
    std::unique_ptr<TempDir> m_dir;
    WatchingPrompter m_prompter;
    MemoryProfile m_profile;
    // Answers the dialog's file-chooser requests in the order queued, and records each request's
    // title, folder and filters for checking.
    ScriptedFileChooser m_files;

    // With a link path in the options the port goes by that name, as a plugged-in adapter's does.
    void startSim(const char *scenarioFile = nullptr, const SimOptions &options = {})
    {
        std::string error;
        // The built-in V5.0 scenario is used unless a scenario file from the simulator's test data
        // is named. A load failure leaves the optional empty and fills error for the message.
        std::optional<SimScenario> scenario = defaultScenario(AnalyzerGeneration::V5_0);
        if (scenarioFile)
            scenario = loadScenarioFile(std::string(ANALYZER_SIM_TESTDATA) + "/" + scenarioFile, &error);
        QVERIFY2(scenario, error.c_str());
        m_sim = std::make_unique<AnalyzerSim>(std::move(*scenario), options);
        QVERIFY2(m_sim->start(&error), error.c_str());
        m_link = std::make_unique<InstrumentLink>();
        // The port is only named here. Opening the dialog opens it, as the first test checks right
        // after openDialog.
        m_link->port().SetPortName(options.linkPath.empty() ? m_sim->devicePath() : options.linkPath);
    }

    std::unique_ptr<CUserModeConfigDlg> openDialog()
    {
        // The working folder is passed to the dialog; the load dialog for equation files opens
        // there.
        auto dialog = std::make_unique<CUserModeConfigDlg>(*m_link, m_profile, m_prompter, m_files,
                                                           m_dir->path().string());
        // loadStandIn checks this folder as the one the chooser is opened in for the library.
        dialog->setCalfileFolderDefault("/demo");
        dialog->show();
        return dialog;
    }

    // The analyzer behind the link path of the options, for a test that pulls its cable: the
    // port keeps the window alive while it waits.
    CSerialPort &startSimToUnplug(const SimOptions &options)
    {
        startSim(nullptr, options);
        // With the GUI event pump, the port processes events while it waits for an answer. That
        // lets a QTimer fire during a transfer.
        m_link->port().setPump(pumpGuiEvents);
        return m_link->port();
    }
    // As the program shows what the port's threads report.
    std::function<void(const SerialReport &)> showReport()
    {
        // Turns each report of the port's threads into an error box on the test prompter, so its
        // text lands in m_prompter.texts().
        return [this](const SerialReport &report) { m_prompter.show(PromptIcon::Error, report.text); };
    }

    // Pulls the cable (stops the simulated analyzer) as soon as it holds back an answer.
    void unplugWhenAnAnswerIsHeldBack(QTimer &unplug)
    {
        // Polls the simulator's log every 5 ms. The connection lives as long as the timer, which
        // is its sender and a local of the calling test.
        unplug.setInterval(5);
        connect(&unplug, &QTimer::timeout, [this, &unplug] {
            for (const SimLogEntry &entry : m_sim->log()) {
                // The note names a 30000 wait, matching the delay the loss tests inject. The timer
                // is stopped before the simulator, so each test can check it fired.
                if (entry.note.starts_with("fault: late reply, waiting 30000")) {
                    unplug.stop();
                    m_sim->stop();
                }
            }
        });
        unplug.start();
    }

    void loadStandIn(CUserModeConfigDlg &dialog)
    {
        m_files.answer(std::string(STANDIN_CALIBRATION_V5));
        QTest::mouseClick(dialog.button("loadDll"), Qt::LeftButton);
        QCOMPARE(m_files.requests().back().folder, std::string("/demo"));
        QCOMPARE(m_files.requests().back().filters.front(), QStringLiteral("Calibration Dll (*.so)"));
    }

private slots:
    void init()
    {
        // Each test gets a new folder with a copy of the element-names file inside it.
        m_dir = std::make_unique<TempDir>();
        std::filesystem::copy_file(ELEMENT_NAMES_FILE, m_dir->file("elementNames.h"));
        m_prompter.clear();
        m_prompter.look = {};
        m_prompter.seen.clear();
        // The profile is replaced because settings such as the popup choice would otherwise carry
        // over between tests.
        m_profile = MemoryProfile();
    }

    void cleanup()
    {
        // The link is released before the simulator stops, so the port is closed while its device
        // is still there.
        m_link.reset();
        if (m_sim)
            m_sim->stop();
        m_sim.reset();
    }

    // Typed equations are checked and coloured, then sent. Connect is disabled because the port is
    // already open. The serial number shows dashes until a library is loaded; loading it gives
    // TEST-0001, four sources and the paint element list.
    void typedEquationsAreCheckedColouredAndSent()
    {
        startSim();
        auto dialog = openDialog();
        QVERIFY(m_link->port().isOpen());
        QVERIFY(!dialog->button("connect")->isEnabled());
        QCOMPARE(dialog->serialNumber()->text(), QStringLiteral("- - - - - -"));
        QVERIFY(!dialog->verificationBar()->isVisible());
        loadStandIn(*dialog);
        QCOMPARE(dialog->serialNumber()->text(), QStringLiteral("TEST-0001"));
        QCOMPARE(dialog->calFileDisplay()->text(), QString::fromLatin1(STANDIN_CALIBRATION_V5));
        QCOMPARE(dialog->sourceList()->count(), 4);
        QCOMPARE(dialog->elementListDisplay()->toPlainText(), QStringLiteral("Pb, Ti, Zn, Ba  "));

        choose(dialog->sourceList(), QStringLiteral("XRTUBE"));
        choose(dialog->baseModeList(), QStringLiteral("XRT_ALLOYCUZN_MODE"));
        // Choosing a base mode replaces the element list with that mode's elements, ending, like
        // the other lists, in two blanks.
        QCOMPARE(dialog->elementListDisplay()->toPlainText(), QStringLiteral("Cu, Zn, Pb, Sn, Fe, Ni, Mn, Bi, Al  "));
        choose(dialog->modeList(), QStringLiteral("USER_MODE2"));
        QTest::keyClicks(dialog->nameEdit(), QStringLiteral("Brass alloys"));
        // The name box keeps only 10 characters of what was typed.
        QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("Brass allo"));
        QTest::keyClicks(dialog->versionEdit(), QStringLiteral("1.05"));
        choose(dialog->rowSources(0), QStringLiteral("XRTUBE"));
        QTest::keyClicks(dialog->row(0), QStringLiteral("Cu = (Fe + Ni) / 2"));
        // Enter keeps the row one line and the window open.
        QTest::keyClick(dialog->row(0), Qt::Key_Return);
        QTest::keyClicks(dialog->row(2), QStringLiteral("Zn = Ti + Sn"));

        QTest::mouseClick(dialog->button("verify"), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{"Syntax error(s) found in equation(s).\n\nPlease correct "
                                                              "the equation{s) marked in red"});
        QCOMPARE(dialog->row(0)->toPlainText(), QStringLiteral("Cu = (Fe + Ni) / 2"));
        // All 18 characters of "Cu = (Fe + Ni) / 2" are blue.
        QCOMPARE(colours(dialog->row(0)), QString(18, QLatin1Char('B')));
        // Of "Zn = Ti + Sn" (12 characters), "Zn =" is blue, the five characters " Ti +" (indexes
        // 4–8) are red and " Sn" is blue. The output bar names Ti.
        QCOMPARE(colours(dialog->row(2)), QStringLiteral("BBBBRRRRRBBB"));
        QCOMPARE(dialog->outputBar()->text(), QStringLiteral("Invalid entry in the equation [ Ti ]"));
        QVERIFY(dialog->verificationBar()->isVisible());
        QCOMPARE(dialog->verificationBar()->value(), 16);

        // Mend the row and send.
        dialog->row(2)->selectAll();
        QTest::keyClicks(dialog->row(2), QStringLiteral("Zn = 2*(-Pb) + Sn"));
        m_prompter.clear();
        QTest::mouseClick(dialog->button("sendToAnalyzer"), Qt::LeftButton);
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{});
        QCOMPARE(dialog->transmissionBar()->value(), 3);
        QVERIFY(dialog->button("sendToAnalyzer")->isEnabled());
        // Area 7 holds USER_MODE2 here, as the image's first bytes, "V2MU" followed by the
        // version, show.
        const auto image = areaBytes(*m_sim, 7);
        // A 48-byte block, then 20 and 22 bytes, one per typed equation. The name sits at offset
        // 20, padded with a NUL.
        QCOMPARE(image.size(), std::size_t(48 + 20 + 22));
        QCOMPARE(std::string(image.begin(), image.begin() + 8), std::string("V2MU1.05"));
        QCOMPARE(std::string(image.begin() + 20, image.begin() + 31), std::string("Brass allo\0", 11));
        QCOMPARE(image[14], std::uint8_t(2));
        // Row 0 is stored with operands before operators, as "Fe Ni +2 /" shows for "(Fe + Ni) /
        // 2".
        QCOMPARE(std::string(image.begin() + 48 + 10, image.begin() + 48 + 20), std::string("Fe Ni +2 /"));
        QCOMPARE(std::string(image.end() - 12, image.end()), std::string("2 $Pb *Sn  +"));
    }

    // Get fills the rows, name, version, sources and base mode from the analyzer. It clears a row
    // the analyzer holds nothing for, such as row 4 typed beforehand. The Sources list follows row
    // 0's source.
    void readBackFillsTheWindowAndRowSourcesLeadTheSources()
    {
        startSim("demo-readings-5.0.json");
        auto dialog = openDialog();
        loadStandIn(*dialog);
        QTest::keyClicks(dialog->row(4), QStringLiteral("Fe = Ni"));
        QTest::mouseClick(dialog->button("getFromAnalyzer"), Qt::LeftButton);
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{});
        QCOMPARE(dialog->row(0)->toPlainText(), QStringLiteral("Cu = (Cu * 1.02)"));
        QCOMPARE(dialog->row(4)->toPlainText(), QString());
        QCOMPARE(dialog->rowSources(0)->currentText(), QStringLiteral("XRTUBE"));
        QCOMPARE(dialog->sourceList()->currentText(), QStringLiteral("XRTUBE"));
        QCOMPARE(dialog->baseModeList()->currentText(), QStringLiteral("XRT_ALLOYCUZN_MODE"));
        QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("Brass"));
        QCOMPARE(dialog->versionEdit()->text(), QStringLiteral("1.0"));

        // A row's source moves the Sources list to the same place.
        choose(dialog->rowSources(3), QStringLiteral("FE55"));
        QCOMPARE(dialog->sourceList()->currentText(), QStringLiteral("FE55"));
        QCOMPARE(dialog->baseModeList()->currentText(), QStringLiteral("STD_PAINT_MODE"));
        QCOMPARE(dialog->elementListDisplay()->toPlainText(), QStringLiteral("Pb, Ti, Zn, Ba  "));

        // The user mode the analyzer does not hold.
        choose(dialog->modeList(), QStringLiteral("USER_MODE3"));
        QTest::mouseClick(dialog->button("getFromAnalyzer"), Qt::LeftButton);
        // For a user mode the analyzer does not hold, a message appears and the rows are emptied.
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{"Instrument is not yet programmed with this user mode"});
        QCOMPARE(dialog->row(0)->toPlainText(), QString());
    }

    // Save adds ".eqn" to the chosen name and writes the file. After Clear, Load brings back the
    // row and the name, and the load chooser opens in the working folder.
    void equationFileSavedAndOpenedAgain()
    {
        startSim();
        auto dialog = openDialog();
        loadStandIn(*dialog);
        QTest::keyClicks(dialog->nameEdit(), QStringLiteral("Paint"));
        QTest::keyClicks(dialog->row(0), QStringLiteral("Pb = Zn * 2"));
        const std::string path = m_dir->file("paint").string();
        m_files.answer(path);
        QTest::mouseClick(dialog->button("saveEqn"), Qt::LeftButton);
        QCOMPARE(m_files.requests().back().title, QStringLiteral("Select File To Save"));
        QCOMPARE(dialog->eqnFileDisplay()->text(), QString::fromStdString(path + ".eqn"));
        QVERIFY(std::filesystem::exists(path + ".eqn"));

        QTest::mouseClick(dialog->button("clear"), Qt::LeftButton);
        QCOMPARE(dialog->row(0)->toPlainText(), QString());
        // The name is emptied by hand so that the load can be seen to restore it too.
        dialog->nameEdit()->clear();
        m_files.answer(path + ".eqn");
        QTest::mouseClick(dialog->button("loadEqn"), Qt::LeftButton);
        QCOMPARE(m_files.requests().back().folder, m_dir->path().string());
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{});
        QCOMPARE(dialog->row(0)->toPlainText(), QStringLiteral("Pb = Zn * 2"));
        QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("Paint"));

        // Save writes to the current file without asking.
        QTest::keyClicks(dialog->row(1), QStringLiteral("Ti = Ba"));
        // The request count is kept so the next Save can be shown to write without opening the
        // chooser.
        const auto asked = m_files.requests().size();
        QTest::mouseClick(dialog->button("saveEqn"), Qt::LeftButton);
        QCOMPARE(m_files.requests().size(), asked);
        // Each row is saved as "source : equation" with CRLF. The loaded library's AM241 source is
        // the one used here.
        QVERIFY(readFile(path + ".eqn").find("AM241 : Ti = Ba\r\n") != std::string::npos);

        // Another program saves the file meanwhile: Save asks first, and No keeps its work.
        QCOMPARE(runOtherProgram("printf 'saved elsewhere' > " + shellQuoted(path + ".eqn")), 0);
        QTest::keyClicks(dialog->row(2), QStringLiteral("Zn = Pb"));
        m_prompter.clear();
        // The prompter answers the overwrite question with No.
        m_prompter.answer(PromptAnswer::No);
        QTest::mouseClick(dialog->button("saveEqn"), Qt::LeftButton);
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{"The file '" + path + ".eqn' was changed by another "
                                                              "program since it was opened.\nSave your changes over it "
                                                              "anyway?"});
        // The other program's text stays in the file, and the typed row stays in the window.
        QCOMPARE(readFile(path + ".eqn"), std::string("saved elsewhere"));
        QCOMPARE(dialog->row(2)->toPlainText(), QStringLiteral("Zn = Pb"));
    }

    // After Reset Mode, Get reports that no equations were found. It restores the library's four
    // sources, with AM241 first, in the Sources list and in every row's list, and empties the
    // name.
    void aResetUserModeReadsBackEmpty()
    {
        startSim();
        auto dialog = openDialog();
        loadStandIn(*dialog);
        choose(dialog->modeList(), QStringLiteral("USER_MODE2"));
        QTest::mouseClick(dialog->button("resetMode"), Qt::LeftButton);
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{});
        QTest::mouseClick(dialog->button("getFromAnalyzer"), Qt::LeftButton);
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{"Zero Equations found"});
        QCOMPARE(dialog->sourceList()->count(), 4);
        QCOMPARE(dialog->sourceList()->currentText(), QStringLiteral("AM241"));
        QCOMPARE(dialog->baseModeList()->currentText(), QStringLiteral("STD_PAINT_MODE"));
        for (int i = 0; i < kEquationRows; ++i)
            QCOMPARE(dialog->rowSources(i)->count(), 4);
        QCOMPARE(dialog->nameEdit()->text(), QString());

        // What is saved next names the library's source.
        QTest::keyClicks(dialog->row(0), QStringLiteral("Pb = Zn"));
        const std::string path = m_dir->file("reset.eqn").string();
        m_files.answer(path);
        QTest::mouseClick(dialog->button("saveEqnAs"), Qt::LeftButton);
        // The saved file names AM241, not NOSOURCE, for the row.
        QCOMPARE(readFile(path).find("NOSOURCE"), std::string::npos);
        QVERIFY(readFile(path).find("AM241 : Pb = Zn\r\n") != std::string::npos);
    }

    // Colours from a check apply only to the text they checked. Edited, loaded or read-back text
    // is drawn in the normal colour until the next check.
    void textThatArrivesIsNotDrawnInTheColoursOfAnEarlierCheck()
    {
        startSim("demo-readings-5.0.json");
        auto dialog = openDialog();
        loadStandIn(*dialog);
        QTest::keyClicks(dialog->row(0), QStringLiteral("Pb = Zn * 2"));
        QTest::keyClicks(dialog->row(1), QStringLiteral("Ti = Fe"));
        QTest::mouseClick(dialog->button("verify"), Qt::LeftButton);
        QCOMPARE(colours(dialog->row(0)), QString(11, QLatin1Char('B')));
        QCOMPARE(colours(dialog->row(1)), QStringLiteral("BBBBRRR"));

        // A row edited after the check is drawn in the normal colour until it is checked
        // again, what is typed at its red end too; a row left alone keeps its colours.
        dialog->row(1)->moveCursor(QTextCursor::End);
        QTest::keyClicks(dialog->row(1), QStringLiteral(" + Ni"));
        // All 12 characters of "Ti = Fe + Ni" become normal, including those typed after the red
        // part.
        QCOMPARE(colours(dialog->row(1)), QString(12, QLatin1Char('N')));
        QCOMPARE(colours(dialog->row(0)), QString(11, QLatin1Char('B')));
        dialog->row(0)->moveCursor(QTextCursor::End);
        QTest::keyClick(dialog->row(0), Qt::Key_Backspace);
        QTest::keyClicks(dialog->row(0), QStringLiteral("3"));
        // Backspace and a new digit keep the length at 11 but drop row 0's blue.
        QCOMPARE(colours(dialog->row(0)), QString(11, QLatin1Char('N')));
        m_prompter.clear();
        QTest::mouseClick(dialog->button("verify"), Qt::LeftButton);
        QCOMPARE(colours(dialog->row(0)), QString(11, QLatin1Char('B')));
        // The second check colours row 1 again without any normal characters.
        QVERIFY(colours(dialog->row(1)).startsWith(QStringLiteral("BBBBRRR")));
        QVERIFY(!colours(dialog->row(1)).contains(QLatin1Char('N')));

        const std::string path = m_dir->file("arrives.eqn").string();
        // Lines in order: name, version, user mode, base mode, source, library path, then one
        // "source : equation" line per row, each ending in CRLF.
        writeFile(path, std::string("Paint\r\n1\r\nUSER_MODE1\r\nSTD_PAINT_MODE\r\nAM241\r\n") + STANDIN_CALIBRATION_V5 +
                            "\r\nAM241 : Ti = Ba * 2\r\nAM241 : Pb = Zn\r\n");
        QTest::mouseClick(dialog->button("clear"), Qt::LeftButton);
        m_files.answer(path);
        QTest::mouseClick(dialog->button("loadEqn"), Qt::LeftButton);
        QCOMPARE(dialog->row(0)->toPlainText(), QStringLiteral("Ti = Ba * 2"));
        // Loaded rows are drawn normally even where the same row was blue before.
        QCOMPARE(colours(dialog->row(0)), QString(11, QLatin1Char('N')));
        QCOMPARE(colours(dialog->row(1)), QString(7, QLatin1Char('N')));

        m_prompter.clear();
        QTest::mouseClick(dialog->button("verify"), Qt::LeftButton);
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{});
        QCOMPARE(colours(dialog->row(0)), QString(11, QLatin1Char('B')));
        QTest::mouseClick(dialog->button("getFromAnalyzer"), Qt::LeftButton);
        QCOMPARE(dialog->row(0)->toPlainText(), QStringLiteral("Cu = (Cu * 1.02)"));
        // The 16 characters read back are normal, and row 1, which the analyzer does not fill, is
        // emptied.
        QCOMPARE(colours(dialog->row(0)), QString(16, QLatin1Char('N')));
        QCOMPARE(dialog->row(1)->toPlainText(), QString());
    }

    void boxesComeWithWhatWasReadOnScreen()
    {
        startSim();
        auto dialog = openDialog();
        // Each snapshot joins the name, version, equation file, serial number, row 0 and row 4
        // with '|'.
        m_prompter.look = [&dialog] {
            return QStringList{dialog->nameEdit()->text(), dialog->versionEdit()->text(),
                               dialog->eqnFileDisplay()->text(), dialog->serialNumber()->text(),
                               dialog->row(0)->toPlainText(), dialog->row(4)->toPlainText()}
                .join(QLatin1Char('|'));
        };
        QTest::keyClicks(dialog->nameEdit(), QStringLiteral("Old"));
        QTest::keyClicks(dialog->row(4), QStringLiteral("Fe = Ni"));
        const std::string path = m_dir->file("new.eqn").string();
        writeFile(path, std::string("New\r\n2.0\r\nUSER_MODE2\r\nSTD_PAINT_MODE\r\nXRTUBE2\r\n") +
                            STANDIN_CALIBRATION_V5 + "\r\nFE55 : Pb = Zn\r\n");
        // Yes answers the first of the two boxes the load raises.
        m_prompter.answer(PromptAnswer::Yes);
        m_files.answer(path);
        QTest::mouseClick(dialog->button("loadEqn"), Qt::LeftButton);
        QCOMPARE(m_prompter.texts().size(), std::size_t(2));
        QCOMPARE(m_prompter.texts()[1], std::string("The source 'XRTUBE2' was not found in the selected cal file.\n"
                                                    "It will be added to the source list"));
        const QString file = QString::fromStdString(path);
        // By the first box the file's name, version and path are already shown and the typed rows
        // are gone. The library is not yet loaded, so the serial shows dashes; by the second box
        // it shows TEST-0001.
        QCOMPARE(m_prompter.seen, (QStringList{"New|2.0|" + file + "|- - - - - -||", "New|2.0|" + file + "|TEST-0001||"}));

        // A read-back that breaks off: the name and the rows read so far are on screen.
        QVERIFY(putAreaBytes(*m_sim, 7, craftedImage("V2MU", 3, 2, ALLOY_MODE, XRTUBE)));
        // Row 4 is typed again to show that the read-back clears it before its first box.
        QTest::keyClicks(dialog->row(4), QStringLiteral("Fe = Ni"));
        m_prompter.clear();
        m_prompter.seen.clear();
        QTest::mouseClick(dialog->button("getFromAnalyzer"), Qt::LeftButton);
        QCOMPARE(m_prompter.texts(), (std::vector<std::string>{"The Base Mode couldn't be updated!\nThe recieved mode "
                                                               "'ALLOY_MODE' is not allowed in the given configuration",
                                                               "Unexpected equation length"}));
        // The second box appears after row 0 ("Cu = Fe") has been read, so rows read before the
        // break stay on screen.
        QCOMPARE(m_prompter.seen, (QStringList{"Crafted|2.0|" + file + "|TEST-0001||",
                                               "Crafted|2.0|" + file + "|TEST-0001|Cu = Fe|"}));

        // A library that cannot be loaded: the display shows the path its message names.
        m_prompter.look = [&dialog] { return dialog->calFileDisplay()->text(); };
        m_prompter.clear();
        m_prompter.seen.clear();
        // No file is made at this path, so loading the library fails with one message. The display
        // shows this path when the message appears.
        const std::string gone = m_dir->file("gone.so").string();
        m_files.answer(gone);
        QTest::mouseClick(dialog->button("loadDll"), Qt::LeftButton);
        QCOMPARE(m_prompter.texts().size(), std::size_t(1));
        QCOMPARE(m_prompter.seen, QStringList{QString::fromStdString(gone)});
    }

    void longSourceNamesAndElementLinesFitTheirBoxes()
    {
        startSim();
        auto dialog = openDialog();
        loadStandIn(*dialog);
        // Each line of a long element list, as the breaks make it, fits without scrolling.
        QPlainTextEdit *display = dialog->elementListDisplay();
        // Sixty "Mo" entries make a list long enough to be broken into lines; each CRLF-separated
        // line must be narrower than the viewport.
        const std::string text = CUserModeConfig::ElementListText(CStringArrayEx(60, "Mo"));
        for (const QString &line : QString::fromStdString(text).split(QStringLiteral("\r\n")))
            QVERIFY2(display->fontMetrics().horizontalAdvance(line) < display->viewport()->width(), qPrintable(line));

        // A read-back adds a source longer than the library's; the boxes widen for it.
        QVERIFY(putAreaBytes(*m_sim, 6, craftedImage("V1MU", 1, 1, STD_PAINT_MODE, XRTUBE2)));
        QTest::mouseClick(dialog->button("getFromAnalyzer"), Qt::LeftButton);
        QCOMPARE(dialog->sourceList()->currentText(), QStringLiteral("XRTUBE2"));
        // Relayout after the read-back may come later, so each width is retried until it reaches
        // its size hint.
        for (QComboBox *box : {dialog->sourceList(), dialog->rowSources(0), dialog->rowSources(15)})
            QTRY_VERIFY(box->width() >= box->sizeHint().width());
    }

    void clicksDuringATransferAreNotTaken()
    {
        startSim();
        // The pump lets the single-shot timer below fire while the send waits for its answer.
        m_link->port().setPump(pumpGuiEvents);
        auto dialog = openDialog();
        loadStandIn(*dialog);
        QTest::keyClicks(dialog->nameEdit(), QStringLiteral("Paint"));
        QTest::keyClicks(dialog->row(0), QStringLiteral("Pb = Zn * 2"));
        const std::size_t chooserRequests = m_files.requests().size();
        // The write is answered late; meanwhile the user clears, verifies, disconnects and
        // presses Done.
        m_sim->injectFault({SimFaultKind::LateReply, 2, 400, R_REPROGRAM});
        bool clicked = false;
        QTimer::singleShot(100, dialog.get(), [&] {
            // Records that the dialog was still busy when the clicks came, so the checks below
            // concern clicks made during the transfer.
            clicked = dialog->busy();
            for (const char *name : {"clear", "verify", "disconnect", "done", "loadEqn"})
                QTest::mouseClick(dialog->button(name), Qt::LeftButton);
        });
        QTest::mouseClick(dialog->button("sendToAnalyzer"), Qt::LeftButton);
        QVERIFY(clicked);
        QVERIFY(dialog->isVisible());
        QVERIFY(m_link->port().isOpen());
        QCOMPARE(dialog->row(0)->toPlainText(), QStringLiteral("Pb = Zn * 2"));
        // No chooser was opened, so Load Equation was not taken either.
        QCOMPARE(m_files.requests().size(), chooserRequests);
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{});
        const auto image = areaBytes(*m_sim, 6);
        // The equation reached the analyzer whole, so Clear did not empty the row mid-send.
        QCOMPARE(std::string(image.begin() + 48 + 10, image.end()), std::string("Zn 2 *"));
    }

    // The analyzer goes away while it holds back its answer to the write: the window says so
    // through the program's messages, shows the port closed, and Connect brings it back.
    void anAnalyzerLostDuringSendIsSaidAndConnectBringsItBack()
    {
        // The link name lives in this temporary folder, so a second simulator started with the
        // same options takes over the name the port uses.
        TempDir links;
        SimOptions options;
        options.linkPath = links.file("analyzer").string();
        CSerialPort &port = startSimToUnplug(options);
        SerialReportRelay relay(port, showReport());
        auto dialog = openDialog();
        loadStandIn(*dialog);
        QTest::keyClicks(dialog->nameEdit(), QStringLiteral("Paint"));
        QTest::keyClicks(dialog->row(0), QStringLiteral("Pb = Zn * 2"));
        const auto before = areaBytes(*m_sim, 6);

        // The erase is answered; the write is taken and its answer held back, and the cable
        // is pulled.
        m_sim->injectFault({SimFaultKind::LateReply, 1, 30000, R_REPROGRAM, 0, 1});
        QTimer unplug;
        unplugWhenAnAnswerIsHeldBack(unplug);
        QTest::mouseClick(dialog->button("sendToAnalyzer"), Qt::LeftButton);
        QVERIFY(!unplug.isActive());
        QCOMPARE(m_prompter.texts(), kLost);
        // The transmission bar stops where the loss came.
        QCOMPARE(dialog->transmissionBar()->value(), 1);
        QVERIFY(!port.isOpen());
        QVERIFY(dialog->button("connect")->isEnabled());
        QVERIFY(!dialog->button("disconnect")->isEnabled());
        // The transfer buttons stay enabled, so the user can try again after reconnecting.
        for (const char *name : {"sendToAnalyzer", "getFromAnalyzer", "resetMode"})
            QVERIFY(dialog->button(name)->isEnabled());

        // Get says what to do, and the rows stay as typed.
        m_prompter.clear();
        QTest::mouseClick(dialog->button("getFromAnalyzer"), Qt::LeftButton);
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{"Please Open the Port"});
        QCOMPARE(dialog->row(0)->toPlainText(), QStringLiteral("Pb = Zn * 2"));

        // The analyzer is back under the same name: Connect, and the user mode is sent whole.
        AnalyzerSim again(defaultScenario(AnalyzerGeneration::V5_0), options);
        std::string error;
        QVERIFY2(again.start(&error), error.c_str());
        // The new simulator starts with the same area 6 as before the lost send, so what follows
        // shows what the new send writes.
        QCOMPARE(areaBytes(again, 6), before);
        m_prompter.clear();
        QTest::mouseClick(dialog->button("connect"), Qt::LeftButton);
        QVERIFY(port.isOpen());
        QVERIFY(!dialog->button("connect")->isEnabled());
        QTest::mouseClick(dialog->button("sendToAnalyzer"), Qt::LeftButton);
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{});
        const auto image = areaBytes(again, 6);
        QCOMPARE(std::string(image.begin(), image.begin() + 4), std::string("V1MU"));
        QCOMPARE(std::string(image.begin() + 48 + 10, image.end()), std::string("Zn 2 *"));
        // The dialog goes first, closing the port while the second simulator runs. That simulator
        // is a local, so cleanup() does not stop it.
        dialog.reset();
        again.stop();
    }

    // The analyzer goes away while Get, or Send's question for the user mode's address, waits
    // for its answer: the loss is said, once, and nothing more is said or asked of the port;
    // the rows, name and version stay as typed.
    void aTransferBrokenOffByALostAnalyzerSaysNoMoreAndKeepsTheRows()
    {
        // Each case names the button, the request whose answer is held back, and how many such
        // requests are answered before it.
        const struct {
            const char *button;
            std::uint8_t command; // the request whose answer the analyzer takes away with it
            int after;            // such requests answered before it
        } cases[] = {
            {"getFromAnalyzer", R_READ_USERMODE, 0},
            {"sendToAnalyzer", R_READ_MEMORY, 0},         // the firmware tag
            {"sendToAnalyzer", R_GET_LIBRARY_ADDRESS, 0}, // the user mode's area
        };
        for (const auto &c : cases) {
            // Labels the test output with the case, since the cases share one test function.
            qInfo("%s, lost at command %d", c.button, c.command);
            m_prompter.clear();
            // Each case needs its own profile, links folder, simulator and dialog, so
            // startSimToUnplug replaces the previous simulator and link.
            m_profile = MemoryProfile();
            TempDir links;
            SimOptions options;
            options.linkPath = links.file("analyzer").string();
            CSerialPort &port = startSimToUnplug(options);
            SerialReportRelay relay(port, showReport());
            auto dialog = openDialog();
            loadStandIn(*dialog);
            QTest::keyClicks(dialog->nameEdit(), QStringLiteral("Paint"));
            QTest::keyClicks(dialog->versionEdit(), QStringLiteral("2.1"));
            QTest::keyClicks(dialog->row(0), QStringLiteral("Pb = Zn * 2"));
            QTest::keyClicks(dialog->row(3), QStringLiteral("Ti = Ba"));
            // Clearing after the setup means only the loss message is counted.
            m_prompter.clear();

            m_sim->injectFault({SimFaultKind::LateReply, 1, 30000, c.command, 0, c.after});
            QTimer unplug;
            unplugWhenAnAnswerIsHeldBack(unplug);
            QTest::mouseClick(dialog->button(c.button), Qt::LeftButton);
            QVERIFY(!unplug.isActive());
            QCOMPARE(m_prompter.texts(), kLost);
            QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("Paint"));
            QCOMPARE(dialog->versionEdit()->text(), QStringLiteral("2.1"));
            QCOMPARE(dialog->row(0)->toPlainText(), QStringLiteral("Pb = Zn * 2"));
            QCOMPARE(dialog->row(3)->toPlainText(), QStringLiteral("Ti = Ba"));
            QVERIFY(!port.isOpen());
            QVERIFY(dialog->button("connect")->isEnabled());
            // The dialog is destroyed within the iteration, before its simulator and link are
            // replaced by the next case.
            dialog.reset();
        }
    }

    // The analyzer goes away while the window waits: coming back to it, Connect is offered.
    void anAnalyzerLostWhileIdleOffersConnect()
    {
        startSim();
        auto dialog = openDialog();
        // The dialog must be active before the simulator stops, so the loss happens while it
        // waits.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        m_sim->stop();
        // The port closes asynchronously after the device goes, so the check retries.
        QTRY_VERIFY(!m_link->port().isOpen());
        // The program's message of the lost device takes the window's activation for a while.
        QWidget box;
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        box.close();
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QVERIFY(dialog->button("connect")->isEnabled());
        QVERIFY(!dialog->button("disconnect")->isEnabled());
    }

    // Escape closes the dialog without storing the popup choice, so the key keeps the default -1.
    // Done stores 1. Either way, closing the dialog closes the port.
    void doneKeepsThePopupChoiceAndClosingDoesNot()
    {
        startSim();
        {
            auto dialog = openDialog();
            QTest::mouseClick(dialog->noPopupsBox(), Qt::LeftButton);
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
        }
        QVERIFY(!m_link->port().isOpen());
        QCOMPARE(m_profile.getInt("Equations", "PopupMsgs", -1), -1);
        {
            auto dialog = openDialog();
            QVERIFY(m_link->port().isOpen());
            QTest::mouseClick(dialog->noPopupsBox(), Qt::LeftButton);
            QTest::mouseClick(dialog->button("done"), Qt::LeftButton);
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        }
        QCOMPARE(m_profile.getInt("Equations", "PopupMsgs", -1), 1);
        QVERIFY(!m_link->port().isOpen());

        auto dialog = openDialog();
        // The next opening reads the stored choice and shows the box checked.
        QVERIFY(dialog->noPopupsBox()->isChecked());
        // Disconnect and Connect switch the port and the Connect button without any message.
        QTest::mouseClick(dialog->button("disconnect"), Qt::LeftButton);
        QVERIFY(!m_link->port().isOpen());
        QVERIFY(dialog->button("connect")->isEnabled());
        QTest::mouseClick(dialog->button("connect"), Qt::LeftButton);
        QVERIFY(m_link->port().isOpen());
        QVERIFY(!dialog->button("connect")->isEnabled());
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{});
    }
};

// Builds the program that runs this class's private slots as tests.
VDT_GUI_TEST_MAIN(UserModeConfigDlgTest)
#include "user_mode_config_dlg_test.moc"
