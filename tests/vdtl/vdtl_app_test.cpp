/*
 * Tests of CVDTlApp, the editor's layer over a set of alloy libraries. Each test wires the app to
 * a memory profile, to a scripted prompter whose recorded texts it checks, and to a save-path
 * callback that the fixture answers from a queue. Tests write libraries into a temporary folder,
 * then open, save, rename and close them through the app. They check the prompts shown, the byte
 * sizes written, the recent-file entries in the profile, and whether the library stays modified.
 * Some tests change files behind the app's back with another program, a FIFO, or a disk that keeps
 * whole-second times.
 */
#include "vdtl_fixture.h"

#include "support/coarse_time_disk.h"
#include "support/fifo.h"
#include "support/other_program.h"
#include "support/write_before_the_writer.h"

#include "common/file_messages.h"
#include "common/memory_profile.h"
#include "common/paths.h"
#include "common/text.h"
#include "vdtl/messages.h"
#include "vdtl/vdtl_app.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
// Members are built in declaration order, so profile and prompter exist before app, which is
// constructed with them; reordering these fields would hand the app unconstructed objects.
struct AppFixture {
    TempDir dir;
    MemoryProfile profile;
    ScriptedPrompter prompter;
    CVDTlApp app{profile, prompter};
    // Answers for the save dialog, used front first; once empty, every further dialog returns
    // nullopt, which the tests treat as a cancelled dialog.
    std::vector<std::optional<std::string>> saveAnswers;
    // Every dialog request is kept, so tests can check the suggested file name and extension, or
    // that no dialog was shown at all.
    std::vector<SaveAsRequest> saveRequests;

    AppFixture()
    {
        // Records the request before answering, so even a cancelled dialog leaves a trace.
        // Example: pushing "other/a.alb" makes the next Save As target that path, and a second
        // Save As with the queue empty gets nullopt.
        app.chooseSavePath = [this](const SaveAsRequest &r) -> std::optional<std::string> {
            saveRequests.push_back(r);
            if (saveAnswers.empty())
                return std::nullopt;
            auto a = saveAnswers.front();
            saveAnswers.erase(saveAnswers.begin());
            return a;
        };
    }
    std::string file(const std::string &name) const { return dir.file(name).string(); }
    // Builds a normal library with its own quiet prompter, so that writing it leaves nothing in
    // the fixture's prompter. It stores the library under the temporary folder and returns the
    // full path; by default the library holds one alloy, "A".
    std::string writeLibrary(const std::string &name, std::vector<ALLOY_RECORD> alloys = {alloyNamed("A")})
    {
        ScriptedPrompter quiet;
        CVDTlAlloyLibrary set(quiet);
        addLibrary(set, LibraryKind::Normal, name, alloys);
        set.StoreFile(file(name));
        return file(name);
    }
};
} // namespace

TEST(VdtlApp, NewLibraryNamesAndRefusals)
{
    // An empty name gets the default name. The 27-character name is cut to its first 23
    // characters, and the extension follows the type: .slb for a super-alloy library.
    EXPECT_EQ(CVDTlApp::NewLibraryName("", kLibraryTypeAdditional), "myNewLib.clb");
    EXPECT_EQ(CVDTlApp::NewLibraryName("abcdefghijklmnopqrstuvwxyz0", kLibraryTypeSuperAlloy),
              "abcdefghijklmnopqrstuvw.slb");

    AppFixture f;
    // The name "cancel" is refused, and no set is created.
    EXPECT_FALSE(f.app.AddNewLibrary(kLibraryTypeNormal, "cancel"));
    EXPECT_EQ(f.app.library(), nullptr);
    ASSERT_TRUE(f.app.AddNewLibrary(kLibraryTypeAdditional, "myNewLib.clb"));
    EXPECT_TRUE(f.app.library()->IsAdditional());
    // Names are compared without case, so "MYNEWLIB.clb" clashes with "myNewLib.clb". The prompt
    // quotes the name as typed, and the count stays at 1.
    EXPECT_FALSE(f.app.AddNewLibrary(kLibraryTypeAdditional, "MYNEWLIB.clb"));
    EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{formatText(msg::kLibraryNameExists, "MYNEWLIB.clb")}));
    EXPECT_EQ(f.app.library()->LibraryCount(), 1);
    EXPECT_EQ(f.app.GetLibraryPath(), "myNewLib.clb");
}

