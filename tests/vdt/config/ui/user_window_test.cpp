// The users window and its dialogs under the offscreen platform, driven by mouse and key
// events: the file key, privilege cells, "User Configuration", the user limit and the
// properties page.

#include "support/temp_dir.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "support/ui/test_shell.h"
#include "vdt/config/messages.h"
#include "vdt/config/ui/key_dialogs.h"
#include "vdt/config/ui/user_child_frame.h"
#include "vdt/config/ui/user_config_dlg.h"
#include "vdt/config/ui/user_view.h"
#include "vdt/config/ui/vdu_prop_gen_page.h"
#include "vdt/config/user_doc.h"
#include "vdt/config/user_validation.h"
#include "vdt/framework/command_ids.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {

// Builds a USER_INFO from a name, a password and six privilege flags, all false unless given. The
// tests use it both for the records they write and for the record a QCOMPARE expects back from the
// document.
USER_INFO user(const std::string &name, const std::string &password, std::array<bool, 6> privileges = {})
{
    USER_INFO u;
    u.name = name;
    u.password = password;
    u.privileges = privileges;
    return u;
}

// Encodes the users into shift.vdu inside dir and returns its path for open. An empty key writes
// security 0 and any other key writes security 1. Every call in one directory writes the same file
// name, so a second call replaces the first file.
std::string writeUsers(const TempDir &dir, const std::string &key, std::vector<USER_INFO> users)
{
    VDU_HEADER header;
    header.setKey(key);
    header.setSecurity(key.empty() ? 0 : 1);
    const auto path = dir.file("shift.vdu");
    writeFileBytes(path, EncodeUsersFile(header, users));
    return path.string();
}

// Clicks the first push button whose text matches once its mnemonic ampersands are removed, so
// "&OK" matches "OK". With no match, QFAIL records the failure and returns from this helper, not
// from the calling test.
void clickButton(QDialog *dialog, const QString &text)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->text().remove(QLatin1Char('&')) == text) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no button ") + text));
}

// Center of the cell in viewport coordinates, which is where mouse events sent to view->viewport()
// must land.
QPoint cellCenter(CUserView *view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

// Opens the context menu of the view's viewport at pos and picks the entry named text. The tests
// expect false where that entry can't be chosen, as for "Delete User" below the last row.
bool chooseFromMenu(CUserView *view, QPoint pos, const QString &text)
{
    return chooseFromContextMenu(view->viewport(), view, pos, text);
}

} // namespace

// Each test slot gets a fresh TestShell and temporary directory from init, which QtTest runs
// before every slot. cleanup, run after every slot, closes what the test left open.
class UserWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestShell> m_shell;
    std::unique_ptr<TempDir> m_dir;

    // Returns null when the frame can't be opened, for example when its key dialog is cancelled,
    // and also when it never becomes exposed, so a caller's QVERIFY(frame) covers both cases.
    CUserChildFrame *open(const std::string &path)
    {
        CUserChildFrame *frame = CUserChildFrame::open(*m_shell, path);
        if (frame && !QTest::qWaitForWindowExposed(frame))
            return nullptr;
        return frame;
    }

