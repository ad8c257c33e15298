#include "common/atomic_file.h"
#include "common/byte_digest.h"
#include "common/file_as_read.h"
#include "common/file_messages.h"
#include "common/text.h"
#include "saved_file_checks.h"
#include "support/file_size_limit.h"
#include "support/full_disk.h"
#include "support/held_read.h"
#include "support/other_program.h"
#include "support/read_only_folder.h"
#include "support/scratch_folder.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// Writes the bytes through an AtomicFile and commits: 0 when all went well.
int writeThrough(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes)
{
    AtomicFile file(path);
    if (!file.open())
        return 1;
    if (!file.write(bytes))
        return 2;
    return file.commit() ? 0 : 3;
}

// A file everyone may write, holding {1, 2, 3}, in dir's folder "shared", which is closed
// to new files: a save can only rewrite it in place. The caller opens the folder again
// (0755) before dir removes it.
std::filesystem::path everyonesFileInClosedFolder(const TempDir &dir, const char *name)
{
    ::chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directory(dir.file("shared"));
    const auto path = dir.file("shared") / name;
    writeFileBytes(path, {1, 2, 3});
    ::chmod(path.c_str(), 0666);
    ::chmod(dir.file("shared").c_str(), 0555);
    return path;
}

// A folder like /tmp, "drop": everyone may make files in it, and remove only their own.
std::filesystem::path stickyFolderIn(const TempDir &dir)
{
    openToEveryone(dir.path());
    const auto folder = dir.file("drop");
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 01777);
    return folder;
}

} // namespace

TEST(AtomicFile, ReplacesTheTargetOnlyOnCommit)
{
    TempDir dir;
    const auto target = dir.file("readings.vdt");
    writeFileBytes(target, {1, 2, 3});
    const std::vector<std::uint8_t> data = {9, 9, 9, 9};
    {
        AtomicFile file(target);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write(data));
        EXPECT_EQ(readFileBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
        // destroyed without commit: the target stays, the temporary goes
    }
    EXPECT_EQ(readFileBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    AtomicFile file(target);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(data));
    const std::vector<std::uint8_t> patch = {5};
    ASSERT_TRUE(file.writeAt(1, patch));
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readFileBytes(target), (std::vector<std::uint8_t>{9, 5, 9, 9}));
}

TEST(AtomicFile, WritingBackEarlyLeavesTheTargetAloneUntilCommit)
{
    TempDir dir;
    const auto target = dir.file("export.csv");
    writeFileBytes(target, {1, 2, 3});
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "rewritten in place" : "replaced");
        if (inPlace)
            std::filesystem::create_hard_link(target, dir.file("link.csv"));
        const std::vector<std::uint8_t> before = readFileBytes(target);
        AtomicFile file(target);
        file.startWriteBack(); // before open: nothing to do
        ASSERT_TRUE(file.open());
        EXPECT_EQ(file.writesInPlace(), inPlace);
        const std::vector<std::uint8_t> first(300000, 7);
        ASSERT_TRUE(file.write(first));
        file.startWriteBack();
        EXPECT_EQ(readFileBytes(target), before);
        // Bytes already handed over may still change, and more may follow.
        ASSERT_TRUE(file.writeAt(5, std::vector<std::uint8_t>{1}));
        ASSERT_TRUE(file.write(std::vector<std::uint8_t>{8, 8}));
        file.startWriteBack();
        ASSERT_TRUE(file.commit());
        std::vector<std::uint8_t> expected = first;
        expected[5] = 1;
        expected.insert(expected.end(), {8, 8});
        EXPECT_EQ(readFileBytes(target), expected);
    }
}

TEST(AtomicFile, FailsCleanlyInAMissingFolder)
{
    TempDir dir;
    AtomicFile file(dir.file("no-such-folder/x.vdt"));
    EXPECT_FALSE(file.open());
    EXPECT_FALSE(file.error().empty());
}

TEST(AtomicFile, SameFileIsDecidedByIdentity)
{
    TempDir dir;
    const auto a = dir.file("a.vdt");
    writeFileBytes(a, {1});
    std::filesystem::create_symlink(a, dir.file("link.vdt"));
    EXPECT_TRUE(isSameFile(a, dir.path() / "." / "a.vdt"));
    EXPECT_TRUE(isSameFile(a, dir.file("link.vdt")));
    writeFileBytes(dir.file("b.vdt"), {1});
    EXPECT_FALSE(isSameFile(a, dir.file("b.vdt")));
    EXPECT_FALSE(isSameFile(a, dir.file("missing.vdt")));
}

TEST(AtomicFile, WritesThroughSymbolicLinksAndKeepsTheMode)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("real"));
    const auto real = dir.file("real/run.vdt");
    writeFileBytes(real, {1, 2, 3});
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink("real/run.vdt", dir.file("link.vdt"));
    std::filesystem::create_symlink(dir.file("link.vdt"), dir.file("link2.vdt"));

    ASSERT_EQ(writeThrough(dir.file("link2.vdt"), {7, 7}), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.vdt")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link2.vdt")));
    EXPECT_EQ(readFileBytes(real), (std::vector<std::uint8_t>{7, 7}));
    EXPECT_EQ(modeOf(real), 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("real")), {}), 1);
}

TEST(AtomicFile, HardLinkedFileStaysOneFile)
{
    TempDir dir;
    const auto a = dir.file("a.vdt");
    writeFileBytes(a, {1, 2, 3, 4, 5});
    std::filesystem::create_hard_link(a, dir.file("b.vdt"));

    AtomicFile file(a);
    ASSERT_TRUE(file.open());
    EXPECT_TRUE(file.writesInPlace());
    ASSERT_TRUE(file.write(std::vector<std::uint8_t>{9, 9}));
    EXPECT_EQ(readFileBytes(a), (std::vector<std::uint8_t>{1, 2, 3, 4, 5})) << "nothing changes before commit";
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readFileBytes(a), (std::vector<std::uint8_t>{9, 9}));
    EXPECT_EQ(readFileBytes(dir.file("b.vdt")), (std::vector<std::uint8_t>{9, 9}));
    EXPECT_TRUE(isSameFile(a, dir.file("b.vdt")));
}

