#include "common/byte_digest.h"
#include "common/file_messages.h"
#include "common/paths.h"
#include "common/scripted_prompter.h"
#include "common/text.h"
#include "common/watched_file.h"
#include "support/coarse_time_disk.h"
#include "support/other_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const std::vector<std::uint8_t> kContents = {'a', 'b', 'c', '\r', '\n'};

std::string q(const std::filesystem::path &path)
{
    return shellQuoted(path.string());
}

// The file systems count times in ticks; a write in the same tick as the read would keep
// the modification time, as it may on a coarse clock.
void nextTick()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// What a document keeps of a file it has just read: its bytes (the small documents), or a
// digest of them with the way to take it again (a report).
enum class Kept { Bytes, Digest };

std::optional<std::uint64_t> digestOfFileAt(const std::string &path)
{
    return byteDigest(readFileBytes(path));
}

void rememberAsRead(WatchedFile &watched, const std::filesystem::path &path, Kept kept)
{
    if (kept == Kept::Bytes) {
        watched.Remember(path.string(), kContents);
        return;
    }
    const auto readAt = std::chrono::system_clock::now();
    const std::optional<FileIdentity> identity = fileIdentityOf(path.string());
    ASSERT_TRUE(identity);
    watched.Remember(path.string(), {byteDigest(kContents), *identity, digestOfFileAt, readAt});
}

// Another program writes the file again with as many bytes, in the second it was written
// and read in: right after the document read it, or with the document reading it half a
// second after it was written. On a file system that keeps whole seconds the file's times,
// and so its identity, stay as they were. Every rewrite is seen, by the bytes or the
// digest, and a file left alone stays unchanged. Gives for each case whether one of its
// rounds left the identity as it was.
std::vector<bool> expectSameSizeRewritesSeen(const std::filesystem::path &folder, bool wholeSeconds)
{
    using namespace std::chrono_literals;
    const char *rewrite = "printf 'xbc\\r\\n' > %s";
    const struct {
        const char *what;
        Kept kept;
        std::chrono::milliseconds readAfter;
        const char *command; // %s is the file
        FileChange seen;
    } cases[] = {
        {"left alone", Kept::Bytes, 0ms, "true", FileChange::Unchanged},
        {"rewritten at once, bytes kept", Kept::Bytes, 0ms, rewrite, FileChange::Changed},
        {"rewritten at once, digest kept", Kept::Digest, 0ms, rewrite, FileChange::Changed},
        {"read half a second late, bytes kept", Kept::Bytes, 500ms, rewrite, FileChange::Changed},
        {"read half a second late, digest kept", Kept::Digest, 500ms, rewrite, FileChange::Changed},
    };
    std::vector<bool> hidden;
    int files = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        hidden.push_back(roundsInOneSecond(folder, wholeSeconds, files, ".vdf", [&](const std::filesystem::path &path) {
            writeFileBytes(path, kContents);
            std::this_thread::sleep_for(c.readAfter);
            WatchedFile watched;
            rememberAsRead(watched, path, c.kept);
            const std::optional<FileIdentity> before = fileIdentityOf(path.string());
            std::string command = c.command;
            for (auto at = command.find("%s"); at != std::string::npos; at = command.find("%s"))
                command.replace(at, 2, q(path));
            EXPECT_EQ(runOtherProgram(command), 0);
            const bool identityKept = fileIdentityOf(path.string()) == before;
            EXPECT_EQ(watched.Check(), c.seen);
            return identityKept;
        }));
    }

    // A window opened after such a rewrite shows the file as it is now: it does not take
    // the older window's record, which still sees the change.
    SCOPED_TRACE("a window opened after the rewrite");
    hidden.push_back(roundsInOneSecond(folder, wholeSeconds, files, ".vdf", [&](const std::filesystem::path &path) {
        writeFileBytes(path, kContents);
        WatchedFile older;
        older.Remember(path.string(), kContents);
        const std::optional<FileIdentity> before = fileIdentityOf(path.string());
        EXPECT_EQ(runOtherProgram("printf 'xbc\\r\\n' > " + q(path)), 0);
        const bool identityKept = fileIdentityOf(path.string()) == before;
        WatchedFile newer;
        newer.Remember(path.string(), readFileBytes(path));
        EXPECT_EQ(newer.Check(), FileChange::Unchanged);
        EXPECT_EQ(older.Check(), FileChange::Changed);
        return identityKept;
    }));
    return hidden;
}

} // namespace

