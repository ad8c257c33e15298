// The remote control's data-field editor without its window: choosing, adding, renaming,
// deleting and saving back to the .vdf file, uploading an entry through the remote-state
// record, files that do not read or write, and files that another program changed.

#include "common/scripted_prompter.h"
#include "support/coarse_time_disk.h"
#include "support/other_program.h"
#include "support/temp_dir.h"
#include "support/write_before_the_writer.h"
#include "vdtr/barcode_editor.h"
#include "vdtr/remote_state.h"

#include <gtest/gtest.h>

namespace {

// Builds one mode with its fields and entries in the order given. Names are not checked, so two
// fields may share a name, as Bulk's two Site fields do. The mode owns each field and entry, and
// the caller gets the mode as a unique_ptr.
std::unique_ptr<VDF_MODE> mode(const std::string &name,
                               std::vector<std::pair<std::string, std::vector<std::string>>> fields)
{
    auto m = std::make_unique<VDF_MODE>();
    m->name = name;
    for (auto &[fieldName, entries] : fields) {
        auto f = std::make_unique<VDF_FIELD>();
        f->name = fieldName;
        // Every field built here is marked required. A saved field with required 0 can then only
        // be one the editor added, which is how the additions test tells its new field from the
        // untouched ones.
        f->required = 1;
        for (auto &text : entries) {
            auto e = std::make_unique<VDF_ENTRY>();
            e->text = text;
            f->entries.push_back(std::move(e));
        }
        m->fields.push_back(std::move(f));
    }
    return m;
}

// Alloy: Heat (H-1, H-2), Grade (316); Bulk: Site (A), Site (B, C) — two fields of one name.
std::vector<std::uint8_t> sampleFile()
{
    // The kept-changes test compares the opened file with a fresh call to this function. That
    // check holds only while writeVdfFile gives the same bytes for the same modes.
    VdfFile file;
    file.modes.push_back(mode("Alloy", {{"Heat", {"H-1", "H-2"}}, {"Grade", {"316"}}}));
    file.modes.push_back(mode("Bulk", {{"Site", {"A"}}, {"Site", {"B", "C"}}}));
    return writeVdfFile(file);
}

VdfFile readBackVdf(const std::filesystem::path &path)
{
    VdfFile file;
    // A failed read is recorded as a test failure through EXPECT, yet the caller still gets back
    // whatever the file held by then, possibly no modes at all.
    EXPECT_EQ(readVdfFile(readFileBytes(path), file), VdfReadStatus::Ok);
    return file;
}

std::string changedQuestion(const std::filesystem::path &path)
{
    // The whole prompt text is compared. This wording, and the path as string() spells it, must
    // match the editor's question exactly.
    return "The file '" + path.string() + "' was changed by another program since it was opened.\n"
                                          "Save your changes over it anyway?";
}

std::string goneQuestion(const std::filesystem::path &path)
{
    return "The file is no longer at '" + path.string() + "' (deleted or moved by another program).\n"
                                                          "Save your changes there anyway?";
}

// Dereferences its argument without a check. Because editor.entries() is null when no field is
// chosen, tests compare it with nullptr directly in that state instead of passing it here.
std::vector<std::string> names(const std::vector<std::unique_ptr<VDF_ENTRY>> *entries)
{
    std::vector<std::string> out;
    for (const auto &e : *entries)
        out.push_back(e->text);
    return out;
}

struct EditorRig : ::testing::Test {
    // Members are built in declaration order. dir must exist before path asks it for a file name,
    // and prompter before the editor that keeps it.
    TempDir dir;
    std::filesystem::path path = dir.file("fields.vdf");
    ScriptedPrompter prompter;
    CBarcodeEditor editor{prompter};

    void SetUp() override
    {
        // Each test starts from a freshly written sample, loaded with the first mode and its first
        // field chosen. A failed load stops the test here in SetUp.
        writeFileBytes(path, sampleFile());
        ASSERT_EQ(editor.Load(path.string()), CBarcodeFile::LoadResult::Ok);
    }
};

} // namespace