TEST(AtomicFile, WritableFileInAFolderClosedToNewFilesIsRewrittenInPlace)
{
    TempDir dir;
    const auto path = everyonesFileInClosedFolder(dir, "run.vdt");

    const int result = runUnprivileged([&] {
        AtomicFile file(path);
        if (!file.open())
            return 1;
        if (!file.writesInPlace())
            return 2;
        const std::vector<std::uint8_t> bytes = {4, 5};
        if (!file.write(bytes) || !file.writeAt(3, bytes))
            return 3;
        return file.commit() ? 0 : 4;
    });
    ::chmod(dir.file("shared").c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{4, 5, 0, 4, 5}));

    // A file the user may not write stays refused, with the system's reason.
    ::chmod(path.c_str(), 0444);
    ::chmod(dir.file("shared").c_str(), 0555);
    const int refused = runUnprivileged([&] {
        AtomicFile file(path);
        return file.open() || file.error().empty() ? 1 : 0;
    });
    ::chmod(dir.file("shared").c_str(), 0755);
    EXPECT_EQ(refused, 0);
}

// In the user's own folder a new file could take the read-only one's name: it must not.
TEST(AtomicFile, AReadOnlyFileInTheUsersOwnFolderIsNotReplaced)
{
    TempDir dir;
    const auto mine = makeUnprivilegedFolder(dir.path(), "mine");
    const auto path = mine / "run.vdt";
    writeFileBytes(path, {1, 2, 3});
    ASSERT_TRUE(makeUnprivilegedReadOnly(path));

    const int result = runUnprivileged([&] {
        AtomicFile file(path);
        if (file.open())
            return 1;
        return file.errorCode() == EACCES && !file.error().empty() ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mine), {}), 1);
}

// Contents for the owner only (a users file) stay the owner's on every path a save can
// take, the rewrite in place included. The save runs as a normal user: root could make a
// new file in the closed folder and never take the path in place.
TEST(AtomicFile, OwnerOnlyContentsAreOwnerOnlyAfterARewriteInPlace)
{
    const struct {
        const char *what;
        // Makes the file take the rewrite in place; what it returns lives until the save is done.
        std::function<std::shared_ptr<void>(const std::filesystem::path &, const std::filesystem::path &)> prepare;
    } cases[] = {
        {"second hard link",
         [](const std::filesystem::path &folder, const std::filesystem::path &path) {
             std::filesystem::create_hard_link(path, folder / "other.vdu");
             return std::shared_ptr<void>();
         }},
        {"folder closed to new files",
         [](const std::filesystem::path &folder, const std::filesystem::path &) {
             return std::shared_ptr<void>(std::make_shared<ReadOnlyFolder>(folder));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const auto folder = makeUnprivilegedFolder(dir.path(), "shared");
        const auto path = folder / "staff.vdu";
        writeFileBytes(path, {1, 2, 3});
        ASSERT_TRUE(handToUnprivileged(path));
        ::chmod(path.c_str(), 0644);
        int result = -1;
        {
            const auto held = c.prepare(folder, path);
            result = runUnprivileged([&] {
                AtomicFile file(path);
                file.setOwnerOnly();
                if (!file.open())
                    return 1;
                if (!file.writesInPlace())
                    return 2;
                if (!file.write(std::vector<std::uint8_t>{7, 7}))
                    return 3;
                return file.commit() ? 0 : 4;
            });
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{7, 7}));
        EXPECT_EQ(modeOf(path), 0600u);
    }
}

// Another user's file that this user may write but not narrow is left as it was: its
// mode would show the new contents to everyone.
TEST(AtomicFile, OwnerOnlyRewriteOfAnotherUsersFileIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a second user to own the file";
    TempDir dir;
    const auto path = everyonesFileInClosedFolder(dir, "staff.vdu");
    const int result = runUnprivileged([&] {
        AtomicFile file(path);
        file.setOwnerOnly();
        if (!file.open() || !file.writesInPlace() || !file.write(std::vector<std::uint8_t>{7, 7}))
            return 1;
        if (file.commit())
            return 2;
        // What happened and what the user can do, not a bare "Operation not permitted".
        return file.errorCode() == EPERM && file.error() == msg::kOwnerOnlyNeedsOwner ? 0 : 3;
    });
    ::chmod(dir.file("shared").c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(modeOf(path), 0666u);
}

namespace {

struct timespec modifiedAt(const std::filesystem::path &path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim;
}

enum class Room { FullDisk, FileSizeLimit };

// A file rewritten in place (it has a second name, or its folder takes no new file) where
// its new contents find no room: the save fails with the system's reason and the file keeps
// every old byte, its size and its time. Contents no longer than the old ones need no room
// and are written, the file cut to their size. The saves run as a normal user, who cannot
// make a new file in the closed folder.
// setRoom(false) gives the room back, setRoom(true) takes it; true when that worked.
void rewriteInPlaceWithoutRoom(Room room, const std::filesystem::path &root, const std::function<bool(bool)> &setRoom)
{
    const int expectedError = room == Room::FullDisk ? ENOSPC : EFBIG;
    const std::vector<std::uint8_t> old = pattern(10000, 1);
    const std::vector<std::uint8_t> longer = pattern(40000, 2);
    const std::vector<std::uint8_t> shorter = pattern(3000, 3);
    for (const bool secondName : {true, false}) {
        SCOPED_TRACE(secondName ? "second name" : "closed folder");
        ASSERT_TRUE(setRoom(false));
        const auto folder = root / (secondName ? "linked" : "closed");
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0777);
        const auto path = folder / "run.vdt";
        writeFileBytes(path, old);
        ASSERT_TRUE(handToUnprivileged(path));
        if (secondName)
            std::filesystem::create_hard_link(path, folder / "second.vdt");
        else
            ::chmod(folder.c_str(), 0555);
        ASSERT_TRUE(setRoom(true));
        const struct timespec before = modifiedAt(path);

        const auto rewrite = [&](const std::vector<std::uint8_t> &bytes, int error) {
            return runUnprivileged([&] {
                AtomicFile file(path);
                if (!file.open() || !file.writesInPlace())
                    return 1;
                // Contents past a file size limit fail as they are written, those a full
                // disk has no room for when the room is reserved.
                if (file.write(bytes) && file.commit())
                    return error == 0 ? 0 : 2;
                return file.errorCode() == error && file.error() == std::strerror(error) ? 0 : 3;
            });
        };
        EXPECT_EQ(rewrite(longer, expectedError), 0);
        EXPECT_EQ(readFileBytes(path), old);
        const struct timespec after = modifiedAt(path);
        EXPECT_TRUE(after.tv_sec == before.tv_sec && after.tv_nsec == before.tv_nsec) << "the file looks written";

        EXPECT_EQ(rewrite(shorter, 0), 0);
        EXPECT_EQ(readFileBytes(path), shorter);
        if (secondName) {
            EXPECT_TRUE(isSameFile(path, folder / "second.vdt"));
        }
        ::chmod(folder.c_str(), 0755);
    }
}

} // namespace

TEST(AtomicFile, ARewriteInPlaceOnAFullDiskLeavesTheFileAsItWas)
{
    TempDir dir;
    openToEveryone(dir.path());
    FullDisk disk(dir.file("disk"), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no full disk to write on: " << disk.whyNot();
    rewriteInPlaceWithoutRoom(Room::FullDisk, disk.path(), [&](bool full) {
        disk.empty();
        return !full || disk.fill();
    });
}

TEST(AtomicFile, ARewriteInPlaceOverTheFileSizeLimitLeavesTheFileAsItWas)
{
    TempDir dir;
    openToEveryone(dir.path());
    std::optional<FileSizeLimit> limit;
    rewriteInPlaceWithoutRoom(Room::FileSizeLimit, dir.path(), [&](bool full) {
        limit.reset();
        if (full)
            limit.emplace(16384);
        return true;
    });
}

// The limit holds for every byte past it, also where the file is already longer: a
// rewrite in place of a shorter image that still reaches past it fails before its first
// byte, with the file as it was.
TEST(AtomicFile, ARewriteInPlaceReachingPastTheFileSizeLimitLeavesALongerFileAsItWas)
{
    TempDir dir;
    const auto path = dir.file("run.vdt");
    const std::vector<std::uint8_t> old = pattern(40000, 1);
    writeFileBytes(path, old);
    std::filesystem::create_hard_link(path, dir.file("second.vdt"));
    AtomicFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.writesInPlace());
    ASSERT_TRUE(file.write(pattern(30000, 2)));
    {
        FileSizeLimit limit(16384);
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(file.errorCode(), EFBIG);
    EXPECT_EQ(readFileBytes(path), old);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"run.vdt", "second.vdt"}));
}

