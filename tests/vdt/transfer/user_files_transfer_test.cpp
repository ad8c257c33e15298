// The data-field and users transfers end to end: the real serial port against the
// simulated analyzer on a pseudo-terminal, real files, and the analyzer's memory compared
// byte for byte with images built independently by the simulator.

#include "vdt/transfer/user_files_download.h"
#include "vdt/transfer/user_files_upload.h"

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/sim_images.h"
#include "common/byte_reader.h"
#include "common/file_messages.h"
#include "common/paths.h"
#include "common/scripted_prompter.h"
#include "common/text.h"
#include "link/command_codes.h"
#include "link/messages.h"
#include "link/serial_port.h"
#include "readings/vdf_file.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "vdt/config/user_doc.h"
#include "vdt/config/user_validation.h"
#include "vdt/config/users_file.h"
#include "vdt/config/vdf_doc.h"
#include "vdt/transfer/messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The download's clock hook returns this fixed time, so the downloaded date written into a users
// file can be compared exactly.
const OLE_DATE_TIME kDownloadTime = makeOleDateTime({2024, 6, 1, 12, 0, 0});

// Makes a required field whose entries are the stem followed by 0, 1, and so on. For example,
// specField("Heat", 3, "H-") gives H-0, H-1 and H-2, and zero entries gives an empty field.
SimDataFieldSpec::Field specField(const std::string &name, std::size_t entries, const std::string &stem = "E")
{
    SimDataFieldSpec::Field field;
    field.name = name;
    field.required = true;
    for (std::size_t i = 0; i < entries; ++i)
        field.entries.push_back(stem + std::to_string(i));
    return field;
}

// Builds two modes. "Alloy" has a required "Heat" with three entries and an optional "Grade" with
// two entries that is cleared on every reading. "Bulk" has one empty "Sample". The name becomes
// the image's name, from which downloads take the file name.
SimDataFieldSpec plantSpec(const std::string &name = "Plant1")
{
    SimDataFieldSpec spec;
    spec.name = name;
    SimDataFieldSpec::Mode alloy{"Alloy", 1, {specField("Heat", 3, "H-"), specField("Grade", 2)}};
    alloy.fields[1].clearEveryReading = true;
    alloy.fields[1].required = false;
    SimDataFieldSpec::Mode bulk{"Bulk", 1, {specField("Sample", 0)}};
    spec.modes = {alloy, bulk};
    return spec;
}

// Builds two users: ann with privilege mask 63 and bob with 1. A non-empty key sets security 1 and
// an empty key sets 0. created holds twelve fixed bytes, the first of which a downloaded file is
// checked to keep.
SimUsersSpec shiftSpec(const std::string &key = "")
{
    SimUsersSpec spec;
    spec.name = "Shift A.vdu";
    spec.key = key;
    spec.security = key.empty() ? 0 : 1;
    spec.created = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0};
    spec.users = {{"ann", "1234", 63}, {"bob", "5678", 1}};
    return spec;
}

// The data-field document holding the fields and modes the analyzer is given.
void fillDoc(CVDFDoc &doc, const SimDataFieldSpec &spec)
{
    doc.OnNewDocument();
    doc.SetTitle(spec.name);
    for (const auto &m : spec.modes) {
        // Each spec mode becomes a document mode with the same word, and each field keeps its
        // flags and entry order. The document and buildDataFieldImage therefore describe the same
        // content.
        VDF_MODE *mode = doc.AddMode(m.name, m.word, 0);
        for (const auto &f : m.fields) {
            auto field = std::make_unique<VDF_FIELD>();
            field->name = f.name;
            field->clearEveryReading = f.clearEveryReading;
            field->required = f.required;
            field->incremental = f.incremental;
            for (const auto &text : f.entries) {
                auto entry = std::make_unique<VDF_ENTRY>();
                entry->text = text;
                field->entries.push_back(std::move(entry));
            }
            mode->fields.push_back(std::move(field));
        }
    }
}

// One R_REPROGRAM request as the simulator logged it: subcommand, target address and payload.
struct ReprogramFrame {
    std::uint8_t sub = 0;
    std::uint32_t address = 0;
    Bytes data;
};

// Each test starts its own simulator through start(), which leaves the shared port connected.
// Tests that loop over cases call TearDown themselves before starting the next simulator.
class UserFilesTransferTest : public ::testing::Test {
protected:
    // Download and upload both work on m_port, which the download's OnConnect connects and the
    // upload then reuses. The clock is pinned to kDownloadTime. A failing ASSERT returns only from
    // this helper.
    void start(SimScenario scenario)
    {
        m_sim = std::make_unique<AnalyzerSim>(std::move(scenario));
        std::string error;
        ASSERT_TRUE(m_sim->start(&error)) << error;
        m_port.SetPortName(m_sim->devicePath());
        m_download = std::make_unique<CUserFilesDownload>(m_port, m_prompter);
        m_download->clock = [] { return kDownloadTime; };
        m_upload = std::make_unique<CUserFilesUpload>(m_port, m_prompter);
        ASSERT_TRUE(m_download->OnConnect());
    }

    // Closes the port if it is open and stops the simulator. Looping tests call this inside the
    // loop, and gtest calls it again at the end.
    void TearDown() override
    {
        if (m_port.isOpen())
            m_port.Close(m_prompter);
        if (m_sim)
            m_sim->stop();
    }