TEST_F(EditorRig, EachListShowsWhatTheRowAboveItHolds)
{
    EXPECT_EQ(editor.modeIndex(), 0);
    EXPECT_EQ(editor.fieldIndex(), 0);
    EXPECT_EQ(names(editor.entries()), (std::vector<std::string>{"H-1", "H-2"}));

    // Choosing a mode resets the field to its first one, and the entry list follows: Bulk's first
    // Site field holds only A.
    editor.SelectMode(1);
    EXPECT_EQ(editor.fields()->size(), 2u);
    EXPECT_EQ(editor.fieldIndex(), 0);
    EXPECT_EQ(names(editor.entries()), std::vector<std::string>{"A"}) << "the entries of its first field only";

    // Two fields of one name: the second row shows its own entries, and acts on its own.
    editor.SelectField(1);
    EXPECT_EQ(names(editor.entries()), (std::vector<std::string>{"B", "C"}));
    // AddEntry appends and selects the new entry. After B at 0 and C at 1, D lands at index 2.
    ASSERT_TRUE(editor.AddEntry("D"));
    EXPECT_EQ(editor.entryIndex(), 2);
    ASSERT_TRUE(editor.Save());
    const VdfFile saved = readBackVdf(path);
    // The save keeps the two Site fields apart, so the editor acts on the chosen row's position,
    // not on the field's name.
    EXPECT_EQ(names(&saved.modes[1]->fields[0]->entries), std::vector<std::string>{"A"});
    EXPECT_EQ(names(&saved.modes[1]->fields[1]->entries), (std::vector<std::string>{"B", "C", "D"}));
}

TEST_F(EditorRig, AdditionsComeLastAndAreSavedThere)
{
    EXPECT_FALSE(editor.AddMode("")) << "an empty name adds nothing";
    // Paint is appended after Alloy and Bulk, so its index is 2. Having no fields, it has no entry
    // list, and AddEntry has nowhere to go.
    ASSERT_TRUE(editor.AddMode("Paint"));
    EXPECT_EQ(editor.modeIndex(), 2);
    EXPECT_EQ(editor.fields()->size(), 0u);
    EXPECT_EQ(editor.entries(), nullptr);
    EXPECT_FALSE(editor.AddEntry("x")) << "no field chosen";
    ASSERT_TRUE(editor.AddField("Layer"));
    ASSERT_TRUE(editor.AddEntry("Top"));
    EXPECT_TRUE(editor.changed());
    ASSERT_TRUE(editor.Save());
    EXPECT_FALSE(editor.changed());
    // After a successful save changed() is false, and a second Save returns false because nothing
    // is left to write.
    EXPECT_FALSE(editor.Save()) << "nothing left to write";

    const VdfFile saved = readBackVdf(path);
    ASSERT_EQ(saved.modes.size(), 3u);
    const VDF_MODE &paint = *saved.modes[2];
    EXPECT_EQ(paint.name, "Paint");
    // A mode added in the editor is written with modeWord 1.
    EXPECT_EQ(paint.modeWord, 1);
    ASSERT_EQ(paint.fields.size(), 1u);
    EXPECT_EQ(paint.fields[0]->name, "Layer");
    // The added field is saved with required 0, while the sample's fields keep the 1 they were
    // built with.
    EXPECT_EQ(paint.fields[0]->required, 0);
    EXPECT_EQ(names(&paint.fields[0]->entries), std::vector<std::string>{"Top"});
    EXPECT_EQ(saved.modes[0]->fields[0]->required, 1) << "what was not touched keeps its flags";
}

TEST_F(EditorRig, RenamingAndDeletingAskWhereTheyShould)
{
    // Renaming the chosen field is allowed. A mode rename is refused with a box that has its own
    // text and caption.
    ASSERT_TRUE(editor.Rename(BarcodeLevel::Field, "Heat No"));
    EXPECT_FALSE(editor.Rename(BarcodeLevel::Mode, "Other"));
    EXPECT_EQ(prompter.prompts().back().text, "Mode name cannot be changed");
    EXPECT_EQ(prompter.prompts().back().caption, "Not allowed");

    // The answer is queued before the call, since the question comes up inside Delete. No keeps
    // the field, and Delete returns false.
    prompter.answer(PromptAnswer::No);
    EXPECT_FALSE(editor.Delete(BarcodeLevel::Field));
    // The question quotes "Heat No", so the rename above has already taken effect in memory.
    EXPECT_EQ(prompter.prompts().back().text, "Do you really want to delete the field \"Heat No\"?");
    EXPECT_EQ(prompter.prompts().back().caption, "Delete");
    // Field 1 is Grade. After it is deleted no field is chosen: fieldIndex is -1 and entries() is
    // null.
    editor.SelectField(1);
    prompter.answer(PromptAnswer::Yes);
    ASSERT_TRUE(editor.Delete(BarcodeLevel::Field));
    EXPECT_EQ(editor.fieldIndex(), -1);
    EXPECT_EQ(editor.entries(), nullptr) << "the entry list is emptied";

    // Closing asks about the changes: Cancel stays, Yes saves.
    prompter.answer(PromptAnswer::Cancel);
    // Cancel on the save question leaves QueryClose false, so the editor stays open. A later Yes
    // saves before QueryClose returns true.
    EXPECT_FALSE(editor.QueryClose());
    EXPECT_EQ(prompter.prompts().back().text, "Do you want to save the changes you made to " + path.string());
    EXPECT_EQ(prompter.prompts().back().caption, "Barcode");
    prompter.answer(PromptAnswer::Yes);
    EXPECT_TRUE(editor.QueryClose());
    const VdfFile saved = readBackVdf(path);
    // The saved Alloy mode holds only the renamed Heat No field, so both the delete and the rename
    // reached the file.
    ASSERT_EQ(saved.modes[0]->fields.size(), 1u) << "the field went with its entries";
    EXPECT_EQ(saved.modes[0]->fields[0]->name, "Heat No");
    EXPECT_TRUE(prompter.unexpected().empty());
}

