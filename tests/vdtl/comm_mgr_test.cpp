// The editor's link to the analyzer against the simulated analyzer on a pseudo-terminal:
// the connection test, the frames of an upload byte for byte, downloads of every kind
// (pre-4.0 too), resends, cancel, and replies that lie about their length or stop half way.

#include "analyzer_sim/analyzer_sim.h"
#include "common/byte_writer.h"
#include "common/memory_profile.h"
#include "common/text.h"
#include "link/command_codes.h"
#include "vdtl/comm_mgr.h"
#include "vdtl/messages.h"
#include "vdtl_fixture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Closes every frame and is also added into the frame's checksum.
constexpr std::uint8_t kEnd = 0x92;

// Little-endian, so 0x100000 is sent as 00 00 10 00.
Bytes le32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// Takes the left side by value, so chained sums build a frame without changing their operands.
Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A frame laid out here by hand: command, total length, sequence, body, the sum of every
// other byte (end byte included) and the end byte.
Bytes frameOf(std::uint8_t command, std::uint8_t sequence, const Bytes &body)
{
    // The length counts the 9 fixed bytes too: command 1, length 4, sequence 1, checksum 2 and end
    // 1. A finish frame with its 5-byte body is therefore 14 bytes, and an erase frame with 236
    // body bytes is 245.
    Bytes f = Bytes{command} + le32(static_cast<std::uint32_t>(body.size() + 9)) + Bytes{sequence} + body;
    // The checksum keeps only the low 16 bits and is sent low byte first.
    unsigned sum = kEnd;
    for (std::uint8_t b : f)
        sum += b;
    return f + Bytes{static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8), kEnd};
}

// Names and values differ per record, so a record written to the wrong place or in the wrong order
// shows up in byte comparisons. Sources stay within 0..63.
std::vector<ALLOY_RECORD> alloys(int count)
{
    std::vector<ALLOY_RECORD> out;
    for (int i = 0; i < count; ++i)
        out.push_back(alloyNamed(formatText("Alloy %02d", i), i, 100 + i, 2 * i, 300 + i, static_cast<std::uint8_t>(i % 64)));
    return out;
}

std::vector<SUPER_ALLOY_RECORD> superAlloys(int count)
{
    std::vector<SUPER_ALLOY_RECORD> out;
    for (int i = 0; i < count; ++i)
        out.push_back(superNamed(formatText("Super %02d", i), 0.5f * i, 50.0f - i, 4));
    return out;
}

// Serializes records first to first+count-1 the way they go over the wire. A normal record is 216
// bytes, so 23 of them make the 4968 bytes of one write block.
Bytes recordsOf(const std::vector<ALLOY_RECORD> &records, std::size_t first, std::size_t count)
{
    ByteWriter w;
    for (std::size_t i = first; i < first + count; ++i)
        writeAlloyRecord(w, records[i]);
    return w.take();
}

// Super-alloy records are 152 bytes each, so a block of 32 is 4864 bytes.
Bytes recordsOf(const std::vector<SUPER_ALLOY_RECORD> &records, std::size_t first, std::size_t count)
{
    ByteWriter w;
    for (std::size_t i = first; i < first + count; ++i)
        writeSuperAlloyRecord(w, records[i]);
    return w.take();
}

// A parse error fails the test and returns an empty scenario, so the rest of the test still runs.
SimScenario scenario(const std::string &json)
{
    std::string error;
    auto parsed = parseScenario(json, &error);
    EXPECT_TRUE(parsed) << error;
    return parsed ? std::move(*parsed) : SimScenario{};
}

// The analyzer of a generation holding one library of `kind` with `count` alloys.
SimScenario analyzerWithLibrary(const char *generation, const char *kind, int count)
{
    // Normal alloy i gets i to i + 1.5 percent in its second slot. Whatever its kind, the library
    // is named "Lab.alb" and lists Ti (22) and V (23).
    std::string list;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            list += ",";
        if (std::string(kind) == "super")
            list += formatText(R"({"name": "S%03d", "sources": 2, "values": [1.5, %d.25]})", i, i);
        else
            list += formatText(R"({"name": "A%03d", "sources": 1, "ranges": [[0.5, 1], [%d, %d.5]]})", i, i, i + 1);
    }
    return scenario(formatText(R"({"generation": "%s", "libraries": [{"kind": "%s", "name": "Lab.alb",
        "elements": [["Ti", 22], ["V", 23]], "alloys": [%s]}]})",
                               generation, kind, list.c_str()));
}

