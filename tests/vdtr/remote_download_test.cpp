// The download to a reading file end to end: readings the simulated analyzer takes in
// remote operation, over a pseudo-terminal, land in a file that reads back as VDT reads it
// (new or continued) and in the CSV copy beside it; hostile readings and another analyzer's
// file are refused.

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/json.h"
#include "common/scripted_prompter.h"
#include "support/read_only_folder.h"
#include "support/temp_dir.h"
#include "support/reading_file_builder.h"
#include "vdtr/download_fixtures.h"
#include "vdtr/remote_download.h"
#include "vdtr/remote_link.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

// The scripted prompter, for calls from the download's worker.
class LockedPrompter : public Prompter {
public:
    using Prompter::ask;
    // Takes the same lock as texts(), so the download's worker can prompt while the test thread
    // reads the prompts back; the using-declaration keeps Prompter's other ask overloads visible
    // beside this override.
    PromptAnswer ask(const Prompt &prompt) override
    {
        std::lock_guard lock(m_mutex);
        return m_prompter.ask(prompt);
    }
    // Returns the texts by value under the lock, so the caller compares a copy that a later prompt
    // from the worker cannot change.
    std::vector<std::string> texts()
    {
        std::lock_guard lock(m_mutex);
        return m_prompter.texts();
    }

private:
    std::mutex m_mutex;
    ScriptedPrompter m_prompter;
};

// The receive thread's readings and information go to the download, as the window does;
// the test waits for their count.
class Forwarder : public RemoteEvents {
public:
    explicit Forwarder(CRemoteDownload &download) : m_download(download) {}

    void RemoteAccepted() override { note([&] { ++accepted; }); }
    void LayoutChanged(bool) override {}
    void TextEntryChanged(bool) override {}
    void BarcodeAvailable(bool) override {}
    void BlinkChanged(bool) override {}
    void ScreenChanged(const DisplayImage &, std::uint16_t) override {}
    // Analyzer information is passed straight on and not counted, so nothing waits for it.
    void AnalyzerInfoArrived(const RemoteAnalyzerInfo &info) override { m_download.OnAnalyzerInfo(info); }
    // The body reaches the download before the count rises, so once waitFor sees a count, every
    // counted body has been handed over; its writing may still be pending, which is why
    // takeReadings also waits for the download to go idle.
    void ReadingArrived(std::span<const std::uint8_t> body) override
    {
        m_download.OnReading(body);
        note([&] { ++readings; });
    }
    void ReceiverEnded() override {}

    // Both counts are totals since the rig was built, not since the last call; it gives up after
    // 10 s and returns false, which the callers assert on.
    bool waitFor(int acceptedCount, int readingCount)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return accepted >= acceptedCount && readings >= readingCount; });
    }

private:
    // The change runs under the mutex that waitFor's predicate reads, so a waiter cannot miss it;
    // the notify comes after the lock is let go.
    template <class F>
    void note(F change)
    {
        {
            std::lock_guard lock(m_mutex);
            change();
        }
        m_changed.notify_all();
    }

    // Held by reference: the rig declares the download before this forwarder, so the download
    // outlives it.
    CRemoteDownload &m_download;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Both counts are guarded by m_mutex and only ever grow.
    int accepted = 0;
    int readings = 0;
};

// Three readings: the first with a user field, the third with a data field, and one result element
// each, so the file's tables gather names from different readings.
constexpr const char *kScenario = R"({"serialNumber": "XR-5021", "readings": [
    {"id": 1, "number": 11, "mode": 13, "results": [{"name": "Fe", "value": 70.5, "error": 0.25}],
     "userFields": [{"name": "Alloy1", "value": "316:-1.5"}]},
    {"id": 2, "number": 12, "mode": 1, "results": [{"name": "Pb", "value": 1.5, "error": 0.1}]},
    {"id": 3, "number": 13, "mode": 6, "dataFields": [{"name": "Heat", "text": "H-1", "value": 2}],
     "results": [{"name": "Cu", "value": 3.5, "error": 0.2}]}]})";

// Members are built in declaration order: the prompter and path before the download that takes
// them, the download before the forwarder that refers to it, and the link last.
struct DownloadRigOn : ::testing::Test {
    explicit DownloadRigOn(const char *scenario) : sim(*parseScenario(scenario, nullptr)) {}

