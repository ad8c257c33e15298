// The data-field and users files as a user meets them in VDT: started with its port on
// the demo analyzer, the two downloads open their files in windows of their kind, a
// guarded users file asks for its key at File > Open, File > New makes both kinds,
// Tools > Upload programs the analyzer, and a file of any kind that a window shows
// already comes to the front rather than opening in a second window.

#include "analyzer_sim/analyzer_sim.h"
#include "common/memory_profile.h"
#include "common/paths.h"
#include "common/text.h"
#include "common/scripted_prompter.h"
#include "common/ui/folder_picker.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "support/ui/scripted_file_chooser.h"
#include "vdt/calib/empirical_doc.h"
#include "vdt/config/ui/key_dialogs.h"
#include "vdt/config/ui/user_child_frame.h"
#include "vdt/config/ui/vdf_child_frame.h"
#include "vdt/config/ui/vdf_tree_view.h"
#include "vdt/config/user_doc.h"
#include "vdt/framework/ui/document_frame.h"
#include "vdt/report/ui/child_frame.h"
#include "vdt/report/ui/report_view.h"
#include "vdt/config/vdf_doc.h"
#include "vdt/framework/command_ids.h"
#include "vdt/framework/messages.h"
#include "vdt/shell/ui/main_frame.h"
#include "vdt/shell/ui/vdt_application.h"
#include "vdt/transfer/messages.h"
#include "vdt/transfer/ui/download_user_files_dlg.h"
#include "vdt/transfer/ui/upload_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

class UserFilesCommandTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AnalyzerSim> m_sim;
    // Passed to the application in init as its profile store.
    MemoryProfile m_profile;
    // Takes the answers queued with answer(). The tests check that texts() is empty to prove the
    // application showed no message.
    ScriptedPrompter m_prompter;
    // Each answer(path) is the file that the next File > Open or Save As picks.
    ScriptedFileChooser m_files;
    // The temp folder the overridden folder dialog returns, so every Browse and download lands
    // here.
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<VdtApplication> m_vdt;

    // Lists the MDI windows in creation order and keeps those that qobject_cast finds to be of
    // type Frame. Index 0 is therefore the oldest window of that kind.
    template <typename Frame>
    std::vector<Frame *> windows() const
    {
        std::vector<Frame *> out;
        for (QMdiSubWindow *sub : m_vdt->mainFrame()->workspace()->subWindowList(QMdiArea::CreationOrder))
            if (auto *frame = qobject_cast<Frame *>(sub))
                out.push_back(frame);
        return out;
    }

    // Counts windows of every kind, unlike windows<Frame>().
    int windowCount() const { return static_cast<int>(m_vdt->mainFrame()->workspace()->subWindowList().size()); }
    QMdiSubWindow *activeWindow() const { return m_vdt->mainFrame()->workspace()->activeSubWindow(); }
    void activate(QMdiSubWindow *window) { m_vdt->mainFrame()->workspace()->setActiveSubWindow(window); }

    // Runs a download command: the folder chosen, Download clicked, OK clicked.
    void download(int command, std::function<void()> whileDownloading = {})
    {
        // The dialog is handled through its buttons in a fixed order. Browse picks the temp
        // folder, then the hook runs before Download so it can set up a handler for a dialog that
        // Download itself opens, such as the key prompt. The status line must then read success
        // before OK closes the dialog.
        whenModal<CDownloadUserFilesDlg>([whileDownloading](CDownloadUserFilesDlg *dialog) {
            QTest::mouseClick(dialog->button("browse"), Qt::LeftButton);
            if (whileDownloading)
                whileDownloading();
            QTest::mouseClick(dialog->button("download"), Qt::LeftButton);
            QCOMPARE(dialog->statusLine()->text(), QString::fromLatin1(msg::kDownloadSuccessful));
            QTest::mouseClick(dialog->button("ok"), Qt::LeftButton);
        });
        // The command must report that it ran. The dialog handler above does the clicking while it
        // is open.
        QVERIFY(m_vdt->mainFrame()->runCommand(command));
    }