TEST_F(EditorRig, UploadSendsTheChosenEntryAsTypedText)
{
    CRemoteState state;
    // The sender wraps SetRemoteText, and its result alone decides whether the editor shows the
    // success box or the error box.
    const auto send = [&](const std::string &text) { return state.SetRemoteText(text); };
    // AddEntry selects the new entry in the chosen Heat field, so Upload sends that text. A
    // 29-character text is accepted and arms the remote state.
    editor.AddEntry(std::string(29, 'x'));
    editor.Upload(send);
    EXPECT_EQ(prompter.prompts().back().text, std::string(29, 'x') + " successfully uploaded");
    EXPECT_EQ(prompter.prompts().back().caption, "Success");
    EXPECT_TRUE(state.armed());
    EXPECT_EQ(state.snapshot()[38], 'x');

    // Clearing first makes armed() false, so afterwards it shows that the refused 30-character
    // text sent nothing. The accepted length therefore ends at 29 characters.
    state.ClearRemoteState();
    editor.AddEntry(std::string(30, 'y'));
    editor.Upload(send);
    EXPECT_EQ(prompter.prompts().back().text, "Error while uploading " + std::string(30, 'y'));
    EXPECT_EQ(prompter.prompts().back().caption, "Error");
    EXPECT_EQ(prompter.prompts().back().icon, PromptIcon::Warning);
    EXPECT_FALSE(state.armed()) << "nothing is sent";

    // Unconnected, the window's sender refuses every text.
    editor.Upload([](const std::string &) { return false; });
    EXPECT_EQ(prompter.prompts().back().text, "Error while uploading " + std::string(30, 'y'));
}

TEST(BarcodeEditorFiles, FilesThatDoNotReadAreNotSavedOverUnasked)
{
    TempDir dir;
    ScriptedPrompter prompter;
    const auto whole = sampleFile();
    // Each case gives the bytes to write, the load result expected, the single message shown, and
    // how many modes stay loaded.
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;  // empty: no file
        CBarcodeFile::LoadResult result;
        const char *message;
        std::size_t modes;
    };
    const Case cases[] = {
        {"another format", std::vector<std::uint8_t>(120, 7), CBarcodeFile::LoadResult::NotVdf, "Not an vdt file", 0},
        {"cut inside the second mode", std::vector<std::uint8_t>(whole.begin(), whole.end() - 3),
         CBarcodeFile::LoadResult::Damaged, "Invalid VDF file", 1},
        {"no file", {}, CBarcodeFile::LoadResult::Unreadable, "Invalid VDF file", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir.file(std::string(c.what) + ".vdf");
        // Nothing is written in the no-file case, so the load finds no file at this path.
        if (!c.bytes.empty())
            writeFileBytes(path, c.bytes);
        // Cleared for each case, so texts() holds only this case's load message.
        prompter.clear();
        CBarcodeEditor editor(prompter);
        EXPECT_EQ(editor.Load(path.string()), c.result);
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
        // The file cut 3 bytes short inside Bulk still yields Alloy, so the editor keeps the modes
        // it read before the damage.
        EXPECT_EQ(editor.modes().size(), c.modes);

        // Because the file did not load cleanly, Save asks before writing over it. No leaves the
        // bytes as they were and the change still marked. Yes writes a file whose last mode is
        // Teach.
        editor.AddMode("Teach");
        prompter.answer(PromptAnswer::No);
        EXPECT_FALSE(editor.Save());
        EXPECT_TRUE(editor.changed());
        if (!c.bytes.empty()) {
            EXPECT_EQ(readFileBytes(path), c.bytes) << "the file as it was";
        }
        prompter.answer(PromptAnswer::Yes);
        EXPECT_TRUE(editor.Save());
        const VdfFile saved = readBackVdf(path);
        EXPECT_EQ(saved.modes.back()->name, "Teach");
    }

    // A save that cannot be written keeps the changes marked.
    const auto path = dir.file("fields.vdf");
    writeFileBytes(path, whole);
    CBarcodeEditor editor(prompter);
    editor.Load(path.string());
    editor.AddMode("Teach");
    // A directory put in the file's place counts as a change since the load, so Save asks first.
    // After Yes the write fails with the system's reason, Save returns false, and the change stays
    // marked.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    prompter.clear();
    prompter.answer(PromptAnswer::Yes);
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{changedQuestion(path), "Error opening file\nIs a directory"}));
    EXPECT_TRUE(editor.changed());
}