// Connects one editor set and one CCommMgr to a running simulated analyzer through its device path
// at 115200 baud. The TransferView callbacks record the progress range, the last position and
// every status text. A value of -1 means that callback was never called.
struct Link {
    AnalyzerSim sim;
    MemoryProfile profile;
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set{prompter};
    CCommMgr mgr{profile, prompter};
    std::vector<std::string> statuses;
    int lower = -1;
    int upper = -1;
    int position = -1;
    TransferView view;

    explicit Link(SimScenario analyzer) : sim(std::move(analyzer))
    {
        std::string error;
        EXPECT_TRUE(sim.start(&error)) << error;
        mgr.SetPortChoice(sim.devicePath(), "115200");
        // Transfers act on this set's current library.
        mgr.SetLibrary(&set);
        view.setRange = [this](int lo, int hi) { lower = lo, upper = hi; };
        view.setPosition = [this](int at) { position = at; };
        view.setStatus = [this](const std::string &text) { statuses.push_back(text); };
    }
    explicit Link(AnalyzerGeneration generation) : Link(defaultScenario(generation)) {}

    // Reports the last prompt text when the port does not open.
    bool connect()
    {
        const bool open = mgr.Connect();
        EXPECT_TRUE(open) << (prompter.texts().empty() ? "" : prompter.texts().back());
        return open;
    }
    // Returns request frames in the order the simulator received them, byte for byte; a command of
    // 0 means every command.
    std::vector<Bytes> requests(std::uint8_t command = 0) const
    {
        std::vector<Bytes> out;
        for (const auto &entry : sim.log())
            if (entry.kind == SimLogEntry::Kind::Request && (command == 0 || entry.command == command))
                out.push_back(entry.bytes);
        return out;
    }
    // Reads the first count bytes of the simulator's memory area of the given type. It expects
    // that area to exist and to hold at least count bytes.
    Bytes area(std::uint8_t type, std::size_t count)
    {
        return sim.withState([&](SimState &s) {
            const auto &bytes = s.findAreaByType(type)->bytes;
            return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
        });
    }
    // The area's start address, from which the expected write addresses are computed.
    std::uint32_t base(std::uint8_t type)
    {
        return sim.withState([&](SimState &s) { return s.findAreaByType(type)->address; });
    }
};

// What a download must not touch when it fails.
struct SetSnapshot {
    int libraries;
    int current;
    Bytes workingHeader;
    // The working header is serialized, so two snapshots compare byte for byte.
    explicit SetSnapshot(CVDTlAlloyLibrary &set) : libraries(set.LibraryCount()), current(set.GetCurrentId())
    {
        ByteWriter w;
        writeLibraryHeader(w, set.WorkingHeader());
        workingHeader = w.take();
    }
    bool operator==(const SetSnapshot &) const = default;
};

} // namespace

TEST(CommMgrSettings, StoredChoiceOrTheDefaults)
{
    ScriptedPrompter prompter;
    MemoryProfile empty;
    CCommMgr plain(empty, prompter);
    // With nothing stored, the defaults are "COM1:" at "115200".
    EXPECT_EQ(plain.GetPortName(), "COM1:");
    EXPECT_EQ(plain.GetBaudRate(), "115200");

    MemoryProfile stored;
    // The choice is read from the profile when the manager is built.
    stored.setString("Com Port Settings", "Com Name", "/dev/ttyUSB3");
    stored.setString("Com Port Settings", "Baud Rate", "57600");
    CCommMgr chosen(stored, prompter);
    EXPECT_EQ(chosen.GetPortName(), "/dev/ttyUSB3");
    EXPECT_EQ(chosen.GetBaudRate(), "57600");
    chosen.SetPortChoice("COM12:", "38400");
    EXPECT_EQ(chosen.GetPortName(), "COM12:");
    EXPECT_EQ(stored.getString("Com Port Settings", "Com Name", ""), "/dev/ttyUSB3") << "a choice is not stored";
}

TEST(CommMgrConnection, ConnectDisconnectAndConnectAgainOpenTheSameDevice)
{
    Link link(AnalyzerGeneration::V5_0);
    ASSERT_TRUE(link.connect());
    EXPECT_TRUE(link.mgr.IsOpen());
    // Connect opens at the chosen rate of 115200.
    EXPECT_EQ(link.mgr.serial().baudRate(), 115200u);
    link.mgr.Disconnect();
    EXPECT_FALSE(link.mgr.IsOpen());
    ASSERT_TRUE(link.connect());
    EXPECT_EQ(link.mgr.GetPortName(), link.sim.devicePath()) << "a device path is never rewritten";
    EXPECT_TRUE(link.prompter.prompts().empty());
}

