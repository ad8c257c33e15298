// Which windows show a file, whatever the path's spelling, and what a replacement of the
// file does with them.

#include "support/temp_dir.h"
#include "vdt/framework/document.h"
#include "vdt/framework/file_windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Spelling {
    const char *what;
    std::string a;
    std::string b;
    bool same;
};

// Changes into a folder for one test and back.
struct WorkingFolder {
    explicit WorkingFolder(const fs::path &folder) : m_old(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(m_old); }
    fs::path m_old;
};

} // namespace

TEST(NamesSameFile, EverySpellingOfOneFileIsThatFile)
{
    TempDir dir;
    const fs::path root = dir.path();
    fs::create_directories(root / "sub");
    writeFileBytes(root / "one.vdf", {1});
    writeFileBytes(root / "two.vdf", {1});
    fs::create_symlink(root / "one.vdf", root / "link.vdf");
    fs::create_directory_symlink(root / "sub", root / "sublink");
    fs::create_hard_link(root / "one.vdf", root / "hard.vdf");
    WorkingFolder here(root);
    const std::string one = (root / "one.vdf").string();
    const std::string missing = (root / "sub" / "missing.vdf").string();

    const Spelling cases[] = {
        {"the same text", one, one, true},
        {"a roundabout folder", one, (root / "sub" / ".." / "one.vdf").string(), true},
        {"a dot folder", one, (root / "." / "one.vdf").string(), true},
        {"a relative name", one, "one.vdf", true},
        {"a symbolic link", one, (root / "link.vdf").string(), true},
        {"a hard link", one, (root / "hard.vdf").string(), true},
        {"another file", one, (root / "two.vdf").string(), false},
        {"a file and a missing one", one, (root / "three.vdf").string(), false},
        {"a missing file, roundabout", missing, (root / "sub" / ".." / "sub" / "missing.vdf").string(), true},
        {"a missing file, relative", missing, "sub/missing.vdf", true},
        {"a missing file, through a linked folder", missing, (root / "sublink" / "missing.vdf").string(), true},
        {"two missing files", missing, (root / "sub" / "other.vdf").string(), false},
        {"no path", "", "", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NamesSameFile(c.a, c.b), c.same) << c.what;
        EXPECT_EQ(NamesSameFile(c.b, c.a), c.same) << c.what << " (turned round)";
    }

    CDocument untitled;
    EXPECT_FALSE(untitled.ShowsFile(one));
    CDocument shown;
    shown.SetPathName(missing);
    EXPECT_TRUE(shown.ShowsFile((root / "sublink" / "missing.vdf").string()));
}

namespace {

// Windows as the shell keeps them: documents by path; closing records what opens again.
class FakeWindows : public FileWindows {
public:
    std::vector<CDocument *> documentsShowing(const std::string &path) override
    {
        std::vector<CDocument *> out;
        for (auto &doc : open)
            if (doc.ShowsFile(path))
                out.push_back(&doc);
        return out;
    }
    std::function<void()> closeWindowsOf(const std::string &path) override
    {
        ++closes;
        std::erase_if(open, [&](const CDocument &doc) { return doc.ShowsFile(path); });
        return [this, path] { reopened.push_back(path); };
    }
    void closeViewsOfOlderVersion(const std::string &) override {}

    std::vector<CDocument> open;
    int closes = 0;
    std::vector<std::string> reopened;
};

CDocument documentOf(const std::string &path, bool modified)
{
    CDocument doc;
    doc.SetPathName(path);
    doc.SetModifiedFlag(modified);
    return doc;
}

} // namespace

TEST(FileReplacement, ClosesTheWindowsOfTheFileAndOpensThemAgainOnce)
{
    TempDir dir;
    const std::string path = dir.file("run.vdt").string();
    FakeWindows windows;
    windows.open = {documentOf(path, false), documentOf(dir.file("other.vdt").string(), true),
                    documentOf(path, false)};

    FileReplacement replacing(&windows, (dir.path() / "." / "run.vdt").string());
    EXPECT_TRUE(replacing.shown());
    EXPECT_FALSE(replacing.modified()); // the changes of another file's window do not count
    windows.open[2].SetModifiedFlag();
    EXPECT_TRUE(replacing.modified());

    replacing.closeWindows();
    replacing.closeWindows();
    EXPECT_EQ(windows.closes, 1);
    ASSERT_EQ(windows.open.size(), 1u);
    EXPECT_FALSE(replacing.shown());
    replacing.reopenWindows();
    replacing.reopenWindows();
    EXPECT_EQ(windows.reopened, std::vector<std::string>{replacing.path()});
}

TEST(FileReplacement, AFileNoWindowShowsIsLeftAlone)
{
    TempDir dir;
    FakeWindows windows;
    windows.open = {documentOf(dir.file("other.vdf").string(), true)};
    for (FileWindows *shell : {static_cast<FileWindows *>(&windows), static_cast<FileWindows *>(nullptr)}) {
        FileReplacement replacing(shell, dir.file("plant.vdf").string());
        EXPECT_FALSE(replacing.shown());
        EXPECT_FALSE(replacing.modified());
        replacing.closeWindows();
        replacing.reopenWindows();
    }
    EXPECT_EQ(windows.closes, 0);
    EXPECT_TRUE(windows.reopened.empty());
}