// Another program at work on the file while the editor has it open (a second VDT's
// download, a text editor, a file manager): a save over what it did asks first, naming
// the file. No keeps the other program's file and the editor's changes; Yes writes them.
TEST(BarcodeEditorFiles, ASaveOverAFileAnotherProgramChangedAsksFirst)
{
    TempDir dir;
    VdfFile more;
    // Their file holds the sample plus a Paint mode, so copying it over the editor's file changes
    // that file's bytes.
    readVdfFile(sampleFile(), more);
    more.modes.push_back(mode("Paint", {{"Lot", {"P-7"}}}));
    const auto theirs = dir.file("theirs.vdf");
    writeFileBytes(theirs, writeVdfFile(more));
    const struct {
        const char *what;
        const char *command;   // %s: the editor's file, %t: the other program's
        bool asks;
        bool gone;
    } cases[] = {
        {"replaced by another file", "cp %t %s.new && mv %s.new %s", true, false},
        {"rewritten in place", "cat %t > %s", true, false},
        {"deleted", "rm %s", true, true},
        {"moved away", "mv %s %s.old", true, true},
        {"touched, its bytes the same", "touch %s", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir.file("fields.vdf");
        // Each case starts from a newly written sample, whatever the last case left at this path.
        std::filesystem::remove(path);
        writeFileBytes(path, sampleFile());
        ScriptedPrompter prompter;
        CBarcodeEditor editor(prompter);
        ASSERT_EQ(editor.Load(path.string()), CBarcodeFile::LoadResult::Ok);
        editor.AddMode("Teach");

        std::string command = c.command;
        // Each two-character placeholder is replaced with a quoted path: %t with their file, any
        // other letter with the editor's file. at then moves past the inserted text, so a % inside
        // a path is never taken for a placeholder. "rm %s" becomes rm followed by the quoted
        // editor path.
        for (auto at = command.find('%'); at != std::string::npos; at = command.find('%', at)) {
            const std::string word = shellQuoted((command[at + 1] == 't' ? theirs : path).string());
            command.replace(at, 2, word);
            at += word.size();
        }
        ASSERT_EQ(runOtherProgram(command), 0);
        // Records what the other program left, empty when it removed the file, so a No can be
        // checked to leave exactly that.
        const bool there = std::filesystem::exists(path);
        const auto left = there ? readFileBytes(path) : std::vector<std::uint8_t>();

        // Only the touch case asks nothing: a new time on unchanged bytes is no change to the
        // editor.
        if (c.asks) {
            prompter.answer(PromptAnswer::No);
            EXPECT_FALSE(editor.Save());
            // Exactly one question, naming the file, with Yes and No only. It is worded for a
            // missing file after a delete or move, and for a changed file otherwise.
            ASSERT_EQ(prompter.prompts().size(), 1u);
            EXPECT_EQ(prompter.texts()[0], c.gone ? goneQuestion(path) : changedQuestion(path));
            EXPECT_EQ(prompter.prompts()[0].caption, "Barcode");
            EXPECT_EQ(prompter.prompts()[0].buttons, PromptButtons::YesNo);
            EXPECT_TRUE(editor.changed());
            EXPECT_EQ(std::filesystem::exists(path), there);
            if (there) {
                EXPECT_EQ(readFileBytes(path), left) << "the other program's file as it left it";
            }
            prompter.answer(PromptAnswer::Yes);
        }
        // With no question asked, or after Yes, the save writes over whatever is there, and Teach
        // ends up last.
        EXPECT_TRUE(editor.Save());
        EXPECT_TRUE(prompter.unexpected().empty());
        EXPECT_EQ(readBackVdf(path).modes.back()->name, "Teach");

        // What it wrote itself is no change: the next save asks nothing.
        prompter.clear();
        // The file the editor just wrote counts as its own, so the next save asks nothing.
        editor.AddMode("Bulk2");
        EXPECT_TRUE(editor.Save());
        EXPECT_TRUE(prompter.prompts().empty());
    }
}

// Another program's write after the editor's own look at its file, before the writer's, on
// the test's folder and on a disk that keeps whole seconds: asked about, and No keeps it
// and the editor's changes.
TEST(BarcodeEditorFiles, AWriteBeforeTheWriterIsKeptAndAskedAbout)
{
    TempDir dir;
    // The second folder lies on a disk that keeps whole seconds, where a write within one second
    // can leave the file's time as it was.
    CoarseTimeDisk disk(dir.path());
    for (const auto &folder : {dir.path(), disk.path()}) {
        // The skip comes only after the test's own folder has been checked, since that folder
        // comes first in the list.
        if (folder == disk.path() && !disk.mounted())
            GTEST_SKIP() << disk.whyNot();
        SCOPED_TRACE(folder);
        const auto path = folder / "fields.vdf";
        writeFileBytes(path, sampleFile());
        ScriptedPrompter prompter;
        CBarcodeEditor editor(prompter);
        ASSERT_EQ(editor.Load(path.string()), CBarcodeFile::LoadResult::Ok);
        editor.AddMode("Teach");
        // The helper runs the save at its own moment and checks the question and the kept file.
        // The save itself must return false after No.
        expectAWriteBeforeTheWriterKept(path, prompter, [&] { EXPECT_FALSE(editor.Save()); });
        EXPECT_TRUE(editor.changed());
    }
}

// Two editors of one file each hold a copy of their own: the second one's save would put
// back the file without the first one's additions, so it asks.
TEST(BarcodeEditorFiles, AnotherEditorsSaveIsAChangeToo)
{
    TempDir dir;
    const auto path = dir.file("fields.vdf");
    writeFileBytes(path, sampleFile());
    ScriptedPrompter prompter;
    // Both editors share one prompter, so the single queued No goes to the second editor's
    // question.
    CBarcodeEditor first(prompter);
    CBarcodeEditor second(prompter);
    first.Load(path.string());
    second.Load(path.string());
    first.AddMode("Teach");
    // The first save asks nothing, since the file is still as this editor loaded it.
    EXPECT_TRUE(first.Save());
    second.AddMode("Paint");
    prompter.answer(PromptAnswer::No);
    // The second editor's copy predates Teach, so writing it would drop Teach. It asks, and No
    // leaves Teach last in the file.
    EXPECT_FALSE(second.Save());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{changedQuestion(path)});
    EXPECT_EQ(readBackVdf(path).modes.back()->name, "Teach");
}