// A library that names its output file itself writes a file rewritten in place through a
// scratch file, which commit() copies in and which goes, as it does when nothing is committed.
TEST(AtomicFile, ContentsWrittenByAnotherWriterReachAFileRewrittenInPlace)
{
    TempDir dir;
    const auto path = dir.file("book.xlsx");
    writeFileBytes(path, pattern(5000, 1));
    std::filesystem::create_hard_link(path, dir.file("second.xlsx"));
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "given up");
        std::filesystem::path scratch;
        {
            AtomicFile file(path);
            ASSERT_TRUE(file.open());
            scratch = file.contentsPath();
            ASSERT_FALSE(scratch.empty());
            EXPECT_NE(scratch.parent_path(), dir.path());
            writeFileBytes(scratch, pattern(7000, 2));
            if (commit) {
                ASSERT_TRUE(file.commit());
            }
        }
        EXPECT_FALSE(std::filesystem::exists(scratch));
        EXPECT_EQ(readFileBytes(dir.file("second.xlsx")), commit ? pattern(7000, 2) : pattern(5000, 1));
    }
}

// A writer that stopped before its end keeps what it wrote under another name: the target
// stays as it was, a file that has the name is never replaced, and the kept file has the
// mode the target would have had. Contents of a rewrite in place (held in memory, or in a
// scratch file in another folder) are copied over.
TEST(AtomicFile, ContentsKeptUnderAnotherNameLeaveTheTargetAndNeverReplaceAFile)
{
    TempDir dir;
    for (const bool secondName : {false, true}) {
        for (const bool scratch : {false, true}) {
            SCOPED_TRACE(std::string(secondName ? "second name" : "own name") + (scratch ? ", scratch file" : ""));
            const auto path = dir.file("run.vdt");
            const auto kept = dir.file("run (kept).vdt");
            const auto taken = dir.file("taken.vdt");
            writeFileBytes(path, pattern(3000, 1));
            ::chmod(path.c_str(), 0640);
            writeFileBytes(taken, {7});
            if (secondName)
                std::filesystem::create_hard_link(path, dir.file("second.vdt"));

            AtomicFile file(path);
            ASSERT_TRUE(file.open());
            EXPECT_EQ(file.writesInPlace(), secondName);
            if (scratch)
                writeFileBytes(file.contentsPath(), pattern(5000, 2));
            else
                ASSERT_TRUE(file.write(pattern(5000, 2)));
            EXPECT_EQ(file.keepContentsAs(taken), EEXIST);
            EXPECT_EQ(readFileBytes(taken), std::vector<std::uint8_t>{7});
            EXPECT_EQ(file.keepContentsAs(kept), 0);
            EXPECT_EQ(readFileBytes(kept), pattern(5000, 2));
            EXPECT_EQ(modeOf(kept), 0640u);
            EXPECT_EQ(readFileBytes(path), pattern(3000, 1));
            EXPECT_FALSE(file.commit()) << "nothing is left to commit";
            EXPECT_EQ(readFileBytes(path), pattern(3000, 1));
            std::vector<std::string> expected{"run (kept).vdt", "run.vdt", "taken.vdt"};
            if (secondName)
                expected.insert(expected.begin() + 2, "second.vdt");
            EXPECT_EQ(filesIn(dir.path()), expected) << "no temporary file is left";
            for (const auto &name : filesIn(dir.path()))
                std::filesystem::remove(dir.file(name));
        }
    }
}

namespace {

// Who saves the lab's shared file, and whether a new file can take its place: only one
// that can be given the old file's owner and group.
struct SharedFileSaver {
    const char *who;
    uid_t account;
    std::vector<gid_t> groups;
    bool renames;
};
const SharedFileSaver kSharedFileSavers[] = {
    {"its owner, in the file's group", kOtherAccountId, {kSharedGroupId}, true},
    {"another member of the file's group", kUnprivilegedId, {kSharedGroupId}, false},
    {"root", 0, {}, true},
};

// The lab's shared file "lab.vdt", holding {1, 2, 3}: in a folder everyone may write (no
// setgid), owned by the other account and the shared group, mode 0664.
std::filesystem::path sharedLabFile(const TempDir &dir)
{
    openToEveryone(dir.path());
    const auto folder = dir.file("lab");
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0777);
    const auto path = folder / "lab.vdt";
    writeFileBytes(path, {1, 2, 3});
    ::chown(path.c_str(), kOtherAccountId, kSharedGroupId);
    ::chmod(path.c_str(), 0664);
    return path;
}