private slots:
    void init()
    {
        std::string error;
        // The demo scenario supplies the analyzer's stored images that the downloads read.
        auto scenario = loadScenarioFile(std::string(ANALYZER_SIM_TESTDATA) + "/demo-readings-5.0.json", &error);
        QVERIFY2(scenario, error.c_str());
        m_sim = std::make_unique<AnalyzerSim>(std::move(*scenario));
        QVERIFY2(m_sim->start(&error), error.c_str());
        m_dir = std::make_unique<TempDir>();
        // Every folder dialog in the application now returns the temp folder, without showing a
        // window.
        setFolderDialog([this](QWidget *, const QString &, const QString &) {
            return std::optional<QString>(QString::fromStdString(m_dir->path().string()));
        });
        m_vdt = std::make_unique<VdtApplication>(m_profile, m_prompter, m_files);
        // The application is started on the simulator's device, just as "vdt --port <device>"
        // would start it.
        QVERIFY(m_vdt->InitInstance(
            {QStringLiteral("vdt"), QStringLiteral("--port"), QString::fromStdString(m_sim->devicePath())}));
    }
    void cleanup()
    {
        // Open data-field and users documents are marked unchanged, so no window holds unsaved
        // changes when the application is destroyed below.
        for (QMdiSubWindow *sub : m_vdt->mainFrame()->workspace()->subWindowList()) {
            if (auto *frame = qobject_cast<CVDFChildFrame *>(sub))
                frame->document()->SetModifiedFlag(false);
            if (auto *frame = qobject_cast<CUserChildFrame *>(sub))
                frame->document()->SetModifiedFlag(false);
        }
        // The application goes first, while the folder override and the simulator it may still use
        // exist. Only then are the override and the simulator removed.
        m_vdt.reset();
        setFolderDialog({});
        m_sim.reset();
        // Drops leftover answers and texts so they cannot leak into the next test.
        m_prompter.clear();
    }

    void downloadsOpenTheirFilesAndTheUsersGoBackUnchanged()
    {
        CMainFrame *main = m_vdt->mainFrame();
        QVERIFY(main->commandAction(cmd::ID_DOWNLOAD_USERFIELDS)->isEnabled());
        QVERIFY(!main->commandAction(cmd::ID_TOOLS_UPLOAD)->isEnabled());

        download(cmd::ID_DOWNLOAD_USERFIELDS);
        auto fields = windows<CVDFChildFrame>();
        QCOMPARE(fields.size(), std::size_t(1));
        QCOMPARE(fields[0]->windowTitle(), QStringLiteral("Plant1.vdf"));
        // The downloaded data-field tree has two top-level items.
        QCOMPARE(fields[0]->tree()->rootItem()->childCount(), 2);

        // This download needs the key. The handler for the key dialog is set inside the hook, so
        // it is in place when Download asks for the key.
        download(cmd::ID_DOWNLOAD_PASSWORD_DATA, [] {
            whenModal<CDownloadPasswordDlg>([](CDownloadPasswordDlg *password) {
                QTest::keyClicks(password->passwordEdit(), QStringLiteral("Demo-Key"));
                QTest::keyClick(password->passwordEdit(), Qt::Key_Return);
            });
        });
        auto users = windows<CUserChildFrame>();
        QCOMPARE(users.size(), std::size_t(1));
        QCOMPARE(users[0]->windowTitle(), QStringLiteral("Shift A.vdu"));
        QCOMPARE(users[0]->document()->users().size(), std::size_t(2));
        QVERIFY(m_prompter.texts().empty());
        // Both files join the recent files, as they do when File > Open opens them.
        const auto &recent = m_vdt->app().recentFiles();
        // The newest file comes first. The users file was downloaded second, so it is at index 0
        // and the data-field file is at index 1, both compared as canonical paths.
        QCOMPARE(recent.GetSize(), 2);
        QCOMPARE(recent[0], std::filesystem::canonical(users[0]->document()->GetPathName()).string());
        QCOMPARE(recent[1], std::filesystem::canonical(fields[0]->document()->GetPathName()).string());

        // The users image in area type 10 is captured before the upload so it can be compared
        // after.
        const auto before = m_sim->withState([](SimState &s) { return s.findAreaByType(10)->bytes; });
        QVERIFY(main->commandAction(cmd::ID_TOOLS_UPLOAD)->isEnabled());
        whenModal<CUploadDlg>([](CUploadDlg *dialog) {
            QTest::mouseClick(dialog->button("upload"), Qt::LeftButton);
            QCOMPARE(dialog->statusLine()->text(), QString::fromLatin1(msg::kUploadCompleted));
            QTest::mouseClick(dialog->button("ok"), Qt::LeftButton);
        });
        QVERIFY(main->runCommand(cmd::ID_TOOLS_UPLOAD));
        const auto after = m_sim->withState([](SimState &s) { return s.findAreaByType(10)->bytes; });
        // The title "Shift A.vdu" is the image's name now; key, dates and users are as they were.
        QCOMPARE(std::string(after.begin() + 10, after.begin() + 21), std::string("Shift A.vdu"));
        // Everything from byte 42 up to byte 336 (200 + 2 * 68) must match the earlier image.
        QVERIFY(std::equal(before.begin() + 42, before.begin() + 200 + 2 * 68, after.begin() + 42));
        // The upload leaves the port closed.
        QVERIFY(!m_vdt->link().port().isOpen());
    }

    void fileOpenAsksTheKeyOfAGuardedUsersFile()
    {
        // The file is made with its own quiet prompter, so anything it prompts stays out of
        // m_prompter.
        ScriptedPrompter quiet;
        CUserDoc doc(quiet);
        doc.OnNewDocument({"Lab-Key7", false});
        const std::string path = m_dir->file("guarded.vdu").string();
        QVERIFY(doc.OnSaveDocument(path));

        // The file chooser returns this path, so File > Open reads the guarded file. The handler
        // types the right key at the Verify File Key dialog.
        m_files.answer(path);
        whenModal<CFileKeyDlg>([](CFileKeyDlg *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Verify File Key"));
            QTest::keyClicks(dialog->keyEdit(), QStringLiteral("Lab-Key7"));
            QTest::keyClick(dialog->keyEdit(), Qt::Key_Return);
        });
        QVERIFY(m_vdt->mainFrame()->runCommand(cmd::ID_FILE_OPEN));
        QCOMPARE(windows<CUserChildFrame>().size(), std::size_t(1));

        // While its window is open the file comes to the front without a second question;
        // once it is closed the key is asked again, and Cancel opens nothing.
        int asked = 0;
        // From here on, every key dialog is counted and cancelled.
        whenModal<CFileKeyDlg>([&asked](CFileKeyDlg *dialog) {
            ++asked;
            dialog->reject();
        });
        m_files.answer(path);
        QVERIFY(m_vdt->mainFrame()->runCommand(cmd::ID_FILE_OPEN));
        QCOMPARE(windows<CUserChildFrame>().size(), std::size_t(1));
        // No key dialog appeared: the window already open was brought to the front instead.
        QCOMPARE(asked, 0);
        QVERIFY(windows<CUserChildFrame>()[0]->close());
        // Processes the deferred deletion, so the closed window is gone from the workspace before
        // the file is opened again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_files.answer(path);
        QVERIFY(m_vdt->mainFrame()->runCommand(cmd::ID_FILE_OPEN));
        // With the window closed, the key is asked once. Cancelling it leaves no users window
        // open.
        QCOMPARE(asked, 1);
        QVERIFY(windows<CUserChildFrame>().empty());
        QVERIFY(m_prompter.texts().empty());
    }

    // The analyzer's images change: the first mode and the first user get another first
    // letter.
    void renameFirstModeAndUser(char letter)
    {
        m_sim->withState([letter](SimState &s) {
            auto &fields = s.findAreaByType(5)->bytes;
            const std::size_t records = fields[10] | (fields[11] << 8);
            fields[records] = static_cast<std::uint8_t>(letter);
            s.findAreaByType(10)->bytes[200] = static_cast<std::uint8_t>(letter);
        });
    }

    // A download over a file that a window shows: the window shows the new file (never a
    // second window of it); a window with changes asks first, and No keeps the changes and
    // stops the download.
    void aDownloadOverAnOpenFileShowsTheNewFileInItsWindow()
    {
        // Sets up the key-dialog handler. It is passed as the download hook so it is ready before
        // Download asks.
        const auto typeKey = [] {
            whenModal<CDownloadPasswordDlg>([](CDownloadPasswordDlg *password) {
                QTest::keyClicks(password->passwordEdit(), QStringLiteral("Demo-Key"));
                QTest::keyClick(password->passwordEdit(), Qt::Key_Return);
            });
        };
        // Each of these reads the first name from the oldest window of its kind.
        const auto firstMode = [this] { return windows<CVDFChildFrame>().at(0)->document()->modes().at(0)->name; };
        const auto firstUser = [this] { return windows<CUserChildFrame>().at(0)->document()->users().at(0).name; };
        download(cmd::ID_DOWNLOAD_USERFIELDS);
        download(cmd::ID_DOWNLOAD_PASSWORD_DATA, typeKey);
        QCOMPARE(windowCount(), 2);
        const std::string mode = firstMode();
        const std::string user = firstUser();

        // Windows without changes show the new file at once, and OK brings them to the front.
        renameFirstModeAndUser('Q');
        download(cmd::ID_DOWNLOAD_USERFIELDS);
        // Processes deferred deletions, so any window the download replaced is gone before the
        // windows are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(windowCount(), 2);
        // The window now shows the renamed mode. For example, "Alloy" would read "Qlloy".
        QCOMPARE(firstMode(), "Q" + mode.substr(1));
        // The download's OK brought the data-field window to the front.
        QCOMPARE(activeWindow(), static_cast<QMdiSubWindow *>(windows<CVDFChildFrame>().at(0)));
        download(cmd::ID_DOWNLOAD_PASSWORD_DATA, typeKey);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(windowCount(), 2);
        QCOMPARE(firstUser(), "Q" + user.substr(1));
        QCOMPARE(activeWindow(), static_cast<QMdiSubWindow *>(windows<CUserChildFrame>().at(0)));
        QVERIFY(m_prompter.texts().empty());

        // A window with changes: No keeps them, the file and the window as they were.
        renameFirstModeAndUser('R');
        CUserChildFrame *users = windows<CUserChildFrame>().at(0);
        // Marks the users window as changed, so the next download over its file must ask first.
        users->document()->SetModifiedFlag();
        const std::string usersPath = users->document()->GetPathName();
        const auto fileBefore = readFileBytes(usersPath);
        m_prompter.answer(PromptAnswer::No);
        // This dialog is handled here rather than in download(), because the status line must read
        // aborted, not successful.
        whenModal<CDownloadUserFilesDlg>([typeKey](CDownloadUserFilesDlg *dialog) {
            QTest::mouseClick(dialog->button("browse"), Qt::LeftButton);
            typeKey();
            QTest::mouseClick(dialog->button("download"), Qt::LeftButton);
            QCOMPARE(dialog->statusLine()->text(), QString::fromLatin1(msg::kDownloadAbortedStatus));
            QTest::mouseClick(dialog->button("ok"), Qt::LeftButton);
        });
        QVERIFY(m_vdt->mainFrame()->runCommand(cmd::ID_DOWNLOAD_PASSWORD_DATA));
        // Exactly one message was shown, naming the changed file's path.
        QCOMPARE(m_prompter.texts(), std::vector<std::string>{formatText(msg::kOpenFileChangesLost,
                                                                         pathForMessage(usersPath).c_str())});
        // After No, the same window stays, still changed, still showing the 'Q' name, and the file
        // on disk is byte for byte the same.
        QCOMPARE(windows<CUserChildFrame>().at(0), users);
        QVERIFY(users->document()->IsModified());
        QCOMPARE(firstUser(), "Q" + user.substr(1));
        QCOMPARE(readFileBytes(usersPath), fileBefore);

        // Yes drops them: the window shows the new file.
        m_prompter.clear();
        m_prompter.answer(PromptAnswer::Yes);
        // With Yes queued, the download goes ahead.
        download(cmd::ID_DOWNLOAD_PASSWORD_DATA, typeKey);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(m_prompter.texts().size(), std::size_t(1));
        QCOMPARE(windowCount(), 2);
        // The window now shows the 'R' name and holds no changes.
        QCOMPARE(firstUser(), "R" + user.substr(1));
        QVERIFY(!windows<CUserChildFrame>().at(0)->document()->IsModified());
        QVERIFY(m_prompter.unexpected().empty());
    }

    // File > Open and the recent files bring the window of a file that is open to the
    // front, for every kind of document, also when the file is named by another path (a
    // hard link) and when its window is minimized.
    void openingAnOpenFileAgainBringsItsWindowToTheFront()
    {
        // The program folder is set to the temp folder, which holds a copy of ELEMENT_NAMES_FILE
        // named elementNames.h.
        std::filesystem::copy_file(ELEMENT_NAMES_FILE, m_dir->file("elementNames.h"));
        m_vdt->app().setProgramFolder(m_dir->path().string());
        ScriptedPrompter quiet;
        CVDFDoc fields(quiet);
        fields.OnNewDocument();
        QVERIFY(fields.OnSaveDocument(m_dir->file("plant.vdf").string()));
        CUserDoc users(quiet);
        users.OnNewDocument({"", true});
        QVERIFY(users.OnSaveDocument(m_dir->file("shift.vdu").string()));
        CEmpiricalDoc equations(quiet, m_dir->path().string());
        QVERIFY(equations.OnNewDocument());
        QVERIFY(equations.OnSaveDocument(m_dir->file("brass.vde").string()));
        // A readings file with one sample reading is written, so there is a fourth kind of
        // document to open.
        ReadingFileBuilder readings(5.0f);
        readings.add(sampleReading(1));
        readings.writeTo(m_dir->file("run.vdt"));

        CMainFrame *main = m_vdt->mainFrame();
        // A new untitled data-field window serves as the other window to switch to, so each check
        // can see the file's window come back to the front.
        QVERIFY(main->runCommand(cmd::ID_FILE_NEW_VDF));
        QMdiSubWindow *other = activeWindow();
        for (const char *name : {"plant.vdf", "shift.vdu", "brass.vde", "run.vdt"}) {
            const std::string path = m_dir->file(name).string();
            const std::string alias = m_dir->file(std::string("alias-") + name).string();
            // A hard link gives the same file a second path.
            std::filesystem::create_hard_link(path, alias);

            m_files.answer(path);
            QVERIFY(main->runCommand(cmd::ID_FILE_OPEN));
            QMdiSubWindow *window = activeWindow();
            QVERIFY2(window != other, name);
            const int count = windowCount();

            activate(other);
            m_files.answer(alias);
            QVERIFY(main->runCommand(cmd::ID_FILE_OPEN));
            // Opening by the alias adds no window and brings the first window to the front.
            QVERIFY2(windowCount() == count, name);
            QVERIFY2(activeWindow() == window, name);

            activate(other);
            window->showMinimized();
            const auto &recent = m_vdt->app().recentFiles();
            int entry = 0;
            // Looks for the file's index in the recent files. Their commands are numbered one
            // after another from ID_FILE_MRU_FILE1, so index 2 triggers ID_FILE_MRU_FILE1 + 2.
            while (entry < recent.GetSize() && recent[entry] != path)
                ++entry;
            QVERIFY2(entry < recent.GetSize(), name);
            main->commandAction(cmd::ID_FILE_MRU_FILE1 + entry)->trigger();
            QVERIFY2(windowCount() == count, name);
            QVERIFY2(activeWindow() == window, name);
            // The recent-files entry brings the minimized window back and restores it.
            QVERIFY2(!window->isMinimized(), name);
        }
        QVERIFY(m_prompter.texts().empty());
    }

    // Save As (and Save Selected Readings As) onto a file that another window shows is
    // refused for every kind of document: two windows of one file would each save over the
    // other. The file and both windows stay as they were.
    void saveAsOntoAFileAnotherWindowShowsIsRefused()
    {
        std::filesystem::copy_file(ELEMENT_NAMES_FILE, m_dir->file("elementNames.h"));
        m_vdt->app().setProgramFolder(m_dir->path().string());
        ScriptedPrompter quiet;
        CVDFDoc fields(quiet);
        fields.OnNewDocument();
        QVERIFY(fields.OnSaveDocument(m_dir->file("one.vdf").string()));
        CUserDoc users(quiet);
        users.OnNewDocument({"", true});
        QVERIFY(users.OnSaveDocument(m_dir->file("one.vdu").string()));
        CEmpiricalDoc equations(quiet, m_dir->path().string());
        QVERIFY(equations.OnNewDocument());
        QVERIFY(equations.OnSaveDocument(m_dir->file("one.vde").string()));
        // Two readings files are written: one target for Save As, and one for a window to save
        // from.
        for (const char *name : {"one.vdt", "two.vdt"}) {
            ReadingFileBuilder readings(5.0f);
            readings.add(sampleReading(1));
            readings.writeTo(m_dir->file(name));
        }
        CMainFrame *main = m_vdt->mainFrame();
        const auto openFile = [&](const std::string &path) {
            m_files.answer(path);
            QVERIFY(main->runCommand(cmd::ID_FILE_OPEN));
        };
        // The target as a user may type it: through a roundabout folder.
        const auto typed = [this](const char *name) {
            std::filesystem::create_directories(m_dir->file("sub"));
            return (m_dir->path() / "sub" / ".." / name).string();
        };
        // Records the target's bytes, the window count and the active window's path. It then runs
        // the command with the roundabout path and expects exactly one message naming that path,
        // with the file, the count and that window's path all unchanged.
        const auto refused = [&](const char *name, int command) {
            const std::string path = m_dir->file(name).string();
            const auto before = readFileBytes(path);
            const int count = windowCount();
            QMdiSubWindow *window = activeWindow();
            const std::string title = qobject_cast<DocumentFrame *>(window)->fileDocument().GetPathName();
            m_prompter.clear();
            m_files.answer(typed(name));
            QVERIFY(main->runCommand(command));
            QCOMPARE(m_prompter.texts(), std::vector<std::string>{formatText(
                                             msg::kOpenInAnotherWindow, pathForMessage(typed(name)).c_str())});
            QCOMPARE(readFileBytes(path), before);
            QCOMPARE(windowCount(), count);
            QCOMPARE(qobject_cast<DocumentFrame *>(window)->fileDocument().GetPathName(), title);
        };

        // All four targets are opened first, so each one is shown by another window when Save As
        // tries it.
        for (const char *name : {"one.vdf", "one.vdu", "one.vde", "one.vdt"})
            openFile(m_dir->file(name).string());
        QVERIFY(main->runCommand(cmd::ID_FILE_NEW_VDF));
        refused("one.vdf", cmd::ID_FILE_SAVE_AS);
        // New users file: the key dialog is answered by ticking its disable box and pressing
        // Return.
        whenModal<CFileKeyDlg>([](CFileKeyDlg *dialog) {
            clickCheckBox(dialog->disableBox());
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        QVERIFY(main->runCommand(cmd::ID_FILE_NEW_PASSWORD));
        refused("one.vdu", cmd::ID_FILE_SAVE_AS);
        QVERIFY(main->runCommand(cmd::ID_FILE_NEW_EMPIRICAL));
        refused("one.vde", cmd::ID_FILE_SAVE_AS);
        // The readings window for two.vdt is active, and one.vdt is open in another window, so
        // Save As onto one.vdt is refused.
        openFile(m_dir->file("two.vdt").string());
        refused("one.vdt", cmd::ID_FILE_SAVE_AS);
        auto *report = qobject_cast<CChildFrame *>(activeWindow());
        QVERIFY(report);
        // Selects the first reading, so Save Selected Readings As has a reading to save.
        report->view()->selectRow(0);
        refused("one.vdt", cmd::ID_FILE_SAVE_SELECTED);

        // Its own file is no other window's: Save As onto it saves.
        m_prompter.clear();
        // Its own path is accepted, and no message is shown.
        m_files.answer(m_dir->file("two.vdt").string());
        QVERIFY(main->runCommand(cmd::ID_FILE_SAVE_AS));
        QVERIFY(m_prompter.texts().empty());
    }

    // Accented file names read right in the windows' titles, the main title and the tree,
    // and reach the analyzer as its 8-bit names when the files are uploaded.
    void accentedFileNamesReadRightAndGoToTheAnalyzerAsItsText()
    {
        ScriptedPrompter quiet;
        CVDFDoc fields(quiet);
        fields.OnNewDocument();
        fields.AddMode("Alloy", 1, 0);
        const std::string fieldsPath = m_dir->file("Usin\xC3\xA9 Z\xC3\xBCrich \xE2\x82\xAC\xE2\x80\xA6.vdf").string();
        QVERIFY(fields.OnSaveDocument(fieldsPath));
        CUserDoc users(quiet);
        // The demo analyzer's users are guarded by this key: only its holder may replace them.
        users.OnNewDocument({"Demo-Key", false});
        const std::string usersPath = m_dir->file("\xC3\x89quipe \xC5\x92.vdu").string();
        QVERIFY(users.OnSaveDocument(usersPath));

        CMainFrame *main = m_vdt->mainFrame();
        // The main title is this prefix followed by the active window's file name.
        const QString program = QStringLiteral("VORNA Data Transfer - ");
        m_files.answer(fieldsPath);
        QVERIFY(main->runCommand(cmd::ID_FILE_OPEN));
        CVDFChildFrame *fieldsWindow = windows<CVDFChildFrame>().at(0);
        const QString fieldsName = QStringLiteral("Usin\u00e9 Z\u00fcrich \u20ac\u2026.vdf");
        QCOMPARE(fieldsWindow->windowTitle(), fieldsName);
        QCOMPARE(fieldsWindow->tree()->rootItem()->text(0), fieldsName);
        QCOMPARE(main->windowTitle(), program + fieldsName);
        m_files.answer(usersPath);
        // The users file has a key, so opening it asks for the key.
        whenModal<CFileKeyDlg>([](CFileKeyDlg *dialog) {
            QTest::keyClicks(dialog->keyEdit(), QStringLiteral("Demo-Key"));
            QTest::keyClick(dialog->keyEdit(), Qt::Key_Return);
        });
        QVERIFY(main->runCommand(cmd::ID_FILE_OPEN));
        const QString usersName = QStringLiteral("\u00c9quipe \u0152.vdu");
        QCOMPARE(windows<CUserChildFrame>().at(0)->windowTitle(), usersName);
        QCOMPARE(main->windowTitle(), program + usersName);

        // Uploads the active window's file and expects the completed status.
        const auto upload = [main] {
            whenModal<CUploadDlg>([](CUploadDlg *dialog) {
                QTest::mouseClick(dialog->button("upload"), Qt::LeftButton);
                QCOMPARE(dialog->statusLine()->text(), QString::fromLatin1(msg::kUploadCompleted));
                QTest::mouseClick(dialog->button("ok"), Qt::LeftButton);
            });
            QVERIFY(main->runCommand(cmd::ID_TOOLS_UPLOAD));
        };
        // The users window is active after the second open, so it is uploaded first. Then the
        // data-field window is activated and uploaded.
        upload();
        activate(fieldsWindow);
        upload();
        // Reads a name of at most 32 bytes at the given offset of an area, stopping at the first
        // zero byte. With no zero in those 32 bytes, it returns all 32.
        const auto nameIn = [this](std::uint8_t area, std::size_t at) {
            return m_sim->withState([area, at](SimState &s) {
                const auto &bytes = s.findAreaByType(area)->bytes;
                return std::string(bytes.begin() + at, std::find(bytes.begin() + at, bytes.begin() + at + 32, 0));
            });
        };
        // The analyzer holds each name with one byte per character, unlike the UTF-8 names on
        // disk.
        QCOMPARE(nameIn(10, 10), std::string("\xC9quipe \x8C.vdu"));
        QCOMPARE(nameIn(5, 16), std::string("Usin\xE9 Z\xFCrich \x80\x85.vdf"));
        QVERIFY(m_prompter.texts().empty());
    }

    void fileNewMakesBothKinds()
    {
        QVERIFY(m_vdt->mainFrame()->runCommand(cmd::ID_FILE_NEW_VDF));
        QCOMPARE(windows<CVDFChildFrame>().size(), std::size_t(1));
        // A new data-field document has no file yet and is titled "Untitled".
        QCOMPARE(windows<CVDFChildFrame>()[0]->windowTitle(), QStringLiteral("Untitled"));

        whenModal<CFileKeyDlg>([](CFileKeyDlg *dialog) {
            // A new users file first opens the key dialog in its create form. Ticking the disable
            // box greys out the key field.
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Create File Key"));
            clickCheckBox(dialog->disableBox());
            QVERIFY(!dialog->keyEdit()->isEnabled());
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        QVERIFY(m_vdt->mainFrame()->runCommand(cmd::ID_FILE_NEW_PASSWORD));
        const auto users = windows<CUserChildFrame>();
        QCOMPARE(users.size(), std::size_t(1));
        // With the key disabled, the new file's security byte is 0.
        QCOMPARE(users[0]->document()->header().security(), std::uint8_t(0));
    }
};

VDT_GUI_TEST_MAIN(UserFilesCommandTest)
#include "user_files_command_test.moc"
