/*
 * Drives CTVModeDlg, the dialog that picks a serial port and a baud rate, through its Library and
 * Remote forms under the Qt test framework. Each test builds the dialog from four inputs: an
 * in-memory profile, a ScriptedPrompter that records every message instead of showing it, an
 * optional owner's ComPortChoice, and a lambda that returns the port list. After showDialog puts
 * the window on screen, the tests read the port and rate combos, then type or click. They then
 * check GetPortName, GetBaudRate, the dialog result, the profile's "Com Port Settings" keys and
 * the recorded prompts. Library tests that need a port that really opens use AnalyzerSim
 * pseudo-terminals.
 */
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "link/serial.h"
#include "link/ui/tv_mode_dlg.h"
#include "support/ui/gui_test.h"

#include "analyzer_sim/analyzer_sim.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Gathers the combo's texts in index order, so one QCOMPARE checks both the items and their order.
QStringList itemsOf(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// A serial device to probe: the simulated analyzer's pseudo-terminal.
struct Device {
    // The simulator runs from construction on, so its pseudo-terminal exists and can be opened
    // before any dialog probes it; slavePath is the path the dialog lists.
    AnalyzerSim sim{defaultScenario(AnalyzerGeneration::V5_0)};
    Device() { sim.start(nullptr); }
    std::string slavePath() const { return sim.devicePath(); }
};

// Returns false if the window is not exposed before the wait times out; tests QVERIFY it so widget
// checks never run on a dialog that is not yet shown.
bool showDialog(CTVModeDlg &dialog)
{
    dialog.show();
    return QTest::qWaitForWindowExposed(&dialog);
}

} // namespace

class TvModeDlgTest : public QObject {
    Q_OBJECT
private slots:
    void libraryFormSortsThePortsAndFallsBackWhenThePortCannotBeProbed()
    {
        ScriptedPrompter prompter;
        MemoryProfile profile;
        // None of these devices exists here, so the probe of the first cannot open it.
        CTVModeDlg dialog(CSerial::Variant::Library, profile, prompter, nullptr, nullptr,
                          [] { return std::vector<std::string>{"COM3", "COM12", "COM10"}; });
        QVERIFY(showDialog(dialog));
        QCOMPARE(dialog.windowTitle(), QString());
        // Ports sort as text, not by number: "COM10" and "COM12" come before "COM3" because '1'
        // sorts before '3', and the first sorted port is selected.
        QCOMPARE(itemsOf(dialog.portCombo()), QStringList({"COM10", "COM12", "COM3"}));
        QCOMPARE(dialog.portCombo()->currentText(), QStringLiteral("COM10"));
        // The probe of COM10 fails, so the rate list falls back to the single rate 115200 and one
        // warning is recorded.
        QCOMPARE(itemsOf(dialog.baudCombo()), QStringList({"115200"}));
        QCOMPARE(prompter.texts(),
                 std::vector<std::string>{"WARNING: Unable to detect BaudRate supported\r\n Reverting to Default"});
        QCOMPARE(prompter.prompts()[0].icon, PromptIcon::Warning);

        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The Library form returns the port with a colon appended, so "COM10" becomes "COM10:".
        QCOMPARE(dialog.GetPortName(), std::string("COM10:"));
        QCOMPARE(dialog.GetBaudRate(), std::string("115200"));
        QVERIFY(!profile.contains("Com Port Settings", "Com Name")); // OK alone stores nothing
    }