// Each saver saves the shared file (made by `prepare`, which may add to it) with new
// contents; the file keeps its owner, group and mode, and its owner may still write it.
// `check` looks at what else the file kept.
void saveTheSharedFileAsEachAccount(const std::function<void(const std::filesystem::path &)> &prepare,
                                    const std::function<void(const std::filesystem::path &)> &check)
{
    for (const auto &saver : kSharedFileSavers) {
        SCOPED_TRACE(saver.who);
        TempDir dir;
        const auto path = sharedLabFile(dir);
        prepare(path);
        const ino_t before = statOf(path).st_ino;
        EXPECT_EQ(runAs(saver.account, saver.groups, [&] { return writeThrough(path, {7, 7, 7, 7}); }), 0);
        EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{7, 7, 7, 7}));
        const struct stat after = statOf(path);
        EXPECT_EQ(after.st_uid, kOtherAccountId);
        EXPECT_EQ(after.st_gid, kSharedGroupId);
        EXPECT_EQ(after.st_mode & 07777, 0664u);
        EXPECT_EQ(after.st_ino != before, saver.renames) << "a new file takes the name only where it can be the same";
        EXPECT_EQ(filesIn(path.parent_path()), std::vector<std::string>{"lab.vdt"});
        check(path);
        EXPECT_EQ(runAs(kOtherAccountId, {}, [&] {
                      const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
                      return fd >= 0 && ::close(fd) == 0 ? 0 : 1;
                  }),
                  0)
            << "the owner may write its file";
    }
}

} // namespace

// A file shared in a lab folder stays its owner's and its group's, whoever saves it: a save
// that cannot give a new file the owner (the saver is not root) writes the file in place.
TEST(AtomicFile, ASharedFileKeepsItsOwnerGroupAndModeWhoeverSavesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another account";
    saveTheSharedFileAsEachAccount([](const std::filesystem::path &) {}, [](const std::filesystem::path &) {});
}

TEST(AtomicFile, ASharedFileKeepsItsAclAndAttributesWhoeverSavesIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another account";
    const std::string acl = aclLettingUserWrite(kDaemonId);
    if (const std::string why = whyNoAclOrAttribute(TempDir(), acl); !why.empty())
        GTEST_SKIP() << why;
    saveTheSharedFileAsEachAccount([&](const std::filesystem::path &path) { giveAclAndAttribute(path, acl); },
                                   [&](const std::filesystem::path &path) { expectAclAndAttribute(path, acl); });
}

// The same for the saver's own file, which a new file replaces, under any account.
TEST(AtomicFile, TheSaversOwnFileKeepsItsAclAndAttributesThroughTheRename)
{
    TempDir dir;
    const std::string acl = aclLettingUserWrite(kDaemonId);
    if (const std::string why = whyNoAclOrAttribute(dir, acl); !why.empty())
        GTEST_SKIP() << why;
    const auto path = dir.file("run.vdt");
    writeFileBytes(path, {1, 2, 3});
    giveAclAndAttribute(path, acl);
    const ino_t before = statOf(path).st_ino;
    ASSERT_EQ(writeThrough(path, {4, 5}), 0);
    EXPECT_NE(statOf(path).st_ino, before);
    EXPECT_EQ(modeOf(path), 0664u);
    expectAclAndAttribute(path, acl);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"run.vdt"});
}

// In a folder like /tmp (sticky, everyone may write) a user may not rename over another
// account's file, which the user may still write: it is written in place.
TEST(AtomicFile, AnotherAccountsWritableFileInAStickyFolderIsSaved)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another account";
    TempDir dir;
    const auto folder = stickyFolderIn(dir);
    const auto path = folder / "run.vdt";
    writeFileBytes(path, {1, 2, 3});
    ::chown(path.c_str(), kOtherAccountId, kOtherAccountId);
    ::chmod(path.c_str(), 0666);

    EXPECT_EQ(runUnprivileged([&] { return writeThrough(path, {4, 5, 6, 7}); }), 0);
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{4, 5, 6, 7}));
    EXPECT_EQ(statOf(path).st_uid, kOtherAccountId);
    EXPECT_EQ(modeOf(path), 0666u);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"run.vdt"});
}

// A rename the folder refuses at commit (here over a file mounted on the name) leads to a
// rewrite in place, as a temporary file that cannot be made does.
TEST(AtomicFile, AFileTheFolderWillNotRenameOverIsWrittenInPlace)
{
    TempDir dir;
    const auto path = dir.file("mounted.vdt");
    const auto source = dir.file("source.vdt");
    writeFileBytes(path, {1, 2, 3});
    writeFileBytes(source, {9, 9});
    if (::mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot mount a file over another here (" << std::strerror(errno) << ")";
    const int result = writeThrough(path, {4, 5, 6, 7});
    const auto shown = readFileBytes(path);
    ::umount2(path.c_str(), MNT_DETACH);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(shown, (std::vector<std::uint8_t>{4, 5, 6, 7}));
    EXPECT_EQ(readFileBytes(source), (std::vector<std::uint8_t>{4, 5, 6, 7}));
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"mounted.vdt", "source.vdt"}));
}

// Links that never end name no file: the save is refused with the system's reason, and
// both links stay.
TEST(AtomicFile, ALoopOfSymbolicLinksIsRefused)
{
    TempDir dir;
    std::filesystem::create_symlink("b.vdt", dir.file("a.vdt"));
    std::filesystem::create_symlink("a.vdt", dir.file("b.vdt"));
    AtomicFile file(dir.file("a.vdt"));
    EXPECT_FALSE(file.open());
    EXPECT_EQ(file.errorCode(), ELOOP);
    EXPECT_EQ(file.error(), std::strerror(ELOOP));
    std::string error;
    EXPECT_FALSE(writeWholeFile(dir.file("b.vdt"), std::vector<std::uint8_t>{1}, error));
    EXPECT_EQ(error, std::strerror(ELOOP));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("a.vdt")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("b.vdt")));
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a.vdt", "b.vdt"}));
}

// A name near the longest the folder takes still gets a temporary file of its own, new or
// replacing, and so the rename.
TEST(AtomicFile, ANameNearTheLongestAllowedIsSavedThroughATemporaryFile)
{
    TempDir dir;
    for (const std::size_t length : {247u, 248u, 255u}) {
        for (const bool exists : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (exists ? " bytes, replaced" : " bytes, new"));
            // Two-byte characters, so that a cut name would show a broken one.
            std::string name = std::string(length % 2 ? 1 : 2, 'r') + ".vdt";
            while (name.size() < length)
                name.insert(0, "\xC3\xA9");
            const auto path = dir.file(name);
            if (exists)
                writeFileBytes(path, {1, 2, 3});
            AtomicFile file(path);
            ASSERT_TRUE(file.open()) << file.error();
            EXPECT_FALSE(file.writesInPlace());
            ASSERT_TRUE(file.write(std::vector<std::uint8_t>{4, 5}));
            ASSERT_TRUE(file.commit()) << file.error();
            EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{4, 5}));
            EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{name});
            std::filesystem::remove(path);
        }
    }
}

