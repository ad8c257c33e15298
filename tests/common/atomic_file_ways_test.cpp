// Every way the common writer can take to a file, each made on real files with the accounts
// that make it happen, held to the same promises: the file keeps its owner, group, mode,
// ACL and attributes; a safety copy is no wider than the file and has its name only once it
// is whole; the last check that the file is the one read comes right before the rename or
// the first byte written in place; and every failed byte is seen.

#include "common/atomic_file.h"
#include "common/file_messages.h"
#include "common/file_rights.h"
#include "saved_file_checks.h"
#include "support/file_size_limit.h"
#include "support/held_read.h"
#include "support/read_only_folder.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/mount.h>
#include <sys/syscall.h>

namespace {

struct Saver {
    uid_t account;
    std::vector<gid_t> groups;
};

// The file "run.vdt" a way is tried on, and who saves it.
struct Lab {
    std::filesystem::path file;
    std::filesystem::path temporaryFolder; // the saver's $TMPDIR
    Saver saver;
    std::shared_ptr<void> held; // what makes the way (a mount, a closed folder) while it lives
    std::uint16_t everyoneBits = 0; // what the file lets everyone else do (the saver among them)
};

struct WriterWay {
    const char *name;
    bool inPlaceAtOpen;
    bool inPlace;       // at commit
    bool copyElsewhere; // the safety copy lies in $TMPDIR, not beside the file
    bool needsRoot;     // it takes a second account's file or a mount
    std::function<Lab(const TempDir &)> make;
};

constexpr uid_t kStrangerId = 4242;    // in no group of the file's
constexpr uid_t kGroupMemberId = 4243; // in the file's group only

// A lab folder of the saver's own holding the saver's file, in the shared group where the
// system lets the test give it.
Lab saversOwnFile(const TempDir &dir)
{
    Lab lab;
    lab.temporaryFolder = makeUnprivilegedFolder(dir.path(), "tmp");
    lab.file = makeUnprivilegedFolder(dir.path(), "lab") / "run.vdt";
    writeFileBytes(lab.file, pattern(30000, 1));
    handToUnprivileged(lab.file);
    ::chown(lab.file.c_str(), static_cast<uid_t>(-1), kSharedGroupId);
    lab.saver = {kUnprivilegedId, {kSharedGroupId}};
    return lab;
}

// The lab folder everyone may write (with `folderMode`), holding a file of another account.
Lab anotherAccountsFile(const TempDir &dir, mode_t folderMode, gid_t group, std::vector<gid_t> saversGroups)
{
    Lab lab;
    openToEveryone(dir.path());
    lab.temporaryFolder = makeUnprivilegedFolder(dir.path(), "tmp");
    const auto folder = dir.file("lab");
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), folderMode);
    lab.file = folder / "run.vdt";
    writeFileBytes(lab.file, pattern(30000, 1));
    ::chown(lab.file.c_str(), kOtherAccountId, group);
    lab.saver = {kUnprivilegedId, std::move(saversGroups)};
    return lab;
}

