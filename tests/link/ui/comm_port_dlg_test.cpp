/*
 * Tests CCommPortDlg with an injected port lister and a scripted prompter, driving the dialog
 * through its combos and its OK button. The listed ports appear sorted. A COM-style name selects
 * its mapped device, and a typed path is kept as typed. An empty list is reported, and pressing OK
 * with no baud rate keeps the dialog open. The static ChoosePort writes the chosen port and rate
 * to both the link's port and the profile.
 */
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "link/instrument_link.h"
#include "link/ui/comm_port_dlg.h"
#include "support/ui/gui_test.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Kept out of order so the tests can show that the dialog sorts the list.
const std::vector<std::string> kPorts{"/dev/ttyUSB0", "/dev/ttyS1", "/dev/ttyS0"};

QStringList itemsOf(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Assumes the dialog has a button box with an OK button. The click goes through the dialog's own
// accept handling.
void clickOk(QDialog &dialog)
{
    dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

class CommPortDlgTest : public QObject {
    Q_OBJECT
private slots:
    void listsThePortsSortedAndPreselectsTheCurrentOne()
    {
        ScriptedPrompter prompter;
        CCommPortDlg dialog(prompter, nullptr, [] { return kPorts; });
        // COM2: maps to /dev/ttyS1, which is why that entry is the one preselected.
        dialog.m_strPortNameIn = "COM2:";
        dialog.m_nBaudRateIn = 115200;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Comm Port Selection"));
        QCOMPARE(itemsOf(dialog.portCombo()),
                 QStringList({"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"}));
        QCOMPARE(itemsOf(dialog.baudRateCombo()), QStringList({"115200", "38400"}));
        QCOMPARE(dialog.portCombo()->currentText(), QStringLiteral("/dev/ttyS1"));
        QCOMPARE(dialog.baudRateCombo()->currentText(), QStringLiteral("115200"));

        // Index 1 of the baud list is 38400, which the accepted dialog then reports.
        dialog.baudRateCombo()->setCurrentIndex(1);
        clickOk(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.m_strPortNameOut, std::string("/dev/ttyS1"));
        QCOMPARE(dialog.m_nBaudRateOut, 38400);
        QVERIFY(prompter.prompts().empty());
    }

    void aTypedDevicePathIsTakenAndKept()
    {
        ScriptedPrompter prompter;
        CCommPortDlg dialog(prompter, nullptr, [] { return kPorts; });
        dialog.m_strPortNameIn = "/dev/pts/42";
        dialog.m_nBaudRateIn = 38400;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A path the system does not list (the simulator's pseudo-terminal) stays as typed.
        QCOMPARE(dialog.portCombo()->currentText(), QStringLiteral("/dev/pts/42"));
        QCOMPARE(dialog.baudRateCombo()->currentText(), QStringLiteral("38400"));

        // The combo is editable, so typed text replaces the selection and becomes the output port
        // name unchanged.
        dialog.portCombo()->lineEdit()->clear();
        QTest::keyClicks(dialog.portCombo()->lineEdit(), QStringLiteral("/dev/pts/7"));
        clickOk(dialog);
        QCOMPARE(dialog.m_strPortNameOut, std::string("/dev/pts/7"));
        QCOMPARE(dialog.m_nBaudRateOut, 38400);
    }

    void noPortsAndNoBaudRate()
    {
        ScriptedPrompter prompter;
        CCommPortDlg dialog(prompter, nullptr, [] { return std::vector<std::string>{}; });
        dialog.m_nBaudRateIn = 19200; // not in the list: nothing is selected
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(prompter.texts(), std::vector<std::string>{"No Com ports on system"});
        QCOMPARE(dialog.portCombo()->count(), 0);
        QCOMPARE(dialog.baudRateCombo()->currentIndex(), -1);

        clickOk(dialog);
        QCOMPARE(prompter.texts().back(), std::string("Baud rate couldn't be set"));
        // With no baud rate selected, OK only raises the prompt. The dialog stays open and its
        // result is still Rejected.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        // A baud rate and no port: OK with an empty port name.
        dialog.baudRateCombo()->setCurrentIndex(0);
        clickOk(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.m_strPortNameOut, std::string());
        QCOMPARE(dialog.m_nBaudRateOut, 115200);
    }

    void choosingAPortStoresItInThePortAndTheSettings()
    {
        ScriptedPrompter prompter;
        MemoryProfile profile;
        InstrumentLink link;
        link.loadSettings(profile);
        // ChoosePort runs the dialog modally and blocks, so this zero-delay timer fires inside the
        // dialog's event loop to fill it in and press OK. A QVERIFY failure here returns only from
        // the lambda.
        QTimer::singleShot(0, [] {
            auto *dialog = qobject_cast<CCommPortDlg *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->portCombo()->setEditText(QStringLiteral("/dev/pts/9"));
            dialog->baudRateCombo()->setCurrentIndex(1);
            clickOk(*dialog);
        });
        QVERIFY(CCommPortDlg::ChoosePort(nullptr, link, profile, prompter));
        QCOMPARE(link.port().GetPortName(), std::string("/dev/pts/9"));
        QCOMPARE(link.port().baudRate(), 38400);
        // The choice is written under Settings/COMMPort and Settings/BaudRate as well as applied
        // to the link's port.
        QCOMPARE(profile.getString("Settings", "COMMPort", ""), std::string("/dev/pts/9"));
        QCOMPARE(profile.getInt("Settings", "BaudRate", 0), 38400);
    }
};

VDT_GUI_TEST_MAIN(CommPortDlgTest)
#include "comm_port_dlg_test.moc"
