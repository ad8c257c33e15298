// A program killed while it had a private folder (during a workbook export) leaves the
// folder behind; the next one made removes it, and nothing else.

#include "common/private_folder.h"
#include "support/scratch_folder.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Another process that makes a private folder with a scratch file in it, and keeps both
// until it is killed or told to end (then removing them as its object goes).
class FolderKeeper {
public:
    FolderKeeper()
    {
        if (::pipe(m_up) != 0 || ::pipe(m_down) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            int code = 1;
            {
                const PrivateFolder folder;
                const std::string path = folder.path().string() + "\n";
                const std::string scratch = (folder.path() / "scratch").string();
                const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                if (folder.made() && fd >= 0 && ::write(m_up[1], path.data(), path.size()) == ssize_t(path.size())) {
                    char c;
                    code = ::read(m_down[0], &c, 1) == 1 ? 0 : 2;
                }
            }
            ::_exit(code);
        }
        ::close(m_up[1]);
        ::close(m_down[0]);
        char c;
        while (::read(m_up[0], &c, 1) == 1 && c != '\n')
            m_folder += c;
    }
    ~FolderKeeper()
    {
        if (m_pid > 0)
            end(SIGKILL);
        ::close(m_up[0]);
        ::close(m_down[1]);
    }

    const std::filesystem::path &folder() const { return m_folder; }
    // Ends the process: with a signal, or by telling it to (0); its exit status.
    int end(int signal)
    {
        if (m_pid <= 0)
            return -1;
        if (signal)
            ::kill(m_pid, signal);
        else
            (void)::write(m_down[1], "x", 1);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

private:
    int m_up[2] = {-1, -1};
    int m_down[2] = {-1, -1};
    pid_t m_pid = -1;
    std::filesystem::path m_folder;
};

} // namespace

// The folder of a process killed meanwhile is removed when the next one is made. One a
// live process holds stays, as does every folder that is not one of ours: a link to a
// folder of ours under our name, a folder of ours under another name, one whose mode was
// changed, and (where the test may make one) another account's.
TEST(PrivateFolder, AFolderLeftByAKilledProcessIsRemovedByTheNextOne)
{
    TempDir dir;
    const ScratchFolder temporary(dir.file("tmp"));
    FolderKeeper killed, live;
    ASSERT_FALSE(killed.folder().empty());
    ASSERT_FALSE(live.folder().empty());
    killed.end(SIGKILL);
    ASSERT_TRUE(std::filesystem::exists(killed.folder() / "scratch"));

    std::filesystem::create_directory(dir.file("mine"));
    ::chmod(dir.file("mine").c_str(), 0700);
    std::filesystem::create_symlink(dir.file("mine"), temporary.path() / "vorna-link00");
    std::vector<std::string> kept = {"vorna-link00", "vorna-mode00", "vorna-name00x"};
    for (const char *name : {"vorna-mode00", "vorna-name00x"}) {
        std::filesystem::create_directory(temporary.path() / name);
        ::chmod((temporary.path() / name).c_str(), std::string(name) == "vorna-mode00" ? 0755 : 0700);
    }
    if (::geteuid() == 0) {
        const auto others = temporary.path() / "vorna-other0";
        std::filesystem::create_directory(others);
        ::chmod(others.c_str(), 0700);
        ASSERT_EQ(::chown(others.c_str(), kOtherAccountId, kOtherAccountId), 0);
        kept.push_back("vorna-other0");
    }
    kept.push_back(live.folder().filename().string());

    {
        const PrivateFolder next;
        ASSERT_TRUE(next.made());
        std::vector<std::string> expected = kept;
        expected.push_back(next.path().filename().string());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(filesIn(temporary.path()), expected);
        EXPECT_TRUE(std::filesystem::exists(live.folder() / "scratch")) << "a live process's folder was emptied";
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(filesIn(temporary.path()), kept);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("mine")));
    EXPECT_EQ(live.end(0), 0);
    EXPECT_FALSE(std::filesystem::exists(live.folder()));
}
