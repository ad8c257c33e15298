// The recent-file list of two instances of a program that run at the same time, each
// with its own settings object on the one stored file.

#include "common/recent_list.h"
#include "common/ui/qsettings_profile.h"
#include "support/ui/gui_test.h"

#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString kProgram = QStringLiteral("Recent List Test");

CRecentList recentOf(Profile &profile)
{
    return CRecentList(profile, "Recent File List", "File%d", 8);
}
} // namespace

class RecentListSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void aFileTheOtherInstanceAddedStays()
    {
        {
            QSettingsProfile setup(kProgram);
            setup.settings().clear();
            setup.setString("Recent File List", "File1", "/files/a.vdt");
        }
        QSettingsProfile profile(kProgram);
        CRecentList list = recentOf(profile);
        list.ReadList();
        QCOMPARE(list.GetSize(), 1);

        // The second instance is another process: its settings are its own copy of the
        // file, written when it changes its list.
        const pid_t other = ::fork();
        QVERIFY(other >= 0);
        if (other == 0) {
            QSettingsProfile itsProfile(kProgram);
            CRecentList itsList = recentOf(itsProfile);
            itsList.ReadList();
            itsList.Add("/files/b.vdt");
            ::_exit(itsList.GetSize() == 2 ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(other, &status, 0), other);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);

        list.Add("/files/c.vdt");
        const std::vector<std::string> expected{"/files/c.vdt", "/files/b.vdt", "/files/a.vdt"};
        QCOMPARE(list.paths(), expected);
        QSettingsProfile later(kProgram);
        CRecentList stored = recentOf(later);
        stored.ReadList();
        QCOMPARE(stored.paths(), expected);
    }
};

VDT_GUI_TEST_MAIN(RecentListSettingsTest)
#include "recent_list_settings_test.moc"