// A program the user starts while a save is under way (a viewer, a printer command) does not
// get the temporary file.
TEST(AtomicFile, AProgramStartedDuringASaveDoesNotHoldItsTemporaryFile)
{
    TempDir dir;
    AtomicFile file(dir.file("run.vdt"));
    ASSERT_TRUE(file.open());
    ASSERT_FALSE(file.temporaryPath().empty());
    EXPECT_EQ(runOtherProgram("ls -l /proc/$$/fd/ | grep -qF " + shellQuoted(file.temporaryPath().filename().string())
                              + " && exit 1 || exit 0"),
              0);
}

// After the rename the folder is put on the disk, so that a power cut then cannot bring
// the old file back. Seen in the system calls of a real save.
TEST(AtomicFile, TheFolderIsSyncedAfterTheRename)
{
    TempDir dir;
    const auto path = dir.file("run.vdt");
    writeFileBytes(path, {1, 2, 3});
    if (runOtherProgram("strace -qq -o /dev/null true 2>/dev/null") != 0)
        GTEST_SKIP() << "no system call tracer here (strace, and the right to trace)";
    const auto trace = dir.file("trace");
    // The leak checker of a build with sanitizers cannot work under the tracer.
    ASSERT_EQ(runOtherProgram("printf new | ASAN_OPTIONS=detect_leaks=0 strace -qq -f -y "
                              "-e trace=rename,renameat,renameat2,fsync -o "
                              + shellQuoted(trace.string()) + " " + WRITE_THROUGH + " " + shellQuoted(path.string())),
              0);
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    std::ifstream in(trace);
    std::string line;
    bool renamed = false, folderSynced = false;
    while (std::getline(in, line)) {
        if (line.find("rename") != std::string::npos && line.find("= 0") != std::string::npos)
            renamed = true;
        else if (renamed && line.find("fsync(") != std::string::npos
                 && line.find("<" + std::filesystem::canonical(dir.path()).string() + ">") != std::string::npos
                 && line.find("= 0") != std::string::npos)
            folderSynced = true;
    }
    EXPECT_TRUE(renamed);
    EXPECT_TRUE(folderSynced) << "no fsync of the folder after the rename in:\n" << [&] {
        std::ifstream again(trace);
        return std::string(std::istreambuf_iterator<char>(again), {});
    }();
}

namespace {

enum class InPlaceCause { SecondName, ClosedFolder };

// The name and place of the copy a rewrite in place keeps of run.vdt.
std::filesystem::path keptCopy(InPlaceCause cause, const std::filesystem::path &folder,
                               const std::filesystem::path &temporaryFolder)
{
    return (cause == InPlaceCause::SecondName ? folder : temporaryFolder) / "run (being saved).vdt";
}

} // namespace

// A crash while a file is rewritten in place leaves the file part new, part old; a whole
// copy of the new contents is on the disk beside it, or in the temporary folder where the
// file's folder takes no new file, until the file is synced. A rewrite that ends leaves no
// copy. The writer runs as a normal user in a process of its own, killed at the first new
// byte it puts in the file.
TEST(AtomicFile, ACrashDuringARewriteInPlaceLeavesTheNewContentsWhole)
{
    constexpr std::size_t kSize = 16 * 1024 * 1024;
    const std::vector<std::uint8_t> old = pattern(kSize, 1);
    const std::vector<std::uint8_t> contents = pattern(kSize, 2);
    for (const auto cause : {InPlaceCause::SecondName, InPlaceCause::ClosedFolder}) {
        SCOPED_TRACE(cause == InPlaceCause::SecondName ? "second name" : "folder closed to new files");
        TempDir dir;
        const auto folder = makeUnprivilegedFolder(dir.path(), "lab");
        const auto temporaryFolder = makeUnprivilegedFolder(dir.path(), "tmp");
        const auto path = folder / "run.vdt";
        writeFileBytes(path, old);
        // Where the test is not root it writes as itself, and its file is its own already.
        ASSERT_TRUE(::geteuid() != 0 || handToUnprivileged(path));
        std::optional<ReadOnlyFolder> closed;
        if (cause == InPlaceCause::SecondName)
            std::filesystem::create_hard_link(path, folder / "second.vdt");
        else
            closed.emplace(folder);

        const auto rewrite = [&] {
            ::setenv("TMPDIR", temporaryFolder.c_str(), 1);
            AtomicFile file(path);
            if (!file.open() || !file.writesInPlace() || !file.write(contents))
                return 1;
            return file.commit() ? 0 : 2;
        };
        const pid_t writer = startAs(kUnprivilegedId, {}, rewrite);
        ASSERT_GE(writer, 0);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::uint8_t first = old[0];
        int status = 0;
        while (first == old[0] && ::waitpid(writer, &status, WNOHANG) == 0)
            ::pread(fd, &first, 1, 0);
        ::close(fd);
        ASSERT_EQ(::kill(writer, SIGKILL), 0) << "the rewrite ended before it could be stopped";
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status));
        const auto copy = keptCopy(cause, folder, temporaryFolder);
        EXPECT_TRUE(readFileBytes(copy) == contents) << "no whole copy of the new contents at " << copy;
        std::filesystem::remove(copy);

        EXPECT_EQ(runUnprivileged(rewrite), 0);
        EXPECT_TRUE(readFileBytes(path) == contents);
        EXPECT_FALSE(std::filesystem::exists(copy)) << "the copy stays after the file was synced";
        EXPECT_TRUE(filesIn(temporaryFolder).empty());
    }
}

// In a folder like /tmp (sticky, everyone may write) anyone may put a link at the name a
// user then saves to: only a link of the saver's own or of the folder's owner is followed,
// as the system follows links there; another account's is refused with the system's
// reason, and the file it leads to is not written.
TEST(AtomicFile, ALinkAnotherAccountPutInAStickyFolderIsNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a link to another account";
    TempDir dir;
    const auto drop = stickyFolderIn(dir);
    const auto mine = makeUnprivilegedFolder(dir.path(), "mine") / "private.vdt";
    const struct {
        const char *whose;
        uid_t owner;
        bool followed;
    } links[] = {
        {"the saver's own link", kUnprivilegedId, true},
        {"the folder owner's link", 0, true},
        {"another account's link", kOtherAccountId, false},
    };
    for (const auto &l : links) {
        SCOPED_TRACE(l.whose);
        writeFileBytes(mine, {1, 2, 3});
        ASSERT_TRUE(handToUnprivileged(mine));
        const auto link = drop / "run.vdt";
        std::filesystem::create_symlink(mine, link);
        ASSERT_EQ(::lchown(link.c_str(), l.owner, l.owner), 0);
        const int result = runUnprivileged([&] {
            AtomicFile file(link);
            if (!file.open())
                return file.errorCode() == EACCES && file.error() == std::strerror(EACCES) ? 1 : 2;
            return file.write(std::vector<std::uint8_t>{7}) && file.commit() ? 0 : 3;
        });
        EXPECT_EQ(result, l.followed ? 0 : 1);
        const std::vector<std::uint8_t> expected = l.followed ? std::vector<std::uint8_t>{7} : std::vector<std::uint8_t>{1, 2, 3};
        EXPECT_EQ(readFileBytes(mine), expected);
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(filesIn(drop), std::vector<std::string>{"run.vdt"});
        std::filesystem::remove(link);
    }
}