TEST(VdtlApp, OpenRefusesALibraryAlreadyOpenAndOnlyTheFirstOpenIsRecent)
{
    AppFixture f;
    const auto a = f.writeLibrary("a.alb");
    const auto b = f.writeLibrary("b.alb");
    ASSERT_TRUE(f.app.OpenLibrary(a));
    EXPECT_FALSE(f.app.OpenLibrary(a));
    EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{formatText(msg::kLibraryAlreadyOpened, "a.alb")}));
    ASSERT_TRUE(f.app.OpenLibrary(b));
    // Only a, the first library opened, enters the recent list, and it is also written to the
    // profile as "FILE #1" under "Vorna".
    EXPECT_EQ(f.app.recentLibraries().paths(), (std::vector<std::string>{a}));
    EXPECT_EQ(f.profile.getString("Vorna", "FILE #1", ""), a);

    f.prompter.clear();
    // A failed open while libraries are open keeps both of them in the set.
    EXPECT_FALSE(f.app.OpenLibrary(f.file("missing.alb")));
    EXPECT_EQ(f.app.library()->LibraryCount(), 2);
}

TEST(VdtlApp, AFailedFirstOpenLeavesNoSet)
{
    AppFixture f;
    EXPECT_FALSE(f.app.OpenLibrary(f.file("missing.alb")));
    EXPECT_EQ(f.app.library(), nullptr);
    EXPECT_FALSE(f.app.OpenLibrary(standin("NoRecords.so")));
    EXPECT_EQ(f.app.library(), nullptr);
    EXPECT_EQ(f.app.GetLibraryPath(), msg::kNoLibrary);
}

TEST(VdtlApp, RecentEntriesOpenOrSayTheFileIsGone)
{
    AppFixture f;
    const auto a = f.writeLibrary("a.alb");
    // The recent list is read from the profile keys, so index 0 is "FILE #1" and index 1 is "FILE
    // #2".
    f.profile.setString("Vorna", "FILE #1", f.file("gone.alb"));
    f.profile.setString("Vorna", "FILE #2", a);
    f.app.recentLibraries().ReadList();
    EXPECT_FALSE(f.app.OpenRecentLibrary(0));
    EXPECT_EQ(f.prompter.texts(),
              (std::vector<std::string>{formatText(msg::kFileDoesNotExist, f.file("gone.alb").c_str())}));
    // The gone entry stays in the list even after its message has been shown.
    EXPECT_EQ(f.app.recentLibraries().GetSize(), 2);
    EXPECT_TRUE(f.app.OpenRecentLibrary(1));
}

