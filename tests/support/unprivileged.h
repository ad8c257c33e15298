#pragma once
// Runs a piece of a test in a child process as a user without special rights, so that
// file and folder permissions and exclusive ports hold as they do for the people who use
// the programs (the tests may run as root, who may write anywhere and open any port).
//
// The child reports through its exit code only: return 0 for success and a small number
// for each way it can fail. Keep the piece plain work on objects the test built: no Qt event
// loop and no test assertions in it; the test checks the code and what the piece left on
// disk once the child has ended.

#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The account the piece runs as ("nobody").
inline constexpr uid_t kUnprivilegedId = 65534;
// A second normal account, for files that belong to someone other than the one who saves
// them, and a group both may be put in ("users"). Taken by number: the tests give them to
// processes and files, and need no entry in the system's account list.
inline constexpr uid_t kOtherAccountId = 1000;
inline constexpr gid_t kSharedGroupId = 100;

// Starts the piece in a child process as the account, in its group of the same number and
// the further groups given (where the test does not run as root: as the test's own user),
// and returns the child's id at once; -1 when there is no child. The child ends with the
// piece's code, or 126 when it could not drop its rights.
inline pid_t startAs(uid_t account, const std::vector<gid_t> &groups, const std::function<int()> &work)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    if (::geteuid() == 0
        && (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(static_cast<gid_t>(account)) != 0
            || ::setuid(account) != 0))
        ::_exit(126);
    ::_exit(work());
}

// The piece's exit code, run as startAs runs it; -1 when it did not end normally or could
// not drop its rights.
inline int runAs(uid_t account, const std::vector<gid_t> &groups, const std::function<int()> &work)
{
    const pid_t child = startAs(account, groups, work);
    if (child < 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 126 ? -1 : WEXITSTATUS(status);
}

inline int runUnprivileged(const std::function<int()> &work)
{
    return runAs(kUnprivilegedId, {}, work);
}

// Lets everyone into a folder (a test's temporary folder is its owner's alone), so that the
// unprivileged piece reaches what the test put there. Only adds the read and search bits.
inline void openToEveryone(const std::filesystem::path &folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0)
        ::chmod(folder.c_str(), (st.st_mode & 07777) | 0055);
}

// Makes the unprivileged account the owner of a file or device (a pseudo-terminal opened by
// root belongs to root and its group only).
inline bool handToUnprivileged(const std::filesystem::path &path)
{
    return ::chown(path.c_str(), kUnprivilegedId, static_cast<gid_t>(-1)) == 0;
}

// A folder of the unprivileged user's own, made in `parent` (which everyone may then enter):
// the user may make files in it, and a file of the user's there is theirs to rename over.
inline std::filesystem::path makeUnprivilegedFolder(const std::filesystem::path &parent, const std::string &name)
{
    openToEveryone(parent);
    const auto folder = parent / name;
    std::filesystem::create_directory(folder);
    handToUnprivileged(folder);
    return folder;
}

// Makes a file the unprivileged user's own and read-only: the user may not write it, only
// change that.
inline bool makeUnprivilegedReadOnly(const std::filesystem::path &file)
{
    return handToUnprivileged(file) && ::chmod(file.c_str(), 0444) == 0;
}