    static SimScenario scenario(AnalyzerGeneration generation = AnalyzerGeneration::V5_0)
    {
        return defaultScenario(generation);
    }
    static void place(SimScenario &s, std::uint8_t type, const Bytes &image)
    {
        ASSERT_TRUE(s.state.placeImage(type, image));
    }
    // Scenarios are read before start() takes them, so data-field images can be built for the
    // address of their area.
    static std::uint32_t areaAddress(SimScenario &s, std::uint8_t type) { return s.state.findAreaByType(type)->address; }

    // Copies the first count bytes of the area from the running simulator under withState, so a
    // comparison ignores whatever follows the image.
    Bytes areaBytes(std::uint8_t type, std::size_t count)
    {
        return m_sim->withState([&](SimState &s) {
            const SimMemoryArea *area = s.findAreaByType(type);
            return Bytes(area->bytes.begin(), area->bytes.begin() + static_cast<std::ptrdiff_t>(count));
        });
    }

    // Walks the simulator log in order and keeps each R_REPROGRAM request. From each one it skips
    // six leading bytes, reads the subcommand byte and a 32-bit address, then takes the data up to
    // the last three bytes, which are left out. A request with no payload gives empty data.
    std::vector<ReprogramFrame> reprogramFrames() const
    {
        std::vector<ReprogramFrame> frames;
        for (const auto &entry : m_sim->log()) {
            if (entry.kind != SimLogEntry::Kind::Request || entry.command != R_REPROGRAM)
                continue;
            ByteReader r(entry.bytes);
            r.skip(6);
            ReprogramFrame frame;
            frame.sub = r.u8();
            frame.address = r.u32();
            const auto data = r.bytes(r.remaining() - 3);
            frame.data.assign(data.begin(), data.end());
            frames.push_back(frame);
        }
        return frames;
    }
    // True when any logged request carries the command. Tests use it to show that nothing was
    // reprogrammed.
    bool sent(std::uint8_t command) const
    {
        for (const auto &entry : m_sim->log())
            if (entry.kind == SimLogEntry::Kind::Request && entry.command == command)
                return true;
        return false;
    }

    TempDir m_dir;
    ScriptedPrompter m_prompter;
    CSerialPort m_port;
    std::unique_ptr<AnalyzerSim> m_sim;
    std::unique_ptr<CUserFilesDownload> m_download;
    std::unique_ptr<CUserFilesUpload> m_upload;
};

// The expected .vdf of the plant's data fields, built by hand from their description.
Bytes expectedPlantFile(const SimDataFieldSpec &spec)
{
    ScriptedPrompter prompter;
    CVDFDoc doc(prompter);
    fillDoc(doc, spec);
    VdfFile file;
    // These version bytes go into the header at kVdfVersionOffset, where the downloaded file is
    // expected to hold them. The modes are moved out of the document, which is then discarded.
    const Bytes version = {0x00, 0x00, 0x80, 0x3F};
    std::copy(version.begin(), version.end(), file.header.bytes.begin() + kVdfVersionOffset);
    for (auto &mode : doc.modes())
        file.modes.push_back(std::move(mode));
    return writeVdfFile(file);
}

} // namespace

// --- data fields, upload ---

TEST_F(UserFilesTransferTest, ThreeSmallModesGoAsHeaderTableOneBlockAndFinish)
{
    SimScenario s = scenario();
    // The base is read before the scenario is moved into start().
    const std::uint32_t base = areaAddress(s, 5);
    start(std::move(s));
    SimDataFieldSpec spec;
    spec.name = "Three.vdf";
    // 36 + 14 fields of 46 + 10 entries of 32: 1000 bytes a mode.
    for (const char *name : {"Alloy", "Bulk", "Soil"}) {
        SimDataFieldSpec::Mode mode{name, 1, {}};
        for (int f = 0; f < 14; ++f)
            mode.fields.push_back(specField("F" + std::to_string(f), f == 0 ? 10 : 0));
        spec.modes.push_back(mode);
    }
    CVDFDoc doc(m_prompter);
    fillDoc(doc, spec);
    ASSERT_EQ(m_upload->UploadDataFields(&doc, {}), kUploadDone);

    // Four frames are expected. The first is the 100-byte erase at base, then the 24-byte mode
    // table (3 modes × 8). Next comes one write of all three modes, 3 × 1000 = 3000 bytes, at base
    // + 100 + 24 = base + 124. Last is an empty finish.
    const auto frames = reprogramFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].sub, R_REPROGRAM_ERASE);
    EXPECT_EQ(frames[0].address, base);
    EXPECT_EQ(frames[0].data.size(), 100u);
    EXPECT_EQ(frames[1].sub, R_REPROGRAM_WRITE);
    EXPECT_EQ(frames[1].data.size(), 24u);
    EXPECT_EQ(frames[2].address, base + 124);
    EXPECT_EQ(frames[2].data.size(), 3000u);
    EXPECT_EQ(frames[3].sub, R_REPROGRAM_FINISH);
    EXPECT_TRUE(frames[3].data.empty());
    // "Soil" is no analyzer mode: its table entry carries 0xFFFF.
    const Bytes image = buildDataFieldImage(spec, base);
    EXPECT_EQ(areaBytes(5, image.size()), image);
    // Table entries start at offset 100 and are 8 bytes each, so image[116] is the first byte of
    // the third entry, Soil's.
    EXPECT_EQ(image[100 + 16], 0xFF);
    EXPECT_TRUE(m_prompter.texts().empty());
}