TEST(CommMgrConnection, TheTestSaysWhatTheAnalyzerAnswered)
{
    struct Case {
        const char *name;
        std::optional<SimFault> fault;
        const char *text;
        PromptIcon icon;
    };
    const Case cases[] = {
        {"ready", std::nullopt, msg::kRemoteConnected, PromptIcon::Information},
        {"silent", SimFault{SimFaultKind::NoReply}, msg::kRemoteNotConnected, PromptIcon::Warning},
        {"short", SimFault{SimFaultKind::Truncated, 1, 0, 0, 11}, msg::kIncompleteData, PromptIcon::Warning},
        {"R_FAIL frame", SimFault{SimFaultKind::Fail}, msg::kIncompleteData, PromptIcon::Warning},
        {"wrong echo", SimFault{SimFaultKind::WrongEcho}, msg::kIncorrectCommand, PromptIcon::Warning},
        {"bad end byte", SimFault{SimFaultKind::BadEndByte}, msg::kIncorrectCommand, PromptIcon::Warning},
        {"bad checksum", SimFault{SimFaultKind::BadChecksum}, msg::kIncorrectData, PromptIcon::Warning},
        {"R_FAIL status", SimFault{SimFaultKind::FailStatus}, msg::kReceivedIncorrectly, PromptIcon::Error},
    };
    Link link(AnalyzerGeneration::V5_0);
    // Short timeouts, so the silent case ends quickly.
    link.mgr.serial().timing().timeoutScale = 0.05;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case, so texts holds only that case's message.
        link.prompter.clear();
        if (c.fault)
            link.sim.injectFault(*c.fault);
        // The port is closed: the test opens it for itself and closes it again.
        link.mgr.TestConnection();
        ASSERT_EQ(link.prompter.texts(), std::vector<std::string>{c.text});
        EXPECT_EQ(link.prompter.prompts()[0].icon, c.icon);
        EXPECT_FALSE(link.mgr.IsOpen());
    }

    // On an open port the test leaves it open, and a long reply leaves nothing behind.
    ASSERT_TRUE(link.connect());
    link.prompter.clear();
    // The second call would fail if surplus bytes from the first padded reply were still waiting.
    link.sim.injectFault({SimFaultKind::Padded, 1, 0, 0, 7});
    link.mgr.TestConnection();
    link.mgr.TestConnection();
    EXPECT_EQ(link.prompter.texts(), (std::vector<std::string>{msg::kRemoteConnected, msg::kRemoteConnected}));
    EXPECT_TRUE(link.mgr.IsOpen());
    // The sequence byte of the status request counts from 0.
    const auto sent = link.requests(R_CONNECTION_STATUS);
    ASSERT_GE(sent.size(), 2u);
    // Byte 5 is the sequence byte, after the command and the four length bytes.
    EXPECT_EQ(sent[0], frameOf(R_CONNECTION_STATUS, 0, {}));
    EXPECT_EQ(sent[1][5], 1);
}

TEST(CommMgrConnection, ATestWhoseConnectFailsEndsAfterTheConnectBox)
{
    ScriptedPrompter prompter;
    MemoryProfile profile;
    CCommMgr mgr(profile, prompter);
    mgr.SetPortChoice("/dev/no-such-analyzer", "115200");
    mgr.TestConnection();
    // The single message names the path and error 2, and no further prompt follows it.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Unable to open /dev/no-such-analyzer 2\nThere is no device of "
                                                         "this name: check the port's name and that the analyzer's "
                                                         "cable is plugged in."});
}