// A library writes the whole contents by a name (a workbook, a PDF). In a folder everyone
// may write, another account can put a link to the saver's private file in place of the
// save's hidden file: the library still writes into the save's own file, the private file
// stays as it was, and the link never takes the file's name.
TEST(AtomicFile, ALibraryWritesIntoTheSavesOwnFileWhateverIsPutAtItsName)
{
    TempDir dir;
    openToEveryone(dir.path());
    const auto shared = dir.file("shared");
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 0777);
    const auto target = shared / "run.xlsx";
    const auto secret = dir.file("private.vdu");
    writeFileBytes(target, {1, 2, 3});
    writeFileBytes(secret, {4, 5, 6});

    AtomicFile file(target);
    ASSERT_TRUE(file.open());
    const auto hidden = file.temporaryPath();
    ASSERT_EQ(runAs(kOtherAccountId, {}, [&] {
                  return ::unlink(hidden.c_str()) == 0 && ::symlink(secret.c_str(), hidden.c_str()) == 0 ? 0 : 1;
              }),
              0);
    writeFileBytes(file.contentsPath(), pattern(5000, 2));
    EXPECT_EQ(readFileBytes(secret), (std::vector<std::uint8_t>{4, 5, 6}));
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.error(), msg::kTemporaryReplaced);
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(readFileBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(readFileBytes(secret), (std::vector<std::uint8_t>{4, 5, 6}));
}

// Copies an earlier save left (the program stopped twice) stay, and the new one takes a
// number above theirs, so that the highest number is always the newest.
TEST(AtomicFile, TheNewestSafetyCopyHasTheHighestNumber)
{
    TempDir dir;
    const auto path = dir.file("run.vdt");
    writeFileBytes(path, pattern(3000, 1));
    std::filesystem::create_hard_link(path, dir.file("second.vdt"));
    writeFileBytes(dir.file("run (being saved).vdt"), {1});
    writeFileBytes(dir.file("run (being saved 3).vdt"), {3});
    const struct stat file = statOf(path);
    bool saved = false;
    std::vector<std::string> whileWritten;
    const HeldRead held = runHoldingACall(
        __NR_pwrite64,
        [&](int fd) {
            struct stat st {};
            return ::fstat(fd, &st) == 0 && st.st_ino == file.st_ino && st.st_dev == file.st_dev;
        },
        [&] { whileWritten = filesIn(dir.path()); },
        [&] { saved = writeThrough(path, pattern(4000, 2)) == 0; });
    if (held == HeldRead::Refused)
        GTEST_SKIP() << "the system gives no notice of a thread's calls";
    EXPECT_EQ(held, HeldRead::Held);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(std::find(whileWritten.begin(), whileWritten.end(), "run (being saved 4).vdt") != whileWritten.end())
        << "the copies while the file was written: " << ::testing::PrintToString(whileWritten);
    EXPECT_EQ(filesIn(dir.path()),
              (std::vector<std::string>{"run (being saved 3).vdt", "run (being saved).vdt", "run.vdt", "second.vdt"}));
    EXPECT_EQ(readFileBytes(dir.file("run (being saved).vdt")), std::vector<std::uint8_t>{1});
}

// A file that can only be written in place, where neither its folder nor the temporary
// folder takes the safety copy: nothing is written, and the message says that the copy's
// place is what failed, and names both places.
TEST(AtomicFile, ASafetyCopyWithNowhereToGoIsSaidToBeTheCause)
{
    TempDir dir;
    const auto folder = makeUnprivilegedFolder(dir.path(), "lab");
    const auto path = folder / "run.vdt";
    writeFileBytes(path, {1, 2, 3});
    ASSERT_TRUE(::geteuid() != 0 || handToUnprivileged(path));
    const ReadOnlyFolder closed(folder);
    const ReadOnlyFolder closedTemporary(dir.file("tmp"));
    const auto namesBoth = [&](const std::string &error) {
        return error.find(folder.string()) != std::string::npos
            && error.find(closedTemporary.path().string()) != std::string::npos
            && error.find("safety copy") != std::string::npos;
    };
    EXPECT_EQ(runUnprivileged([&] {
                  ::setenv("TMPDIR", closedTemporary.path().c_str(), 1);
                  AtomicFile file(path);
                  if (file.open())
                      return 1;
                  return file.errorCode() == EACCES && namesBoth(file.error()) ? 0 : 2;
              }),
              0);
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));

    // A temporary folder that is full takes the copy's first bytes, not all of them.
    FullDisk full(dir.file("full"), 256 * 1024);
    if (!full.mounted())
        GTEST_SKIP() << "no full disk to put the temporary folder on: " << full.whyNot();
    ASSERT_TRUE(full.fill());
    EXPECT_EQ(runUnprivileged([&] {
                  ::setenv("TMPDIR", full.path().c_str(), 1);
                  AtomicFile file(path);
                  if (!file.open())
                      return 1;
                  if (file.write(pattern(1024 * 1024, 2)))
                      return 2;
                  return file.errorCode() == ENOSPC && file.error().find(full.path().string()) != std::string::npos
                          && file.error().find(folder.string()) != std::string::npos
                      ? 0
                      : 3;
              }),
              0);
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(filesIn(full.path()), std::vector<std::string>{".filler"});

    // The file's own disk is full as well: its folder is said to have no room for the copy,
    // not to take no new file.
    FullDisk own(dir.file("own"), 256 * 1024);
    ASSERT_TRUE(own.mounted());
    const auto onFullDisk = own.path() / "run.vdt";
    writeFileBytes(onFullDisk, {1, 2, 3});
    ASSERT_TRUE(own.fill());
    {
        const ScratchFolder fullTemporary(full.path());
        AtomicFile file(onFullDisk);
        ASSERT_TRUE(file.open());
        EXPECT_FALSE(file.write(pattern(1024 * 1024, 2)));
        EXPECT_EQ(file.errorCode(), ENOSPC);
        EXPECT_EQ(file.error(), formatText(msg::kNoPlaceForSafetyCopy, std::strerror(ENOSPC), own.path().c_str(),
                                           msg::kFolderHasNoRoom, full.path().c_str()));
    }
    EXPECT_EQ(readFileBytes(onFullDisk), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(filesIn(own.path()), (std::vector<std::string>{".filler", "run.vdt"}));
    EXPECT_EQ(filesIn(full.path()), std::vector<std::string>{".filler"});
}