TEST_F(UserFilesTransferTest, ALargeModeIsSplitBetweenItsFieldsWithoutGaps)
{
    SimScenario s = scenario();
    const std::uint32_t base = areaAddress(s, 5);
    start(std::move(s));
    SimDataFieldSpec spec;
    spec.name = "Large";
    SimDataFieldSpec::Mode small{"Paint", 1, {specField("Room", 5)}};
    SimDataFieldSpec::Mode large{"Alloy", 1, {}};
    // Each Lot field has 300 entries, so Alloy takes 36 + 3 × 46 + 900 × 32 = 28974 bytes, more
    // than one frame of at most 10000 bytes. The small Paint mode takes 36 + 46 + 5 × 32 = 242
    // bytes.
    for (int f = 0; f < 3; ++f)
        large.fields.push_back(specField("Lot" + std::to_string(f), 300));
    // An entry of exactly 32 characters fills its slot without a terminating zero.
    large.fields[0].entries[0] = std::string(32, 'Z');
    spec.modes = {small, large, small};
    spec.modes[2].name = "Bulk";
    CVDFDoc doc(m_prompter);
    fillDoc(doc, spec);
    ASSERT_EQ(m_upload->UploadDataFields(&doc, {}), kUploadDone);

    const auto frames = reprogramFrames();
    ASSERT_GE(frames.size(), 6u);
    // Data frames follow the 100-byte header and three 8-byte table entries. Each one must start
    // exactly where the previous ended, and together they must cover the image minus those 124
    // bytes.
    std::uint32_t next = base + 100 + 3 * 8;
    std::size_t total = 0;
    for (std::size_t i = 2; i + 1 < frames.size(); ++i) {
        EXPECT_EQ(frames[i].address, next);
        EXPECT_LE(frames[i].data.size(), 10000u);
        next += static_cast<std::uint32_t>(frames[i].data.size());
        total += frames[i].data.size();
    }
    const Bytes image = buildDataFieldImage(spec, base);
    EXPECT_EQ(total, image.size() - 124);
    EXPECT_EQ(areaBytes(5, image.size()), image);
}

TEST_F(UserFilesTransferTest, ADocumentWithoutModesSendsEmptyWrites)
{
    start(scenario());
    CVDFDoc doc(m_prompter);
    doc.OnNewDocument();
    // Even an empty document goes through all four steps: the full 100-byte erase, an empty table,
    // an empty data write and the finish.
    ASSERT_EQ(m_upload->UploadDataFields(&doc, {}), kUploadDone);
    const auto frames = reprogramFrames();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].data.size(), 100u);
    EXPECT_TRUE(frames[1].data.empty());
    EXPECT_TRUE(frames[2].data.empty());
    EXPECT_EQ(frames[3].sub, R_REPROGRAM_FINISH);
}

TEST_F(UserFilesTransferTest, WhatTheAnalyzerCannotHoldIsRefusedBeforeAnythingIsErased)
{
    SimScenario s = scenario();
    // Both areas are marked absent, so the only refusals possible are the size limits and the
    // compatibility check.
    s.state.findAreaByType(5)->present = false;
    s.state.findAreaByType(10)->present = false;
    start(std::move(s));

    SimDataFieldSpec tooMany;
    for (int m = 0; m < 26; ++m)
        tooMany.modes.push_back({"M" + std::to_string(m), 1, {}});
    SimDataFieldSpec tooLong;
    tooLong.modes.push_back({"Alloy", 1, {specField("Lot", 312)}});
    SimDataFieldSpec fine = plantSpec();

    const struct {
        const char *what;
        SimDataFieldSpec spec;
        std::string message;
    } cases[] = {
        {"26 modes", tooMany, "The file holds 26 modes; the analyzer takes at most 25.\nNothing was uploaded."},
        {"312 entries", tooLong,
         "The field 'Lot' of the mode 'Alloy' holds 312 entries; the analyzer takes at most 311.\nNothing was uploaded."},
        {"no data-field area", fine, msg::kAnalyzerNotCompatible},
    };
    // Each case must produce exactly its one message. The limit messages come even though the area
    // is absent, so those checks run before the area check.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_prompter.clear();
        CVDFDoc doc(m_prompter);
        fillDoc(doc, c.spec);
        EXPECT_EQ(m_upload->UploadDataFields(&doc, {}), kUploadFailed);
        EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{c.message});
    }

    CUserDoc users(m_prompter);
    users.OnNewDocument({"", true});
    EXPECT_EQ(m_upload->UploadUsers(&users, {}), kUploadFailed);
    EXPECT_EQ(m_prompter.texts().back(), msg::kAnalyzerNotCompatible);
    // The loop adds 101 users, one more than the limit. The three texts are the one left by the
    // last loop case, the compatibility refusal and the user-count refusal, and no R_REPROGRAM was
    // sent for any of them.
    for (int i = 0; i <= 100; ++i) {
        USER_INFO u;
        u.name = "u" + std::to_string(i);
        users.users().push_back(u);
    }
    EXPECT_EQ(m_upload->UploadUsers(&users, {}), kUploadFailed);
    EXPECT_EQ(m_prompter.texts().back(), "The file holds 101 users; the analyzer takes at most 100.\nNothing was uploaded.");
    EXPECT_EQ(m_prompter.texts().size(), 3u);
    EXPECT_FALSE(sent(R_REPROGRAM));

    // Each upload rejects a document of the other kind with kNotRightDocument.
    CVDFDoc wrong(m_prompter);
    EXPECT_EQ(m_upload->UploadUsers(&wrong, {}), kUploadFailed);
    EXPECT_EQ(m_upload->UploadDataFields(&users, {}), kUploadFailed);
    EXPECT_EQ(m_prompter.texts().back(), msg::kNotRightDocument);
}

