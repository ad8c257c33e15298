/*
 * Drives CVDTApp's file routing, users-file check, open-folder memory, recent list and serial
 * status text through test doubles instead of real windows. FakeTemplates stands in for the
 * document templates and records every window request, so each test inspects what was asked for;
 * ScriptedPrompter captures messages and MemoryProfile holds settings. Reading files are built
 * byte by byte with currentFile, block and concat, and users-file headers with usersHeader, then
 * written to a TempDir before the app opens them.
 */
#include "common/byte_writer.h"
#include "common/memory_profile.h"
#include "common/paths.h"
#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "vdt/config/users_file.h"
#include "vdt/shell/vdt_app.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class FakeDocument : public CDocument {};

// Records every window the application asks for; a report request for a type in
// refuse is turned down as a document that failed to open.
class FakeTemplates : public DocumentTemplates {
public:
    // Each request is recorded before a refusal, so a test sees the refused type as the last entry
    // in reports.
    CDocument *openReport(const REPORT_OPEN_REQUEST &request) override
    {
        reports.push_back(request);
        if (refuse.count(request.readingType))
            return nullptr;
        return make();
    }
    CDocument *openDataFieldFile(const std::string &path) override { return opened("vdf", path); }
    CDocument *openUsersFile(const std::string &path) override { return opened("vdu", path); }
    CDocument *openEmpiricalFile(const std::string &path) override { return opened("vde", path); }
    std::optional<std::string> askFileKey(const std::string &storedKey) override
    {
        askedKeys.push_back(storedKey);
        return typedKey;
    }

    // Tags each non-report open as "kind:path", the form the routing test compares against.
    CDocument *opened(const std::string &kind, const std::string &path)
    {
        others.push_back(kind + ":" + path);
        return make();
    }
    // Documents stay owned here until the fixture is destroyed, so the raw pointers returned to
    // the app stay valid for the whole test.
    CDocument *make()
    {
        docs.push_back(std::make_unique<FakeDocument>());
        return docs.back().get();
    }

    std::vector<REPORT_OPEN_REQUEST> reports;
    std::vector<std::string> others;
    std::vector<std::string> askedKeys;
    // Returned as typed by askFileKey; std::nullopt acts as the user cancelling the key prompt.
    std::optional<std::string> typedKey;
    std::set<int> refuse;
    std::vector<std::unique_ptr<FakeDocument>> docs;
};

// Members are built in declaration order, so profile, prompter and templates already exist when
// app takes them by reference.
struct AppFixture {
    MemoryProfile profile;
    ScriptedPrompter prompter;
    FakeTemplates templates;
    CVDTApp app{profile, prompter, templates};
    TempDir dir;
};

// A current file with no readings: header, then the table at 1024 with its type blocks.
std::vector<std::uint8_t> currentFile(float version, const std::vector<std::uint8_t> &blocks,
                                      std::uint32_t tableOffset = 1024)
{
    // Version plus 1020 zeros makes 1024 bytes, so the default tableOffset points at the "VDTH"
    // written next; the version is also patched at offset 8 and the offset at 175.
    ByteWriter w;
    w.f32(version);
    w.zeros(1020);
    w.patchF32(8, version);
    w.patchU32(175, tableOffset);
    w.text("VDTH");
    w.text("Sample,");
    w.u8(0);
    w.text("Fe,");
    w.u8(0);
    w.u8(0);
    w.bytes(blocks);
    return w.take();
}

// Leaving closed false drops the trailing 0x03, giving the "block cut in its lists" case.
std::vector<std::uint8_t> block(std::int32_t type, bool closed = true)
{
    ByteWriter w;
    w.u8(0x02);
    w.i32(type);
    w.text("Sample,");
    w.u8(0);
    w.text("Fe,");
    w.u8(0);
    w.u8(0);
    if (closed)
        w.u8(0x03);
    return w.take();
}

std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<int> typesOf(const std::vector<REPORT_OPEN_REQUEST> &requests)
{
    std::vector<int> types;
    for (const auto &r : requests)
        types.push_back(r.readingType);
    return types;
}

} // namespace