const WriterWay kWays[] = {
    {"rename", false, false, false, false, saversOwnFile},
    {"in place: a second name, the copy beside it", true, true, false, false,
     [](const TempDir &dir) {
         Lab lab = saversOwnFile(dir);
         std::filesystem::create_hard_link(lab.file, lab.file.parent_path() / "second.vdt");
         return lab;
     }},
    {"in place: a folder closed to new files, the copy in $TMPDIR", true, true, true, false,
     [](const TempDir &dir) {
         Lab lab = saversOwnFile(dir);
         lab.held = std::make_shared<ReadOnlyFolder>(lab.file.parent_path());
         return lab;
     }},
    {"in place: another account's file in the group's folder", true, true, false, true,
     [](const TempDir &dir) { return anotherAccountsFile(dir, 0777, kSharedGroupId, {kSharedGroupId}); }},
    {"in place: another account's file of a group the saver is not in, in a sticky folder", true, true, false, true,
     [](const TempDir &dir) {
         Lab lab = anotherAccountsFile(dir, 01777, kOtherAccountId, {});
         lab.everyoneBits = 6;
         return lab;
     }},
    {"in place from the rename's holder: a file mounted on its name", false, true, false, true,
     [](const TempDir &dir) {
         Lab lab;
         lab.temporaryFolder = makeUnprivilegedFolder(dir.path(), "tmp");
         std::filesystem::create_directory(dir.file("lab"));
         lab.file = dir.file("lab") / "run.vdt";
         const auto source = dir.file("mounted.vdt");
         writeFileBytes(source, pattern(30000, 1));
         writeFileBytes(lab.file, {});
         ::chown(source.c_str(), static_cast<uid_t>(-1), kSharedGroupId);
         if (::mount(source.c_str(), lab.file.c_str(), nullptr, MS_BIND, nullptr) == 0)
             lab.held = std::shared_ptr<void>(nullptr, [file = lab.file](void *) { ::umount2(file.c_str(), MNT_DETACH); });
         else
             lab.file.clear();
         lab.saver = {0, {}};
         return lab;
     }},
};

// Runs the ways this system can make, each in a folder of its own with the file given
// mode 0660 (0666 where the saver writes it as one of everyone), an ACL entry for one more
// account and an attribute where the file system keeps them; what was left out is said
// once.
void forEachWay(const std::function<void(const WriterWay &, const Lab &, bool withAcl)> &check)
{
    std::string notRun;
    for (const WriterWay &way : kWays) {
        if (way.needsRoot && ::geteuid() != 0) {
            notRun += std::string("\n  ") + way.name + ": needs root to give a file to another account";
            continue;
        }
        SCOPED_TRACE(way.name);
        TempDir dir;
        const Lab lab = way.make(dir);
        if (lab.file.empty()) {
            notRun += std::string("\n  ") + way.name + ": cannot mount a file here";
            continue;
        }
        const std::string acl = aclLettingUserIn(kDaemonId, 6, lab.everyoneBits);
        const bool withAcl = whyNoAclOrAttribute(dir, acl).empty();
        if (withAcl)
            giveAclAndAttribute(lab.file, acl);
        else
            ::chmod(lab.file.c_str(), 0660 | lab.everyoneBits);
        check(way, lab, withAcl);
    }
    if (!notRun.empty())
        std::cout << "[ NOTE     ] ways not tried here:" << notRun << "\n";
}

std::filesystem::path copyFolderOf(const WriterWay &way, const Lab &lab)
{
    return way.copyElsewhere ? lab.temporaryFolder : lab.file.parent_path();
}

std::vector<std::string> safetyCopiesIn(const std::filesystem::path &folder)
{
    std::vector<std::string> copies;
    for (const auto &name : filesIn(folder))
        if (name.find("(being saved") != std::string::npos)
            copies.push_back(name);
    return copies;
}

const std::vector<std::uint8_t> kContents = pattern(64 * 1024, 2);

// The save of kContents as the saver, in the saver's $TMPDIR: 0 saved, 5 stopped because
// the file changed meanwhile, other small numbers for each other way to fail.
int saveAs(const Lab &lab, const WriterWay &way, bool byLibrary = false)
{
    ::setenv("TMPDIR", lab.temporaryFolder.c_str(), 1);
    AtomicFile file(lab.file);
    if (!file.open())
        return 1;
    if (file.writesInPlace() != way.inPlaceAtOpen)
        return 2;
    if (byLibrary)
        writeFileBytes(file.contentsPath(), kContents);
    else if (!file.write(kContents))
        return 3;
    if (file.commit())
        return 0;
    return file.changedMeanwhile() && file.error() == msg::kChangedWhileSaving ? 5 : 4;
}

