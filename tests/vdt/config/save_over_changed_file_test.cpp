// A data-field or users document whose file another program replaced, rewrote or removed
// while the window was open: Save asks first, names the file, and No writes nothing.

#include "common/file_messages.h"
#include "common/paths.h"
#include "common/scripted_prompter.h"
#include "common/text.h"
#include "readings/vdf_file.h"
#include "support/coarse_time_disk.h"
#include "support/other_program.h"
#include "support/temp_dir.h"
#include "support/write_before_the_writer.h"
#include "vdt/config/user_doc.h"
#include "vdt/config/users_file.h"
#include "vdt/config/vdf_doc.h"
#include "vdt/framework/messages.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The file systems count times in ticks: a change in the tick of the read could keep
// every time of the file.
void nextTick()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

Bytes vdfWithModes(std::initializer_list<const char *> names)
{
    VdfFile file;
    for (const char *name : names) {
        auto mode = std::make_unique<VDF_MODE>();
        mode->name = name;
        mode->modeWord = 1;
        file.modes.push_back(std::move(mode));
    }
    return writeVdfFile(file);
}

Bytes vduWithUsers(std::initializer_list<const char *> names)
{
    VDU_HEADER header;
    header.setMagic();
    std::vector<USER_INFO> users;
    for (const char *name : names) {
        USER_INFO user;
        user.name = name;
        user.password = "1234";
        users.push_back(user);
    }
    return EncodeUsersFile(header, users);
}

std::vector<std::string> vdfModes(const Bytes &bytes)
{
    VdfFile file;
    std::vector<std::string> names;
    if (readVdfFile(bytes, file) == VdfReadStatus::Ok)
        for (const auto &mode : file.modes)
            names.push_back(mode->name);
    return names;
}

std::vector<std::string> vduUsers(const Bytes &bytes)
{
    UsersFile file;
    std::vector<std::string> names;
    if (readUsersFile(bytes, file) == UsersReadStatus::Ok)
        for (const auto &user : file.users)
            names.push_back(user.name);
    return names;
}

// One kind of document as its window uses it: the file as opened, what another program
// saves (one entry more), the user's edit, and the names the file holds.
struct DataFields {
    static constexpr const char *kFileName = "Usin\xC3\xA9 one.vdf";
    CVDFDoc doc;
    explicit DataFields(Prompter &prompter) : doc(prompter) {}
    static Bytes opened() { return vdfWithModes({"Alloy"}); }
    static Bytes othersSave() { return vdfWithModes({"Alloy", "Bulk"}); }
    void edit() { doc.AddMode("Soil", 1, 0); }
    static std::vector<std::string> names(const Bytes &bytes) { return vdfModes(bytes); }
    static std::vector<std::string> edited() { return {"Alloy", "Soil"}; }
};

struct Users {
    static constexpr const char *kFileName = "\xC3\x89quipe one.vdu";
    CUserDoc doc;
    explicit Users(Prompter &prompter) : doc(prompter) {}
    static Bytes opened() { return vduWithUsers({"ann"}); }
    static Bytes othersSave() { return vduWithUsers({"ann", "bob"}); }
    void edit()
    {
        USER_INFO user;
        user.name = "carl";
        user.password = "5678";
        doc.AddUser(user);
    }
    static std::vector<std::string> names(const Bytes &bytes) { return vduUsers(bytes); }
    static std::vector<std::string> edited() { return {"ann", "carl"}; }
};

// Another program's write after the document's own look at its file, before the writer's:
// asked about, and No keeps it and the document's changes.
template <typename Kind>
void expectAWriteBeforeTheWriterKeptBy(const std::filesystem::path &folder)
{
    const auto path = folder / Kind::kFileName;
    writeFileBytes(path, Kind::opened());
    ScriptedPrompter prompter;
    Kind kind(prompter);
    ASSERT_TRUE(kind.doc.OnOpenDocument(path.string()));
    kind.edit();
    expectAWriteBeforeTheWriterKept(path, prompter, [&] { EXPECT_FALSE(kind.doc.OnSaveDocument(path.string())); });
    EXPECT_TRUE(kind.doc.IsModified());
}

template <typename Kind>
class SaveOverChangedFile : public ::testing::Test {};
using Kinds = ::testing::Types<DataFields, Users>;
TYPED_TEST_SUITE(SaveOverChangedFile, Kinds);

} // namespace

