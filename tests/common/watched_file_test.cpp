#include "common/file_messages.h"
#include "common/paths.h"
#include "common/scripted_prompter.h"
#include "common/text.h"
#include "common/watched_file.h"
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

} // namespace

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