private slots:
    // The workspace is shown and exposed first so that child frames opened in it can be exposed
    // too.
    void init()
    {
        m_shell = std::make_unique<TestShell>();
        m_dir = std::make_unique<TempDir>();
        m_shell->m_workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_shell->m_workspace));
    }
    void cleanup()
    {
        // Each user frame's modified flag is cleared before its sub-window is deleted, so closing
        // it raises no save question through the prompter.
        for (QMdiSubWindow *sub : m_shell->m_workspace.subWindowList()) {
            if (auto *frame = qobject_cast<CUserChildFrame *>(sub))
                frame->document()->SetModifiedFlag(false);
            delete sub;
        }
        m_shell.reset();
    }

    // An empty path makes a new document, which first asks for a key in the Create File Key
    // dialog. "abc" is refused with msg::kKeyLength and the dialog stays open. The next keys are
    // appended, so the key accepted is "abcd-Key" and security becomes 1.
    void newDocumentTakesItsKeyFromTheDialog()
    {
        int dialogs = 0;
        whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<CFileKeyDlg *>(modal);
            QVERIFY(dialog);
            ++dialogs;
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Create File Key"));
            QTest::keyClicks(dialog->keyEdit(), QStringLiteral("abc"));
            clickButton(dialog, QStringLiteral("OK"));
            // Still visible: the three-character key was refused, and its text stays in the edit
            // for the next keys.
            QVERIFY(dialog->isVisible());
            QTest::keyClicks(dialog->keyEdit(), QStringLiteral("d-Key"));
            clickButton(dialog, QStringLiteral("OK"));
        });
        CUserChildFrame *frame = open({});
        QVERIFY(frame);
        QCOMPARE(dialogs, 1);
        QCOMPARE(m_shell->m_prompter.texts(), std::vector<std::string>{msg::kKeyLength});
        QCOMPARE(frame->document()->header().key(), std::string("abcd-Key"));
        QCOMPARE(frame->document()->header().security(), std::uint8_t(1));
        QCOMPARE(frame->windowTitle(), QStringLiteral("Untitled"));

        // With the key dialog cancelled, open yields no frame and the workspace keeps only the
        // first window.
        whenModal([](QWidget *modal) {
            if (auto *dialog = qobject_cast<CFileKeyDlg *>(modal))
                clickButton(dialog, QStringLiteral("Cancel"));
        });
        QVERIFY(!CUserChildFrame::open(*m_shell, {}));
        QCOMPARE(m_shell->m_workspace.subWindowList().size(), 1);
    }

    void verifyModeWantsTheKeyInItsExactCase()
    {
        // Verify mode checks the typed text against m_strExpectedKey with its case kept, so
        // "lab-key7" is refused with "The file key is invalid". The disable box is off and the key
        // is masked. Return presses the default button.
        CFileKeyDlg dialog(kFileKeyVerify, m_shell->m_prompter);
        dialog.m_strExpectedKey = "Lab-Key7";
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Verify File Key"));
        QVERIFY(!dialog.disableBox()->isEnabled());
        QCOMPARE(dialog.keyEdit()->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dialog.keyEdit(), QStringLiteral("lab-key7"));
        QTest::keyClick(dialog.keyEdit(), Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(m_shell->m_prompter.texts(), std::vector<std::string>{"The file key is invalid"});
        // Cleared first because keyClicks appends to whatever the edit holds.
        dialog.keyEdit()->clear();
        QTest::keyClicks(dialog.keyEdit(), QStringLiteral("Lab-Key7"));
        QTest::keyClick(dialog.keyEdit(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.m_strKey, std::string("Lab-Key7"));
    }

    void privilegeCellsToggleOnAClick()
    {
        // Two rows, ann and bob, with no privileges and no key. Rows alternate backgrounds:
        // 0xF0F0F0 for row 0 and white for row 1.
        CUserChildFrame *frame = open(writeUsers(*m_dir, "", {user("ann", "1234"), user("bob", "5678")}));
        QVERIFY(frame);
        CUserView *view = frame->view();
        for (int column = 0; column < 7; ++column)
            QVERIFY(view->columnWidth(column) >= 100);
        QCOMPARE(view->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("Calib Curves"));
        QCOMPARE(view->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xF0, 0xF0, 0xF0));
        QCOMPARE(view->model()->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));

        // A click in column 3 of row 1 sets bob's GetPrivilege(3) from 0 to 1, selects that row
        // and marks the document modified. A click in the name column changes no privilege, and a
        // second click on column 3 sets it back to 0.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCenter(view, 1, 3));
        QCOMPARE(frame->document()->users()[1].GetPrivilege(3), 1);
        QCOMPARE(view->selectedRow(), 1);
        QVERIFY(frame->document()->IsModified());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCenter(view, 1, 0));
        QCOMPARE(frame->document()->users()[1].GetPrivilege(3), 1);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCenter(view, 1, 3));
        QCOMPARE(frame->document()->users()[1].GetPrivilege(3), 0);
    }

    // A list longer than the window scrolls up and down only: the window is as wide as
    // the columns with the vertical bar beside them, "Store Signature" whole.
    void aLongListShowsEveryColumnWhole()
    {
        std::vector<USER_INFO> many;
        for (int i = 0; i < 60; ++i)
            many.push_back(user("u" + std::to_string(i), std::to_string(1000 + i)));
        CUserChildFrame *frame = open(writeUsers(*m_dir, "", many));
        QVERIFY(frame);
        CUserView *view = frame->view();
        // Lets the pending layout run so the scroll bars show their final state.
        QCoreApplication::processEvents();
        QVERIFY(view->verticalScrollBar()->isVisible());
        QVERIFY(!view->horizontalScrollBar()->isVisible());
        // Column 6 is the last one: its right edge inside the viewport means no column is cut.
        QVERIFY(view->columnViewportPosition(6) + view->columnWidth(6) <= view->viewport()->width());
    }

    void newUserThroughUserConfiguration()
    {
        CUserChildFrame *frame = open(writeUsers(*m_dir, "", {user("ann", "1234")}));
        CUserView *view = frame->view();
        whenModal([this](QWidget *modal) {
            auto *dialog = qobject_cast<CUserConfigDlg *>(modal);
            QVERIFY(dialog);
            QTest::keyClicks(dialog->nameEdit(), QStringLiteral("cy"));
            QTest::keyClicks(dialog->passwordEdit(), QStringLiteral("1234"));
            QTest::keyClicks(dialog->confirmEdit(), QStringLiteral("1234"));
            // Check All: set all, then indeterminate (nothing changes), then clear all.
            clickCheckBox(dialog->checkAllBox());
            QVERIFY(dialog->privilegeBox(6)->isChecked());
            clickCheckBox(dialog->checkAllBox());
            QCOMPARE(dialog->checkAllBox()->checkState(), Qt::PartiallyChecked);
            QVERIFY(dialog->privilegeBox(1)->isChecked());
            clickCheckBox(dialog->checkAllBox());
            QVERIFY(!dialog->privilegeBox(1)->isChecked());
            clickCheckBox(dialog->privilegeBox(2));
            QCOMPARE(dialog->checkAllBox()->checkState(), Qt::PartiallyChecked);
            // Only privilegeBox(2) is checked now, and it is stored as the second flag, as the
            // {false, true, ...} expected below shows. ann already uses 1234, so this Update is
            // refused with msg::kPasswordInUse and the dialog stays open.
            clickButton(dialog, QStringLiteral("Update"));
            // ann has that password: the dialog stays, the focus on the password.
            QVERIFY(dialog->isVisible());
            QCOMPARE(m_shell->m_prompter.texts(), std::vector<std::string>{msg::kPasswordInUse});
            // Both edits are cleared because keyClicks appends. No other user has "4.25", so the
            // second Update is accepted.
            dialog->passwordEdit()->clear();
            dialog->confirmEdit()->clear();
            QTest::keyClicks(dialog->passwordEdit(), QStringLiteral("4.25"));
            QTest::keyClicks(dialog->confirmEdit(), QStringLiteral("4.25"));
            clickButton(dialog, QStringLiteral("Update"));
        });
        // The bottom left of the viewport lies below the only row, where "New User" is offered.
        QVERIFY(chooseFromMenu(view, QPoint(5, view->viewport()->height() - 5), QStringLiteral("New User")));
        const auto &users = frame->document()->users();
        QCOMPARE(users.size(), std::size_t(2));
        QCOMPARE(users[1], user("cy", "4.25", {false, true, false, false, false, false}));
        QCOMPARE(view->model()->rowCount(), 2);
    }

    void editKeepsTheNameAndCloneKeepsOnlyThePrivileges()
    {
        // ann has flags 0, 1 and 5 set; bob has none.
        CUserChildFrame *frame =
            open(writeUsers(*m_dir, "", {user("ann", "1234", {true, true, false, false, false, true}), user("bob", "5678")}));
        CUserView *view = frame->view();
        whenModal([](QWidget *modal) {
            auto *dialog = qobject_cast<CUserConfigDlg *>(modal);
            QVERIFY(dialog);
            QVERIFY(dialog->nameEdit()->isReadOnly());
            QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("ann"));
            QCOMPARE(dialog->passwordEdit()->echoMode(), QLineEdit::Password);
            clickButton(dialog, QStringLiteral("Update"));
        });
        // A double click on ann opens the same dialog for editing. The name can't change, and
        // updating with her own unchanged password raises no prompt.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cellCenter(view, 0, 0));
        QVERIFY(m_shell->m_prompter.texts().empty());

        // Clone opens the dialog with an empty name and password but with ann's flags. Flag 5
        // shows as privilegeBox(6), and since some boxes are set and others not, Check All is
        // partial. Cancel adds nothing.
        whenModal([](QWidget *modal) {
            auto *dialog = qobject_cast<CUserConfigDlg *>(modal);
            QVERIFY(dialog);
            QVERIFY(dialog->nameEdit()->text().isEmpty());
            QVERIFY(dialog->passwordEdit()->text().isEmpty());
            QVERIFY(dialog->privilegeBox(6)->isChecked());
            QCOMPARE(dialog->checkAllBox()->checkState(), Qt::PartiallyChecked);
            clickButton(dialog, QStringLiteral("Cancel"));
        });
        QVERIFY(chooseFromMenu(view, cellCenter(view, 0, 0), QStringLiteral("Clone User")));
        QCOMPARE(frame->document()->users().size(), std::size_t(2));
        // Below the rows no user is under the pointer, so "Delete User" can't be chosen there; on
        // row 1 it removes bob.
        QVERIFY(!chooseFromMenu(view, QPoint(5, view->viewport()->height() - 5), QStringLiteral("Delete User")));
        QVERIFY(chooseFromMenu(view, cellCenter(view, 1, 0), QStringLiteral("Delete User")));
        QCOMPARE(frame->document()->users().size(), std::size_t(1));
    }

    // The list is at the 100-user limit. Row 0 is selected so clone has a user to copy. Both
    // commands then only prompt, two messages in all, and the user count stays 100.
    void aHundredUsersOpenNoDialog()
    {
        std::vector<USER_INFO> many;
        for (int i = 0; i < 100; ++i)
            many.push_back(user("u" + std::to_string(i), std::to_string(1000 + i)));
        CUserChildFrame *frame = open(writeUsers(*m_dir, "", many));
        frame->view()->selectRow(0);
        frame->view()->OnNewUser();
        frame->view()->OnCloneUser();
        QCOMPARE(m_shell->m_prompter.texts().size(), std::size_t(2));
        QCOMPARE(m_shell->m_prompter.texts()[0],
                 std::string("New user can not be added.\r\n\r\nMaximum users limit = 100 has reached.  "));
        QCOMPARE(frame->document()->users().size(), std::size_t(100));
    }

    void propertiesChangeTheKeyOnlyWhenTheInputIsRight()
    {
        // A keyed file with one user; the properties sheet is used to drop its key.
        const std::string path = writeUsers(*m_dir, "Old-Key", {user("ann", "1234")});
        CUserChildFrame *frame = open(path);
        whenModal([this](QWidget *modal) {
            auto *sheet = qobject_cast<CVDUPropertySheet *>(modal);
            QVERIFY(sheet);
            CVDUPropGenPage *page = sheet->page();
            // A file written by writeUsers has no creation time and no download time, so both
            // labels show their fallback text.
            QCOMPARE(page->created()->text(), QString::fromLatin1(msg::kNoCreateTime));
            QCOMPARE(page->downloaded()->text(), QString::fromLatin1(msg::kNotAvailable));
            QVERIFY(!page->disableSecurity()->isChecked());
            // The new key edit stays read-only until the update box is checked.
            QVERIFY(page->newPassword()->isReadOnly());
            clickCheckBox(page->updatePassword());
            QVERIFY(!page->newPassword()->isReadOnly());
            QTest::keyClicks(page->newPassword(), QStringLiteral("New-Key"));
            // "New-Kex" differs from "New-Key" in its last letter, so OK is refused with
            // msg::kPasswordsDidNotMatch and the sheet stays open.
            QTest::keyClicks(page->confirmPassword(), QStringLiteral("New-Kex"));
            clickButton(sheet, QStringLiteral("OK"));
            QVERIFY(sheet->isVisible());
            QCOMPARE(m_shell->m_prompter.texts(), std::vector<std::string>{msg::kPasswordsDidNotMatch});
            // Disabling security greys the update box, and OK then accepts with no key to check.
            clickCheckBox(page->disableSecurity());
            QVERIFY(!page->updatePassword()->isEnabled());
            clickButton(sheet, QStringLiteral("OK"));
        });
        // After OK the file on disk has security 0 and an empty key, and the document is no longer
        // modified, so the change was written at once. Only the mismatch raised a prompt.
        QVERIFY(frame->runCommand(cmd::ID_VIEW_PROPERTIES));
        QCOMPARE(m_shell->m_prompter.texts().size(), std::size_t(1));
        QCOMPARE(frame->document()->header().key(), std::string());
        UsersFile saved;
        QCOMPARE(readUsersFile(readFileBytes(path), saved), UsersReadStatus::Ok);
        QCOMPARE(saved.header.security(), std::uint8_t(0));
        QCOMPARE(saved.header.key(), std::string());
        QVERIFY(!frame->document()->IsModified());

        // Upload hands the users to the shell, which records them under kUploadUsers.
        QVERIFY(frame->runCommand(cmd::ID_TOOLS_UPLOAD));
        QCOMPARE(m_shell->uploads.size(), std::size_t(1));
        QCOMPARE(m_shell->uploads[0].first, kUploadUsers);
    }
};

VDT_GUI_TEST_MAIN(UserWindowTest)
#include "user_window_test.moc"