// --- users, upload ---

TEST_F(UserFilesTransferTest, UsersGoPlainInListOrderWhenTheKeysMatch)
{
    SimScenario s = scenario();
    place(s, 10, buildUsersImage(shiftSpec("Key-1")));
    start(std::move(s));
    CUserDoc doc(m_prompter);
    doc.OnNewDocument({"Key-1", false});
    doc.SetTitle("Night.vdu");
    // cy's privilege list sets indices 1 and 4, and the expected mask is 0x12 = 2 + 16, bit i for
    // index i. Users are expected in the order they were added, cy before al.
    USER_INFO cy;
    cy.name = "cy";
    cy.password = "4242";
    cy.privileges = {false, true, false, false, true, false};
    USER_INFO al;
    al.name = "al";
    al.password = "1111";
    doc.AddUser(cy);
    doc.AddUser(al);
    ASSERT_EQ(m_upload->UploadUsers(&doc, {}), kUploadDone);

    SimUsersSpec expected;
    expected.name = "Night.vdu";
    expected.key = "Key-1";
    expected.security = 1;
    // The twelve created bytes are taken from the document's own header, so the expected image
    // matches whatever the document holds there.
    expected.created.assign(doc.header().bytes.begin() + kVduCreatedOffset,
                            doc.header().bytes.begin() + kVduCreatedOffset + 12);
    expected.users = {{"cy", "4242", 0x12}, {"al", "1111", 0}};
    const Bytes image = buildUsersImage(expected);
    EXPECT_EQ(areaBytes(10, image.size()), image);
}

TEST_F(UserFilesTransferTest, AKeyThatDiffersOnlyInCaseIsRefusedAndNothingIsWritten)
{
    SimScenario s = scenario();
    const Bytes before = buildUsersImage(shiftSpec("Key-1"));
    place(s, 10, before);
    start(std::move(s));
    CUserDoc doc(m_prompter);
    // The keys differ only in the first letter's case. The key comparison refuses the upload
    // before any reprogramming, and the area keeps its bytes.
    doc.OnNewDocument({"key-1", false});
    EXPECT_EQ(m_upload->UploadUsers(&doc, {}), kUploadFailed);
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{msg::kKeyMismatch});
    EXPECT_FALSE(sent(R_REPROGRAM));
    EXPECT_EQ(areaBytes(10, before.size()), before);
}

TEST_F(UserFilesTransferTest, AnAnalyzerWithoutUsersImageTakesAnyKey)
{
    // The default scenario has no users image, so any key is accepted and no message appears.
    start(scenario());
    CUserDoc doc(m_prompter);
    doc.OnNewDocument({"Fresh-Key", false});
    EXPECT_EQ(m_upload->UploadUsers(&doc, {}), kUploadDone);
    EXPECT_TRUE(m_prompter.texts().empty());
}

// --- downloads ---

TEST_F(UserFilesTransferTest, DataFieldImageBecomesTheFileNamedAfterIt)
{
    const struct {
        const char *what;
        std::string imageName;
        std::string fileName;
        std::vector<std::string> messages;
    } cases[] = {
        {"plain name", "Plant1", "Plant1.vdf", {}},
        {"ends in .Vdf", "Plant2.Vdf", "Plant2.Vdf", {}},
        {"empty", "", "default.vdf", {"File string NULL\nUsing default name 'default.vdf'"}},
        {"leaves the folder", "../evil", "default.vdf",
         {"The file name in the analyzer cannot be used.\nUsing default name 'default.vdf'"}},
        // The analyzer writes Windows-1252; the file system's names are UTF-8.
        {"accented letters", "Pr\xFC" "fstand \xC9t\xE9", "Pr\xC3\xBC" "fstand \xC3\x89t\xC3\xA9.vdf", {}},
        {"accented letters leaving the folder", "\xC9t\xE9/../x", "default.vdf",
         {"The file name in the analyzer cannot be used.\nUsing default name 'default.vdf'"}},
        {"control byte", "Plant\x01", "default.vdf",
         {"The file name in the analyzer cannot be used.\nUsing default name 'default.vdf'"}},
        {"byte Windows-1252 leaves undefined", "Plant\x81", "default.vdf",
         {"The file name in the analyzer cannot be used.\nUsing default name 'default.vdf'"}},
        // File dialogs and folder listings do not show a hidden file.
        {"hidden file", ".Plant1", "default.vdf",
         {"The file name in the analyzer cannot be used.\nUsing default name 'default.vdf'"}},
    };
    // Each case starts a fresh simulator and folder. The folder must then hold exactly the one
    // expected file, and TearDown closes the port before the next start().
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SimScenario s = scenario();
        const SimDataFieldSpec spec = plantSpec(c.imageName);
        place(s, 5, buildDataFieldImage(spec, areaAddress(s, 5)));
        start(std::move(s));
        m_prompter.clear();
        TempDir folder;
        ASSERT_EQ(m_download->DownloadDataFields(folder.path().string(), {}), kUserFilesDownloaded);
        EXPECT_EQ(m_prompter.texts(), c.messages);
        EXPECT_EQ(m_download->m_strPath, folder.file(c.fileName).string());
        EXPECT_EQ(readFileBytes(folder.file(c.fileName)), expectedPlantFile(spec));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
        TearDown();
    }
}