// The changes kept without a question (the program ended by a signal): a new file beside the
// opened one, which replaces no file there, the opened file untouched; a name near the
// longest the folder takes is cut so that the kept one fits.
TEST(BarcodeEditorFiles, ChangesKeptBesideTheFileReplaceNothing)
{
    TempDir dir;
    // The long name is 251 letters plus .vdf, 255 characters in all. " (unsaved)" adds 10 more, so
    // the kept name cuts the stem to 241 letters: 241 plus the 14 characters of " (unsaved).vdf"
    // is again 255.
    const struct {
        std::string name;
        std::string firstKept;
    } cases[] = {
        {"fields.vdf", "fields (unsaved).vdf"},
        {std::string(251, 'f') + ".vdf", std::string(241, 'f') + " (unsaved).vdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.firstKept);
        const auto path = dir.file(c.name);
        writeFileBytes(path, sampleFile());
        ScriptedPrompter prompter;
        CBarcodeEditor editor(prompter);
        editor.Load(path.string());
        // With no change there is nothing to keep, and the call returns an empty result.
        EXPECT_FALSE(editor.KeepChangesBeside()) << "nothing to keep";
        ASSERT_TRUE(editor.AddMode("Kept"));

        // The first kept file takes the plain (unsaved) name. The second call finds that name
        // taken and picks another instead of replacing it, and both files hold the Kept mode.
        EXPECT_EQ(editor.KeepChangesBeside(), dir.file(c.firstKept).string());
        const auto second = editor.KeepChangesBeside();
        ASSERT_TRUE(second);
        EXPECT_NE(*second, dir.file(c.firstKept).string());
        EXPECT_EQ(readBackVdf(*second).modes.back()->name, "Kept");
        EXPECT_EQ(readBackVdf(dir.file(c.firstKept)).modes.back()->name, "Kept");
        // The opened file keeps the sample's bytes, and no box is shown at any point.
        EXPECT_EQ(readFileBytes(path), sampleFile());
        EXPECT_TRUE(prompter.prompts().empty());
    }
}