// The saver's save in a process of its own; its first call numbered `call` that `pick`
// picks waits while `meanwhile` runs here, in the test's process. The save's code; 64 when
// no call was held, 65 when the system holds none (the caller skips), -1 when it did not end.
int runSaveHeld(const Lab &lab, long call, const std::function<bool(int)> &pick, const std::function<void()> &meanwhile,
                const std::function<int()> &save, int failWith = 0)
{
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0)
        return -1;
    const pid_t child = startAs(lab.saver.account, lab.saver.groups, [&] {
        ::close(up[0]);
        ::close(down[1]);
        int code = -1;
        const HeldRead held = runHoldingACall(
            call, pick,
            [&] {
                char c = 1;
                if (::write(up[1], &c, 1) == 1)
                    (void)::read(down[0], &c, 1);
            },
            [&] { code = save(); }, failWith);
        return held == HeldRead::Refused ? 65 : held == HeldRead::NotReached ? 64 : code;
    });
    ::close(up[1]);
    ::close(down[0]);
    char c = 0;
    if (child > 0 && ::read(up[0], &c, 1) == 1) {
        meanwhile();
        (void)::write(down[1], &c, 1);
    }
    ::close(up[0]);
    ::close(down[1]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 126)
        return -1;
    return WEXITSTATUS(status);
}

std::function<bool(int)> isFileAs(const struct stat &file)
{
    return [dev = file.st_dev, ino = file.st_ino](int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino;
    };
}

bool isRegularFile(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool mayRead(uid_t account, std::vector<gid_t> groups, const std::filesystem::path &path)
{
    return runAs(account, groups, [&] {
               const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
               return fd >= 0 && ::close(fd) == 0 ? 0 : 1;
           })
        == 0;
}

} // namespace

TEST(AtomicFileWays, TheFileKeepsItsOwnerGroupModeAclAndAttributes)
{
    forEachWay([](const WriterWay &way, const Lab &lab, bool withAcl) {
        for (const bool byLibrary : {false, true}) {
            SCOPED_TRACE(byLibrary ? "written by a library through contentsPath()" : "written through write()");
            const struct stat before = statOf(lab.file);
            const auto names = filesIn(lab.file.parent_path());
            EXPECT_EQ(runAs(lab.saver.account, lab.saver.groups, [&] { return saveAs(lab, way, byLibrary); }), 0);
            EXPECT_TRUE(readFileBytes(lab.file) == kContents);
            const struct stat after = statOf(lab.file);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino == before.st_ino, way.inPlace);
            if (withAcl)
                expectAclAndAttribute(lab.file, aclLettingUserIn(kDaemonId, 6, lab.everyoneBits));
            EXPECT_EQ(filesIn(lab.file.parent_path()), names) << "nothing is left beside the file";
            EXPECT_TRUE(filesIn(lab.temporaryFolder).empty());
            writeFileBytes(lab.file, pattern(30000, 1));
        }
    });
}

// Held at the holder's sync no copy has a name yet; held at the first byte written into
// the file, the copy is there, whole, and only those may read it who may read the file:
// the file's owner and group and the account its ACL names, not an account of the saver's
// own group nor anyone else.
TEST(AtomicFileWays, TheSafetyCopyIsNamedOnlyWhenWholeAndIsNoWiderThanTheFile)
{
    forEachWay([](const WriterWay &way, const Lab &lab, bool withAcl) {
        if (!way.inPlace)
            return;
        const std::filesystem::path folder = copyFolderOf(way, lab);
        const struct stat file = statOf(lab.file);
        const auto save = [&] { return saveAs(lab, way); };

        int code = runSaveHeld(lab, __NR_fsync, isRegularFile, [&] {
            EXPECT_TRUE(safetyCopiesIn(folder).empty()) << "a copy has its name before it is on the disk";
        }, save);
        if (code == 65)
            GTEST_SKIP() << "the system gives no notice of a thread's calls";
        EXPECT_EQ(code, 0);

        writeFileBytes(lab.file, pattern(30000, 1));
        code = runSaveHeld(lab, __NR_pwrite64, isFileAs(file), [&] {
            ASSERT_EQ(safetyCopiesIn(folder), std::vector<std::string>{"run (being saved).vdt"});
            const auto copy = folder / "run (being saved).vdt";
            EXPECT_TRUE(readFileBytes(copy) == kContents) << "the copy is not whole";
            const struct stat st = statOf(copy);
            EXPECT_EQ(st.st_mode & 07, 0u) << "everyone else may use the copy";
            // With an ACL the group's bits of the mode are its mask; who may read is tried below.
            if (!withAcl) {
                EXPECT_EQ(st.st_mode & 070, st.st_gid == file.st_gid ? 060u : 0u) << "the copy's group is not the file's";
            }
            if (::geteuid() != 0)
                return;
            EXPECT_TRUE(mayRead(file.st_uid, {}, copy)) << "the file's owner may not read the copy";
            EXPECT_EQ(mayRead(kGroupMemberId, {file.st_gid}, copy), st.st_gid == file.st_gid);
            EXPECT_EQ(mayRead(kDaemonId, {}, copy), withAcl);
            EXPECT_FALSE(mayRead(kStrangerId, {}, copy));
            EXPECT_FALSE(mayRead(kStrangerId, {static_cast<gid_t>(lab.saver.account)}, copy))
                << "a member of the saver's own group may read the copy";
        }, save);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(safetyCopiesIn(folder).empty());
    });
}