TEST_F(UserFilesTransferTest, OlderAnalyzerGivesItsDataFieldsFromTheFixedPlaceAndNoUsers)
{
    SimScenario s = scenario(AnalyzerGeneration::V4_0);
    // The V4_0 image is placed at a fixed address. The download must read it there without asking
    // for R_GET_LIBRARY_ADDRESS, and the users download is refused as not compatible.
    place(s, 5, buildDataFieldImage(plantSpec(), 0xE60000));
    start(std::move(s));
    ASSERT_EQ(m_download->DownloadDataFields(m_dir.path().string(), {}), kUserFilesDownloaded);
    EXPECT_FALSE(sent(R_GET_LIBRARY_ADDRESS));
    EXPECT_EQ(readFileBytes(m_dir.file("Plant1.vdf")), expectedPlantFile(plantSpec()));

    EXPECT_EQ(m_download->DownloadUsers(m_dir.path().string(), {}), kUserFilesAborted);
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{msg::kAnalyzerNotCompatible});
}

TEST_F(UserFilesTransferTest, UsersPasswordIsAskedOnlyForAKeyAndMustMatchExactly)
{
    SimScenario s = scenario();
    place(s, 10, buildUsersImage(shiftSpec("Key-1")));
    start(std::move(s));
    const struct {
        const char *what;
        std::optional<std::string> typed;
        int result;
        std::vector<std::string> messages;
    } cases[] = {
        {"cancelled", std::nullopt, kUserFilesAborted, {}},
        {"trailing blank", "Key-1 ", kUserFilesAborted, {msg::kPasswordIncorrect}},
        {"other case", "key-1", kUserFilesAborted, {msg::kPasswordIncorrect}},
        {"right", "Key-1", kUserFilesDownloaded, {}},
    };
    // One simulator serves all four cases in order. Each case asks for the password exactly once,
    // and only the exact key writes "Shift A.vdu"; cancelling writes nothing and shows no message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_prompter.clear();
        int asked = 0;
        UserFilesDownloadHooks hooks;
        hooks.askPassword = [&] {
            ++asked;
            return c.typed;
        };
        EXPECT_EQ(m_download->DownloadUsers(m_dir.path().string(), hooks), c.result);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(m_prompter.texts(), c.messages);
        EXPECT_EQ(std::filesystem::exists(m_dir.file("Shift A.vdu")), c.result == kUserFilesDownloaded);
    }
}

// A users file guarded by a key the file-key dialog does not take could never be opened
// again; stored shortened, a key would open the file with one the analyzer does not hold.
TEST_F(UserFilesTransferTest, AnAnalyzerKeyAUsersFileCannotBeOpenedWithIsRefusedAndNothingIsWritten)
{
    const struct {
        const char *what;
        std::string key;
    } cases[] = {
        {"scrambling byte", std::string("AB") + char(kUsersFileScrambleKey) + "CD"},
        {"32 characters", std::string(32, 'K')},
        {"blank", "Key 1"},
        {"trailing blank", "Key-1 "},
        {"accented letter", "K\xE9y-1"},
        {"3 characters", "Key"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The rule is the file-key dialog's, which opening the file asks through.
        EXPECT_TRUE(ValidateFileKey(kFileKeyVerify, false, c.key, c.key));
        SimScenario s = scenario();
        Bytes image = buildUsersImage(shiftSpec("Key-1"));
        // The key field as the analyzer holds it: up to 32 bytes, NUL-terminated only when shorter.
        std::fill_n(image.begin() + 42, 32, 0);
        std::copy(c.key.begin(), c.key.end(), image.begin() + 42);
        place(s, 10, image);
        start(std::move(s));
        m_prompter.clear();
        int asked = 0;
        UserFilesDownloadHooks hooks;
        hooks.askPassword = [&] {
            ++asked;
            return std::optional<std::string>(c.key);
        };
        // The key is refused before the password hook runs, so asked stays 0 and the folder stays
        // empty.
        EXPECT_EQ(m_download->DownloadUsers(m_dir.path().string(), hooks), kUserFilesAborted);
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{msg::kImageKeyUnstorable});
        EXPECT_TRUE(std::filesystem::is_empty(m_dir.path()));
        TearDown();
    }
}

TEST_F(UserFilesTransferTest, AUsersImageNamedLikeAHiddenFileTakesTheDefaultName)
{
    // Both names give the kImageNameUnusable message filled with the default name, and the folder
    // holds only that default file.
    for (const char *name : {".", ".vdu"}) {
        SCOPED_TRACE(name);
        SimScenario s = scenario();
        SimUsersSpec spec = shiftSpec();
        spec.name = name;
        place(s, 10, buildUsersImage(spec));
        start(std::move(s));
        m_prompter.clear();
        TempDir folder;
        ASSERT_EQ(m_download->DownloadUsers(folder.path().string(), {}), kUserFilesDownloaded);
        EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{formatText(msg::kImageNameUnusable,
                                                                          msg::kDefaultVduName)});
        EXPECT_EQ(m_download->m_strPath, folder.file(msg::kDefaultVduName).string());
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{msg::kDefaultVduName});
        TearDown();
    }
}