TEST(FileRouting, RoutesByLowerCasedExtension)
{
    AppFixture f;
    const struct {
        std::string path;
        std::string kind; // "vdt", another kind, or "" for the unsupported message
    } cases[] = {
        {"/x/run.vdt", "vdt"}, {"/x/RUN.VDT", "vdt"},          {"/x/fields.vdf", "vdf"},
        {"/x/CAL.Vde", "vde"}, {"/x/report.vdt.bak", ""},       {"vdt", ""},
        {"/x/readme", ""},      {"/x/a.vdtx", ""},
    };
    // One fixture serves every case, so the records and prompts are cleared first to keep each
    // case's checks to its own call.
    for (const auto &c : cases) {
        f.templates.reports.clear();
        f.templates.others.clear();
        f.prompter.clear();
        CDocument *doc = f.app.OpenFileByType(c.path);
        SCOPED_TRACE(c.path);
        // Only the last extension counts, compared without case: "report.vdt.bak", "a.vdtx" and a
        // bare "vdt" with no dot all get the unsupported message.
        if (c.kind == "vdt") {
            ASSERT_EQ(f.templates.reports.size(), 1u);
            EXPECT_EQ(f.templates.reports[0].path, c.path);
            EXPECT_EQ(f.templates.reports[0].readingType, -1);
            EXPECT_NE(doc, nullptr);
        } else if (c.kind.empty()) {
            EXPECT_EQ(doc, nullptr);
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"File extension not supported"});
        } else {
            EXPECT_EQ(f.templates.others, std::vector<std::string>{c.kind + ":" + c.path});
        }
    }
}

TEST(FileRouting, PerTypeSettingOpensOneWindowPerTypeBlockInTableOrder)
{
    AppFixture f;
    const auto path = f.dir.file("run.vdt");
    writeFileBytes(path, currentFile(5.0f, concat({block(2), block(0), block(4)})));

    f.app.OpenFileByType(path);
    // Without the setting the whole file opens in one window, requested with type -1.
    EXPECT_EQ(typesOf(f.templates.reports), std::vector<int>{-1});

    f.templates.reports.clear();
    f.profile.setInt("General", "LoadRptInMultiWnds", 1);
    CDocument *last = f.app.OpenFileByType(path);
    // With LoadRptInMultiWnds set, each type block gets its own window in the order the table
    // lists them, and the document for the last one is returned.
    EXPECT_EQ(typesOf(f.templates.reports), (std::vector<int>{2, 0, 4}));
    EXPECT_EQ(last, f.templates.docs.back().get());
    EXPECT_TRUE(f.prompter.prompts().empty());
}

TEST(FileRouting, VersionOneFileOpensInOneWindowEvenPerType)
{
    AppFixture f;
    const auto path = f.dir.file("old.vdt");
    ByteWriter w;
    w.f32(1.0f);
    w.zeros(1020);
    w.text("VDTH");
    writeFileBytes(path, w.take());
    // The 1.0 file holds only the version, padding and "VDTH", and it still opens as a single type
    // -1 window when asked per type.
    EXPECT_NE(f.app.OpenReadingFile(path, true), nullptr);
    EXPECT_EQ(typesOf(f.templates.reports), std::vector<int>{-1});
}

TEST(FileRouting, PerTypeFailuresGiveTheirMessages)
{
    const struct {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::vector<int> windows;
        std::string message;
    } cases[] = {
        {"version 3", currentFile(3.0f, block(2)), {},
         "This operaton can not be performed on file version 3.00.\r\nConvert the file to current version [5.00]"},
        {"empty file", {}, {},
         "This operaton can not be performed on file version 0.00.\r\nConvert the file to current version [5.00]"},
        {"table offset wrong", currentFile(5.0f, block(2), 1000), {}, "Incorrect Header Position [R301]."},
        {"table offset past end", currentFile(4.0f, block(2), 0xFFFFFFF0u), {},
         "Incorrect Header Position [R301]."},
        {"header cut short", std::vector<std::uint8_t>{0, 0, 0xA0, 0x40, 1, 2}, {},
         "Incorrect Header Position [R301]."},
        {"bad block start", currentFile(5.0f, concat({block(2), {0x07, 1, 2}})), {2}, "Error [575]"},
        {"block cut in its lists", currentFile(5.0f, concat({block(2), block(3, false)})), {2, 3}, ""},
        {"block cut in its type code", currentFile(5.0f, concat({block(2), {0x02, 0x00, 0x00}})), {2}, ""},
        {"no blocks", currentFile(5.0f, {}), {}, ""},
    };
    // Each case gets a fresh fixture. A file cut off inside a block keeps the windows already
    // opened and says nothing, a bad block start keeps the earlier windows and then shows "Error
    // [575]", and versions other than current, including the 0.00 read from an empty file, open
    // nothing. Messages are compared exactly as the app shows them.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f;
        const auto path = f.dir.file("run.vdt");
        writeFileBytes(path, c.bytes);
        f.app.OpenReadingFile(path, true);
        EXPECT_EQ(typesOf(f.templates.reports), c.windows);
        if (c.message.empty())
            EXPECT_TRUE(f.prompter.prompts().empty());
        else
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{c.message});
    }
}