TEST(WatchedFile, ASameSizeRewriteInTheSecondOfTheReadIsSeenOnADiskThatKeepsWholeSeconds)
{
    TempDir dir;
    CoarseTimeDisk disk(dir.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    // Every rewrite left the file's times as they were at least once: only its bytes tell.
    EXPECT_EQ(expectSameSizeRewritesSeen(disk.path(), true), std::vector<bool>(6, true));
}

// The same on the test's own folder, whatever step its file system keeps.
TEST(WatchedFile, ASameSizeRewriteInTheStepOfTheReadIsSeen)
{
    TempDir dir;
    expectSameSizeRewritesSeen(dir.path(), false);
}

// What another program does to the file, and what a document that read it (with its
// bytes, or without) then sees before writing.
TEST(WatchedFile, SeesWhatAnotherProgramDidToTheFile)
{
    struct Case {
        const char *what;
        const char *command; // %s is the file
        FileChange withBytes;
        FileChange withoutBytes;
    };
    const Case cases[] = {
        {"nothing", "true", FileChange::Unchanged, FileChange::Unchanged},
        {"rewritten in place, longer", "printf 'abcd\\r\\n' > %s", FileChange::Changed, FileChange::Changed},
        {"rewritten in place, same size", "printf 'xbc\\r\\n' > %s", FileChange::Changed, FileChange::Changed},
        {"rewritten, modification time put back",
         "touch -r %s %s.time && printf 'xbc\\r\\n' > %s && touch -r %s.time %s", FileChange::Changed,
         FileChange::Changed},
        {"replaced by rename", "printf 'new' > %s.new && mv %s.new %s", FileChange::Changed, FileChange::Changed},
        {"touched, same bytes", "touch %s", FileChange::Unchanged, FileChange::Changed},
        {"saved again with the same bytes by rename", "cp %s %s.copy && mv %s.copy %s", FileChange::Unchanged,
         FileChange::Changed},
        {"deleted", "rm %s", FileChange::Gone, FileChange::Gone},
        {"moved away", "mv %s %s.moved", FileChange::Gone, FileChange::Gone},
    };
    for (const Case &c : cases) {
        for (const bool withBytes : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (withBytes ? ", with bytes" : ", without bytes"));
            TempDir dir;
            const auto path = dir.file("one file.vdf");
            writeFileBytes(path, kContents);
            WatchedFile watched;
            watched.Remember(path.string(), withBytes ? std::span(kContents) : std::span<const std::uint8_t>());
            nextTick();
            std::string command = c.command;
            for (auto at = command.find("%s"); at != std::string::npos; at = command.find("%s"))
                command.replace(at, 2, q(path));
            ASSERT_EQ(runOtherProgram(command), 0);
            EXPECT_EQ(watched.Check(), withBytes ? c.withBytes : c.withoutBytes);
        }
    }
}

TEST(WatchedFile, ItsOwnWriteIsNoChangeForAnyWindowOfTheFile)
{
    TempDir dir;
    const auto path = dir.file("mixed.vdt");
    writeFileBytes(path, kContents);
    WatchedFile first, second;
    first.Remember(path.string());
    second.Remember(path.string());
    nextTick();

    const std::vector<std::uint8_t> saved = {'s', 'a', 'v', 'e', 'd'};
    writeFileBytes(path, saved);
    first.NoteOwnWrite(path.string());
    EXPECT_EQ(first.Check(), FileChange::Unchanged);
    EXPECT_EQ(second.Check(), FileChange::Unchanged);

    nextTick();
    ASSERT_EQ(runOtherProgram("printf 'other' > " + q(path)), 0);
    EXPECT_EQ(first.Check(), FileChange::Changed);
    EXPECT_EQ(second.Check(), FileChange::Changed);
}