    AnalyzerSim sim;
    TempDir dir;
    std::filesystem::path path = dir.file("remote.vdt");
    LockedPrompter prompter;
    CRemoteDownload download{prompter, path.string()};
    Forwarder events{download};
    std::unique_ptr<CRemoteLink> link;
    // Counts the download's notifyVdt calls; the first test expects one, after the first reading
    // starts the file.
    int vdtToldOfStarts = 0;

    // The simulator starts first so its device path exists; notifyVdt is hooked before any reading
    // can come; the sender starts before connect() is called.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;
        download.session().notifyVdt = [this] { ++vdtToldOfStarts; };
        link = std::make_unique<CRemoteLink>(prompter, events);
        ASSERT_TRUE(link->StartSender());
    }
    // Ends the link, and the receive thread that calls the forwarder, while the download and
    // forwarder are still alive.
    void TearDown() override { link.reset(); }

    void connect()
    {
        // Connect, then the remote request; waiting for one acceptance and no readings means the
        // analyzer is in remote operation before any measurement is sent.
        ASSERT_EQ(link->Connect(sim.devicePath(), "115200"), CRemoteLink::ConnectResult::Connected);
        link->SendRemoteRequest();
        ASSERT_TRUE(events.waitFor(1, 0));
    }
    // Takes readings until `total` came, and waits for the download to write them.
    void takeReadings(int total, bool batch = false)
    {
        // A batch of `total` readings with the values 10 and 0, or one start from the button;
        // either way the wait is for `total` readings counted since the rig was built.
        if (batch)
            link->SendStartBatch({std::uint16_t(total), 10, 0});
        else
            link->SendStartMeasurement(kStartFromButton);
        ASSERT_TRUE(events.waitFor(1, total));
        // The count can rise before the worker has written the reading, so the file is read only
        // after this wait.
        download.WaitUntilIdle();
    }
    std::vector<std::uint8_t> simBody(std::size_t i)
    {
        // Copies the simulator's i-th reading body while holding its state.
        return sim.withState([i](SimState &s) { return s.readings[i].body; });
    }
};

struct DownloadRig : DownloadRigOn {
    DownloadRig() : DownloadRigOn(kScenario) {}
};

// Texts typed on the analyzer that hold the CSV's separator, quotes and line breaks.
struct CsvTextsRig : DownloadRigOn {
    // The serial number, a data field and the user fields carry a comma, quotes and a line break,
    // so each needs CSV quoting to stay in one cell.
    CsvTextsRig()
        : DownloadRigOn(R"({"serialNumber": "XR-5021, \"Lab\"", "readings": [
              {"id": 1, "number": 11, "mode": 13, "results": [{"name": "Fe", "value": 70.5, "error": 0.25}],
               "dataFields": [{"name": "Heat", "text": "H,1", "value": 2}],
               "userFields": [{"name": "Operator", "value": "Smith, J."}, {"name": "Note", "value": "a \"good\" one"},
                              {"name": "Remark", "value": "line 1\nline 2"}]}]})")
    {
    }
};

// The lines of a CSV file as Python's csv module reads them.
std::vector<std::vector<std::string>> readCsvWithPython(const std::filesystem::path &path)
{
    // Runs the system Python through the shell, with the path in single quotes; newline="" lets a
    // quoted line break stay inside its cell, and cp1252 is the encoding the file is read in.
    const std::string command = std::string(VDT_SYSTEM_PYTHON) +
                                " -c 'import csv, json, sys; "
                                "print(json.dumps(list(csv.reader(open(sys.argv[1], newline=\"\", encoding=\"cp1252\")))))' '" +
                                path.string() + "'";
    std::FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buffer[4096];
    // Reads until fread returns 0, at end of output or on an error.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    // A failed Python run gives no rows, so the caller's check on the row count fails instead of
    // parsing partial output.
    if (::pclose(pipe) != 0)
        return {};
    return JsonValue::parse(out).get<std::vector<std::vector<std::string>>>();
}

} // namespace