TEST_F(UserFilesTransferTest, UsersFileHoldsTheImageScrambledAndOwnerOnly)
{
    SimScenario s = scenario();
    SimUsersSpec spec = shiftSpec();
    spec.name = "Schicht \xC4";   // Windows-1252, as the analyzer writes it
    place(s, 10, buildUsersImage(spec));
    start(std::move(s));
    UserFilesDownloadHooks hooks;
    hooks.askPassword = [] { return std::optional<std::string>("never asked"); };
    ASSERT_EQ(m_download->DownloadUsers(m_dir.path().string(), hooks), kUserFilesDownloaded);
    // The Windows-1252 byte 0xC4 in the image name becomes the UTF-8 pair C3 84 in the file name.
    const auto path = m_dir.file("Schicht \xC3\x84.vdu");
    EXPECT_EQ(m_download->m_strPath, path.string());
    const Bytes bytes = readFileBytes(path);
    // The file holds 200 bytes plus 68 per user: 200 + 2 × 68 = 336 for shiftSpec's two users.
    ASSERT_EQ(bytes.size(), 200u + 2 * 68);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read and write the file, and it is the folder's only entry.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
    // No plain text of a user in the file.
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("1234"), std::end("1234") - 1), bytes.end());

    UsersFile file;
    // readUsersFile unscrambles the bytes. The downloaded date is the pinned clock's, the saved
    // date is zero, and the first created byte is the 1 from shiftSpec.
    ASSERT_EQ(readUsersFile(bytes, file), UsersReadStatus::Ok);
    ASSERT_EQ(file.users.size(), 2u);
    EXPECT_EQ(file.users[0].name, "ann");
    EXPECT_EQ(file.users[0].password, "1234");
    EXPECT_EQ(file.users[0].GetPrivilege(6), 1);
    EXPECT_EQ(file.header.dateAt(kVduDownloadedOffset).date, kDownloadTime.date);
    EXPECT_EQ(file.header.dateAt(kVduSavedOffset).date, 0.0);
    EXPECT_EQ(file.header.bytes[kVduCreatedOffset], 1);
}

TEST_F(UserFilesTransferTest, UsersSurviveDownloadEditAndUploadUnchanged)
{
    SimScenario s = scenario();
    const Bytes original = buildUsersImage(shiftSpec("Key-1"));
    place(s, 10, original);
    start(std::move(s));
    UserFilesDownloadHooks hooks;
    hooks.askPassword = [] { return std::optional<std::string>("Key-1"); };
    ASSERT_EQ(m_download->DownloadUsers(m_dir.path().string(), hooks), kUserFilesDownloaded);

    CUserDoc doc(m_prompter);
    ASSERT_TRUE(doc.OnOpenDocument(m_download->m_strPath));
    USER_INFO extra;
    extra.name = "tmp";
    extra.password = "9999";
    doc.AddUser(extra);
    // The edits are meant to cancel out: the same privilege toggled twice, and a user added and
    // then deleted at index 2. The area must come back byte for byte with no message.
    doc.TogglePrivilege(1, 3);
    doc.DeleteUser(2);
    doc.TogglePrivilege(1, 3);
    ASSERT_EQ(m_upload->UploadUsers(&doc, {}), kUploadDone);
    EXPECT_EQ(areaBytes(10, original.size()), original);
    EXPECT_TRUE(m_prompter.texts().empty());
}

TEST_F(UserFilesTransferTest, DataFieldsSurviveDownloadAndUploadUnchanged)
{
    SimScenario s = scenario();
    // The image name already ends in ".vdf", so the file is named exactly after it. Uploading the
    // reopened file must reproduce the original area.
    const SimDataFieldSpec spec = plantSpec("Plant1.vdf");
    const Bytes original = buildDataFieldImage(spec, areaAddress(s, 5));
    place(s, 5, original);
    start(std::move(s));
    ASSERT_EQ(m_download->DownloadDataFields(m_dir.path().string(), {}), kUserFilesDownloaded);
    CVDFDoc doc(m_prompter);
    ASSERT_TRUE(doc.OnOpenDocument(m_download->m_strPath));
    ASSERT_EQ(m_upload->UploadDataFields(&doc, {}), kUploadDone);
    EXPECT_EQ(areaBytes(5, original.size()), original);
}

TEST_F(UserFilesTransferTest, DamagedOrMissingImagesWriteNothing)
{
    SimScenario s = scenario();
    Bytes damaged = buildDataFieldImage(plantSpec(), areaAddress(s, 5));
    damaged[8] = 9;   // nine modes announced, two there
    place(s, 5, damaged);
    start(std::move(s));
    EXPECT_EQ(m_download->DownloadDataFields(m_dir.path().string(), {}), kUserFilesAborted);
    // Only a data-field image was placed, so the users download stops on kNotProgrammedForVdu.
    // Neither download leaves a file.
    EXPECT_EQ(m_download->DownloadUsers(m_dir.path().string(), {}), kUserFilesAborted);
    EXPECT_EQ(m_prompter.texts(), (std::vector<std::string>{msg::kImageDamaged, msg::kNotProgrammedForVdu}));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir.path()));

    // With the port closed, a download reports kUserFilesPortClosed and asks for the port to be
    // opened.
    m_port.Close(m_prompter);
    m_prompter.clear();
    EXPECT_EQ(m_download->DownloadDataFields(m_dir.path().string(), {}), kUserFilesPortClosed);
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{msg::kPleaseOpenThePort});
}