TEST(VdtlApp, SaveWritesInPlaceAndSaveAsMovesTheLibrary)
{
    AppFixture f;
    const auto a = f.writeLibrary("a.alb");
    ASSERT_TRUE(f.app.OpenLibrary(a));
    f.app.library()->AddAlloy(alloyNamed("B"));
    ASSERT_TRUE(f.app.SaveLibrary());
    // Save on a library read from a file writes in place and never opens the dialog.
    EXPECT_TRUE(f.saveRequests.empty());
    EXPECT_FALSE(f.app.library()->IsModified());

    // Save As into another folder under the same name: the next Save writes the new file.
    std::filesystem::create_directory(f.dir.file("other"));
    f.saveAnswers.push_back(f.file("other/a.alb"));
    ASSERT_TRUE(f.app.SaveLibraryAs());
    // The dialog is offered the library's name without its extension, with the extension given
    // separately.
    EXPECT_EQ(f.saveRequests.back().fileName, "a");
    EXPECT_EQ(f.saveRequests.back().defaultExtension, "alb");
    f.app.library()->AddAlloy(alloyNamed("C"));
    ASSERT_TRUE(f.app.SaveLibrary());
    // Each file has a 212-byte head (10+4+196+2) plus 216 bytes per alloy. The new file holds A, B
    // and C, so 212+648=860 bytes; the old file keeps A and B, so 644 bytes.
    EXPECT_EQ(readFileBytes(f.file("other/a.alb")).size(), 10u + 4 + 196 + 2 + 3 * 216);
    EXPECT_EQ(readFileBytes(a).size(), 10u + 4 + 196 + 2 + 2 * 216);

    // Save As under a new name renames the library; a normal library may become .clb.
    f.saveAnswers.push_back(f.file("renamed.clb"));
    ASSERT_TRUE(f.app.SaveLibraryAs());
    EXPECT_EQ(f.app.library()->GetLibraryName(), "renamed.clb");
    // Saving a normal library as .clb renames it, and its tag reads "WDRG" afterwards.
    EXPECT_EQ(tagText(f.app.library()->GetCurrentTag()), "WDRG");
    EXPECT_EQ(f.app.GetLibraryPath(), f.file("renamed.clb"));
}

// Another program changes the file of an open library: Save asks, naming the file, before
// writing over it; No writes nothing and keeps the library modified; Yes writes, and the
// library's own write is no change for the next Save. The same bytes written again (a
// touch) are no change either.
TEST(VdtlApp, SaveAsksBeforeWritingOverALibraryFileAnotherProgramChanged)
{
    using Command = std::string (*)(const std::string &lib, const std::string &other);
    // Each case gives how another program changes the file, and the question expected. A null
    // question means no prompt, since touch leaves the bytes as they were.
    const struct {
        const char *what;
        Command command;
        const char *question;
    } cases[] = {
        {"rewritten in place", [](const std::string &lib, const std::string &other) { return "cat " + other + " > " + lib; },
         msg::kWriteOverChangedFile},
        {"replaced by rename",
         [](const std::string &lib, const std::string &other) {
             // A new file is moved over the old name instead of being rewritten in place.
             return "cp " + other + " " + lib + ".new && mv " + lib + ".new " + lib;
         },
         msg::kWriteOverChangedFile},
        {"deleted", [](const std::string &lib, const std::string &) { return "rm " + lib; }, msg::kWriteOverGoneFile},
        {"touched", [](const std::string &lib, const std::string &) { return "touch " + lib; }, nullptr},
    };
    // A plus Mine: 212 + 2*216 = 644 bytes. This replaces the other program's three alloys after
    // Yes, or after a touch.
    const std::size_t twoAlloys = 10u + 4 + 196 + 2 + 2 * 216;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        AppFixture f;
        const auto lib = f.writeLibrary("a.alb");
        const auto other = f.writeLibrary("other.alb", {alloyNamed("X"), alloyNamed("Y"), alloyNamed("Z")});
        ASSERT_TRUE(f.app.OpenLibrary(lib));
        f.app.library()->AddAlloy(alloyNamed("Mine"));
        // Both paths are shell-quoted because they are pasted into a shell command line.
        ASSERT_EQ(runOtherProgram(c.command(shellQuoted(lib), shellQuoted(other))), 0);
        const bool there = std::filesystem::exists(lib);
        // The bytes are kept so the No answer can be checked to leave the other program's file
        // unchanged.
        const auto before = there ? readFileBytes(lib) : std::vector<std::uint8_t>{};

        if (c.question) {
            const std::vector<std::string> asked{formatText(c.question, pathForMessage(lib).c_str())};
            f.prompter.answer(PromptAnswer::No);
            EXPECT_FALSE(f.app.SaveLibrary());
            EXPECT_EQ(f.prompter.texts(), asked);
            EXPECT_EQ(std::filesystem::exists(lib), there);
            if (there) {
                EXPECT_EQ(readFileBytes(lib), before);
            }
            EXPECT_TRUE(f.app.library()->IsModified());

            f.prompter.clear();
            f.prompter.answer(PromptAnswer::Yes);
            EXPECT_TRUE(f.app.SaveLibrary());
            EXPECT_EQ(f.prompter.texts(), asked);
        } else {
            EXPECT_TRUE(f.app.SaveLibrary());
            EXPECT_TRUE(f.prompter.texts().empty());
        }
        EXPECT_EQ(readFileBytes(lib).size(), twoAlloys);
        EXPECT_FALSE(f.app.library()->IsModified());
        EXPECT_TRUE(f.saveRequests.empty());

        // The library's own last write is now the known state, so a further Save must not ask
        // again.
        f.prompter.clear();
        f.app.library()->AddAlloy(alloyNamed("Mine too"));
        EXPECT_TRUE(f.app.SaveLibrary());
        EXPECT_TRUE(f.prompter.texts().empty());
    }
}