// Once the rename went through the file is saved: a folder that will not be put on the
// disk at once (some network file systems) does not make the save a failure.
TEST(AtomicFile, AFolderSyncRefusedAfterTheRenameLeavesTheFileSaved)
{
    TempDir dir;
    const auto path = dir.file("run.vdt");
    writeFileBytes(path, {1, 2, 3});
    int result = -1;
    const HeldRead held = runHoldingACall(
        __NR_fsync,
        [](int fd) {
            struct stat st {};
            return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        },
        [] {}, [&] { result = writeThrough(path, {4, 5}); }, EIO);
    if (held == HeldRead::Refused)
        GTEST_SKIP() << "the system gives no notice of a thread's calls";
    EXPECT_EQ(held, HeldRead::Held);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{4, 5}));
}

// A new file takes its name only while no file has it: a file another program makes there
// after the last check (here while the save's rename waits) stays as that program wrote
// it, the save says that another program wrote the file, and its contents can still be
// kept under another name.
TEST(AtomicFile, ANewFileNeverReplacesAFileAnotherProgramMadeAtItsName)
{
    TempDir dir;
    const auto path = dir.file("run.vdt");
    const std::vector<std::uint8_t> other = {'o', 't', 'h', 'e', 'r'};
    AtomicFile file(path);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.write(pattern(3000, 2)));
    bool committed = true;
    const std::vector<long> renames = {
#ifdef __NR_rename
        __NR_rename,
#endif
        __NR_renameat, __NR_renameat2};
    const HeldRead held = runHoldingACall(
        renames, [](int) { return true; }, [&] { writeFileBytes(path, other); },
        [&] { committed = file.commit(); });
    if (held == HeldRead::Refused)
        GTEST_SKIP() << "the system gives no notice of a thread's calls";
    EXPECT_EQ(held, HeldRead::Held);
    EXPECT_FALSE(committed);
    EXPECT_TRUE(file.changedMeanwhile());
    EXPECT_EQ(file.error(), msg::kChangedWhileSaving);
    EXPECT_EQ(readFileBytes(path), other);
    EXPECT_EQ(file.keepContentsAs(dir.file("run (kept).vdt")), 0);
    EXPECT_EQ(readFileBytes(dir.file("run (kept).vdt")), pattern(3000, 2));
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"run (kept).vdt", "run.vdt"}));
}

// A file system that refuses every mode change (a FUSE FAT driver answers "Function not
// implemented", the kernel's FAT driver "Operation not permitted") takes saves all the
// same: a new file, a file replaced and one written in place. Nothing is left wider than
// the file was. The saves run in a program of their own with the refusal preloaded.
TEST(AtomicFile, AFileSystemThatRefusesModeChangesTakesSaves)
{
    TempDir dir;
    for (const int refusal : {ENOSYS, EPERM}) {
        for (const char *way : {"new", "replaced", "in place"}) {
            SCOPED_TRACE(std::string(std::strerror(refusal)) + ", " + way);
            const auto path = dir.file("run.vdt");
            const std::string how(way);
            if (how != "new") {
                writeFileBytes(path, {1, 2, 3});
                ::chmod(path.c_str(), 0640);
            }
            if (how == "in place")
                std::filesystem::create_hard_link(path, dir.file("second.vdt"));
            // The sanitizers' runtime would otherwise insist on being loaded first.
            const int code = runOtherProgram(
                "printf new | REFUSE_CHMOD_ERRNO=" + std::to_string(refusal) + " LD_PRELOAD=" + shellQuoted(REFUSE_CHMOD)
                + " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 " + WRITE_THROUGH + " " + shellQuoted(path.string()));
            EXPECT_EQ(code, 0);
            EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
            EXPECT_EQ(modeOf(path) & ~(how == "new" ? 0666u : 0640u), 0u) << "the file is wider than it was";
            EXPECT_EQ(filesIn(dir.path()).size(), how == "in place" ? 2u : 1u) << "something is left beside the file";
            for (const auto &name : filesIn(dir.path()))
                std::filesystem::remove(dir.file(name));
        }
    }
}

// An owner-only file written in place (it has a second name) on a disk that refuses every
// mode change with "Operation not permitted", as the kernel's FAT driver does for the user's
// own file: the disk shows every file as it shows this one, as it would show the file a
// rename makes, so the file takes the contents and keeps the mode the disk gives it, whether
// that shows it wider than its owner's or not.
TEST(AtomicFile, OwnerOnlyContentsOnADiskThatKeepsNoModes)
{
    for (const mode_t mode : {0644u, 0600u}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        const auto path = dir.file("staff.vdu");
        writeFileBytes(path, {1, 2, 3});
        ::chmod(path.c_str(), mode);
        std::filesystem::create_hard_link(path, dir.file("second.vdu"));
        const auto errors = dir.file("errors");
        const int code = runOtherProgram(
            "printf new | REFUSE_CHMOD_ERRNO=" + std::to_string(EPERM) + " LD_PRELOAD=" + shellQuoted(REFUSE_CHMOD)
            + " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 " + WRITE_THROUGH + " --owner-only "
            + shellQuoted(path.string()) + " 2>" + shellQuoted(errors.string()));
        const std::vector<std::uint8_t> said = readFileBytes(errors);
        EXPECT_EQ(code, 0) << std::string(said.begin(), said.end());
        EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
        EXPECT_EQ(modeOf(path), mode);
        EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"errors", "second.vdu", "staff.vdu"}));
    }
}