TEST_F(UserFilesTransferTest, AFailedCommandEndsTheTransferAndTheNextOneRunsNormally)
{
    SimScenario s = scenario();
    const Bytes before = buildDataFieldImage(plantSpec(), areaAddress(s, 5));
    place(s, 5, before);
    start(std::move(s));

    // The erase is refused five times and the user gives up: nothing else is sent.
    m_sim->injectFault({SimFaultKind::Fail, 5, 0, R_REPROGRAM});
    m_prompter.answer(PromptAnswer::Cancel);
    CVDFDoc doc(m_prompter);
    fillDoc(doc, plantSpec("Other"));
    EXPECT_EQ(m_upload->UploadDataFields(&doc, {}), kUploadFailed);
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{"Command Failed 5 times\n Do you want to resend again...   "
                                                           "\n\nCancel will Abort"});
    // The five logged requests are the refused erase attempts, and the area keeps its old image.
    EXPECT_EQ(reprogramFrames().size(), 5u);
    EXPECT_EQ(areaBytes(5, before.size()), before);

    // A reply that never comes, and Cancel at the time-out question.
    m_prompter.clear();
    m_sim->injectFault({SimFaultKind::NoReply, 1, 0, R_READ_MEMORY});
    // A short reply timeout makes the lost reply reach the time-out question quickly. The timeout
    // is restored before the next download, which must then complete normally.
    m_download->m_wReplyTimeout = 300;
    m_prompter.answer(PromptAnswer::Cancel);
    EXPECT_EQ(m_download->DownloadDataFields(m_dir.path().string(), {}), kUserFilesAborted);
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{msg::kHardwareNotReadyRetry});
    m_download->m_wReplyTimeout = 9000;
    EXPECT_EQ(m_download->DownloadDataFields(m_dir.path().string(), {}), kUserFilesDownloaded);
    EXPECT_EQ(readFileBytes(m_dir.file("Plant1.vdf")), expectedPlantFile(plantSpec()));
}

// A data-field or users download that stops before its end (the analyzer refusing or
// silent, its device gone, the disk full) leaves the file it was to replace byte for
// byte, and nothing beside it.
TEST_F(UserFilesTransferTest, ADownloadThatStopsLeavesTheFileItWasToReplace)
{
    enum Kind { DataFields, Users };
    struct Case {
        const char *what;
        std::function<void()> before;     // before the download
        std::function<void()> onRecords;  // when the image's records are about to be read
        std::size_t sizeLimit = 0;        // bytes a file may grow to; 0: no limit
        // The port's own report tells the user (the window shows it); the transfer adds
        // nothing and asks nothing.
        bool toldByThePort = false;
    };
    // The tag, the image's header, then its records: each one R_READ_MEMORY.
    const std::vector<Case> cases = {
        {"the analyzer refuses the records, Cancel",
         [this] { m_sim->injectFault({SimFaultKind::Fail, 5, 0, R_READ_MEMORY, 0, 2}); }, {}},
        {"the analyzer is silent, Cancel",
         [this] {
             m_sim->injectFault({SimFaultKind::NoReply, 1, 0, R_READ_MEMORY, 0, 2});
             m_download->m_wReplyTimeout = 300;
         },
         {}},
        {"the device goes away", {}, [this] { m_sim->stop(); }, 0, true},
        {"the disk fills", {}, {}, 150},
    };
    for (const Kind kind : {DataFields, Users}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(kind == DataFields ? "data fields: " : "users: ") + c.what);
            SimScenario s = scenario();
            place(s, 5, buildDataFieldImage(plantSpec(), areaAddress(s, 5)));
            place(s, 10, buildUsersImage(shiftSpec()));
            start(std::move(s));
            const auto path = m_dir.file(kind == DataFields ? "Plant1.vdf" : "Shift A.vdu");
            // The old file is 300 bytes of 0x5A. It must survive each failure untouched.
            const Bytes old(300, 0x5A);
            writeFileBytes(path, old);
            m_prompter.clear();
            m_prompter.answer(PromptAnswer::Cancel);
            if (c.before)
                c.before();
            UserFilesDownloadHooks hooks;
            // The setRange hook runs onRecords at the moment the records are about to be read.
            hooks.setRange = [&](int) {
                if (c.onRecords)
                    c.onRecords();
            };
            int result = kUserFilesDownloaded;
            {
                std::optional<FileSizeLimit> limit;
                if (c.sizeLimit)
                    limit.emplace(c.sizeLimit);
                result = kind == DataFields ? m_download->DownloadDataFields(m_dir.path().string(), hooks)
                                            : m_download->DownloadUsers(m_dir.path().string(), hooks);
            }
            EXPECT_EQ(result, kUserFilesAborted);
            // Only the device-gone case leaves a message, the port's own. No case may leave an
            // unscripted prompt, a changed file or a second directory entry.
            EXPECT_EQ(m_prompter.texts().empty(), c.toldByThePort);
            EXPECT_TRUE(m_prompter.unexpected().empty());
            EXPECT_EQ(readFileBytes(path), old);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
            // Removing the file and tearing down lets the next case write a fresh old file against
            // a new simulator.
            std::filesystem::remove(path);
            TearDown();
        }
    }
}