TEST_F(DownloadRig, ReadingsTakenOnTheAnalyzerLandInANewFileAndItsCopy)
{
    download.SetArmed(true);
    download.SetSaveToCsv(true);
    connect();
    takeReadings(1);
    // The first reading is what starts the file, and VDT is told once.
    EXPECT_TRUE(download.started());
    EXPECT_EQ(vdtToldOfStarts, 1);
    takeReadings(3, true);

    const auto file = readBack(path);
    ASSERT_EQ(readingFileProblem(file), "");
    // One measurement, then a batch of three going on in turn.
    EXPECT_EQ(file.bodies, (std::vector<std::vector<std::uint8_t>>{simBody(0), simBody(1), simBody(2), simBody(0)}));
    EXPECT_EQ(fixedFieldText(file.header.header.cpuVersion), "5.00");
    EXPECT_EQ(AnalyzerNameInBlock(file.header.analyzerInfo), "XR-5021");
    // Names in the order first met: Alloy1 from the first reading's user fields, then Heat from
    // the third reading's data fields.
    EXPECT_EQ(file.table.dataFields, (NameList{"Alloy1", "Heat"}));
    EXPECT_EQ(file.table.results, (NameList{"Fe", "Pb", "Cu"}));

    const auto csv = readFileBytes(dir.file("remote.csv"));
    const std::string text(csv.begin(), csv.end());
    // One header line and one line for each of the four readings.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << text;
    EXPECT_TRUE(text.starts_with("Index, Time, Reading No, Duration, Type, Units, Sequence, Alloy1, Heat, Fe, Fe Error, "
                                 "Pb, Pb Error, Cu, Cu Error, XR-5021\n"))
        << text;
    // The fourth line (index 3) is the first reading again: reading number 11, only the Fe columns
    // filled, and the Pb and Cu columns empty.
    EXPECT_NE(text.find("\n3, 2024-01-02 03:04, 11, 10.00, ALLOY, %, Final, 316:*1.5, , 70.500 ,  0.250,  ,  ,  ,  , \n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(prompter.texts().empty());
}

TEST_F(DownloadRig, AFileOfTheSameAnalyzerIsContinued)
{
    ReadingFileBuilder builder(5.0f);
    builder.analyzerInfo(infoBlockOf("XR-5021")).add(sampleReading(1)).add(sampleReading(2));
    const auto before = builder.build();
    builder.writeTo(path);

    download.SetArmed(true);
    connect();
    takeReadings(2, true);
    const auto file = readBack(path);
    ASSERT_EQ(readingFileProblem(file), "");
    ASSERT_EQ(file.bodies.size(), 4u);
    // The bytes of the old file from the end of its header up to its table offset, which hold its
    // two readings, stay as they were at the same place; the new readings follow them.
    EXPECT_TRUE(std::equal(before.bytes.begin() + kReadingFileHeaderSize, before.bytes.begin() + before.tableOffset,
                           file.bytes.begin() + kReadingFileHeaderSize));
    EXPECT_EQ(file.bodies[2], simBody(0));
    EXPECT_EQ(file.bodies[3], simBody(1));
}

TEST_F(DownloadRig, AnotherAnalyzersFileDisarmsAndTakesNothing)
{
    ReadingFileBuilder builder(5.0f);
    builder.analyzerInfo(infoBlockOf("XR-9999")).add(sampleReading(1));
    builder.writeTo(path);
    const auto before = readFileBytes(path);
    int disarmed = 0;
    download.disarmed = [&] { ++disarmed; };

    download.SetArmed(true);
    connect();
    takeReadings(1);
    EXPECT_FALSE(download.armed());
    EXPECT_EQ(disarmed, 1);
    // Nothing was written: the file is byte for byte what the builder wrote.
    EXPECT_EQ(readFileBytes(path), before);
    ASSERT_EQ(prompter.texts().size(), 1u);
    EXPECT_TRUE(prompter.texts()[0].ends_with("Analyzer on File = XR-9999\nAnalyzer Connected = XR-5021"));
}

TEST_F(DownloadRig, HostileReadingsFromTheAnalyzerAreRefusedAndTheNextOneIsWritten)
{
    // Bodies that pass the frame's bounds but not their own: a length field that claims
    // more than came, and a user-field count that runs past the body.
    auto longer = simBody(0);
    // The body's first byte is the low byte of its length field; raising it makes the body claim
    // more than it carries.
    longer[0] = std::uint8_t(longer[0] + 8);
    auto overCounted = simBody(0);
    std::uint32_t userAt = 0;
    // The 32-bit value at offset 28 is taken as where the user fields start; the byte there, their
    // count, becomes 120.
    readU32At(overCounted, 28, userAt);
    overCounted[userAt] = 120;
    // The simulator's readings become the two hostile bodies and then the good one, so a batch of
    // three delivers them in that order.
    sim.withState([&](SimState &s) {
        SimReading first = s.readings[0];
        s.readings.clear();
        for (auto body : {longer, overCounted}) {
            SimReading hostile = first;
            hostile.body = body;
            s.readings.push_back(hostile);
        }
        s.readings.push_back(first);
    });

    download.SetArmed(true);
    connect();
    takeReadings(3, true);
    const auto file = readBack(path);
    ASSERT_EQ(readingFileProblem(file), "");
    ASSERT_EQ(file.bodies.size(), 1u);
    EXPECT_EQ(file.bodies[0], simBody(2));
    // Each refused reading raises one box; only the good third reading reaches the file.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>(2, "Invalid or corrupt reading found!"));
}

// A file that cannot be prepared leaves nothing armed that would take readings into it:
// the download is disarmed, as for another analyzer's file, and the box says why.
TEST(RemoteDownloadStart, AFileThatCannotBePreparedDisarms)
{
    TempDir dir;
    const auto notReadings = dir.file("notes.vdt");
    // 2000 bytes of 'x' are a file that exists but holds no readings.
    writeFileBytes(notReadings, std::vector<std::uint8_t>(2000, 'x'));
    ReadOnlyFolder locked(dir.file("locked"));
    const auto unwritable = locked.path() / "remote-ro.vdt";
    // Returns 0 when every check holds and 1, 2 or 3 to tell which failed, so the result can also
    // come back from runUnprivileged.
    const auto prepare = [](const std::filesystem::path &path, const std::string &message) {
        LockedPrompter prompter;
        CRemoteDownload download(prompter, path.string());
        std::atomic<int> disarmed{0};
        download.disarmed = [&] { ++disarmed; };
        download.SetArmed(true);
        download.CheckAndStart(path.string());
        download.WaitUntilIdle();
        if (download.armed() || download.started())
            return 1;
        if (disarmed != 1)
            return 2;
        return prompter.texts() == std::vector<std::string>{message} ? 0 : 3;
    };
    EXPECT_EQ(prepare(notReadings, "VDT\nInvalid File"), 0);
    // As a user sees it: a folder the user may not write.
    EXPECT_EQ(runUnprivileged([&] {
                  return prepare(unwritable, "Error opening the file\n" + unwritable.string() + "\nPermission denied");
              }),
              0);
    // The failed start leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(unwritable));
}

TEST_F(DownloadRig, ReadingsAreWrittenOnlyWhileArmed)
{
    connect();
    // Not armed, so the first reading is dropped and no file is made.
    takeReadings(1);
    EXPECT_FALSE(std::filesystem::exists(path)) << "not armed: nothing is written";

    download.SetArmed(true);
    // Armed and started explicitly, so the second reading (simBody(1)) is the one written; the
    // third comes after disarming and is not.
    download.CheckAndStart(path.string());
    takeReadings(2);
    download.SetArmed(false);
    takeReadings(3);
    // Closing the port ends the started file, so arming again would have to start it anew.
    download.OnDisconnect();
    download.WaitUntilIdle();
    EXPECT_FALSE(download.started()) << "the port closed: the file must be started again";

    const auto file = readBack(path);
    ASSERT_EQ(readingFileProblem(file), "");
    EXPECT_EQ(file.bodies, (std::vector<std::vector<std::uint8_t>>{simBody(1)}));
}

TEST_F(CsvTextsRig, TextsWithCommasQuotesAndLineBreaksStayInTheirColumns)
{
    download.SetArmed(true);
    download.SetSaveToCsv(true);
    connect();
    takeReadings(1);
    const auto lines = readCsvWithPython(dir.file("remote.csv"));
    // Two rows only: the quoted line break in Remark does not start a third.
    ASSERT_EQ(lines.size(), 2u);
    // Cells after the separator keep its space, but quoted cells such as the serial number start
    // at their quote and so have none.
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Index", " Time", " Reading No", " Duration", " Type", " Units",
                                                  " Sequence", " Operator", " Note", " Remark", " Heat", " Fe",
                                                  " Fe Error", "XR-5021, \"Lab\""}));
    EXPECT_EQ(lines[1], (std::vector<std::string>{"0", " 2024-01-02 03:04", " 11", " 10.00", " ALLOY", " %", " Final",
                                                  "Smith, J.", "a \"good\" one", "line 1\nline 2", "H,1 : 2.00",
                                                  " 70.500 ", "  0.250", " "}));
    EXPECT_TRUE(prompter.texts().empty());
}
