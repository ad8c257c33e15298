// A document's save holds the writer to the file as the document read it: another
// program's write after the document's own look is never replaced unasked, nor one made
// while the user is being asked about an earlier one.

#include "common/document_save.h"
#include "common/file_messages.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/watched_file.h"
#include "support/coarse_time_disk.h"
#include "support/other_program.h"
#include "support/temp_dir.h"
#include "support/write_before_the_writer.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kRead = {'r', 'e', 'a', 'd', '\n'};
const Bytes kOurs = {'o', 'u', 'r', 's', '\n', '!'};

// A user who answers from a script, and while a question is open lets another program act.
class AnsweringUser : public Prompter {
public:
    struct Turn {
        PromptAnswer answer;
        std::function<void()> meanwhile;
    };
    using Prompter::ask;
    PromptAnswer ask(const Prompt &prompt) override
    {
        texts.push_back(prompt.text);
        if (turns.empty())
            return PromptAnswer::No;
        const Turn turn = turns.front();
        turns.pop_front();
        if (turn.meanwhile)
            turn.meanwhile();
        return turn.answer;
    }
    std::deque<Turn> turns;
    std::vector<std::string> texts;
};

std::string changedQuestion(const std::filesystem::path &file)
{
    return formatText(msg::kWriteOverChangedFile, pathForMessage(file.string()).c_str());
}

std::string goneQuestion(const std::filesystem::path &file)
{
    return formatText(msg::kWriteOverGoneFile, pathForMessage(file.string()).c_str());
}

// Another program's write right after the document's own look at its file, before the
// writer's: the save asks about it, No leaves the file as that program left it, Yes writes
// the document's bytes, and its own write is no change for the next save. (A file deleted
// at that moment fails the writer's open, which writes nothing; one deleted later is asked
// about below.)
void expectAWriteBeforeTheWriterAskedAbout(const std::filesystem::path &folder)
{
    const auto path = folder / "fields.vdf";
    const struct {
        const char *what;
        std::function<void()> otherProgram;
    } cases[] = {
        {"rewritten in place, as many bytes", [&] { rewriteKeepingTheSize(path); }},
        {"replaced by rename",
         [&] { runOtherProgram("printf other > " + shellQuoted(path.string()) + ".new && mv "
                               + shellQuoted(path.string()) + ".new " + shellQuoted(path.string())); }},
    };
    for (const auto &c : cases) {
        for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
            SCOPED_TRACE(std::string(c.what) + (answer == PromptAnswer::Yes ? ", Yes" : ", No"));
            writeFileBytes(path, kRead);
            WatchedFile watched;
            watched.Remember(path.string(), kRead);
            AnsweringUser user;
            user.turns.push_back({answer, {}});
            Bytes left;
            DocumentSaveResult saved;
            const HeldRead held = runWritingBeforeTheWriter(
                [&] {
                    c.otherProgram();
                    left = readFileBytes(path);
                },
                [&] { saved = saveDocumentFile(watched, path.string(), kOurs, user); });
            if (held == HeldRead::Refused)
                GTEST_SKIP() << "the system gives no notice of a thread's calls";
            ASSERT_EQ(held, HeldRead::Held);
            EXPECT_EQ(user.texts, std::vector<std::string>{changedQuestion(path)});
            if (answer == PromptAnswer::No) {
                EXPECT_EQ(saved.outcome, DocumentSaved::Declined);
                EXPECT_EQ(readFileBytes(path), left);
                continue;
            }
            EXPECT_EQ(saved.outcome, DocumentSaved::Saved);
            EXPECT_EQ(readFileBytes(path), kOurs);
            EXPECT_EQ(saveDocumentFile(watched, path.string(), kRead, user).outcome, DocumentSaved::Saved);
            EXPECT_EQ(user.texts.size(), 1u);
        }
    }
}

// Yes over another program's file agrees to write over that file as it stood when asked:
// a write (or a delete) while the question was open is asked about again, and No then
// keeps what that program left.
void expectAWriteDuringTheQuestionAskedAbout(const std::filesystem::path &folder)
{
    const auto path = folder / "users.vdu";
    for (const bool deleted : {false, true}) {
        for (const PromptAnswer second : {PromptAnswer::No, PromptAnswer::Yes}) {
            SCOPED_TRACE(std::string(deleted ? "deleted" : "rewritten") + (second == PromptAnswer::Yes ? ", Yes" : ", No"));
            writeFileBytes(path, kRead);
            WatchedFile watched;
            watched.Remember(path.string(), kRead);
            rewriteKeepingTheSize(path);
            Bytes theirs;
            AnsweringUser user;
            user.turns.push_back({PromptAnswer::Yes, [&] {
                                      if (deleted)
                                          std::filesystem::remove(path);
                                      else
                                          theirs = rewriteKeepingTheSize(path);
                                  }});
            user.turns.push_back({second, {}});
            const DocumentSaveResult saved = saveDocumentFile(watched, path.string(), kOurs, user);
            EXPECT_EQ(user.texts,
                      (std::vector<std::string>{changedQuestion(path), deleted ? goneQuestion(path) : changedQuestion(path)}));
            EXPECT_EQ(saved.outcome, second == PromptAnswer::Yes ? DocumentSaved::Saved : DocumentSaved::Declined);
            if (second == PromptAnswer::Yes) {
                EXPECT_EQ(readFileBytes(path), kOurs);
            } else {
                EXPECT_EQ(std::filesystem::exists(path), !deleted);
                if (!deleted) {
                    EXPECT_EQ(readFileBytes(path), theirs);
                }
            }
        }
    }
}

} // namespace

TEST(DocumentSave, AWriteBeforeTheWriterIsAskedAbout)
{
    TempDir dir;
    expectAWriteBeforeTheWriterAskedAbout(dir.path());
}

TEST(DocumentSave, AWriteBeforeTheWriterIsAskedAboutOnADiskThatKeepsWholeSeconds)
{
    TempDir dir;
    CoarseTimeDisk disk(dir.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    expectAWriteBeforeTheWriterAskedAbout(disk.path());
}

TEST(DocumentSave, AWriteWhileTheUserIsAskedIsAskedAboutAgain)
{
    TempDir dir;
    expectAWriteDuringTheQuestionAskedAbout(dir.path());
}

TEST(DocumentSave, AWriteWhileTheUserIsAskedIsAskedAboutAgainOnADiskThatKeepsWholeSeconds)
{
    TempDir dir;
    CoarseTimeDisk disk(dir.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    expectAWriteDuringTheQuestionAskedAbout(disk.path());
}

// Over a file the document does not show (Save As to another name), no question: the
// writer holds the file to what it found itself, and the document watches the new file.
TEST(DocumentSave, SaveAsToAnotherNameWatchesTheNewFile)
{
    TempDir dir;
    const auto shown = dir.file("a.vdf");
    const auto other = dir.file("b.vdf");
    writeFileBytes(shown, kRead);
    writeFileBytes(other, kRead);
    WatchedFile watched;
    watched.Remember(shown.string(), kRead);
    rewriteKeepingTheSize(shown);
    AnsweringUser user;
    EXPECT_EQ(saveDocumentFile(watched, other.string(), kOurs, user).outcome, DocumentSaved::Saved);
    EXPECT_TRUE(user.texts.empty());
    EXPECT_EQ(readFileBytes(other), kOurs);
    EXPECT_TRUE(watched.Watches(other.string()));
    EXPECT_EQ(watched.Check(), FileChange::Unchanged);
}