// --- a second VDT downloading into the name a window shows ---

namespace {

// A second VDT, on another analyzer, downloads its data fields (or users) into the folder:
// another process with its own simulated analyzer and port. Its exit code is 0 when the
// download wrote the file.
int downloadInAnotherVdt(const SimDataFieldSpec &fields, const SimUsersSpec &users, bool downloadUsers,
                         const std::string &folder)
{
    // The second VDT runs in a forked child with its own simulator and port. Its status reaches
    // the parent only through the exit code.
    const pid_t vdt = ::fork();
    if (vdt < 0)
        return -1;
    if (vdt == 0) {
        // Exit codes 2, 3 and 4 mark a failed image placement, simulator start or connect. Exit
        // code 5 marks a download that never succeeded.
        SimScenario s = defaultScenario(AnalyzerGeneration::V5_0);
        if (!s.state.placeImage(5, buildDataFieldImage(fields, s.state.findAreaByType(5)->address)) ||
            !s.state.placeImage(10, buildUsersImage(users)))
            ::_exit(2);
        AnalyzerSim sim(std::move(s));
        if (!sim.start(nullptr))
            ::_exit(3);
        CSerialPort port;
        port.SetPortName(sim.devicePath());
        // The connection check waits 100 ms for its reply, which a loaded test machine may
        // miss, as a slow analyzer would: the other VDT's user then tries again.
        bool downloaded = false;
        // At most five attempts are made. A new attempt happens only after an abort whose sole
        // message is kHardwareNotReady; any other outcome ends the loop.
        for (int attempt = 0; attempt < 5 && !downloaded; ++attempt) {
            ScriptedPrompter quiet;
            CUserFilesDownload download(port, quiet);
            if (!download.OnConnect())
                ::_exit(4);
            const int result =
                downloadUsers ? download.DownloadUsers(folder, {}) : download.DownloadDataFields(folder, {});
            // Success also requires that the download asked no question.
            downloaded = result == kUserFilesDownloaded && quiet.prompts().empty();
            if (result != kUserFilesAborted || quiet.texts() != std::vector<std::string>{msg::kHardwareNotReady})
                break;
        }
        ScriptedPrompter quiet;
        port.Close(quiet);
        sim.stop();
        ::_exit(downloaded ? 0 : 5);
    }
    int status = 0;
    // The parent returns -1 when the wait fails or the child did not exit normally.
    if (::waitpid(vdt, &status, 0) != vdt || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

// The second VDT's download replaces the file with one holding more: Save in the window
// asks before putting the old contents back, and No keeps what the other VDT wrote.
TEST(DownloadByAnotherVdt, SaveInTheWindowOfTheFileAsksFirst)
{
    SimDataFieldSpec moreFields = plantSpec();
    moreFields.modes[1].fields.push_back(specField("Depth", 2));
    SimUsersSpec moreUsers = shiftSpec();
    moreUsers.users.push_back({"dora", "9999", 1});

    for (const bool users : {false, true}) {
        SCOPED_TRACE(users ? "users" : "data fields");
        TempDir dir;
        const auto path = dir.file(users ? "Shift A.vdu" : "Plant1.vdf");
        // The first download writes the file, which is then opened and changed in memory.
        ASSERT_EQ(downloadInAnotherVdt(plantSpec(), shiftSpec(), users, dir.path().string()), 0);
        ScriptedPrompter prompter;
        CVDFDoc fields(prompter);
        CUserDoc shift(prompter);
        CDocument &doc = users ? static_cast<CDocument &>(shift) : fields;
        ASSERT_TRUE(users ? shift.OnOpenDocument(path.string()) : fields.OnOpenDocument(path.string()));
        if (users) {
            USER_INFO eve;
            eve.name = "eve";
            eve.password = "4321";
            shift.AddUser(eve);
        } else {
            fields.AddMode("Soil", 1, 0);
        }
        const auto save = [&] { return users ? shift.OnSaveDocument(path.string()) : fields.OnSaveDocument(path.string()); };

        // The second download overwrites the file with more content while the document still holds
        // unsaved changes.
        ASSERT_EQ(downloadInAnotherVdt(moreFields, moreUsers, users, dir.path().string()), 0);
        const Bytes downloaded = readFileBytes(path);
        // Answering No makes Save fail, leaves the other VDT's bytes in place and keeps the
        // document modified.
        prompter.answer(PromptAnswer::No);
        EXPECT_FALSE(save());
        EXPECT_EQ(prompter.texts(),
                  std::vector<std::string>{formatText(msg::kWriteOverChangedFile, pathForMessage(path.string()).c_str())});
        EXPECT_EQ(readFileBytes(path), downloaded);
        EXPECT_TRUE(doc.IsModified());

        // Answering Yes writes the document's contents over the file and clears the modified flag.
        prompter.answer(PromptAnswer::Yes);
        EXPECT_TRUE(save());
        EXPECT_NE(readFileBytes(path), downloaded);
        EXPECT_FALSE(doc.IsModified());
    }
}