// Another program's write after the library's own look at its file, before the writer's,
// on the test's folder and on a disk that keeps whole seconds: Save asks about it, and No
// keeps it and the library's changes.
TEST(VdtlApp, AWriteBeforeTheWriterIsKeptAndAskedAbout)
{
    AppFixture f;
    // This disk keeps whole-second times; when it cannot be mounted, the test skips with the
    // reason the disk gives.
    CoarseTimeDisk disk(f.dir.path());
    for (const auto &folder : {f.dir.path() / "fine", disk.path()}) {
        if (folder == disk.path() && !disk.mounted())
            GTEST_SKIP() << disk.whyNot();
        SCOPED_TRACE(folder);
        std::filesystem::create_directories(folder);
        // Each folder's library of its own name: the editor opens one library of a name.
        const std::string name = folder == disk.path() ? "b.alb" : "a.alb";
        const auto lib = folder / name;
        std::filesystem::copy_file(f.writeLibrary(name), lib);
        ASSERT_TRUE(f.app.OpenLibrary(lib.string()));
        f.app.library()->AddAlloy(alloyNamed("Mine"));
        // The helper gets the Save as a callback. With the prompter answered No, the Save is
        // expected to return false.
        expectAWriteBeforeTheWriterKept(lib, f.prompter, [&] { EXPECT_FALSE(f.app.SaveLibrary()); });
        EXPECT_TRUE(f.app.library()->IsModified());
    }
}

// Save As onto the file of an open library, the current one's or another's, that another
// program changed asks as Save does; No leaves that file as the other program wrote it.
TEST(VdtlApp, SaveAsOntoALibraryFileAnotherProgramChangedAsksToo)
{
    AppFixture f;
    const auto a = f.writeLibrary("a.alb");
    const auto b = f.writeLibrary("b.alb");
    const auto other = f.writeLibrary("other.alb", {alloyNamed("X"), alloyNamed("Y"), alloyNamed("Z")});
    ASSERT_TRUE(f.app.OpenLibrary(b));
    ASSERT_TRUE(f.app.OpenLibrary(a));
    f.app.library()->AddAlloy(alloyNamed("Mine"));
    // b is open but not current, and a is the current library; Save As onto either of them must
    // ask.
    for (const auto &target : {b, a}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(runOtherProgram("cat " + shellQuoted(other) + " > " + shellQuoted(target)), 0);
        f.prompter.clear();
        f.prompter.answer(PromptAnswer::No);
        f.saveAnswers.push_back(target);
        EXPECT_FALSE(f.app.SaveLibraryAs());
        EXPECT_EQ(f.prompter.texts(),
                  std::vector<std::string>{formatText(msg::kWriteOverChangedFile, pathForMessage(target).c_str())});
        EXPECT_EQ(readFileBytes(target), readFileBytes(other));
        // After No, the current library keeps its name and its unsaved changes.
        EXPECT_EQ(f.app.library()->GetLibraryName(), "a.alb");
        EXPECT_TRUE(f.app.library()->IsModified());
    }
}