// Another program changes the file's mode while the save's new file is put on the disk. Its
// bytes tell the save that it is still the file read, so the save goes on, and the file ends
// with the narrower of the two modes: never wider than that program left it.
TEST(AtomicFile, AModeChangedDuringTheCommitLeavesTheFileNoWider)
{
    const struct {
        mode_t before, meanwhile, after;
    } cases[] = {{0644, 0600, 0600}, {0640, 0604, 0600}, {0600, 0644, 0600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.meanwhile));
        TempDir dir;
        const auto path = dir.file("run.vdt");
        writeFileBytes(path, {1, 2, 3});
        ::chmod(path.c_str(), c.before);
        // As a document hands over what it read: a digest of its bytes.
        FileAsRead read = fileAsFoundAt(path.string());
        read.digest = byteDigest(readFileBytes(path));
        read.digestOf = [](const std::string &at) -> std::optional<std::uint64_t> {
            return byteDigest(readFileBytes(at));
        };
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write(pattern(3000, 2)));
        file.expectTarget(read);
        bool committed = false;
        const HeldRead held = runHoldingACall(
            __NR_fsync,
            [](int fd) {
                struct stat st {};
                return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
            },
            [&] { ::chmod(path.c_str(), c.meanwhile); }, [&] { committed = file.commit(); });
        if (held == HeldRead::Refused)
            GTEST_SKIP() << "the system gives no notice of a thread's calls";
        EXPECT_EQ(held, HeldRead::Held);
        EXPECT_TRUE(committed) << file.error();
        EXPECT_EQ(readFileBytes(path), pattern(3000, 2));
        EXPECT_EQ(modeOf(path), c.after);
    }
}

// Every number a safety copy may take beside the file is used up by a copy an earlier save
// left (the highest is taken): the copy goes to the temporary folder and the save goes
// on. Where that folder has no number left either, nothing is written and the message
// names what blocks in both places.
TEST(AtomicFile, ASafetyCopyWithNoNameLeftBesideTheFileGoesToTheTemporaryFolder)
{
    TempDir dir;
    const auto path = dir.file("run.vdt");
    writeFileBytes(path, pattern(3000, 1));
    std::filesystem::create_hard_link(path, dir.file("second.vdt"));
    const auto lastBeside = dir.file("run (being saved 99).vdt");
    writeFileBytes(lastBeside, {9});
    const ScratchFolder temporary(dir.file("tmp"));
    const auto names = filesIn(dir.path());
    const struct stat file = statOf(path);
    bool saved = false;
    std::vector<std::string> copiesWhileWritten;
    const HeldRead held = runHoldingACall(
        __NR_pwrite64,
        [&](int fd) {
            struct stat st {};
            return ::fstat(fd, &st) == 0 && st.st_ino == file.st_ino && st.st_dev == file.st_dev;
        },
        [&] { copiesWhileWritten = filesIn(temporary.path()); },
        [&] { saved = writeThrough(path, pattern(4000, 2)) == 0; });
    if (held == HeldRead::Refused)
        GTEST_SKIP() << "the system gives no notice of a thread's calls";
    EXPECT_EQ(held, HeldRead::Held);
    EXPECT_TRUE(saved);
    EXPECT_EQ(copiesWhileWritten, std::vector<std::string>{"run (being saved).vdt"});
    EXPECT_EQ(readFileBytes(path), pattern(4000, 2));
    EXPECT_EQ(filesIn(dir.path()), names);
    EXPECT_TRUE(filesIn(temporary.path()).empty());

    const auto lastApart = temporary.path() / "run (being saved 99).vdt";
    writeFileBytes(lastApart, {9});
    AtomicFile blocked(path);
    ASSERT_TRUE(blocked.open());
    ASSERT_TRUE(blocked.write(pattern(5000, 3)));
    EXPECT_FALSE(blocked.commit());
    EXPECT_EQ(blocked.errorCode(), EEXIST);
    EXPECT_EQ(blocked.error(),
              formatText(msg::kNoPlaceForSafetyCopy, formatText(msg::kLastCopyNameTaken, lastApart.c_str()).c_str(),
                         dir.path().c_str(), formatText(msg::kFolderHoldsLastCopyName, lastBeside.c_str()).c_str(),
                         temporary.path().c_str()));
    EXPECT_EQ(readFileBytes(path), pattern(4000, 2));
    EXPECT_EQ(filesIn(dir.path()), names);
    EXPECT_EQ(filesIn(temporary.path()), std::vector<std::string>{"run (being saved 99).vdt"});
}

// In a folder like /tmp another account may put a link at the last name a safety copy of
// a colleague's file may take, which the saver cannot remove: the file is saved in place
// all the same, and the link stays as it was.
TEST(AtomicFile, ALastCopyNameAnotherAccountPutInAStickyFolderDoesNotBlockTheSave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file and a link to other accounts";
    TempDir dir;
    const auto folder = stickyFolderIn(dir);
    const auto temporaryFolder = makeUnprivilegedFolder(dir.path(), "tmp");
    const auto path = folder / "run.vdt";
    writeFileBytes(path, {1, 2, 3});
    ::chown(path.c_str(), kOtherAccountId, kOtherAccountId);
    ::chmod(path.c_str(), 0666);
    const auto planted = folder / "run (being saved 99).vdt";
    std::filesystem::create_symlink(dir.file("elsewhere.vdt"), planted);
    ASSERT_EQ(::lchown(planted.c_str(), kDaemonId, kDaemonId), 0);
    EXPECT_EQ(runUnprivileged([&] {
                  ::setenv("TMPDIR", temporaryFolder.c_str(), 1);
                  return writeThrough(path, {4, 5, 6, 7});
              }),
              0);
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{4, 5, 6, 7}));
    EXPECT_EQ(statOf(path).st_uid, kOtherAccountId);
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere.vdt")));
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"run (being saved 99).vdt", "run.vdt"}));
    EXPECT_TRUE(filesIn(temporaryFolder).empty());
}

// The file's disk fills while the new contents are written beside it, and the temporary
// folder has no room for what was written so far either: the message names both places,
// as where the disk was full from the first byte, and nothing is left in either.
TEST(AtomicFile, ADiskThatFillsDuringTheWriteWithAFullTemporaryFolderIsSaidOfBothPlaces)
{
    TempDir dir;
    FullDisk own(dir.file("own"), 256 * 1024);
    if (!own.mounted())
        GTEST_SKIP() << "no full disk to write on: " << own.whyNot();
    FullDisk full(dir.file("full"), 256 * 1024);
    ASSERT_TRUE(full.mounted());
    const auto path = own.path() / "run.vdt";
    writeFileBytes(path, {1, 2, 3});
    ASSERT_TRUE(own.fill(64 * 1024));
    ASSERT_TRUE(full.fill());
    {
        const ScratchFolder temporary(full.path());
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        EXPECT_FALSE(file.write(pattern(1024 * 1024, 2)));
        EXPECT_EQ(file.errorCode(), ENOSPC);
        EXPECT_EQ(file.error(), formatText(msg::kNoPlaceForSafetyCopy, std::strerror(ENOSPC), own.path().c_str(),
                                           msg::kFolderHasNoRoom, full.path().c_str()));
    }
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(filesIn(own.path()), (std::vector<std::string>{".filler", "run.vdt"}));
    EXPECT_EQ(filesIn(full.path()), std::vector<std::string>{".filler"});
}