// What another program did, the question Save then asks, and what No and Yes leave on disk.
TYPED_TEST(SaveOverChangedFile, AsksBeforeWritingAndNoWritesNothing)
{
    struct Case {
        const char *what;
        const char *command; // %s: the file, %n: a file holding the other program's save
        bool gone;
    };
    const Case cases[] = {
        {"replaced by rename", "cp %n %s.part && mv %s.part %s", false},
        {"rewritten in place", "cat %n > %s", false},
        {"deleted", "rm %s", true},
    };
    for (const Case &c : cases) {
        for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
            SCOPED_TRACE(std::string(c.what) + (answer == PromptAnswer::Yes ? ", Yes" : ", No"));
            TempDir dir;
            const auto path = dir.file(TypeParam::kFileName);
            const auto others = dir.file("others");
            writeFileBytes(path, TypeParam::opened());
            writeFileBytes(others, TypeParam::othersSave());
            ScriptedPrompter prompter;
            TypeParam kind(prompter);
            ASSERT_TRUE(kind.doc.OnOpenDocument(path.string()));
            kind.edit();
            nextTick();

            std::string command = c.command;
            for (auto at = command.find("%n"); at != std::string::npos; at = command.find("%n"))
                command.replace(at, 2, shellQuoted(others.string()));
            for (auto at = command.find("%s"); at != std::string::npos; at = command.find("%s"))
                command.replace(at, 2, shellQuoted(path.string()));
            ASSERT_EQ(runOtherProgram(command), 0);
            const bool existed = std::filesystem::exists(path);
            const Bytes before = readFileBytes(path);

            prompter.answer(answer);
            EXPECT_EQ(kind.doc.OnSaveDocument(path.string()), answer == PromptAnswer::Yes);
            ASSERT_EQ(prompter.prompts().size(), 1u);
            const Prompt &asked = prompter.prompts()[0];
            EXPECT_EQ(asked.text, formatText(c.gone ? msg::kWriteOverGoneFile : msg::kWriteOverChangedFile,
                                             pathForMessage(path.string()).c_str()));
            EXPECT_EQ(asked.buttons, PromptButtons::YesNo);
            EXPECT_EQ(asked.caption, msg::kProgramTitle);
            if (answer == PromptAnswer::No) {
                EXPECT_EQ(std::filesystem::exists(path), existed);
                EXPECT_EQ(readFileBytes(path), before);
                EXPECT_TRUE(kind.doc.IsModified());
                continue;
            }
            EXPECT_EQ(TypeParam::names(readFileBytes(path)), TypeParam::edited());
            EXPECT_FALSE(kind.doc.IsModified());
            // The file is the document's own now: the next Save asks nothing.
            kind.edit();
            prompter.clear();
            EXPECT_TRUE(kind.doc.OnSaveDocument(path.string()));
            EXPECT_TRUE(prompter.prompts().empty());
        }
    }
}

// No false alarms: the document's own saves, a file saved again with the same bytes, and
// the old file after Save As to another name.
TYPED_TEST(SaveOverChangedFile, AsksNothingWhenNothingOfAnotherProgramWouldBeLost)
{
    TempDir dir;
    const auto path = dir.file(TypeParam::kFileName);
    writeFileBytes(path, TypeParam::opened());
    ScriptedPrompter prompter;
    TypeParam kind(prompter);
    ASSERT_TRUE(kind.doc.OnOpenDocument(path.string()));
    nextTick();
    ASSERT_EQ(runOtherProgram("touch " + shellQuoted(path.string())), 0);
    kind.edit();
    EXPECT_TRUE(kind.doc.OnSaveDocument(path.string()));

    const auto other = dir.file(std::string("copy of ") + TypeParam::kFileName);
    kind.edit();
    EXPECT_TRUE(kind.doc.OnSaveDocument(other.string()));
    nextTick();
    ASSERT_EQ(runOtherProgram("rm " + shellQuoted(path.string())), 0);
    kind.edit();
    EXPECT_TRUE(kind.doc.OnSaveDocument(other.string()));
    EXPECT_TRUE(prompter.prompts().empty());
}

// Between the document's own look at its file and the writer's, on the test's folder and on
// a disk that keeps whole seconds, where the file's times cannot tell such a write.
TYPED_TEST(SaveOverChangedFile, AWriteBeforeTheWriterIsKeptAndAskedAbout)
{
    TempDir dir;
    expectAWriteBeforeTheWriterKeptBy<TypeParam>(dir.path());
    CoarseTimeDisk disk(dir.path());
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot();
    expectAWriteBeforeTheWriterKeptBy<TypeParam>(disk.path());
}