TEST(VdtlApp, SaveAsRefusals)
{
    AppFixture f;
    // The super-alloy library sits at position 0 and the normal one at position 1, as the cases'
    // positions assume.
    ASSERT_TRUE(f.app.AddNewLibrary(kLibraryTypeSuperAlloy, "s.slb"));
    ASSERT_TRUE(f.app.AddNewLibrary(kLibraryTypeNormal, "n.alb"));
    const auto readOnly = f.writeLibrary("ro.alb");
    ::chmod(readOnly.c_str(), 0444);
    struct Case {
        int position;
        std::string answer;
        std::string message;
    };
    // The super-alloy library saves only as .slb, and the normal one refuses .slb. The read-only
    // message is the path followed by kReadOnlyFile. The 33-character file name is refused with a
    // message that carries 31.
    const Case cases[] = {
        {0, f.file("x.alb"), msg::kSaveWithSlb},
        {0, f.file("x.clb"), msg::kSaveWithSlb},
        {1, f.file("x.slb"), msg::kSaveWithClbOrAlb},
        {1, readOnly, readOnly + msg::kReadOnlyFile},
        {1, f.file("an-overly-long-library-name-1.alb"), formatText(msg::kLibraryNameTooLong, 31)},
    };
    for (const auto &c : cases) {
        f.prompter.clear();
        f.app.library()->SelectLibraryAt(c.position);
        f.saveAnswers.push_back(c.answer);
        EXPECT_FALSE(f.app.SaveLibraryAs()) << c.answer;
        EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{c.message}) << c.answer;
        // No refusal clears the modified state of a new library.
        EXPECT_TRUE(f.app.library()->IsModified());
    }
    // A new library has no folder: Save asks for a name, and a cancelled dialog saves nothing.
    f.prompter.clear();
    // Position 1, "n.alb", is still selected and the answer queue is empty. Save therefore opens
    // the dialog suggesting "n", and the dialog returns nullopt.
    EXPECT_FALSE(f.app.SaveLibrary());
    EXPECT_EQ(f.saveRequests.back().fileName, "n");
    // A library read from a read-only file goes to Save As as well.
    ASSERT_TRUE(f.app.OpenLibrary(readOnly));
    f.saveAnswers.push_back(f.file("copy.alb"));
    // The read-only library goes through the dialog suggesting "ro", and the queued answer
    // "copy.alb" lets it save.
    EXPECT_TRUE(f.app.SaveLibrary());
    EXPECT_EQ(f.saveRequests.back().fileName, "ro");
}

TEST(VdtlApp, ImportedLibrariesAlwaysAskForAName)
{
    AppFixture f;
    ASSERT_TRUE(f.app.OpenLibrary(standin("Quorvel.so")));
    EXPECT_EQ(f.app.library()->GetLibraryName(), "Quorvel Superalloys.slb");
    f.saveAnswers.push_back(f.file("imported.slb"));
    ASSERT_TRUE(f.app.SaveLibrary());
    EXPECT_EQ(f.saveRequests.size(), 1u);
    EXPECT_EQ(f.app.library()->GetLibraryName(), "imported.slb");
    EXPECT_TRUE(f.app.SaveLibrary());
    EXPECT_EQ(f.saveRequests.size(), 1u);
}

