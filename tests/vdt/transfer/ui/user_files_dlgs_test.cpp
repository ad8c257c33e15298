// The download and upload dialogs of data-field and users files under the offscreen
// platform, against the simulated analyzer on a pseudo-terminal.

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/sim_images.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "link/command_codes.h"
#include "common/ui/folder_picker.h"
#include "link/instrument_link.h"
#include "support/temp_dir.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "vdt/config/ui/key_dialogs.h"
#include "vdt/config/vdf_doc.h"
#include "vdt/transfer/messages.h"
#include "vdt/transfer/ui/download_user_files_dlg.h"
#include "vdt/transfer/ui/upload_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Builds a V5_0 analyzer whose data-field area (type 5) holds a "Plant1" image with one mode, and
// whose users area (type 10) holds a keyed "Shift A" image with one user. The data-field image is
// built for the address of its own area, so that address is looked up in the same state the image
// is placed into.
SimScenario analyzerWithImages()
{
    SimScenario scenario = defaultScenario(AnalyzerGeneration::V5_0);
    SimDataFieldSpec fields;
    fields.name = "Plant1";
    fields.modes = {{"Alloy", 1, {{"Heat", false, true, false, {"H-1", "H-2"}}}}};
    SimUsersSpec users;
    users.name = "Shift A";
    users.key = "Demo-Key";
    users.security = 1;
    users.users = {{"ann", "1234", 63}};
    for (const auto &[type, image] : {std::pair<std::uint8_t, std::vector<std::uint8_t>>{
                                          5, buildDataFieldImage(fields, scenario.state.findAreaByType(5)->address)},
                                      {10, buildUsersImage(users)}})
        scenario.state.placeImage(type, image);
    return scenario;
}

} // namespace

class UserFilesDlgsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AnalyzerSim> m_sim;
    std::unique_ptr<InstrumentLink> m_link;
    std::unique_ptr<TempDir> m_dir;
    ScriptedPrompter m_prompter;
    MemoryProfile m_profile;

    // Points a fresh link's port at the simulator's pseudo-terminal without opening it. A failing
    // QVERIFY2 returns only from this helper and leaves m_link unset.
    void startSim(SimScenario scenario)
    {
        m_sim = std::make_unique<AnalyzerSim>(std::move(scenario));
        std::string error;
        QVERIFY2(m_sim->start(&error), error.c_str());
        m_link = std::make_unique<InstrumentLink>();
        m_link->port().SetPortName(m_sim->devicePath());
    }