// A colleague who may not hand the copy to the file's owner gives the owner an ACL entry
// of their own instead; the owner of a file is bound by none of its mask, so a mask that
// lets the group only write leaves the owner's entry as the owner may use the file.
TEST(AtomicFileWays, TheSafetyCopyLetsTheFilesOwnerInWhateverTheFilesMask)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a file of one account that another then copies";
    TempDir dir;
    // Owner rw, the group and its mask write only.
    const std::string acl = aclLettingUserIn(kUnprivilegedId, 2, 0);
    if (const std::string why = whyNoAclOrAttribute(dir, acl); !why.empty())
        GTEST_SKIP() << why;
    const auto folder = makeUnprivilegedFolder(dir.path(), "lab");
    const auto file = folder / "run.vdt";
    writeFileBytes(file, {1, 2, 3});
    giveAclAndAttribute(file, acl);
    const struct stat old = statOf(file);
    const auto copy = folder / "run (being saved).vdt";
    ASSERT_EQ(runUnprivileged([&] {
                  const int fd = ::open(copy.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                  if (fd < 0)
                      return 1;
                  narrowToSafetyCopy(fd, file, old, false);
                  ::close(fd);
                  return 0;
              }),
              0);
    ASSERT_EQ(statOf(copy).st_uid, kUnprivilegedId) << "the copy was given away";
    const std::optional<std::string> copyAcl = attributeOf(copy, kAclName);
    ASSERT_TRUE(copyAcl.has_value()) << "the copy lets the file's owner in by no entry";
    // Entries of 8 bytes behind the 4-byte version: tag, permissions, id.
    std::optional<std::uint16_t> ownerEntry;
    for (std::size_t at = 4; at + 8 <= copyAcl->size(); at += 8) {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>((*copyAcl)[at + i]); };
        const std::uint32_t id = byte(4) | byte(5) << 8 | byte(6) << 16 | static_cast<std::uint32_t>(byte(7)) << 24;
        if ((byte(0) | byte(1) << 8) == 0x02 && id == old.st_uid)
            ownerEntry = static_cast<std::uint16_t>(byte(2) | byte(3) << 8);
    }
    ASSERT_TRUE(ownerEntry.has_value()) << "the copy lets the file's owner in by no entry";
    EXPECT_EQ(*ownerEntry, 6) << "the file's owner may not read and write the copy as the file";
}