TEST(VdtlApp, ClosingAsksForChangedLibrariesAndStopsAtCancel)
{
    AppFixture f;
    ASSERT_TRUE(f.app.OpenLibrary(f.writeLibrary("a.alb")));
    ASSERT_TRUE(f.app.AddNewLibrary(kLibraryTypeNormal, "b.alb"));
    ASSERT_TRUE(f.app.AddNewLibrary(kLibraryTypeNormal, "c.alb"));
    f.app.library()->SelectLibraryAt(0);
    f.app.library()->AddAlloy(alloyNamed("changed"));

    f.prompter.answer(PromptAnswer::No);
    f.prompter.answer(PromptAnswer::Cancel);
    // Questions come in set order. a was changed; b counts as changed too. No closes a, and Cancel
    // on b stops there, leaving b and c with b current.
    EXPECT_EQ(f.app.CloseAllLibraries(), PromptAnswer::Cancel);
    EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{formatText(msg::kLibraryChanged, "a.alb"),
                                                            formatText(msg::kLibraryChanged, "b.alb")}));
    EXPECT_EQ(f.app.library()->LibraryCount(), 2);
    EXPECT_EQ(f.app.library()->GetLibraryName(), "b.alb");

    // Yes whose Save As is cancelled keeps the library open.
    f.prompter.clear();
    f.prompter.answer(PromptAnswer::Yes);
    // Yes starts Save As, which the empty queue cancels, so closing reports Cancel and b stays
    // open.
    EXPECT_EQ(f.app.CloseLibrary(), PromptAnswer::Cancel);
    EXPECT_EQ(f.app.library()->LibraryCount(), 2);
    f.prompter.answer(PromptAnswer::No);
    f.prompter.answer(PromptAnswer::No);
    // Two No answers close b and c, and no library is loaded afterwards.
    EXPECT_EQ(f.app.CloseAllLibraries(), PromptAnswer::No);
    EXPECT_FALSE(f.app.library()->IsLibraryLoaded());
}

TEST(VdtlApp, ChangeElementListAndCustomLibraries)
{
    AppFixture f;
    f.app.ChangeElementList({"Fe"});
    // With no library open, changing the element list only shows kNoLibraryAvailable.
    EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{msg::kNoLibraryAvailable}));

    f.app.customLists().LoadCustomElementList(standin("ElementList.so"), kAlloy, f.prompter);
    ASSERT_TRUE(f.app.CreateCustomLibrary("cuzn.clb", kAlloy));
    const LIBRARY_HEADER h = f.app.library()->GetCurrentHeader();
    EXPECT_EQ(fixedFieldText(h.symbols[5]), "Ta");
    EXPECT_EQ(h.atomicNumbers[5], 73);
    EXPECT_EQ(h.alloyCount, 7);

    f.app.library()->AddAlloy(alloyNamed("X"));
    // Sets the max of Fe, in slot 0, to 900 for alloy 0.
    f.app.library()->SetElementValue(0, 0, 1, 900, 0.0f);   // Fe
    f.app.ChangeElementList({"Ni", "Fe"});
    const LIBRARY_HEADER changed = f.app.library()->GetCurrentHeader();
    EXPECT_EQ(changed.elementCount, 2);
    EXPECT_EQ(fixedFieldText(changed.symbols[2]), "  ");
    EXPECT_EQ(changed.atomicNumbers[1], 26);
    // Fe moves to index 1 in the new list "Ni, Fe", and its value 900 goes with it. Slot 2 is left
    // blank, as "  ".
    EXPECT_EQ(f.app.library()->GetAlloy(0).elements[1].max, 900);
    EXPECT_EQ(f.app.CurrentElementList(), (std::vector<std::string>{"Ni", "Fe"}));
}

TEST(VdtlApp, AFifoNamedAsALibraryIsRefusedAtOnce)
{
    // Typed in File > Open or kept in the recent list: nothing writes to the FIFO.
    AppFixture f;
    const auto fifo = f.file("typed.alb");
    makeFifo(fifo);
    f.profile.setString("Vorna", "FILE #1", fifo);
    f.app.recentLibraries().ReadList();
    bool opened = true;
    // Both opens must return rather than block on the FIFO; the FIFO is refused, and no set is
    // created.
    ASSERT_TRUE(finishesOnFifo(fifo, [&] { opened = f.app.OpenLibrary(fifo); }));
    EXPECT_FALSE(opened);
    EXPECT_EQ(f.app.library(), nullptr);
    f.prompter.clear();
    ASSERT_TRUE(finishesOnFifo(fifo, [&] { opened = f.app.OpenRecentLibrary(0); }));
    EXPECT_FALSE(opened);
    // Opening the FIFO from the recent list says the file does not exist, quoting the full path.
    EXPECT_EQ(f.prompter.texts(), (std::vector<std::string>{formatText(msg::kFileDoesNotExist, fifo.c_str())}));
}