    void libraryFormProbesTheFirstPortAndPreselectsTheOwnersChoice()
    {
        Device first;
        Device second;
        ScriptedPrompter prompter;
        MemoryProfile profile;
        const ComPortChoice owner{second.slavePath(), "57600"};
        // The second device is listed first, so it is the one probed; the probe succeeds, which is
        // why no prompt is raised and six rates appear.
        const std::vector<std::string> ports{second.slavePath(), first.slavePath()};
        CTVModeDlg dialog(CSerial::Variant::Library, profile, prompter, &owner, nullptr, [&] { return ports; });
        QVERIFY(showDialog(dialog));
        QVERIFY(prompter.prompts().empty());
        QCOMPARE(itemsOf(dialog.baudCombo()), QStringList({"128000", "115200", "57600", "56000", "38400", "19200"}));
        QCOMPARE(dialog.portCombo()->currentText(), QString::fromStdString(second.slavePath()));
        QCOMPARE(dialog.baudCombo()->currentText(), QStringLiteral("57600"));

        // A rate typed in that is not on the list is refused, and the dialog stays.
        dialog.baudCombo()->lineEdit()->clear();
        QTest::keyClicks(dialog.baudCombo()->lineEdit(), QStringLiteral("9600"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(prompter.texts().back(),
                 std::string("Selected Baud Rate not supported\r\nPlease choose Baud Rate from specified Options"));
        QVERIFY(dialog.isVisible());
        // Save Settings then stores the new port with the rate held before (none yet).
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        // The rate is stored as an empty string, and LoadSettings then reports false even though a
        // port name is stored.
        QCOMPARE(profile.getString("Com Port Settings", "Com Name", "-"), second.slavePath());
        QCOMPARE(profile.getString("Com Port Settings", "Baud Rate", "-"), std::string());
        std::string port;
        std::string baud;
        QVERIFY(!CTVModeDlg::LoadSettings(profile, port, baud));

        // Index 4 of the list 128000, 115200, 57600, 56000, 38400 is "38400", the rate
        // LoadSettings reads back below.
        dialog.baudCombo()->setCurrentIndex(4);
        QTest::mouseClick(dialog.saveButton(), Qt::LeftButton);
        // Unlike the first Save, this one, made with a listed rate selected, ends with the result
        // Accepted.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(CTVModeDlg::LoadSettings(profile, port, baud));
        QCOMPARE(port, second.slavePath());
        QCOMPARE(baud, std::string("38400"));
    }

    void aPortHeldByAnotherProgramCannotBeProbed()
    {
        Device peer;
        ScriptedPrompter prompter;
        // Opens the only listed pseudo-terminal through a second CSerial first, so the dialog's
        // probe cannot open it and falls back to 115200, with one prompt recorded in all.
        CSerial holder(prompter);
        holder.SetPortName(peer.slavePath());
        QVERIFY(holder.Open(false, false));
        MemoryProfile profile;
        CTVModeDlg dialog(CSerial::Variant::Library, profile, prompter, nullptr, nullptr,
                          [&] { return std::vector<std::string>{peer.slavePath()}; });
        QVERIFY(showDialog(dialog));
        QCOMPARE(itemsOf(dialog.baudCombo()), QStringList({"115200"}));
        QCOMPARE(prompter.prompts().size(), std::size_t(1));
    }

    void deleteSettingsForgetsTheStoredChoiceAndEscapeLeaves()
    {
        ScriptedPrompter prompter;
        MemoryProfile profile;
        profile.setString("Com Port Settings", "Com Name", "COM2:");
        profile.setString("Com Port Settings", "Baud Rate", "115200");
        CTVModeDlg dialog(CSerial::Variant::Remote, profile, prompter, nullptr, nullptr,
                          [] { return std::vector<std::string>{"/dev/ttyS1"}; });
        QVERIFY(showDialog(dialog));
        // Delete removes the stored port and rate, leaves the dialog open and raises no prompt.
        QTest::mouseClick(dialog.deleteButton(), Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        std::string port;
        std::string baud;
        QVERIFY(!CTVModeDlg::LoadSettings(profile, port, baud));
        // Escape rejects the dialog, and a rejected dialog gives an empty port name.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.GetPortName(), std::string());
        QVERIFY(prompter.prompts().empty());
    }

    void remoteFormOffersTwoRatesAndKeepsATypedDevice()
    {
        ScriptedPrompter prompter;
        MemoryProfile profile;
        const ComPortChoice owner{"/dev/pts/77", "38400"};
        CTVModeDlg dialog(CSerial::Variant::Remote, profile, prompter, &owner, nullptr,
                          [] { return std::vector<std::string>{"/dev/ttyS1", "/dev/ttyS0"}; });
        QVERIFY(showDialog(dialog));
        // The Remote form is titled "Settings", where the Library form's title is empty.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
        // Sized for its contents, as a dialog: no resize handle a window manager would
        // draw along its bottom edge, no maximize button.
        QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(dialog.width() >= dialog.sizeHint().width() && dialog.height() >= dialog.sizeHint().height());
        // Only the two listed rates can be chosen here; the owner's 38400 is preselected.
        QVERIFY(!dialog.baudCombo()->isEditable());
        QCOMPARE(itemsOf(dialog.baudCombo()), QStringList({"115200", "38400"}));
        QCOMPARE(dialog.baudCombo()->currentText(), QStringLiteral("38400"));
        // The pseudo-terminal chosen before is not among the system's ports; it stays.
        QCOMPARE(dialog.portCombo()->currentText(), QStringLiteral("/dev/pts/77"));

        // The port combo is editable; the typed path comes back unchanged, without the colon the
        // Library form appends.
        dialog.portCombo()->lineEdit()->clear();
        QTest::keyClicks(dialog.portCombo()->lineEdit(), QStringLiteral("/dev/pts/5"));
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.GetPortName(), std::string("/dev/pts/5"));
        QCOMPARE(dialog.GetBaudRate(), std::string("38400"));
        QVERIFY(prompter.prompts().empty());
    }

    void remoteFormWithoutPortsStillOffersItsRates()
    {
        ScriptedPrompter prompter;
        MemoryProfile profile;
        const ComPortChoice owner{"COM1:", "115200"};
        CTVModeDlg dialog(CSerial::Variant::Remote, profile, prompter, &owner, nullptr,
                          [] { return std::vector<std::string>{}; });
        QVERIFY(showDialog(dialog));
        // An empty port list raises "No Com ports on system" with no icon, and the combo then
        // offers /dev/ttyS0 alone.
        QCOMPARE(prompter.texts(), std::vector<std::string>{"No Com ports on system"});
        QCOMPARE(prompter.prompts()[0].icon, PromptIcon::None);
        QCOMPARE(itemsOf(dialog.portCombo()), QStringList({"/dev/ttyS0"}));
        QCOMPARE(dialog.portCombo()->currentText(), QStringLiteral("/dev/ttyS0")); // COM1 is that device
        QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.GetPortName(), std::string("/dev/ttyS0"));
        // The owner's rate 115200 is kept even though its port name was replaced.
        QCOMPARE(dialog.GetBaudRate(), std::string("115200"));
    }
};

// TvModeDlgTest declares Q_OBJECT inside this .cpp file, so the moc output included below must be
// compiled here for its slots to be found.
VDT_GUI_TEST_MAIN(TvModeDlgTest)
#include "tv_mode_dlg_test.moc"