TEST(FileRouting, RefusedWindowStopsTheScanAndKeepsTheOthers)
{
    AppFixture f;
    const auto path = f.dir.file("run.vdt");
    writeFileBytes(path, currentFile(5.0f, concat({block(2), block(0), block(4)})));
    // Refusing type 0 ends the scan there, so type 4 is never requested and only one prompt
    // appears.
    f.templates.refuse = {0};
    CDocument *last = f.app.OpenReadingFile(path, true);
    EXPECT_EQ(typesOf(f.templates.reports), (std::vector<int>{2, 0}));
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{"Faild to create document"});
    // The returned document is the one for type 2, the last window that did open.
    EXPECT_EQ(last, f.templates.docs.front().get());
}

TEST(FileRouting, MissingFileShowsTheSystemText)
{
    AppFixture f;
    // Reading files and users files give the same text for a missing file.
    EXPECT_EQ(f.app.OpenReadingFile(f.dir.file("none.vdt"), true), nullptr);
    EXPECT_EQ(f.prompter.texts(),
              std::vector<std::string>{"The file could not be opened.\nNo such file or directory"});
    f.prompter.clear();
    EXPECT_EQ(f.app.OpenUsersFile(f.dir.file("none.vdu")), nullptr);
    EXPECT_EQ(f.prompter.texts(),
              std::vector<std::string>{"The file could not be opened.\nNo such file or directory"});
}

TEST(FileRouting, PathsLongerThanTheOldBufferGoThrough)
{
    AppFixture f;
    std::string path = f.dir.path().string();
    // Parts of 200 characters are joined until the path reaches at least 700, so only the total
    // length is large.
    while (path.size() < 700)
        path += "/" + std::string(200, 'd');
    std::filesystem::create_directories(path);
    path += "/run.vdt";
    writeFileBytes(path, currentFile(5.0f, block(2)));
    f.app.OpenReadingFile(path, true);
    ASSERT_EQ(f.templates.reports.size(), 1u);
    EXPECT_EQ(f.templates.reports[0].path, path);
}

namespace {
// The header is 200 bytes; the key's characters are XORed with kUsersFileScrambleKey from offset
// 14, and byte 46 is set only for a non-empty key.
std::vector<std::uint8_t> usersHeader(std::uint32_t signature, const std::string &key)
{
    ByteWriter w;
    w.u32(signature);
    w.zeros(196);
    std::vector<std::uint8_t> bytes = w.take();
    for (std::size_t i = 0; i < key.size(); ++i)
        bytes[14 + i] = static_cast<std::uint8_t>(key[i]) ^ kUsersFileScrambleKey;
    bytes[46] = key.empty() ? 0 : 1;
    return bytes;
}

// A guarded file whose key is empty: no key could ever open it.
std::vector<std::uint8_t> guardedWithoutKey()
{
    // Byte 46 is forced on after usersHeader, which leaves it 0 for an empty key.
    auto bytes = usersHeader(0x46BAB1CA, "");
    bytes[46] = 1;
    return bytes;
}
} // namespace