namespace {

// Another program's write to the file between the saver's read and the end of the save.
struct OtherWrite {
    const char *what;
    bool overAName; // it makes or replaces a name beside the file (not where one is mounted)
    std::function<void(const std::filesystem::path &)> write;
};
const OtherWrite kOtherWrites[] = {
    {"rewritten in place, its time put back", false,
     [](const std::filesystem::path &file) {
         const struct stat before = statOf(file);
         const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
         const std::vector<std::uint8_t> other(100, 0xEE);
         ASSERT_EQ(writeAllAt(fd, 0, other), 0);
         const timespec times[2] = {before.st_atim, before.st_mtim};
         ::futimens(fd, times);
         ::close(fd);
     }},
    {"appended to", false,
     [](const std::filesystem::path &file) {
         const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
         ASSERT_EQ(::write(fd, "more", 4), 4);
         ::close(fd);
     }},
    {"cut short", false, [](const std::filesystem::path &file) { ASSERT_EQ(::truncate(file.c_str(), 100), 0); }},
    {"replaced by a rename", true,
     [](const std::filesystem::path &file) {
         const auto other = file.parent_path() / "other.vdt";
         writeFileBytes(other, pattern(500, 9));
         ASSERT_EQ(::rename(other.c_str(), file.c_str()), 0);
     }},
    {"given a second name", true,
     [](const std::filesystem::path &file) {
         ASSERT_EQ(::link(file.c_str(), (file.parent_path() / "third.vdt").c_str()), 0);
     }},
};

} // namespace

// The other program (this test's process) writes while the save holds its new contents
// synced and whole, the last moment before the rename, and for a file written in place
// also before the copy took its name: nothing of the save is written over the other
// program's file, and nothing of it is left.
TEST(AtomicFileWays, NothingIsWrittenOverAFileAnotherProgramWroteAfterItWasRead)
{
    for (const OtherWrite &other : kOtherWrites) {
        SCOPED_TRACE(other.what);
        forEachWay([&](const WriterWay &way, const Lab &lab, bool) {
            // No name can be made beside a file mounted on its own, nor by a test without
            // root's rights in a closed folder.
            const bool mounted = !way.inPlaceAtOpen && way.inPlace;
            if (other.overAName && (mounted || (way.copyElsewhere && ::geteuid() != 0)))
                return;
            std::vector<std::uint8_t> written;
            std::vector<std::string> names;
            const int code = runSaveHeld(lab, __NR_fsync, isRegularFile, [&] {
                other.write(lab.file);
                written = readFileBytes(lab.file);
                names = filesIn(lab.file.parent_path());
                std::erase_if(names, [](const std::string &name) { return name.starts_with(".run.vdt."); });
            }, [&] { return saveAs(lab, way); });
            if (code == 65)
                GTEST_SKIP() << "the system gives no notice of a thread's calls";
            EXPECT_EQ(code, 5);
            EXPECT_TRUE(readFileBytes(lab.file) == written) << "the other program's write was undone";
            EXPECT_EQ(filesIn(lab.file.parent_path()), names);
            EXPECT_TRUE(filesIn(lab.temporaryFolder).empty());
        });
    }
}

// Under a file size limit the save's write fails with the system's reason, whichever way
// it goes, and the file stays byte for byte with nothing beside it.
TEST(AtomicFileWays, EveryFailedByteIsSeen)
{
    forEachWay([](const WriterWay &way, const Lab &lab, bool) {
        const auto before = readFileBytes(lab.file);
        const auto names = filesIn(lab.file.parent_path());
        EXPECT_EQ(runAs(lab.saver.account, lab.saver.groups, [&] {
                      ::setenv("TMPDIR", lab.temporaryFolder.c_str(), 1);
                      AtomicFile file(lab.file);
                      if (!file.open() || file.writesInPlace() != way.inPlaceAtOpen)
                          return 1;
                      FileSizeLimit limit(16384);
                      if (file.write(kContents))
                          return 2;
                      return file.errorCode() == EFBIG && file.error() == std::strerror(EFBIG) ? 0 : 3;
                  }),
                  0);
        EXPECT_TRUE(readFileBytes(lab.file) == before);
        EXPECT_EQ(filesIn(lab.file.parent_path()), names);
        EXPECT_TRUE(filesIn(lab.temporaryFolder).empty());
    });
}
