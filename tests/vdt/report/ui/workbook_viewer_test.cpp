// A stored workbook handed to the desktop as a user's session has it: the desktop's own
// programs (xdg-mime, xdg-open) found on the PATH. Stand-ins for them record what they
// were asked; xdg-mime answers from a file the test writes.

#include "common/paths.h"
#include "common/scripted_prompter.h"
#include "common/text.h"
#include "support/temp_dir.h"
#include "support/ui/gui_test.h"
#include "vdt/report/messages.h"
#include "vdt/report/ui/workbook_viewer.h"

#include <QFile>

#include <filesystem>

namespace {

void writeText(const std::filesystem::path &path, const std::string &text)
{
    writeFileBytes(path, {text.begin(), text.end()});
}

std::string textOf(const std::filesystem::path &path)
{
    const auto bytes = readFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

} // namespace

class WorkbookViewerTest : public QObject {
    Q_OBJECT

    TempDir m_dir;
    std::filesystem::path m_bin = m_dir.file("bin");
    std::string m_workbook = m_dir.file("run.xlsx").string();

private slots:
    void initTestCase()
    {
        std::filesystem::create_directory(m_bin);
        writeText(m_bin / "xdg-mime", "#!/bin/sh\n"
                                      "echo \"$*\" >> \"$(dirname \"$0\")/asked\"\n"
                                      "cat \"$(dirname \"$0\")/default-program\"\n");
        writeText(m_bin / "xdg-open", "#!/bin/sh\necho \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
        for (const char *program : {"xdg-mime", "xdg-open"})
            std::filesystem::permissions(m_bin / program, std::filesystem::perms::owner_all);
        qputenv("PATH", QFile::encodeName(QString::fromStdString(m_bin.string())) + ":" + qgetenv("PATH"));
        writeText(m_workbook, "PK");
        setWorkbookViewer({});
    }

    // The opener would start and find nothing to show the file with: the user is told
    // where the workbook went instead.
    void withoutAProgramForWorkbooksTheSavedPathIsShown()
    {
        writeText(m_bin / "default-program", "");
        ScriptedPrompter prompter;
        ShowExportedWorkbook(m_workbook, prompter);
        QCOMPARE(prompter.texts(), std::vector<std::string>{formatText(msg::kWorkbookNotOpened,
                                                                       pathForMessage(m_workbook).c_str())});
        QCOMPARE(textOf(m_bin / "asked"),
                 std::string("query default application/vnd.openxmlformats-officedocument.spreadsheetml.sheet\n"));
        QVERIFY(!std::filesystem::exists(m_bin / "opened"));
    }

    void aProgramForWorkbooksIsGivenTheFile()
    {
        writeText(m_bin / "default-program", "calc.desktop\n");
        ScriptedPrompter prompter;
        ShowExportedWorkbook(m_workbook, prompter);
        QCOMPARE(prompter.texts(), std::vector<std::string>{});
        QTRY_VERIFY(std::filesystem::exists(m_bin / "opened"));
        QTRY_COMPARE(textOf(m_bin / "opened"), m_workbook + "\n");
    }
};

VDT_GUI_TEST_MAIN(WorkbookViewerTest)
#include "workbook_viewer_test.moc"