TEST(UsersFileCheck, ChecksSizeSignatureAndKey)
{
    const struct {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::optional<std::string> typed;
        bool opens;
        std::string message;
    } cases[] = {
        {"short", std::vector<std::uint8_t>(199, 0), {}, false, "The file is corrupt or invalid"},
        {"no signature", usersHeader(0x12345678, ""), {}, false, "This file is not a valid VDU file"},
        {"no key", usersHeader(0x46BAB1CA, ""), {}, true, ""},
        {"right key", usersHeader(0x46BAB1CA, "Secret1"), "Secret1", true, ""},
        {"key differs in case", usersHeader(0x46BAB1CA, "Secret1"), "secret1", false,
         "The file key is invalid\r\nFile can not be opened"},
        {"cancelled", usersHeader(0x46BAB1CA, "Secret1"), std::nullopt, false, ""},
        {"guarded without key", guardedWithoutKey(), {}, true, ""},
    };
    // A 199-byte file is one byte short of the header and is reported as corrupt; the key
    // comparison is case-sensitive, and cancelling the prompt fails without any message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture f;
        const auto path = f.dir.file("users.vdu");
        writeFileBytes(path, c.bytes);
        f.templates.typedKey = c.typed;
        CDocument *doc = f.app.OpenFileByType(path);
        EXPECT_EQ(doc != nullptr, c.opens);
        if (c.message.empty())
            EXPECT_TRUE(f.prompter.prompts().empty());
        else
            EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{c.message});
        // The prompt receives the key stored in the file, unscrambled.
        if (c.name == "right key" || c.name == "cancelled") {
            EXPECT_EQ(f.templates.askedKeys, std::vector<std::string>{"Secret1"});
        }
        // Neither file is treated as needing a key, so the prompt is never shown.
        if (c.name == "no key" || c.name == "guarded without key") {
            EXPECT_TRUE(f.templates.askedKeys.empty());
        }
    }
}

TEST(FileOpen, RemembersTheFolderEvenWhenTheFileFails)
{
    AppFixture f;
    // Before any choice the open folder starts at homeFolder().
    EXPECT_EQ(f.app.fileOpenFolder(), homeFolder());
    // The chosen file does not exist, yet its folder is still saved as VDTFileFolder and the path
    // still joins the recent list.
    f.app.OnFileOpenChosen(f.dir.file("none.vdt").string());
    EXPECT_EQ(f.profile.getString("Settings", "VDTFileFolder", "?"), f.dir.path().string());
    EXPECT_EQ(f.app.fileOpenFolder(), f.dir.path().string());
    EXPECT_EQ(f.app.recentFiles().GetSize(), 1);
}

TEST(RecentFiles, KeepsEightLatestFirstWithoutDuplicates)
{
    MemoryProfile profile;
    CRecentFileList list(profile);
    // Nine adds into an eight-entry list drop "/f/1.vdt". Adding "/f/5.vdt" again moves it to the
    // front, giving 5, 9, 8, 7, 6, 4, 3, 2.
    for (int i = 1; i <= 9; ++i)
        list.Add("/f/" + std::to_string(i) + ".vdt");
    list.Add("/f/5.vdt");
    ASSERT_EQ(list.GetSize(), 8);
    EXPECT_EQ(list[0], "/f/5.vdt");
    EXPECT_EQ(list[1], "/f/9.vdt");
    EXPECT_EQ(list[7], "/f/2.vdt");

    // A second list on the same profile reads back the same order, so each Add writes through to
    // the "Recent File List" section as File1 to File8.
    CRecentFileList again(profile);
    again.ReadList();
    EXPECT_EQ(again.paths(), list.paths());
    EXPECT_EQ(profile.getString("Recent File List", "File1", ""), "/f/5.vdt");
    // Removing one entry leaves seven, so the File8 key is cleared and the default comes back.
    again.Remove("/f/5.vdt");
    EXPECT_EQ(profile.getString("Recent File List", "File8", "gone"), "gone");
}

TEST(SerialStatus, NamesEachStatusCode)
{
    // The first argument is shown as the error code, and the second picks the closing line. Code 3
    // maps to no text, so the message ends at the newline.
    EXPECT_EQ(CVDTApp::serialStatusText(0, 7), "Serial port status update\nError Code: 0\nUnknown command recieved");
    EXPECT_EQ(CVDTApp::serialStatusText(5, 13), "Serial port status update\nError Code: 5\nSetCommState");
    EXPECT_EQ(CVDTApp::serialStatusText(2, 3), "Serial port status update\nError Code: 2\n");
}