// A window opened after another program changed the file knows the file as it is now;
// the window opened before still sees the change, also after the newer window saves.
TEST(WatchedFile, AWindowOpenedAfterAChangeDoesNotHideItFromTheOlderOne)
{
    TempDir dir;
    const auto path = dir.file("day.vdu");
    writeFileBytes(path, kContents);
    WatchedFile older;
    older.Remember(path.string(), kContents);
    nextTick();
    ASSERT_EQ(runOtherProgram("printf 'other' > " + q(path)), 0);

    WatchedFile newer;
    const std::vector<std::uint8_t> other = {'o', 't', 'h', 'e', 'r'};
    newer.Remember(path.string(), other);
    EXPECT_EQ(newer.Check(), FileChange::Unchanged);
    EXPECT_EQ(older.Check(), FileChange::Changed);

    nextTick();
    writeFileBytes(path, kContents);
    newer.NoteOwnWrite(path.string(), kContents);
    EXPECT_EQ(newer.Check(), FileChange::Unchanged);
    // The bytes are the older window's again: writing them over the file loses nothing.
    EXPECT_EQ(older.Check(), FileChange::Unchanged);
}

TEST(WatchedFile, SaveAsWatchesTheNewFileAndLeavesTheOtherWindowsOnTheOld)
{
    TempDir dir;
    const auto path = dir.file("a.vdf");
    const auto other = dir.file("b.vdf");
    writeFileBytes(path, kContents);
    WatchedFile first, second;
    first.Remember(path.string());
    second.Remember(path.string());

    writeFileBytes(other, kContents);
    first.NoteOwnWrite(other.string());
    EXPECT_EQ(first.Path(), other.string());
    nextTick();
    ASSERT_EQ(runOtherProgram("printf 'other' > " + q(path)), 0);
    EXPECT_EQ(first.Check(), FileChange::Unchanged);
    EXPECT_EQ(second.Check(), FileChange::Changed);
}

TEST(WatchedFile, ADocumentNeverSavedHasNothingToLose)
{
    TempDir dir;
    WatchedFile watched;
    EXPECT_EQ(watched.Check(), FileChange::Unchanged);
    watched.Remember(dir.file("new.vdf").string());
    EXPECT_EQ(watched.Check(), FileChange::Unchanged);
}

TEST(WatchedFile, TheQuestionBeforeAWriteNamesTheFileAndWhatHappened)
{
    TempDir dir;
    const auto path = dir.file("Usiné.vdf");
    writeFileBytes(path, kContents);
    WatchedFile watched;
    watched.Remember(path.string(), kContents);

    ScriptedPrompter quiet;
    EXPECT_TRUE(ConfirmWriteOverWatchedFile(watched, quiet, "VDT"));
    EXPECT_TRUE(quiet.texts().empty());

    nextTick();
    ASSERT_EQ(runOtherProgram("printf 'other' > " + q(path)), 0);
    ScriptedPrompter no({PromptAnswer::No});
    EXPECT_FALSE(ConfirmWriteOverWatchedFile(watched, no, "VDT"));
    const std::string shown = pathForMessage(path.string());
    EXPECT_NE(shown.find("Usin\xE9.vdf"), std::string::npos);
    EXPECT_EQ(no.texts(), std::vector<std::string>{formatText(msg::kWriteOverChangedFile, shown.c_str())});

    ASSERT_EQ(runOtherProgram("rm " + q(path)), 0);
    ScriptedPrompter yes({PromptAnswer::Yes});
    EXPECT_TRUE(ConfirmWriteOverWatchedFile(watched, yes, "VDT"));
    EXPECT_EQ(yes.texts(), std::vector<std::string>{formatText(msg::kWriteOverGoneFile, shown.c_str())});
}
