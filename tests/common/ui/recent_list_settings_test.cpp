// The recent-file list of two instances of a program that run at the same time, each
// with its own settings object on the one stored file.

#include "common/recent_list.h"
#include "common/ui/qsettings_profile.h"
#include "support/temp_dir.h"
#include "support/ui/gui_test.h"

#include <QFile>

#include <filesystem>
#include <fstream>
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

    // Paths are stored as the file system spells them, one entry for each file, whatever
    // the spelling it was opened by.
    void accentedPathsAndOtherSpellingsOfAFile()
    {
        TempDir dir;
        const std::filesystem::path folder = std::filesystem::canonical(dir.path());
        std::filesystem::create_directory(folder / "sub");
        const std::string nandu = (folder / "\xC3\x91" "and\xC3\xBA \xC3\x9F.vdt").string();
        const std::string byHand = (folder / "Pr\xC3\xBC" "fung.vdt").string();
        const std::string stored = (folder / "Mai \xC3\xA9t\xC3\xA9.vdt").string();
        for (const std::string &path : {nandu, byHand, stored})
            std::ofstream(path) << "x";
        std::filesystem::create_symlink(nandu, folder / "link.vdt");
        {
            QSettingsProfile setup(kProgram);
            setup.settings().clear();
            // Written in plain UTF-8 by hand or by another tool; and in the form this
            // program once wrote, each byte of the name stored as a letter of its own.
            setup.settings().setValue(QStringLiteral("Recent File List/File1"), QString::fromUtf8(byHand.c_str()));
            setup.setString("Recent File List", "File2", stored);
        }
        QSettingsProfile profile(kProgram);
        CRecentList list = recentOf(profile);
        list.ReadList();
        QCOMPARE(list.paths(), (std::vector<std::string>{byHand, stored}));

        list.Add((folder / "sub" / ".." / std::filesystem::path(nandu).filename()).string());
        list.Add((folder / "link.vdt").string());
        list.Add(nandu);
        const std::vector<std::string> expected{nandu, byHand, stored};
        QCOMPARE(list.paths(), expected);

        // The settings file holds the names as they are, readable by any other tool.
        QFile file(profile.settings().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        for (const std::string &path : expected)
            QVERIFY2(text.contains(QByteArray::fromStdString(path)), text.constData());
        QVERIFY2(!text.contains("\xC3\x83"), text.constData());
    }
};

VDT_GUI_TEST_MAIN(RecentListSettingsTest)
#include "recent_list_settings_test.moc"
