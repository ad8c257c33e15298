#include "common/atomic_file.h"
#include "support/file_size_limit.h"
#include "support/full_disk.h"
#include "support/read_only_folder.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>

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

mode_t modeOf(const std::filesystem::path &path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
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
        return file.errorCode() == EPERM ? 0 : 3;
    });
    ::chmod(dir.file("shared").c_str(), 0755);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readFileBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(modeOf(path), 0666u);
}

namespace {

std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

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
                if (!file.open() || !file.writesInPlace() || !file.write(bytes))
                    return 1;
                if (file.commit())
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