TEST(CommMgrUpload, ANormalLibraryGoesOutFrameByFrameToBothGenerations)
{
    struct Case {
        AnalyzerGeneration generation;
        const char *tag;
    };
    // Both generations must get the same frames apart from the tag: WDRG for 4.0 and XDRG for 5.0.
    for (const Case c : {Case{AnalyzerGeneration::V4_0, "WDRG"}, Case{AnalyzerGeneration::V5_0, "XDRG"}}) {
        SCOPED_TRACE(c.tag);
        Link link(c.generation);
        const auto records = alloys(50);
        addLibrary(link.set, LibraryKind::Normal, "Steels.alb", records);
        ASSERT_TRUE(link.connect());
        ASSERT_EQ(link.mgr.UploadLibrary(link.view), CCommMgr::kTransferDone);
        EXPECT_TRUE(link.prompter.prompts().empty()) << link.prompter.texts().front();
        EXPECT_EQ(link.statuses, std::vector<std::string>{msg::kProgrammedSuccessfully});
        // The progress range is the record bytes plus 10 for the tag, version and count: 50 * 216
        // + 10 = 10810.
        EXPECT_EQ(link.upper, 50 * 216 + 10);
        EXPECT_EQ(link.position, 50 * 216 + 10);

        // For 4.0 the expected base is 0x100000; for 5.0 it is taken from the simulator's area 1.
        const std::uint32_t base = c.generation == AnalyzerGeneration::V5_0 ? link.base(1) : 0x100000;
        // The tag and header as the analyzer takes them: its own tag, 32 elements, 50 alloys.
        LIBRARY_HEADER header = link.set.GetCurrentHeader();
        EXPECT_EQ(header.elementCount, 32);
        EXPECT_EQ(header.alloyCount, 50);
        EXPECT_EQ(tagText(link.set.GetCurrentTag()), c.tag);
        ByteWriter head;
        head.text(c.tag);
        head.text("4.00");
        head.u16(50);
        writeLibraryHeader(head, header);
        // Tag 4 + version 4 + count 2 + a 196-byte header make 206 bytes, which is 0xCE, the
        // offset where records begin. 25 zero bytes pad the erase data out to 231.
        const Bytes eraseData = head.bytes() + Bytes(25, 0);
        ASSERT_EQ(eraseData.size(), 231u);

        // The 50 records go in blocks of 23, 23 and 4, at base + 0xCE plus 0, 4968 and 9936. The
        // sequence bytes run 1 to 5 from erase to finish.
        const std::vector<Bytes> expected = {
            frameOf(R_REPROGRAM, 1, Bytes{R_REPROGRAM_ERASE} + le32(0) + eraseData),
            frameOf(R_REPROGRAM, 2, Bytes{R_REPROGRAM_WRITE} + le32(base + 0xCE) + recordsOf(records, 0, 23)),
            frameOf(R_REPROGRAM, 3, Bytes{R_REPROGRAM_WRITE} + le32(base + 0xCE + 4968) + recordsOf(records, 23, 23)),
            frameOf(R_REPROGRAM, 4, Bytes{R_REPROGRAM_WRITE} + le32(base + 0xCE + 9936) + recordsOf(records, 46, 4)),
            frameOf(R_REPROGRAM, 5, Bytes{R_REPROGRAM_FINISH} + le32(0)),
        };
        // The address request carries the area type, 1 for a normal library, and is sent once per
        // upload.
        EXPECT_EQ(link.requests(R_GET_LIBRARY_ADDRESS), std::vector<Bytes>{frameOf(R_GET_LIBRARY_ADDRESS, 1, {1})});
        const auto sent = link.requests(R_REPROGRAM);
        ASSERT_EQ(sent.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(sent[i], expected[i]) << "frame " << i;
        EXPECT_EQ(sent[0].size(), 245u);
        EXPECT_EQ(sent[4].size(), 14u);
        // The analyzer now holds the tag, the header and every record.
        EXPECT_EQ(link.area(1, 0xCE + 50 * 216), Bytes(eraseData.begin(), eraseData.begin() + 0xCE) + recordsOf(records, 0, 50));
    }
}

TEST(CommMgrUpload, ASuperAlloyLibraryGoesInBlocksOf32AndComesBackAlike)
{
    Link link(AnalyzerGeneration::V5_0);
    const auto records = superAlloys(40);
    addLibrary(link.set, LibraryKind::SuperAlloy, "Hot.slb", {}, records);
    ASSERT_TRUE(link.connect());
    ASSERT_EQ(link.mgr.UploadLibrary(link.view), CCommMgr::kTransferDone);
    const std::uint32_t base = link.base(3);
    const auto sent = link.requests(R_REPROGRAM);
    // Erase, two write blocks of 32 and 8 records, and finish.
    ASSERT_EQ(sent.size(), 4u);
    // Byte 6 is the first body byte, the subcommand. Bytes 11 to 14 follow the 4-byte address and
    // hold the tag.
    EXPECT_EQ(sent[0][6], R_REPROGRAM_ERASE);
    EXPECT_EQ(std::string(sent[0].begin() + 11, sent[0].begin() + 15), "XDRS");
    // Super-alloy records start at 0xD0, two bytes further on than normal ones.
    EXPECT_EQ(sent[1], frameOf(R_REPROGRAM, 2, Bytes{R_REPROGRAM_WRITE} + le32(base + 0xD0) + recordsOf(records, 0, 32)));
    EXPECT_EQ(sent[2], frameOf(R_REPROGRAM, 3, Bytes{R_REPROGRAM_WRITE} + le32(base + 0xD0 + 32 * 152) + recordsOf(records, 32, 8)));
    EXPECT_EQ(link.upper, 40 * 152 + 10);

    // Downloaded into a set of the same kind, the library is what was sent.
    CVDTlAlloyLibrary other(link.prompter);
    // The second set is given the super-alloy kind before the download.
    other.SetKind(LibraryKind::SuperAlloy);
    link.mgr.SetLibrary(&other);
    ASSERT_EQ(link.mgr.DownloadLibrary(link.view), CCommMgr::kTransferDone);
    ASSERT_EQ(other.LibraryCount(), 1);
    EXPECT_EQ(other.Library(0).kind, LibraryKind::SuperAlloy);
    EXPECT_EQ(recordsOf(other.Library(0).superAlloys, 0, 40), recordsOf(records, 0, 40));
    EXPECT_EQ(tagText(other.GetCurrentTag()), "XDRS");
    EXPECT_EQ(other.GetCurrentTag().alloyCount, 40);
    EXPECT_EQ(link.statuses.back(), msg::kDownloadedSuccessfully);
    EXPECT_TRUE(link.prompter.prompts().empty());
}

TEST(CommMgrUpload, RefusesWithoutAPortOrALibrary)
{
    Link link(AnalyzerGeneration::V5_0);
    // Before Connect, both transfers are refused with kConnectSerialPort.
    EXPECT_EQ(link.mgr.UploadLibrary(link.view), CCommMgr::kTransferRefused);
    EXPECT_EQ(link.mgr.DownloadLibrary(link.view), CCommMgr::kTransferRefused);
    ASSERT_TRUE(link.connect());
    // With no set, the two refusals are numbered [1] for the upload and [3] for the download.
    link.mgr.SetLibrary(nullptr);
    EXPECT_EQ(link.mgr.UploadLibrary(link.view), CCommMgr::kTransferRefused);
    EXPECT_EQ(link.mgr.DownloadLibrary(link.view), CCommMgr::kTransferRefused);
    // A set without a library is refused after the address request.
    link.mgr.SetLibrary(&link.set);
    // A set with no library is found out only after the address request, hence [2] and exactly one
    // R_GET_LIBRARY_ADDRESS.
    EXPECT_EQ(link.mgr.UploadLibrary(link.view), CCommMgr::kTransferRefused);
    EXPECT_EQ(link.prompter.texts(),
              (std::vector<std::string>{msg::kConnectSerialPort, msg::kConnectSerialPort, "Library not loaded! [1]",
                                        "Library not loaded! [3]", "Library not loaded! [2]"}));
    EXPECT_EQ(link.requests(R_GET_LIBRARY_ADDRESS).size(), 1u);
    EXPECT_TRUE(link.requests(R_REPROGRAM).empty());
}

TEST(CommMgrUpload, FailedTriesAreSentAgainUpToTheLimit)
{
    struct Case {
        const char *name;
        SimFault fault;
        int result;
        std::vector<std::string> prompts;
        std::size_t writeFrames;   // R_REPROGRAM frames sent in all
    };
    // Both prompt texts end in " 0".
    const std::string more = std::string(msg::kMoreData) + " 0";
    const std::string incomplete = std::string(msg::kIncompleteData) + " 0";
    // A clean upload of 50 records takes 5 frames. Two R_FAIL replies cost two resends, and the
    // upload still succeeds; a bad checksum, a short reply and a long reply cost one resend each,
    // the last two with a prompt. Five R_FAIL replies use up the tries: erase, the first write and
    // four resends, then -2 and kConnectionProblem.
    const Case cases[] = {
        {"R_FAIL twice", {SimFaultKind::Fail, 2, 0, R_REPROGRAM, 0, 1}, 0, {}, 5 + 2},
        {"bad checksum", {SimFaultKind::BadChecksum, 1, 0, R_REPROGRAM}, 0, {}, 5 + 1},
        {"short reply", {SimFaultKind::Truncated, 1, 0, R_REPROGRAM, 6}, 0, {incomplete}, 5 + 1},
        {"long reply", {SimFaultKind::Padded, 1, 0, R_REPROGRAM, 4, 2}, 0, {more}, 5 + 1},
        {"R_FAIL five times", {SimFaultKind::Fail, 5, 0, R_REPROGRAM, 0, 1}, -2, {msg::kConnectionProblem}, 2 + 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Link link(AnalyzerGeneration::V5_0);
        addLibrary(link.set, LibraryKind::Normal, "Steels.alb", alloys(50));
        ASSERT_TRUE(link.connect());
        link.sim.injectFault(c.fault);
        EXPECT_EQ(link.mgr.UploadLibrary(link.view), c.result);
        EXPECT_EQ(link.prompter.texts(), c.prompts);
        const auto sent = link.requests(R_REPROGRAM);
        ASSERT_EQ(sent.size(), c.writeFrames);
        if (c.result == 0) {
            EXPECT_EQ(link.statuses.back(), msg::kProgrammedSuccessfully);
            // Success is also shown by the area reaching its full size.
            EXPECT_EQ(link.area(1, 0xCE + 50 * 216).size(), std::size_t(0xCE + 50 * 216));
            continue;
        }
        // Every resend is the failed frame byte for byte; no success is claimed.
        for (std::size_t i = 2; i < sent.size(); ++i)
            EXPECT_EQ(sent[i], sent[1]);
        EXPECT_EQ(link.statuses, std::vector<std::string>{msg::kReceivedFail});
        EXPECT_EQ(link.prompter.prompts()[0].icon, PromptIcon::Error);
    }
}

TEST(CommMgrUpload, CancelWhileAReplyIsPendingStopsAfterThatReply)
{
    Link link(AnalyzerGeneration::V5_0);
    addLibrary(link.set, LibraryKind::Normal, "Steels.alb", alloys(50));
    ASSERT_TRUE(link.connect());
    // The reply to the first write is delayed, so the cancel arrives while that reply is pending.
    link.sim.injectFault({SimFaultKind::LateReply, 1, 300, R_REPROGRAM, 0, 1});
    // While the reply to the first block is awaited, the user closes the window.
    link.mgr.serial().setPump([&] {
        // The pump runs while the manager waits for a reply; once the erase and the first write
        // are logged, it sets the cancel flag.
        if (link.requests(R_REPROGRAM).size() == 2)
            link.mgr.SetCancel(true);
        return CSerial::PumpOutcome::Continue;
    });
    EXPECT_EQ(link.mgr.UploadLibrary(link.view), CCommMgr::kTransferStopped);
    EXPECT_EQ(link.prompter.texts(), std::vector<std::string>{std::string(msg::kCancelled3) + " 0"});
    EXPECT_EQ(link.requests(R_REPROGRAM).size(), 2u) << "no further block is sent";
    // A cancelled upload shows no status line.
    EXPECT_TRUE(link.statuses.empty());
}

TEST(CommMgrUpload, AnAddressRequestWithoutAPlaceWritesNothing)
{
    struct Case {
        const char *name;
        SimFault fault;
        int result;
        std::vector<std::string> prompts;
        std::vector<std::string> statuses;
    };
    // An R_FAIL status gives -2 with a status line and no prompt. Silence gives 2 with a prompt
    // and no status line.
    const Case cases[] = {
        {"R_FAIL", {SimFaultKind::FailStatus, 1, 0, R_GET_LIBRARY_ADDRESS}, -2, {}, {msg::kReceivedFail}},
        {"silence", {SimFaultKind::NoReply, 1, 0, R_GET_LIBRARY_ADDRESS}, 2, {"Hardware Not responding[8]"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Link link(AnalyzerGeneration::V5_0);
        addLibrary(link.set, LibraryKind::Normal, "Steels.alb", alloys(5));
        ASSERT_TRUE(link.connect());
        link.mgr.serial().timing().timeoutScale = 0.05;
        link.sim.injectFault(c.fault);
        EXPECT_EQ(link.mgr.UploadLibrary(link.view), c.result);
        EXPECT_EQ(link.prompter.texts(), c.prompts);
        EXPECT_EQ(link.statuses, c.statuses);
        EXPECT_TRUE(link.requests(R_REPROGRAM).empty());
    }
}

TEST(CommMgrDownload, APre40LibraryIsReadInBlocksOf44AndWidened)
{
    // A 4.0 analyzer holding an old-format library of 100 alloys.
    Link link(analyzerWithLibrary("4.0", "old", 100));
    link.set.SetKind(LibraryKind::Normal);
    ASSERT_TRUE(link.connect());
    ASSERT_EQ(link.mgr.DownloadLibrary(link.view), CCommMgr::kTransferDone);
    EXPECT_TRUE(link.prompter.prompts().empty());
    // The 10-byte tag at 0x100000 comes first, then 112-byte records from 0x10000A in blocks of
    // 44, 44 and 12.
    const std::vector<Bytes> expected = {
        frameOf(R_READ_MEMORY, 1, le32(0x100000) + le32(10)),
        frameOf(R_READ_MEMORY, 2, le32(0x10000A) + le32(44 * 112)),
        frameOf(R_READ_MEMORY, 3, le32(0x10000A + 44 * 112) + le32(44 * 112)),
        frameOf(R_READ_MEMORY, 4, le32(0x10000A + 88 * 112) + le32(12 * 112)),
    };
    EXPECT_EQ(link.requests(R_READ_MEMORY), expected);
    // Unlike an upload, the progress range here is the record bytes alone: 100 * 112 = 11200.
    EXPECT_EQ(link.upper, 100 * 112);
    EXPECT_EQ(link.position, 100 * 112);

    ASSERT_EQ(link.set.LibraryCount(), 1);
    const AlloyLibraryEntry &lib = link.set.Library(0);
    // The widened library gets the 4.0 tag and version, and the count of 100 appears in its tag,
    // in its header and in the working header.
    EXPECT_EQ(tagText(lib.tag), "WDRG");
    EXPECT_EQ(versionText(lib.tag), "4.00");
    EXPECT_EQ(lib.tag.alloyCount, 100);
    EXPECT_EQ(lib.header.alloyCount, 100);
    EXPECT_EQ(link.set.WorkingHeader().alloyCount, 100);
    ASSERT_EQ(lib.alloys.size(), 100u);
    // Old slots stay where they were: slot 1 of alloy 57 holds 57 % .. 58.5 %.
    EXPECT_EQ(fixedFieldText(lib.alloys[57].name), "A057");
    EXPECT_EQ(lib.alloys[57].elements[1].min, 5700);
    EXPECT_EQ(lib.alloys[57].elements[1].max, 5850);
    EXPECT_EQ(lib.alloys[57].sources, 1);
    // A downloaded library has not been saved, so it counts as modified.
    EXPECT_TRUE(lib.modified);
}

TEST(CommMgrDownload, TheAnalyzersHeaderAndRecordsBecomeANewLibrary)
{
    Link link(analyzerWithLibrary("5.0", "additional", 30));
    link.set.SetKind(LibraryKind::Additional);
    ASSERT_TRUE(link.connect());
    ASSERT_EQ(link.mgr.DownloadLibrary(link.view), CCommMgr::kTransferDone);
    const std::uint32_t base = link.base(2);
    const auto reads = link.requests(R_READ_MEMORY);
    ASSERT_EQ(reads.size(), 4u);
    // After the 10-byte tag, the 196-byte header is read from base + 10. Then 30 records are read
    // from base + 0xCE in blocks of 23 and 7.
    EXPECT_EQ(reads[1], frameOf(R_READ_MEMORY, 2, le32(base + 10) + le32(196)));
    EXPECT_EQ(reads[2], frameOf(R_READ_MEMORY, 3, le32(base + 0xCE) + le32(23 * 216)));
    EXPECT_EQ(reads[3], frameOf(R_READ_MEMORY, 4, le32(base + 0xCE + 23 * 216) + le32(7 * 216)));
    const AlloyLibraryEntry &lib = link.set.Library(0);
    EXPECT_EQ(lib.kind, LibraryKind::Additional);
    EXPECT_EQ(fixedFieldText(lib.header.name), "Lab.alb");
    // The element list is the analyzer's, whatever the custom lists hold.
    EXPECT_EQ(fixedFieldText(lib.header.symbols[1]), "V");
    EXPECT_EQ(lib.header.atomicNumbers[1], 23);
    EXPECT_EQ(lib.alloys[29].elements[1].min, 2900);
    EXPECT_EQ(tagText(lib.tag), "XDRC");
}

TEST(CommMgrDownload, APre40TagCountsOnlyForANormalLibrary)
{
    // The super-alloy area of this 4.0 analyzer holds a pre-4.0 tag; its normal area is empty.
    Link link(scenario(R"({"generation": "4.0", "areas": [{"type": 3, "content": "56 44 52 47 34 2E 30 30 0A 00"}]})"));
    ASSERT_TRUE(link.connect());
    // Each kind reads one tag and fails: the pre-4.0 tag in the super-alloy area is not accepted
    // as a super-alloy library, and the normal area is empty.
    for (LibraryKind kind : {LibraryKind::SuperAlloy, LibraryKind::Normal}) {
        link.statuses.clear();
        link.set.SetKind(kind);
        // The library count, the current id and the working header must all be unchanged after the
        // failure.
        const SetSnapshot before(link.set);
        EXPECT_EQ(link.mgr.DownloadLibrary(link.view), CCommMgr::kTransferFailed);
        EXPECT_EQ(link.statuses, std::vector<std::string>{msg::kNoLibraryOfThisType});
        EXPECT_TRUE(SetSnapshot(link.set) == before);
    }
    EXPECT_EQ(link.requests(R_READ_MEMORY).size(), 2u) << "only the two tags were read";
}

TEST(CommMgrDownload, LyingOrStalledRepliesEndTheDownloadAndLeaveTheSetAlone)
{
    struct Case {
        const char *name;
        SimFault fault;
        int result;
        const char *status;
    };
    // The fourth read is the second block of records: the library is half gathered.
    const Case cases[] = {
        {"oversized length", {SimFaultKind::BadLength, 1, 0, R_READ_MEMORY, 0x7FFFFFF0, 3}, -2, msg::kAbortingDownload},
        {"length one short", {SimFaultKind::BadLength, 1, 0, R_READ_MEMORY, 23 * 216 + 17, 3}, -2, msg::kAbortingDownload},
        {"cut short", {SimFaultKind::Truncated, 1, 0, R_READ_MEMORY, 100, 3}, -2, msg::kAbortingDownload},
        {"stalled", {SimFaultKind::Stalled, 1, 600000, R_READ_MEMORY, 2000, 3}, -2, msg::kAbortingDownload},
        {"bad checksum", {SimFaultKind::BadChecksum, 1, 0, R_READ_MEMORY, 0, 3}, -2, msg::kAbortingDownload},
        {"wrong echo", {SimFaultKind::WrongEcho, 1, 0, R_READ_MEMORY, 0, 3}, -2, msg::kAbortingDownload},
        {"silence", {SimFaultKind::NoReply, 1, 0, R_READ_MEMORY, 0, 3}, 2, "ERROR: Hardware Not responding[6]"},
        {"R_FAIL five times", {SimFaultKind::Fail, 5, 0, R_READ_MEMORY, 0, 3}, -2, msg::kReceivedFail},
    };
    // With 50 normal alloys the reads are the tag, the header, then blocks of 23, 23 and 4. Every
    // fault returns -2 except silence, which returns 2 with its own status text.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Link link(analyzerWithLibrary("5.0", "normal", 50));
        link.set.SetKind(LibraryKind::Normal);
        link.set.NewLibrary("Mine.alb");
        link.set.AddAlloy(makeAlloy("Keep"));
        ASSERT_TRUE(link.connect());
        link.mgr.serial().timing().timeoutScale = 0.2;
        link.sim.injectFault(c.fault);
        // The set already holds Mine.alb with "Keep", and that library must be untouched after any
        // failure.
        const SetSnapshot before(link.set);
        EXPECT_EQ(link.mgr.DownloadLibrary(link.view), c.result);
        EXPECT_EQ(link.statuses.back(), c.status);
        EXPECT_TRUE(SetSnapshot(link.set) == before);
        EXPECT_EQ(link.set.GetAlloyName(0), "Keep");
    }
}

TEST(CommMgrDownload, ReadSequenceBytesRunOnIndependentlyOfTheUploads)
{
    // Each download reads the tag, the header and one block of 5 records. The upload sends erase,
    // one write and finish.
    Link link(analyzerWithLibrary("5.0", "normal", 5));
    link.set.SetKind(LibraryKind::Normal);
    ASSERT_TRUE(link.connect());
    ASSERT_EQ(link.mgr.DownloadLibrary(link.view), CCommMgr::kTransferDone);
    ASSERT_EQ(link.mgr.UploadLibrary(link.view), CCommMgr::kTransferDone);
    ASSERT_EQ(link.mgr.DownloadLibrary(link.view), CCommMgr::kTransferDone);
    std::vector<int> reads;
    for (const auto &frame : link.requests(R_READ_MEMORY))
        reads.push_back(frame[5]);
    // Read sequence bytes run 1 to 6 across both downloads instead of starting over. R_REPROGRAM
    // counts 1 to 3 on its own.
    EXPECT_EQ(reads, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    std::vector<int> reprograms;
    for (const auto &frame : link.requests(R_REPROGRAM))
        reprograms.push_back(frame[5]);
    EXPECT_EQ(reprograms, (std::vector<int>{1, 2, 3}));
    std::vector<int> addresses;
    for (const auto &frame : link.requests(R_GET_LIBRARY_ADDRESS))
        addresses.push_back(frame[5]);
    // Each of the three transfers asks for the address once, numbered 1 to 3.
    EXPECT_EQ(addresses, (std::vector<int>{1, 2, 3}));
    // Each download adds a library; the upload adds none.
    EXPECT_EQ(link.set.LibraryCount(), 2);
}