private slots:
    // Each test gets a fresh temporary folder, an empty prompter script and empty settings, so
    // profile values written by one test never reach the next.
    void init()
    {
        m_dir = std::make_unique<TempDir>();
        m_prompter.clear();
        m_profile = MemoryProfile();
        startSim(analyzerWithImages());
    }
    // The port is closed through the prompter only while it is open. The link is then dropped
    // before the simulator that serves its device.
    void cleanup()
    {
        if (m_link && m_link->port().isOpen())
            m_link->port().Close(m_prompter);
        m_link.reset();
        m_sim.reset();
    }

    void automaticUsersDownloadAsksThePasswordAndOkOpensTheFile()
    {
        // With a barcode folder set and AutoVDFDownload on, the kind-1 dialog opens the port in
        // its constructor, which is checked before show. Showing it then starts the users download
        // with no button pressed.
        m_profile.setString("Settings", "BarcodeFolder", m_dir->path().string());
        m_profile.setInt("Settings", "AutoVDFDownload", 1);
        CDownloadUserFilesDlg dialog(1, *m_link, m_profile, m_prompter);
        std::vector<std::pair<int, std::string>> opened;
        dialog.setFileOpener([&](int kind, const std::string &path) { opened.emplace_back(kind, path); });
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Download Password Data"));
        QVERIFY(m_link->port().isOpen());
        QVERIFY(!dialog.button("connect")->isEnabled());
        QVERIFY(dialog.portState()->text().endsWith(QString::fromStdString(m_sim->devicePath())));
        QVERIFY(dialog.autoBox()->isChecked());

        // The download brings up the password dialog as a modal. The handler types the image's key
        // and confirms with Return.
        whenModal([](QWidget *modal) {
            auto *password = qobject_cast<CDownloadPasswordDlg *>(modal);
            QVERIFY(password);
            QTest::keyClicks(password->passwordEdit(), QStringLiteral("Demo-Key"));
            QTest::keyClick(password->passwordEdit(), Qt::Key_Return);
        });
        dialog.show();
        // QTRY_COMPARE polls the status line because the download finishes while events run after
        // show.
        QTRY_COMPARE(dialog.statusLine()->text(), QString::fromLatin1(msg::kDownloadSuccessful));
        QVERIFY(dialog.done());
        QVERIFY(dialog.button("ok")->isEnabled());
        // OK hands the opener kind 1 and the folder file named after the image, "Shift A" plus
        // ".vdu", and closes the port. Both settings keep their values, and no message was shown.
        QTest::mouseClick(dialog.button("ok"), Qt::LeftButton);
        const std::string path = m_dir->file("Shift A.vdu").string();
        QCOMPARE(opened, (std::vector<std::pair<int, std::string>>{{1, path}}));
        QVERIFY(!m_link->port().isOpen());
        QCOMPARE(m_profile.getInt("Settings", "AutoVDFDownload", 0), 1);
        QCOMPARE(m_profile.getString("Settings", "BarcodeFolder", ""), m_dir->path().string());
        QVERIFY(m_prompter.texts().empty());
    }

    void anAbortedDownloadOpensNothing()
    {
        // Overwriting the first four bytes of the data-field area with 0xFF makes this download
        // end with kNotProgrammedForVdf.
        m_sim->withState([](SimState &s) { std::fill_n(s.findAreaByType(5)->bytes.begin(), 4, 0xFF); });
        // Replaces the folder picker so that Browse fills the folder edit with the temporary
        // folder without a real dialog.
        setFolderDialog([this](QWidget *, const QString &, const QString &) {
            return std::optional<QString>(QString::fromStdString(m_dir->path().string()));
        });
        CDownloadUserFilesDlg dialog(0, *m_link, m_profile, m_prompter);
        bool openedAny = false;
        dialog.setFileOpener([&](int, const std::string &) { openedAny = true; });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(dialog.button("browse"), Qt::LeftButton);
        QCOMPARE(dialog.folderEdit()->text(), QString::fromStdString(m_dir->path().string()));
        QTest::mouseClick(dialog.button("download"), Qt::LeftButton);
        QCOMPARE(dialog.statusLine()->text(), QString::fromLatin1(msg::kDownloadAbortedStatus));
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{msg::kNotProgrammedForVdf});
        // After the abort, Download stays enabled for another try, and OK opens nothing.
        QVERIFY(dialog.button("download")->isEnabled());
        QTest::mouseClick(dialog.button("ok"), Qt::LeftButton);
        QVERIFY(!openedAny);
        // Restores the default folder dialog so later tests do not get this picker.
        setFolderDialog({});
    }

    // A transfer that fails once all its bytes have moved leaves the bar empty beside its
    // abort: the download's image does not hold what it announces, the upload's last
    // command is refused.
    void anAbortedTransferLeavesItsProgressBarEmpty()
    {
        m_profile.setString("Settings", "BarcodeFolder", m_dir->path().string());
        // Byte 8 of a data-field image is its mode count (see DamagedOrMissingImagesWriteNothing),
        // so this image announces nine modes where one is stored.
        m_sim->withState([](SimState &s) { s.findAreaByType(5)->bytes[8] = 9; });
        CDownloadUserFilesDlg download(0, *m_link, m_profile, m_prompter);
        download.show();
        QVERIFY(QTest::qWaitForWindowExposed(&download));
        QTest::mouseClick(download.button("download"), Qt::LeftButton);
        QCOMPARE(download.statusLine()->text(), QString::fromLatin1(msg::kDownloadAbortedStatus));
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{msg::kImageDamaged});
        // The data-field download ends on the damaged-image message with its bar back at the
        // minimum.
        QCOMPARE(download.progress()->value(), download.progress()->minimum());
        download.close();

        ScriptedPrompter quiet;
        CVDFDoc doc(quiet);
        doc.OnNewDocument();
        doc.AddMode("Bulk", 1, 0);
        doc.SetTitle("Site.vdf");
        const int finish = 3;   // after the erase, the mode table and the one block of records
        // The refusal is aimed at the command after the three counted ones, the finish. Cancel at
        // the retry question then aborts the upload with a single message.
        m_sim->injectFault({SimFaultKind::Fail, 5, 0, R_REPROGRAM, 0, finish});
        m_prompter.clear();
        m_prompter.answer(PromptAnswer::Cancel);
        CUploadDlg upload(0, &doc, *m_link, m_profile, m_prompter);
        upload.show();
        QVERIFY(QTest::qWaitForWindowExposed(&upload));
        QTest::mouseClick(upload.button("upload"), Qt::LeftButton);
        QCOMPARE(upload.statusLine()->text(), QString::fromLatin1(msg::kUploadAborted));
        QCOMPARE(m_prompter.texts().size(), std::size_t(1));
        QCOMPARE(upload.progress()->value(), upload.progress()->minimum());
    }

    void uploadProgramsTheDocumentAndSaysSo()
    {
        ScriptedPrompter quiet;
        CVDFDoc doc(quiet);
        doc.OnNewDocument();
        VDF_MODE *mode = doc.AddMode("Bulk", 1, 0);
        auto field = std::make_unique<VDF_FIELD>();
        field->name = "Sample";
        mode->fields.push_back(std::move(field));
        doc.SetTitle("Site.vdf");

        CUploadDlg dialog(0, &doc, *m_link, m_profile, m_prompter);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.statusLine()->text(), QString::fromLatin1(msg::kPressUpload));
        QVERIFY(m_link->port().isOpen());
        QTest::mouseClick(dialog.button("upload"), Qt::LeftButton);
        QCOMPARE(dialog.statusLine()->text(), QString::fromLatin1(msg::kUploadCompleted));
        // A completed upload leaves the bar at its maximum.
        QCOMPARE(dialog.progress()->value(), dialog.progress()->maximum());

        // The simulator builds the expected image independently for the document's title and a
        // fixed base. Only the area's first image.size() bytes are compared, since the area can be
        // larger than the image.
        SimDataFieldSpec expected;
        expected.name = "Site.vdf";
        expected.modes = {{"Bulk", 1, {{"Sample", false, false, false, {}}}}};
        const auto image = buildDataFieldImage(expected, 0x460000);
        const auto stored = m_sim->withState([&](SimState &s) {
            const auto &bytes = s.findAreaByType(5)->bytes;
            return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(image.size()));
        });
        QCOMPARE(stored, image);

        // After Disconnect, Upload only asks for the port to be opened and leaves the last status
        // line as it was.
        QTest::mouseClick(dialog.button("disconnect"), Qt::LeftButton);
        QTest::mouseClick(dialog.button("upload"), Qt::LeftButton);
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{msg::kOpenPortFirstUpload});
        QCOMPARE(dialog.statusLine()->text(), QString::fromLatin1(msg::kUploadCompleted));
    }
};

VDT_GUI_TEST_MAIN(UserFilesDlgsTest)
#include "user_files_dlgs_test.moc"
