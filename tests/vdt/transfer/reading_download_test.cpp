// The download of readings end to end: the real serial port against the simulated
// analyzer on a pseudo-terminal, into real files.

#include "vdt/transfer/reading_download.h"

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/reading_synthesis.h"
#include "common/byte_reader.h"
#include "common/file_messages.h"
#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "common/text.h"
#include "link/command_codes.h"
#include "link/messages.h"
#include "link/serial_port.h"
#include "readings/data_field_table.h"
#include "readings/reading_conversion.h"
#include "readings/reading_walk.h"
#include "support/file_size_limit.h"
#include "support/full_disk.h"
#include "support/other_program.h"
#include "support/read_only_folder.h"
#include "support/scratch_folder.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"
#include "vdt/transfer/download_end_text.h"
#include "vdt/transfer/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstring>
#include <memory>
#include <thread>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stands in for the clock through m_clock, so the header's download date is the same in every run
// and can be compared byte for byte.
const CivilDateTime kDownloadTime{2024, 3, 14, 15, 9, 26};

// Builds 2048 channels on a background of 3 with a triangular peak 41 channels wide around
// peakChannel: at offset i the count is height - 2*|i|*height/50. For example, height 900 at i =
// 20 gives 900 - 720 = 180. peakChannel must lie between 20 and 2027, or the unchecked index
// leaves the vector.
SyntheticSpectrum spectrum(int peakChannel, int height)
{
    SyntheticSpectrum s;
    s.channels.assign(2048, 3);
    for (int i = -20; i <= 20; ++i)
        s.channels[static_cast<std::size_t>(peakChannel + i)] = height - 2 * std::abs(i) * height / 50;
    return s;
}

// Three readings of three types: results, data fields, user fields and spectra.
std::vector<SyntheticReading> threeReadings()
{
    // Reading number 11, with data fields, results, user fields and two spectra; later messages
    // name a reading by this number.
    SyntheticReading alloy;
    alloy.number = 11;
    alloy.modeId = ALLOY_MODE;
    alloy.stamp = encodeReadingStamp({2023, 7, 1, 10, 30, 0});
    alloy.dataFields[0] = {"Sample", "Pipe 4", 1.0f};
    alloy.dataFields[1] = {"Grade", "316", 0.0f};
    alloy.results = {{"Fe", 68.2f, 0.3f, 3.0f}, {"Cr", 17.1f, 0.2f, 3.0f}, {"Ni", 11.9f, 0.2f, 3.0f}};
    alloy.userFields = {{"UserField1", "Lot 7"}, {"Checked by", "AB"}};
    alloy.spectra = {spectrum(260, 900), spectrum(700, 300)};

    // Reading number 12; the tests that break readings[1] expect their messages to name 12.
    SyntheticReading soil;
    soil.number = 12;
    soil.modeId = BULK_MODE;
    soil.stamp = encodeReadingStamp({2023, 7, 2, 8, 5, 0});
    soil.unitCode = 1;
    soil.results = {{"Pb", 412.0f, 12.0f, 3.0f}, {"Fe", 21000.0f, 200.0f, 3.0f}};
    soil.userFields = {{"Site", "North"}};
    soil.spectra = {spectrum(420, 500)};

    // Reading number 13, with three spectra and a single result.
    SyntheticReading user;
    user.number = 13;
    user.modeId = USER_MODE2;
    user.stamp = encodeReadingStamp({2023, 7, 3, 17, 45, 10});
    user.results = {{"Cu", 58.0f, 0.4f, 3.0f}};
    user.dataFields[0] = {"Sample", "Bar", 0.0f};
    user.spectra = {spectrum(320, 600), spectrum(330, 200), spectrum(900, 80)};
    return {alloy, soil, user};
}

// Wraps a synthetic reading the way the simulator stores it. The V3_5 generation gets the old body
// form, and the others get the current builder with layout 5 for V5_0 and 4 otherwise.
SimReading simReading(std::uint16_t identifier, const SyntheticReading &r, AnalyzerGeneration generation)
{
    SimReading reading;
    reading.identifier = identifier;
    reading.number = static_cast<std::uint16_t>(r.number);
    reading.modeId = static_cast<std::uint16_t>(r.modeId);
    reading.stamp = r.stamp;
    if (generation == AnalyzerGeneration::V3_5) {
        reading.body = buildReadingBodyV1(r);
    } else {
        // Works on a copy so that the caller's reading keeps its layout for the next generation.
        SyntheticReading copy = r;
        copy.layout = generation == AnalyzerGeneration::V5_0 ? 5 : 4;
        reading.body = buildReadingBody(copy);
    }
    return reading;
}

// Identifiers start at 100 and rise by one per reading, so the first reading is 100, the value the
// request tests pick.
SimScenario scenarioOf(AnalyzerGeneration generation, const std::vector<SyntheticReading> &readings)
{
    SimScenario scenario = defaultScenario(generation);
    std::uint16_t identifier = 100;
    for (const auto &r : readings)
        scenario.state.readings.push_back(simReading(identifier++, r, generation));
    scenario.state.listWord = 1;
    const std::string serial = "SN-20417";
    // The serial text goes at the start of analyzerInfo, and every byte from 40 on holds its own
    // index, so a shifted or short copy into the file header shows up in the byte comparison.
    std::copy(serial.begin(), serial.end(), scenario.state.analyzerInfo.begin());
    for (std::size_t i = 40; i < scenario.state.analyzerInfo.size(); ++i)
        scenario.state.analyzerInfo[i] = static_cast<std::uint8_t>(i);
    ByteWriter state;
    // Four floats fill the start of the state block; the expected header later reads them back as
    // instrument temperature, detector temperature, X-ray voltage and current, in that order.
    for (float f : {31.5f, -21.0f, 40.0f, 0.05f})
        state.f32(f);
    std::copy(state.bytes().begin(), state.bytes().end(), scenario.state.stateBlock.begin());
    return scenario;
}

// What checkValidFile found: the header's reading count, the bytes of each record walked, and the
// parsed table.
struct FileCheck {
    std::uint32_t count = 0;
    std::vector<Bytes> records;
    DataFieldTableContents table;
};

// Reads a downloaded file the way every reader of the system does and checks that its
// header, records and table agree.
FileCheck checkValidFile(const std::filesystem::path &path)
{
    FileCheck out;
    const Bytes bytes = readFileBytes(path);
    EXPECT_GE(bytes.size(), kReadingFileHeaderSize + 7);
    ByteReader r(bytes);
    const auto header = readReadingFileHeaderBlock(r);
    EXPECT_TRUE(r.ok());
    out.count = header.header.readingCount;
    // walkRecords calls back for each record found after the header; returning true keeps it
    // walking.
    const auto walk = walkRecords(bytes, [&](const WalkedRecord &rec) {
        out.records.emplace_back(rec.record.begin(), rec.record.end());
        return true;
    });
    // The walk must end on the table signature exactly at the header's table offset, and must have
    // met as many records as the header counts.
    EXPECT_EQ(walk.stop, WalkStop::TableSignature);
    EXPECT_EQ(walk.offset, header.header.tableOffset);
    EXPECT_EQ(walk.records, out.count);
    // Guards the subspan; when the offset lies past the end, the table stays default and the
    // status check below fails instead.
    if (header.header.tableOffset <= bytes.size())
        out.table = readDataFieldTable(std::span(bytes).subspan(header.header.tableOffset));
    EXPECT_EQ(out.table.status, TableReadStatus::Ok);
    return out;
}

// Rebuilds the record a download should write for a reading. A READING_HEAD holds the body's
// number, the reading type looked up from its mode id, and its spectra count, and the unchanged
// body follows it.
Bytes recordOf(const SimReading &reading)
{
    const auto view = ReadingBodyView::open(reading.body);
    EXPECT_TRUE(view);
    READING_HEAD head;
    head.readingNumber = static_cast<std::uint16_t>(view->number());
    head.readingType = static_cast<std::uint8_t>(CModeNames::LookupReadingType(view->modeId()));
    head.spectraCount = static_cast<std::uint8_t>(view->spectraCount());
    ByteWriter w;
    writeReadingHead(w, head);
    w.bytes(reading.body);
    return w.take();
}

class ReadingDownloadTest : public ::testing::Test {
protected:
    // Each call makes a new simulator and a new download over the same port, profile and prompter.
    // An ASSERT failing here leaves only this helper, not the calling test.
    void start(SimScenario scenario)
    {
        m_sim = std::make_unique<AnalyzerSim>(std::move(scenario));
        std::string error;
        ASSERT_TRUE(m_sim->start(&error)) << error;
        m_port.SetPortName(m_sim->devicePath());
        // The full time-outs are kept for the connection test; shortenTimeOuts is only for after
        // it.
        m_port.timing().timeoutScale = 1.0;
        m_download = std::make_unique<CReadingDownload>(m_port, m_profile, m_prompter);
        m_download->m_clock = [] { return kDownloadTime; };
        ASSERT_TRUE(m_download->OnConnect());
    }

    // The reading list, with what the user was told when it did not come.
    ::testing::AssertionResult query()
    {
        // On failure, every text the prompter showed is added to the message, so the reason the
        // list did not come appears in the test output.
        if (m_download->OnQueryReadings({}))
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "no reading list:";
        for (const auto &text : m_prompter.texts())
            failure << " [" << text << "]";
        return failure;
    }

    // Tests with several cases call this themselves between cases, so it must also work when the
    // port is closed or no simulator exists.
    void TearDown() override
    {
        if (m_port.isOpen())
            m_port.Close(m_prompter);
        if (m_sim)
            m_sim->stop();
    }

    std::vector<std::uint16_t> allIdentifiers() const
    {
        std::vector<std::uint16_t> ids;
        for (const auto &item : m_download->Items())
            ids.push_back(item.identifier);
        return ids;
    }

    // With no identifiers given, every listed reading is downloaded. The step hook keeps a running
    // count across calls and hands it to m_afterStep, which is how tests act after the nth
    // reading.
    DownloadResult download(const std::string &name, std::vector<std::uint16_t> ids = {})
    {
        if (ids.empty())
            ids = allIdentifiers();
        DownloadHooks hooks;
        hooks.step = [this] {
            ++m_steps;
            if (m_afterStep)
                m_afterStep(m_steps);
        };
        // The request is the folder, the name typed by the user and the identifiers;
        // DownloadFileName adds the extension.
        return m_download->OnDownload({m_dir.path().string(), name, ids}, hooks);
    }

    // Time-outs of seconds become milliseconds; only after the connection test, whose
    // own wait is short already.
    void shortenTimeOuts() { m_port.timing().timeoutScale = 0.02; }

    std::vector<SimReading> simReadings()
    {
        // Copies the simulator's readings under its state access, not a live reference.
        return m_sim->withState([](SimState &s) { return s.readings; });
    }

    TempDir m_dir;
    ScriptedPrompter m_prompter;
    MemoryProfile m_profile;
    CSerialPort m_port;
    std::unique_ptr<AnalyzerSim> m_sim;
    std::unique_ptr<CReadingDownload> m_download;
    // download never resets this count; tests that download more than once set it back to 0
    // themselves.
    int m_steps = 0;
    std::function<void(int)> m_afterStep;
};

// Each name is followed by a comma and the list ends in a zero byte, so {"Fe", "Cr"} gives
// "Fe,Cr," then 0.
Bytes nameList(std::initializer_list<const char *> names)
{
    Bytes out;
    for (const char *n : names) {
        out.insert(out.end(), n, n + std::strlen(n));
        out.push_back(',');
    }
    out.push_back(0);
    return out;
}

// A table block framed by the bytes 0x02 and 0x03, holding a 32-bit type and then the data-field,
// result and hidden lists.
Bytes typeBlock(std::int32_t type, const Bytes &dataFields, const Bytes &results, const Bytes &hidden)
{
    ByteWriter w;
    w.u8(0x02);
    w.i32(type);
    w.bytes(dataFields);
    w.bytes(results);
    w.bytes(hidden);
    w.u8(0x03);
    return w.take();
}

} // namespace

TEST_F(ReadingDownloadTest, CurrentAnalyzerFileMatchesWhatTheAnalyzerHoldsByteForByte)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    ASSERT_EQ(m_download->Items().size(), 3u);
    EXPECT_EQ(m_download->Items()[0].typeName, "ALLOY");
    // The third item is the USER2 reading; its time column is formatted from the stamp to the
    // minute, and its group reads Custom.
    EXPECT_EQ(ReadingListItemText(m_download->Items()[2], kColumnReadingTime), "2023-07-03 17:45");
    EXPECT_EQ(ReadingListItemText(m_download->Items()[2], kColumnGroup), "Custom");
    EXPECT_FLOAT_EQ(m_download->m_fAnalyzerVersion, 5.0f);

    const DownloadResult result = download("run");
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.written, 3u);
    EXPECT_EQ(m_steps, 3);
    EXPECT_TRUE(m_prompter.prompts().empty()) << m_prompter.texts().front();
    const auto path = m_dir.file("run.vdt");
    EXPECT_EQ(result.path, path.string());
    // A successful download stores its folder in the profile under Settings/DownloadFolder.
    EXPECT_EQ(m_profile.getString("Settings", "DownloadFolder", ""), m_dir.path().string());

    const auto readings = simReadings();
    const SimState state = m_sim->withState([](SimState &s) { return s; });
    // Builds the whole expected header from the version's defaults plus every field the download
    // sets, so the file can be compared byte for byte.
    ReadingFileHeaderBlock header = ReadingFileHeaderBlock::forVersion(5.0f);
    header.header.compressedSpectra = 1;
    setFixedFieldText(header.header.cpuVersion, "5.00");
    header.header.downloadDate = makeOleDateTime(kDownloadTime);
    header.header.writerVersion = 5.0f;
    header.header.writerFlag = 1;
    header.header.readingCount = 3;
    header.analyzerInfo.assign(state.analyzerInfo.begin(), state.analyzerInfo.end());
    std::copy(state.versionText.begin(), state.versionText.end(), header.versionText.begin());
    header.instrumentTemperature = 31.5f;
    header.detectorTemperature = -21.0f;
    header.xrayVoltage = 40.0f;
    header.xrayCurrent = 0.05f;

    Bytes records;
    for (const auto &reading : readings) {
        const Bytes record = recordOf(reading);
        records.insert(records.end(), record.begin(), record.end());
    }
    // The table starts right after the last record.
    header.header.tableOffset = static_cast<std::uint32_t>(kReadingFileHeaderSize + records.size());
    ByteWriter expected;
    writeReadingFileHeaderBlock(expected, header);
    expected.bytes(records);
    // A reading's user fields come before its data fields in a downloaded file's lists.
    expected.text("VDTH");
    // Each name appears once, in the order first met across the readings; Fe, shared by ALLOY and
    // SOIL, is listed only where ALLOY brought it.
    expected.bytes(nameList({"UserField1", "Checked by", "Sample", "Grade", "Site"}));
    expected.bytes(nameList({"Fe", "Cr", "Ni", "Pb", "Cu"}));
    const Bytes hidden = nameList({"UserField1"});
    // The same hidden list goes after the overall lists and in every type block.
    expected.bytes(hidden);
    expected.bytes(typeBlock(ALLOY, nameList({"UserField1", "Checked by", "Sample", "Grade"}),
                             nameList({"Fe", "Cr", "Ni"}), hidden));
    expected.bytes(typeBlock(SOIL, nameList({"Site"}), nameList({"Pb", "Fe"}), hidden));
    expected.bytes(typeBlock(USER2, nameList({"Sample"}), nameList({"Cu"}), hidden));

    const Bytes file = readFileBytes(path);
    // Sizes are compared first, so a length mismatch is reported plainly before the bulk byte
    // comparison.
    ASSERT_EQ(file.size(), expected.size());
    EXPECT_TRUE(file == expected.bytes());
    checkValidFile(path);
}

// Older generations ask for their list by their own command, and both write file version 4.0 with
// an analyzer-info block of 100 bytes.
TEST_F(ReadingDownloadTest, EachGenerationListsAndWritesItsOwnForm)
{
    struct Case {
        AnalyzerGeneration generation;
        std::uint8_t listCommand;
        float fileVersion;
        std::size_t infoSize;
    };
    for (const Case c : {Case{AnalyzerGeneration::V4_0, R_READING_LIST, 4.0f, 100},
                         Case{AnalyzerGeneration::V3_5, R_STRUCT_MEMORY, 4.0f, 100}}) {
        SCOPED_TRACE(int(c.generation));
        // Drops the previous case's port and simulator before start builds new ones.
        TearDown();
        m_prompter.clear();
        start(scenarioOf(c.generation, threeReadings()));
        ASSERT_TRUE(query());
        const auto log = m_sim->log();
        // The simulator's log must show a request with the list command this generation uses.
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const SimLogEntry &e) {
            return e.kind == SimLogEntry::Kind::Request && e.command == c.listCommand;
        }));
        ASSERT_EQ(m_download->Items().size(), 3u);
        const std::string name = c.generation == AnalyzerGeneration::V3_5 ? "old" : "four";
        const DownloadResult result = download(name);
        ASSERT_TRUE(result.complete);
        EXPECT_EQ(result.written, 3u);
        EXPECT_TRUE(m_prompter.prompts().empty());

        const auto path = m_dir.file(name + ".vdt");
        const FileCheck file = checkValidFile(path);
        const Bytes bytes = readFileBytes(path);
        float version = 0;
        // The file's version is the float at offset 0.
        ASSERT_TRUE(readF32At(bytes, 0, version));
        EXPECT_FLOAT_EQ(version, c.fileVersion);
        EXPECT_EQ(analyzerInfoSize(version), c.infoSize);
        const auto readings = simReadings();
        ASSERT_EQ(file.records.size(), readings.size());
        for (std::size_t i = 0; i < readings.size(); ++i) {
            if (c.generation == AnalyzerGeneration::V3_5) {
                // Older analyzers' readings are converted to the current layout.
                Bytes converted;
                ScriptedPrompter quiet;
                ASSERT_EQ(convertBodyV1(readings[i].body, 0, quiet, converted), BodyStatus::Ok);
                EXPECT_EQ(file.records[i], converted);
                // The converted record carries layout 5 in its body, whatever form the analyzer
                // sent.
                EXPECT_EQ(file.records[i][READING_HEAD_SIZE + kBodyLayoutByteOffset], 5);
            } else {
                EXPECT_EQ(file.records[i], recordOf(readings[i]));
            }
        }
        EXPECT_EQ(file.table.results, (NameList{"Fe", "Cr", "Ni", "Pb", "Cu"}));
    }
}

TEST_F(ReadingDownloadTest, TypeFiltersPickTheReadingsToDownload)
{
    // A fourth reading copies the ALLOY one under number 14, so the alloy filter must pick two
    // items.
    auto readings = threeReadings();
    readings.push_back(readings[0]);
    readings.back().number = 14;
    start(scenarioOf(AnalyzerGeneration::V5_0, readings));
    ASSERT_TRUE(query());
    std::vector<std::string> types;
    for (const auto &item : m_download->Items())
        types.push_back(item.typeName);
    std::vector<bool> checks(types.size(), false);
    // ApplyReadingFilter sets the checks of the items whose type matches the alloy filter.
    ApplyReadingFilter(kFilterAlloy, true, types, checks);
    std::vector<std::uint16_t> ids;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        if (checks[i])
            ids.push_back(m_download->Items()[i].identifier);
    }
    ASSERT_EQ(ids.size(), 2u);
    const DownloadResult result = download("alloys", ids);
    ASSERT_TRUE(result.complete);
    const FileCheck file = checkValidFile(m_dir.file("alloys.vdt"));
    ASSERT_EQ(file.records.size(), 2u);
    EXPECT_EQ(file.records[1][4], 14); // the second ALLOY reading's number
    // Only ALLOY readings were written, so the table has one type block and only their result
    // names.
    EXPECT_EQ(file.table.blocks.size(), 1u);
    EXPECT_EQ(file.table.results, (NameList{"Fe", "Cr", "Ni"}));
}

TEST_F(ReadingDownloadTest, CancelAfterATimeOutLeavesAValidFileWithTheReadingsSoFar)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    // The analyzer stops answering after the first reading; the user cancels the
    // time-out question, and the download ends at the next reading.
    m_afterStep = [this](int step) {
        if (step == 1) {
            m_sim->injectFault({SimFaultKind::NoReply, 100, 0, R_READ_STRUCTURE});
            shortenTimeOuts();
        }
    };
    // The one scripted answer cancels the retry question.
    m_prompter.answer(PromptAnswer::Cancel);
    const DownloadResult result = download("cut");
    EXPECT_TRUE(result.aborted);
    // complete stays true although the download was aborted, because a valid file with the one
    // reading was kept.
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.written, 1u);
    EXPECT_EQ(m_prompter.texts(), (std::vector<std::string>{msg::kHardwareNotReadyRetry, msg::kDownloadAborted}));
    EXPECT_EQ(DownloadEndText(result), std::string(msg::kStoppedByNotReady) + "\nThe 1 reading received is kept in " +
                                           m_dir.file("cut.vdt").string());
    const FileCheck file = checkValidFile(m_dir.file("cut.vdt"));
    EXPECT_EQ(file.count, 1u);
    EXPECT_EQ(file.table.results, (NameList{"Fe", "Cr", "Ni"}));
}

TEST_F(ReadingDownloadTest, AbortBetweenReadingsKeepsWhatWasWritten)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    // Abort is called from the step hook, between the second and third readings, so no question is
    // asked and two readings stay.
    m_afterStep = [this](int step) {
        if (step == 2)
            m_download->Abort();
    };
    const DownloadResult result = download("abort");
    EXPECT_TRUE(result.aborted);
    EXPECT_EQ(result.written, 2u);
    EXPECT_EQ(m_prompter.texts(), (std::vector<std::string>{msg::kDownloadAborted}));
    EXPECT_EQ(DownloadEndText(result), std::string(msg::kStoppedByAbort) + "\nThe 2 readings received are kept in " +
                                           m_dir.file("abort.vdt").string());
    EXPECT_EQ(checkValidFile(m_dir.file("abort.vdt")).count, 2u);
}

TEST_F(ReadingDownloadTest, LineFaultsAreRetriedAndEveryReadingArrives)
{
    struct Case {
        SimFault fault;
        std::vector<PromptAnswer> answers;
        std::size_t prompts;
    };
    // The faults in the first group are recovered without asking, so their answer lists are empty.
    // The other faults ask once, and the answer is Retry; the one question is counted in prompts.
    const std::vector<Case> cases = {
        {{SimFaultKind::BadChecksum, 2, 0, R_READ_STRUCTURE}, {}, 0},
        {{SimFaultKind::Fail, 3, 0, R_READ_STRUCTURE}, {}, 0},
        {{SimFaultKind::BadEndByte, 1, 0, R_READ_STRUCTURE}, {}, 0},
        {{SimFaultKind::Fail, 5, 0, R_READ_STRUCTURE}, {PromptAnswer::Retry}, 1},
        {{SimFaultKind::NoReply, 1, 0, R_READ_STRUCTURE}, {PromptAnswer::Retry}, 1},
        {{SimFaultKind::Truncated, 1, 0, R_READ_STRUCTURE}, {}, 0},
        {{SimFaultKind::BadLength, 1, 0, R_READ_STRUCTURE}, {}, 0},
        {{SimFaultKind::WrongEcho, 1, 0, R_READ_STRUCTURE}, {}, 0},
        {{SimFaultKind::LateReply, 1, 50, R_READ_STRUCTURE}, {}, 0},
    };
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.fault.kind));
        m_prompter.clear();
        for (const auto a : c.answers)
            m_prompter.answer(a);
        // The second reading meets the fault.
        m_steps = 0;
        // Resets the time-outs, which the previous case's hook may have left short, before the
        // connection and first reading of this case.
        m_port.timing().timeoutScale = 1.0;
        // The fault goes in after the first reading, so the second reading meets it with short
        // time-outs.
        m_afterStep = [&](int step) {
            if (step == 1) {
                m_sim->injectFault(c.fault);
                shortenTimeOuts();
            } else {
                m_port.timing().timeoutScale = 1.0; // the other readings wait as usual
            }
        };
        // Each case writes a new file name, so no overwrite question joins the counted prompts.
        const std::string name = "fault" + std::to_string(n++);
        const DownloadResult result = download(name);
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(result.written, 3u);
        EXPECT_EQ(m_prompter.prompts().size(), c.prompts);
        // No question beyond those scripted was asked.
        EXPECT_TRUE(m_prompter.unexpected().empty());
        const FileCheck file = checkValidFile(m_dir.file(name + ".vdt"));
        const auto readings = simReadings();
        ASSERT_EQ(file.records.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(file.records[i], recordOf(readings[i]));
    }
}

TEST_F(ReadingDownloadTest, BodiesThatDoNotHoldTheirSectionsAreSkippedAndNotCounted)
{
    struct Case {
        const char *name;
        std::function<void(Bytes &)> breakBody;
        std::string message;
    };
    // Writes v as four little-endian bytes at at; the cases use it on the body's length field at
    // 0, spectra directory at 20, results at 24 and user fields at 28.
    const auto u32At = [](Bytes &b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const auto number = [](const char *format) { return formatText(format, 12); };
    const std::vector<Case> cases = {
        {"length field larger than the body", [&](Bytes &b) { u32At(b, 0, b.size() + 10); },
         number(msg::kBoundaryError1)},
        {"length field smaller than the body", [&](Bytes &b) { u32At(b, 0, b.size() - 4); },
         number(msg::kBoundaryError1)},
        {"results outside", [&](Bytes &b) { u32At(b, 24, b.size() - 10); }, number(msg::kBoundaryError1)},
        {"result count past the body", [&](Bytes &b) {
             std::uint32_t results = 0;
             readU32At(b, 24, results);
             // Sets the byte two past the results offset to 120, the count the case name says now
             // runs past the body.
             b[results + 2] = 120;
         },
         number(msg::kBoundaryError1)},
        {"spectra directory outside", [&](Bytes &b) { u32At(b, 20, b.size() + 100); }, number(msg::kBoundaryError2)},
        {"user fields outside", [&](Bytes &b) { u32At(b, 28, b.size() - 2); }, number(msg::kBoundaryError3)},
        {"user-field offset far beyond", [&](Bytes &b) { u32At(b, 28, 200000); }, number(msg::kUserFieldOffsetTooLarge)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        m_prompter.clear();
        m_steps = 0;
        SimScenario scenario = scenarioOf(AnalyzerGeneration::V5_0, threeReadings());
        // Only the SOIL reading, number 12, is broken; the other two must arrive.
        c.breakBody(scenario.state.readings[1].body);
        start(scenario);
        ASSERT_TRUE(query());
        // &c - cases.data() is the case's index, giving each case its own file.
        const DownloadResult result = download(std::string("bad") + std::to_string(&c - cases.data()));
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(result.written, 2u);
        // The skipped reading still counts as a step, so all three steps are seen while two
        // readings are written.
        EXPECT_EQ(m_steps, 3);
        EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{c.message});
        const FileCheck file = checkValidFile(result.path);
        EXPECT_EQ(file.count, 2u);
        // The skipped SOIL reading left no names behind.
        EXPECT_EQ(file.table.results, (NameList{"Fe", "Cr", "Ni", "Cu"}));
        // Only the ALLOY and USER2 blocks remain.
        EXPECT_EQ(file.table.blocks.size(), 2u);
    }
}

TEST_F(ReadingDownloadTest, ReadingWithTooManySpectraIsSkipped)
{
    auto readings = threeReadings();
    // 21 spectra on reading 12 is too many, so it is skipped with a message naming it.
    readings[1].spectra.assign(21, spectrum(300, 100));
    start(scenarioOf(AnalyzerGeneration::V5_0, readings));
    ASSERT_TRUE(query());
    const DownloadResult result = download("spectra");
    EXPECT_EQ(result.written, 2u);
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{formatText(msg::kTooManySpectra, 12)});
}

TEST_F(ReadingDownloadTest, TooManySpectraIsSaidBeforeABrokenDirectory)
{
    SimScenario scenario = scenarioOf(AnalyzerGeneration::V5_0, threeReadings());
    Bytes &body = scenario.state.readings[1].body;
    std::uint32_t directory = 0;
    readU32At(body, 20, directory);
    // 40 spectra announced: the directory's entries point at headers the body does not hold.
    body[directory] = 40;
    for (std::size_t i = 0; i < 4; ++i)
        body[directory + 4 + i] = 0xEE;
    start(scenario);
    ASSERT_TRUE(query());
    const DownloadResult result = download("directory");
    EXPECT_EQ(result.written, 2u);
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{formatText(msg::kTooManySpectra, 12)});
}

// Old readings count their user fields in an unsigned byte; the records keep the 127 their
// readers see, and one message at the end names the readings that lost the rest.
TEST_F(ReadingDownloadTest, OldReadingsKeep127UserFieldsAndOneMessageNamesTheLosses)
{
    auto readings = threeReadings();
    // Reading 0 gets 128 user fields and reading 1 gets 130, so one and three fields are lost.
    for (const auto &[index, count] : {std::pair{0, 128}, std::pair{1, 130}}) {
        readings[index].userFields.clear();
        for (int i = 0; i < count; ++i)
            readings[index].userFields.push_back({"UserField" + std::to_string(i), "x"});
    }
    start(scenarioOf(AnalyzerGeneration::V3_5, readings));
    ASSERT_TRUE(query());
    const DownloadResult result = download("many");
    ASSERT_TRUE(result.complete);
    EXPECT_EQ(result.written, 3u);
    UserFieldLosses expected;
    // note takes a reading's number and how many fields it lost; message() then builds the one
    // text expected at the end.
    expected.note(readings[0].number, 1);
    expected.note(readings[1].number, 3);
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{expected.message()});
    const FileCheck file = checkValidFile(result.path);
    ASSERT_EQ(file.records.size(), 3u);
    for (const std::size_t r : {0u, 1u}) {
        const auto view = ReadingRecordView::open(file.records[r]);
        ASSERT_TRUE(view);
        ASSERT_EQ(view->body.userFieldCount(), 127);
        // The 127 kept are the first ones, the last being UserField126.
        EXPECT_EQ(view->body.userField(126).name, "UserField126");
    }
    // The file's lists name the fields the records hold, and hide them as user fields.
    const auto named = [&](const NameList &list, const std::string &name) {
        return std::count(list.begin(), list.end(), name);
    };
    EXPECT_EQ(named(file.table.dataFields, "UserField126"), 1);
    EXPECT_EQ(named(file.table.hidden, "UserField126"), 1);
    EXPECT_EQ(named(file.table.dataFields, "UserField127"), 0);
}

TEST_F(ReadingDownloadTest, OldReadingWhoseChannelCountRunsPastAnyBodyIsSkipped)
{
    SimScenario scenario = scenarioOf(AnalyzerGeneration::V3_5, threeReadings());
    Bytes &body = scenario.state.readings[2].body;
    std::uint32_t spectrumOffset = 0;
    readU32At(body, 20, spectrumOffset);
    // Writes 30000 little-endian over the first four bytes at the spectrum offset of reading 13,
    // giving a channel count no body could hold.
    for (std::size_t i = 0; i < 4; ++i)
        body[spectrumOffset + i] = static_cast<std::uint8_t>(30000u >> (8 * i));
    start(scenario);
    ASSERT_TRUE(query());
    const DownloadResult result = download("channels");
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.written, 2u);
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{formatText(msg::kBoundaryError2, 13)});
}

TEST_F(ReadingDownloadTest, ReadingsWithoutAReadingTypeShareOneTypeBlock)
{
    auto readings = threeReadings();
    // Mode ids 99 and 98 map to no reading type.
    readings[0].modeId = 99;
    readings[2].modeId = 98;
    start(scenarioOf(AnalyzerGeneration::V5_0, readings));
    ASSERT_TRUE(query());
    m_prompter.clear();
    const DownloadResult result = download("untyped");
    ASSERT_TRUE(result.complete);
    EXPECT_EQ(result.written, 3u);
    const FileCheck file = checkValidFile(result.path);
    // Both readings without a type share one block of type -1, which comes first, with their
    // results merged without repeats; SOIL keeps its own block.
    ASSERT_EQ(file.table.blocks.size(), 2u);
    EXPECT_EQ(file.table.blocks[0].type, -1);
    EXPECT_EQ(file.table.blocks[0].results, (NameList{"Fe", "Cr", "Ni", "Cu"}));
    EXPECT_EQ(file.table.blocks[1].type, SOIL);
}

TEST_F(ReadingDownloadTest, OldBodiesThatCannotBeConvertedAreSkipped)
{
    SimScenario scenario = scenarioOf(AnalyzerGeneration::V3_5, threeReadings());
    Bytes &body = scenario.state.readings[0].body;
    // The single spectrum's data claim more bytes than the body has.
    std::uint32_t spectrumOffset = 0;
    readU32At(body, 20, spectrumOffset);
    body[spectrumOffset + 6] = 0xFF;
    body[spectrumOffset + 7] = 0xFF;
    start(scenario);
    ASSERT_TRUE(query());
    const DownloadResult result = download("old");
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.written, 2u);
    // The skipped reading is 11, the first one, and the other two are kept.
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{formatText(msg::kBoundaryError2, 11)});
    EXPECT_EQ(checkValidFile(result.path).count, 2u);
}

TEST_F(ReadingDownloadTest, ListCountLargerThanItsEntriesIsRefused)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    ASSERT_EQ(m_download->Items().size(), 3u);
    const float version = m_download->m_fAnalyzerVersion;

    // The reply of a list that announces 4 readings but carries 3.
    ByteWriter w;
    // The reply's count says 4, but only three entries of 14 bytes follow before the padding of
    // zeros.
    w.u16(4);
    w.u16(1);
    w.u8(0);
    for (std::uint16_t i = 0; i < 3; ++i) {
        w.u16(i);
        w.u16(i);
        w.u16(13);
        w.zeros(8);
    }
    w.zeros(331);
    // Zeroed first, so any field the refused reply wrote would show in the check below.
    m_download->m_fAnalyzerVersion = 0.0f;
    EXPECT_FALSE(m_download->TakeReadingList(ReadingListForm::ReadingList, w.bytes()));
    EXPECT_TRUE(m_download->Items().empty());
    EXPECT_FLOAT_EQ(m_download->m_fAnalyzerVersion, 0.0f); // nothing of the reply was taken
    ASSERT_EQ(m_prompter.texts().size(), 1u);
    // The message gives the announced count and the reply's size.
    EXPECT_EQ(m_prompter.texts()[0], formatText(msg::kReadingListIncomplete, 4u, unsigned(w.size())));
    (void)version;
}

TEST_F(ReadingDownloadTest, ExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    const auto path = m_dir.file("taken.vdt");
    writeFileBytes(path, {'o', 'l', 'd'});
    const std::string question = formatText(msg::kFileExistsOverwrite, path.c_str());

    // The No answer goes to the overwrite question, which must come before anything is requested.
    m_prompter.answer(PromptAnswer::No);
    // The simulator logs a request before it answers, so the log is complete whenever a
    // reply has arrived (its request counter is not: it counts after the reply).
    const auto requestsLogged = [this] {
        const auto log = m_sim->log();
        return std::count_if(log.begin(), log.end(),
                             [](const SimLogEntry &e) { return e.kind == SimLogEntry::Kind::Request; });
    };
    const auto requestsBefore = requestsLogged();
    DownloadResult result = download("taken");
    EXPECT_FALSE(result.started);
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{question});
    EXPECT_EQ(m_prompter.prompts()[0].caption, path.string());
    // The old file is untouched after the refusal.
    EXPECT_EQ(readFileBytes(path), (Bytes{'o', 'l', 'd'}));
    // Only the connection test went out.
    EXPECT_EQ(requestsLogged(), requestsBefore + 1);

    m_prompter.clear();
    m_prompter.answer(PromptAnswer::Yes);
    // A name that already ends in .vdt gets no second extension, and the Yes answer lets the
    // download replace the file.
    result = download("taken.vdt");
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(checkValidFile(path).count, 3u);
    // One entry: the replaced file, with no temporary file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
}

TEST_F(ReadingDownloadTest, RequestsThatCannotStartSayWhy)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    struct Case {
        std::string folder;
        std::string file;
        std::vector<std::uint16_t> ids;
        std::string message;
        DownloadFocus focus;
    };
    const std::string missing = (m_dir.path() / "nowhere").string();
    const std::vector<Case> cases = {
        {"", "a", {100}, msg::kSelectDestinationFolder, DownloadFocus::FolderEdit},
        {m_dir.path().string(), "", {100}, msg::kSelectFileName, DownloadFocus::FileNameEdit},
        {m_dir.path().string(), "a", {}, msg::kNoReadingSelected, DownloadFocus::DownloadButton},
        {missing, "a", {100}, formatText(msg::kIncorrectFilePath, (missing + "/a.vdt").c_str(), ENOENT),
         DownloadFocus::FolderEdit},
    };
    for (const auto &c : cases) {
        m_prompter.clear();
        // The empty hooks are enough, since none of these requests gets as far as a step.
        const DownloadResult result = m_download->OnDownload({c.folder, c.file, c.ids}, {});
        EXPECT_FALSE(result.started);
        EXPECT_EQ(result.focus, c.focus);
        EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{c.message});
    }
    // The extension is added unless the name already ends in lowercase .vdt; the check is
    // case-sensitive, so x.VDT becomes x.VDT.vdt.
    EXPECT_EQ(CReadingDownload::DownloadFileName("x"), "x.vdt");
    EXPECT_EQ(CReadingDownload::DownloadFileName("x.vdt"), "x.vdt");
    EXPECT_EQ(CReadingDownload::DownloadFileName("x.VDT"), "x.VDT.vdt");
}

TEST_F(ReadingDownloadTest, AFailedWriteStopsTheDownloadAndKeepsTheFileValid)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    const auto first = recordOf(simReadings()[0]);
    DownloadResult result;
    {
        // Room for the header, the first record and its table, not for the second.
        FileSizeLimit limit(kReadingFileHeaderSize + first.size() + 200);
        result = download("full");
    }
    EXPECT_EQ(result.written, 1u);
    ASSERT_EQ(m_prompter.texts().size(), 1u);
    EXPECT_EQ(m_prompter.texts()[0], formatText(msg::kWriteToDiskFailed, EFBIG));
    EXPECT_TRUE(result.complete);
    EXPECT_TRUE(result.writeFailed);
    EXPECT_EQ(result.path, m_dir.file("full.vdt").string());
    // leftAsItWas is empty because no earlier file was in the way.
    EXPECT_EQ(result.leftAsItWas, "");
    // The bar counts the reading written, not the one the disk refused.
    EXPECT_EQ(m_steps, 1);
    const FileCheck file = checkValidFile(m_dir.file("full.vdt"));
    EXPECT_EQ(file.count, 1u);
    EXPECT_EQ(file.records[0], first);
}

// A replacement that lacks readings must not take the place of a file that holds others.
TEST_F(ReadingDownloadTest, AWriteFailureOverAnExistingFileKeepsItAndTheReadingsBesideIt)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    const auto path = m_dir.file("taken.vdt");
    ASSERT_TRUE(download("taken").complete);
    const Bytes before = readFileBytes(path);
    const auto readings = simReadings();
    const Bytes first = recordOf(readings[0]);
    const Bytes second = recordOf(readings[1]);
    // The table's size is what the full file holds beyond the header and its three records.
    const std::size_t tableSize = before.size() - kReadingFileHeaderSize - first.size() - second.size()
        - recordOf(readings[2]).size();
    const std::string question = formatText(msg::kFileExistsOverwrite, path.c_str());

    // The first pass leaves "taken (incomplete).vdt" in place, so the second has to pick the next
    // free name, numbered 2.
    for (const char *kept : {"taken (incomplete).vdt", "taken (incomplete 2).vdt"}) {
        SCOPED_TRACE(kept);
        m_prompter.clear();
        m_steps = 0;
        m_prompter.answer(PromptAnswer::Yes);
        DownloadResult result;
        {
            // Room for two readings and their table, not for the third.
            FileSizeLimit limit(kReadingFileHeaderSize + first.size() + second.size() + tableSize);
            result = download("taken");
        }
        EXPECT_EQ(m_prompter.texts(), (std::vector<std::string>{question, formatText(msg::kWriteToDiskFailed, EFBIG)}));
        // The full file from the first download stays as it was, byte for byte.
        EXPECT_EQ(readFileBytes(path), before);
        EXPECT_TRUE(result.writeFailed);
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(result.written, 2u);
        EXPECT_EQ(m_steps, 2);
        EXPECT_EQ(result.leftAsItWas, path.string());
        EXPECT_EQ(result.path, m_dir.file(kept).string());
        const FileCheck file = checkValidFile(m_dir.file(kept));
        EXPECT_EQ(file.count, 2u);
        EXPECT_EQ(file.records, (std::vector<Bytes>{first, second}));
    }

    // Not even the first reading fits: there is nothing to keep beside the old file.
    m_prompter.clear();
    m_prompter.answer(PromptAnswer::Yes);
    DownloadResult result;
    {
        // Half of the first record cannot even hold one reading, so nothing is kept beside the
        // file.
        FileSizeLimit limit(kReadingFileHeaderSize + first.size() / 2);
        result = download("taken");
    }
    EXPECT_EQ(m_prompter.texts(), (std::vector<std::string>{question, formatText(msg::kWriteToDiskFailed, EFBIG)}));
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_TRUE(result.writeFailed);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.path, "");
    EXPECT_EQ(result.leftAsItWas, path.string());
    // Nothing else is left behind, no temporary file either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 3);
}

// Whatever stops a download over an existing file before its end, the file stays as it
// was and the readings that arrived are kept beside it; the disk's case is above.
TEST_F(ReadingDownloadTest, ADownloadOverAFileThatStopsForAnyReasonKeepsTheFileAndTheReadingsBesideIt)
{
    const std::string commandFailed = formatText(msg::kCommandFailedTimes, 5);
    struct Case {
        const char *what;
        // With 0, the stop is set off before the download starts, so even the first reading meets
        // it.
        int stopAfter;   // readings written before the stop is set off
        std::function<void()> stop;
        std::vector<PromptAnswer> answers;   // after Yes to the overwrite question
        std::vector<std::string> messages;   // after the overwrite question
        std::uint32_t kept;
        DownloadStop stoppedBy;
        const char *reason;                  // the first line of the window's status line
    };
    const std::vector<Case> cases = {
        {"Abort", 1, [this] { m_download->Abort(); }, {}, {msg::kDownloadAborted}, 1, DownloadStop::Abort,
         msg::kStoppedByAbort},
        {"the analyzer refuses, Cancel", 1,
         [this] { m_sim->injectFault({SimFaultKind::Fail, 5, 0, R_READ_STRUCTURE}); },
         {PromptAnswer::Cancel}, {commandFailed, msg::kDownloadAborted}, 1, DownloadStop::CommandFailed,
         msg::kStoppedByCommandFailed},
        {"the analyzer refuses the first reading, Cancel", 0,
         [this] { m_sim->injectFault({SimFaultKind::Fail, 5, 0, R_READ_STRUCTURE}); },
         {PromptAnswer::Cancel}, {commandFailed, msg::kDownloadAborted}, 0, DownloadStop::CommandFailed,
         msg::kStoppedByCommandFailed},
        {"the analyzer is silent, Cancel", 1,
         [this] {
             m_sim->injectFault({SimFaultKind::NoReply, 100, 0, R_READ_STRUCTURE});
             shortenTimeOuts();
         },
         {PromptAnswer::Cancel}, {msg::kHardwareNotReadyRetry, msg::kDownloadAborted}, 1, DownloadStop::NotReady,
         msg::kStoppedByNotReady},
        // Nothing follows the last reading that would end the download with its message.
        {"the analyzer is silent at the last reading, Cancel", 2,
         [this] {
             m_sim->injectFault({SimFaultKind::NoReply, 100, 0, R_READ_STRUCTURE});
             shortenTimeOuts();
         },
         {PromptAnswer::Cancel}, {msg::kHardwareNotReadyRetry}, 2, DownloadStop::NotReady, msg::kStoppedByNotReady},
        // The analyzer unplugged: the port sees its device hang up (its report says so), and
        // the download stops there, asking nothing and sending nothing more.
        {"the device goes away", 1,
         [this] {
             m_sim->stop();
             // Waits up to 500 times 10 ms for the port to notice the hang-up before the download
             // goes on.
             for (int i = 0; i < 500 && m_port.isOpen(); ++i)
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
         },
         {}, {msg::kDownloadAborted}, 1, DownloadStop::AnalyzerLost, msg::kStoppedByLostAnalyzer},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
        ASSERT_TRUE(query());
        const auto path = m_dir.file("taken.vdt");
        ASSERT_TRUE(download("taken").complete);
        const Bytes before = readFileBytes(path);
        const Bytes first = recordOf(simReadings()[0]);
        const Bytes second = recordOf(simReadings()[1]);

        m_prompter.clear();
        m_prompter.answer(PromptAnswer::Yes);
        for (const PromptAnswer a : c.answers)
            m_prompter.answer(a);
        m_steps = 0;
        if (c.stopAfter == 0)
            c.stop();
        // Captures the case by reference; the hook is cleared right after the download, before c
        // goes out of scope.
        m_afterStep = [&](int step) {
            if (step == c.stopAfter)
                c.stop();
        };
        const DownloadResult result = download("taken");
        m_afterStep = {};

        std::vector<std::string> expected{formatText(msg::kFileExistsOverwrite, path.c_str())};
        expected.insert(expected.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(m_prompter.texts(), expected);
        EXPECT_TRUE(m_prompter.unexpected().empty());
        EXPECT_EQ(readFileBytes(path), before);
        EXPECT_TRUE(result.aborted);
        EXPECT_FALSE(result.writeFailed);
        EXPECT_EQ(result.stop, c.stoppedBy);
        EXPECT_EQ(result.written, c.kept);
        EXPECT_EQ(result.leftAsItWas, path.string());
        const auto beside = m_dir.file("taken (incomplete).vdt");
        // The last line of the end text depends on how many readings were kept: none, one, or
        // more.
        const std::string kept = c.kept == 0   ? std::string("No reading was downloaded.")
                                 : c.kept == 1 ? "The 1 reading received is kept in " + beside.string()
                                               : "The 2 readings received are kept in " + beside.string();
        EXPECT_EQ(DownloadEndText(result), c.reason + ("\n" + path.string() + " was left as it was.\n") + kept);
        // With nothing received, no file is made beside the old one and the result is not
        // complete.
        if (c.kept == 0) {
            EXPECT_FALSE(result.complete);
            EXPECT_EQ(result.path, "");
            EXPECT_FALSE(std::filesystem::exists(beside));
        } else {
            EXPECT_TRUE(result.complete);
            EXPECT_EQ(result.path, beside.string());
            std::vector<Bytes> arrived{first, second};
            arrived.resize(c.kept);
            EXPECT_EQ(checkValidFile(beside).records, arrived);
            std::filesystem::remove(beside);
        }
        // No temporary file is left behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
        // Removing the file and tearing down lets the next case start with a new simulator and no
        // file in the way.
        std::filesystem::remove(path);
        TearDown();
        m_prompter.clear();
    }
}

// A link stays a link: the download replaces the file it leads to, as a save does.
TEST_F(ReadingDownloadTest, ADownloadIntoALinkReplacesTheFileItLeadsTo)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    const auto ids = allIdentifiers();
    const auto real = m_dir.file("real.vdt");
    const auto link = m_dir.file("ln.vdt");
    ASSERT_TRUE(download("real", {ids[0]}).complete);
    // A relative link, so it leads to real.vdt in the same folder.
    std::filesystem::create_symlink("real.vdt", link);

    m_prompter.answer(PromptAnswer::Yes);
    DownloadResult result = download("ln");
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{formatText(msg::kFileExistsOverwrite, link.c_str())});
    EXPECT_TRUE(result.complete);
    // The result names the link the user chose, not the file behind it.
    EXPECT_EQ(result.path, link.string());
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "real.vdt");
    EXPECT_EQ(checkValidFile(real).count, 3u);
    // Two entries: the link and its target, with no temporary file left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 2);

    // Stopped, it leaves the file behind the link as it was and keeps the readings beside it.
    const Bytes before = readFileBytes(real);
    m_prompter.clear();
    m_prompter.answer(PromptAnswer::Yes);
    m_steps = 0;
    m_afterStep = [this](int step) {
        if (step == 1)
            m_download->Abort();
    };
    result = download("ln");
    EXPECT_EQ(readFileBytes(real), before);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // Once stopped, the file left as it was is the one behind the link, and the readings kept
    // beside it take that file's stem.
    EXPECT_EQ(result.leftAsItWas, real.string());
    EXPECT_EQ(result.path, m_dir.file("real (incomplete).vdt").string());
    EXPECT_EQ(checkValidFile(result.path).count, 1u);
}

// A file with a second name (a hard link another program made) is rewritten in place, so
// that both names show the readings downloaded; a download that stops leaves it as it was
// under both names and keeps the readings that came beside it.
TEST_F(ReadingDownloadTest, ADownloadOverAFileWithASecondNameRewritesItForBothNames)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    const auto ids = allIdentifiers();
    const auto path = m_dir.file("taken.vdt");
    const auto second = m_dir.file("second.vdt");
    ASSERT_TRUE(download("taken", {ids[0]}).complete);
    // The second name is made by ln, outside this process.
    ASSERT_EQ(runOtherProgram("ln " + shellQuoted(path) + " " + shellQuoted(second)), 0);
    const Bytes before = readFileBytes(path);
    const std::string question = formatText(msg::kFileExistsOverwrite, path.c_str());

    m_prompter.answer(PromptAnswer::Yes);
    m_steps = 0;
    m_afterStep = [this](int step) {
        if (step == 1)
            m_download->Abort();
    };
    DownloadResult result = download("taken");
    m_afterStep = {};
    EXPECT_EQ(m_prompter.texts(), (std::vector<std::string>{question, msg::kDownloadAborted}));
    // Both names still show the old bytes and still share one file after the stopped download.
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_EQ(readFileBytes(second), before);
    EXPECT_TRUE(isSameFile(path, second));
    EXPECT_EQ(result.leftAsItWas, path.string());
    EXPECT_EQ(result.path, m_dir.file("taken (incomplete).vdt").string());
    EXPECT_EQ(checkValidFile(result.path).count, 1u);
    std::filesystem::remove(result.path);

    m_prompter.clear();
    m_prompter.answer(PromptAnswer::Yes);
    result = download("taken");
    EXPECT_EQ(m_prompter.texts(), std::vector<std::string>{question});
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.path, path.string());
    EXPECT_EQ(checkValidFile(second).count, 3u);
    EXPECT_TRUE(isSameFile(path, second));
    // Only the two names remain: the rewrite in place left no copy or temporary file.
    EXPECT_EQ(filesIn(m_dir.path()), (std::vector<std::string>{"second.vdt", "taken.vdt"}));
}

// A file with a second name beside a safety copy's last name ("taken (being saved
// 99).vdt", left by a save that was stopped): the download still rewrites it in place,
// its copy going to the temporary folder; where that folder has no name left either, the
// box names what blocks, and the file stays as it was.
TEST_F(ReadingDownloadTest, ASafetyCopyNameLeftBesideAFileBlocksNoDownloadOverIt)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    const auto path = m_dir.file("taken.vdt");
    ASSERT_TRUE(download("taken", {allIdentifiers()[0]}).complete);
    ASSERT_EQ(runOtherProgram("ln " + shellQuoted(path) + " " + shellQuoted(m_dir.file("second.vdt"))), 0);
    const auto lastBeside = m_dir.file("taken (being saved 99).vdt");
    // Takes the last safety-copy name beside the file.
    writeFileBytes(lastBeside, {'9'});
    const ScratchFolder temporary(m_dir.file("tmp"));
    m_prompter.answer(PromptAnswer::Yes);
    DownloadResult result = download("taken");
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(checkValidFile(m_dir.file("second.vdt")).count, 3u);
    // With the name beside the file taken, the copy went to the scratch folder and was removed
    // when the download ended.
    EXPECT_TRUE(filesIn(temporary.path()).empty());

    const auto lastApart = temporary.path() / "taken (being saved 99).vdt";
    // Now the last name is taken in the scratch folder as well, so no safety copy can be made
    // anywhere.
    writeFileBytes(lastApart, {'9'});
    const Bytes before = readFileBytes(path);
    m_prompter.clear();
    m_prompter.answer(PromptAnswer::Yes);
    result = download("taken", {allIdentifiers()[0]});
    EXPECT_FALSE(result.complete);
    // The reason names both blocks: the taken last name in the scratch folder and the one beside
    // the file, with each folder.
    const std::string why = formatText(
        msg::kNoPlaceForSafetyCopy, formatText(msg::kLastCopyNameTaken, lastApart.c_str()).c_str(), m_dir.path().c_str(),
        formatText(msg::kFolderHoldsLastCopyName, lastBeside.c_str()).c_str(), temporary.path().c_str());
    EXPECT_EQ(m_prompter.texts(), (std::vector<std::string>{formatText(msg::kFileExistsOverwrite, path.c_str()),
                                                            formatText(msg::kReplacementNotWritten, path.c_str(),
                                                                       why.c_str())}));
    EXPECT_EQ(readFileBytes(path), before);
    // Only the file the test planted remains in the scratch folder.
    EXPECT_EQ(filesIn(temporary.path()), std::vector<std::string>{"taken (being saved 99).vdt"});
}

// Another program writes the old file while the readings come in: the whole download does
// not undo that write; it goes beside the file under a name that says so, and a box says
// why. The same for a file with a second name, which the download would write in place.
TEST_F(ReadingDownloadTest, AFileAnotherProgramWroteDuringTheDownloadIsLeftAsItWroteIt)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    const auto path = m_dir.file("taken.vdt");
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "a second name" : "renamed over");
        // Resets the old contents for each pass; in the second, the file then also gets a hard
        // link.
        writeFileBytes(path, {'o', 'l', 'd'});
        if (secondName) {
            ASSERT_EQ(runOtherProgram("ln " + shellQuoted(path) + " " + shellQuoted(m_dir.file("second.vdt"))), 0);
        }
        m_prompter.clear();
        m_prompter.answer(PromptAnswer::Yes);
        m_steps = 0;
        m_afterStep = [&](int step) {
            if (step == 1) {
                // The shell writes the old file through its name while the readings are still
                // coming in.
                EXPECT_EQ(runOtherProgram("printf other > " + shellQuoted(path)), 0);
            }
        };
        const DownloadResult result = download("taken");
        m_afterStep = {};
        const auto kept = m_dir.file("taken (downloaded).vdt");
        EXPECT_EQ(m_prompter.texts(),
                  (std::vector<std::string>{formatText(msg::kFileExistsOverwrite, path.c_str()),
                                            formatText(msg::kChangedDuringDownload, path.c_str(), kept.c_str())}));
        // The other program's write stays; the download did not put its readings over it.
        EXPECT_EQ(readFileBytes(path), (Bytes{'o', 't', 'h', 'e', 'r'}));
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(result.path, kept.string());
        EXPECT_EQ(checkValidFile(kept).count, 3u);
        std::vector<std::string> names{"taken (downloaded).vdt", "taken.vdt"};
        if (secondName)
            names.insert(names.begin(), "second.vdt");
        EXPECT_EQ(filesIn(m_dir.path()), names);
        std::filesystem::remove(kept);
    }
}

// The same for a file whose name is near the longest the folder takes: the name beside it
// is shortened to fit, and the readings are kept.
TEST_F(ReadingDownloadTest, ADownloadBesideAChangedFileOfALongNameIsKept)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    // The stem plus ".vdt" makes a 250-byte name, which leaves no room for " (downloaded)" after
    // the whole stem.
    const std::string stem(246, 'r');
    const auto path = m_dir.file(stem + ".vdt");
    writeFileBytes(path, {'o', 'l', 'd'});
    m_prompter.answer(PromptAnswer::Yes);
    m_afterStep = [&](int step) {
        if (step == 1) {
            EXPECT_EQ(runOtherProgram("printf other > " + shellQuoted(path)), 0);
        }
    };
    const DownloadResult result = download(stem);
    m_afterStep = {};
    // " (downloaded).vdt" has 17 bytes, so the stem is cut to 255 - 17 = 238 bytes and the kept
    // name is exactly 255 bytes long.
    const auto kept = m_dir.file(stem.substr(0, 255 - std::string(" (downloaded).vdt").size()) + " (downloaded).vdt");
    EXPECT_EQ(m_prompter.texts(),
              (std::vector<std::string>{formatText(msg::kFileExistsOverwrite, path.c_str()),
                                        formatText(msg::kChangedDuringDownload, path.c_str(), kept.c_str())}));
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.path, kept.string());
    EXPECT_EQ(checkValidFile(kept).count, 3u);
    EXPECT_EQ(readFileBytes(path), (Bytes{'o', 't', 'h', 'e', 'r'}));
}

// The same when every name for the readings kept beside the file is taken by earlier
// downloads: the file stays as the other program wrote it, the names stay theirs, and the
// box and the window's last line say that another program changed the file and that every
// name is in use, not that the disk failed.
TEST_F(ReadingDownloadTest, ADownloadWithNoNameLeftBesideAChangedFileSaysWhy)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    const auto path = m_dir.file("taken.vdt");
    writeFileBytes(path, {'o', 'l', 'd'});
    // Takes "taken (downloaded).vdt" and the numbered names 2 to 99, so no name beside the file is
    // left.
    writeFileBytes(m_dir.file("taken (downloaded).vdt"), {'1'});
    for (int n = 2; n <= 99; ++n)
        writeFileBytes(m_dir.file("taken (downloaded " + std::to_string(n) + ").vdt"), {'1'});
    const auto namesBefore = filesIn(m_dir.path());
    m_prompter.answer(PromptAnswer::Yes);
    m_afterStep = [&](int step) {
        if (step == 1) {
            EXPECT_EQ(runOtherProgram("printf other > " + shellQuoted(path)), 0);
        }
    };
    const DownloadResult result = download("taken");
    m_afterStep = {};
    // The reason names the first and the last of the names tried.
    const std::string why = formatText(msg::kEveryNameBesideInUse, m_dir.file("taken (downloaded).vdt").c_str(),
                                       m_dir.file("taken (downloaded 99).vdt").c_str());
    EXPECT_EQ(m_prompter.texts(),
              (std::vector<std::string>{formatText(msg::kFileExistsOverwrite, path.c_str()),
                                        formatText(msg::kChangedDuringDownloadNotKept, path.c_str(), why.c_str())}));
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(DownloadEndText(result), std::string(msg::kStoppedByOtherProgram) + "\n" + path.string()
                                           + " was left as it was.\n" + formatText(msg::kStoppedNotKeptWhy, why.c_str()));
    EXPECT_EQ(readFileBytes(path), (Bytes{'o', 't', 'h', 'e', 'r'}));
    // The folder holds exactly what it held before: no file was added and no taken name was
    // overwritten.
    EXPECT_EQ(filesIn(m_dir.path()), namesBefore);
}

// No room on the disk for the new contents of a file rewritten in place: they are written
// beside it before anything else (they are its safety copy), so the download stops at its
// first write, and the file stays whole under both names with nothing left behind.
TEST_F(ReadingDownloadTest, ARewriteInPlaceThatFindsNoRoomLeavesTheFile)
{
    // A small filesystem of 256 KiB at the given folder; the test is skipped where it cannot be
    // mounted.
    FullDisk disk(m_dir.file("disk"), 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no full disk to write on: " << disk.whyNot();
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    const auto ids = allIdentifiers();
    const auto path = disk.path() / "taken.vdt";
    const auto second = disk.path() / "second.vdt";
    // A first download of one reading makes the file that the hard link and the full disk then
    // meet.
    ASSERT_TRUE(m_download->OnDownload({disk.path().string(), "taken", {ids[0]}}, {}).complete);
    ASSERT_EQ(runOtherProgram("ln " + shellQuoted(path) + " " + shellQuoted(second)), 0);
    const Bytes before = readFileBytes(path);
    // Fills the disk, so the safety copy cannot be written.
    ASSERT_TRUE(disk.fill());

    m_prompter.answer(PromptAnswer::Yes);
    const DownloadResult result = m_download->OnDownload({disk.path().string(), "taken", ids}, {});
    EXPECT_EQ(m_prompter.texts(), (std::vector<std::string>{formatText(msg::kFileExistsOverwrite, path.c_str()),
                                                            msg::kSignatureNotWritten}));
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_EQ(readFileBytes(second), before);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.path, "");
    // Only the filler and the two names remain: nothing from the refused download is left behind.
    EXPECT_EQ(filesIn(disk.path()), (std::vector<std::string>{".filler", "second.vdt", "taken.vdt"}));
}

// A file the user may write in a folder that takes no new file is rewritten in place. A
// download into it that stops leaves it as it was; the readings that came cannot be kept
// beside it there, and the reason says so.
TEST_F(ReadingDownloadTest, ADownloadOverAFileInAFolderClosedToNewFilesRewritesItInPlace)
{
    // No analyzer: the readings are handed over as their replies would bring them, and the
    // steps fork, which is safest without the simulator's threads.
    ReadOnlyFolder locked(m_dir.file("locked"));
    const auto path = locked.path() / "old.vdt";
    writeFileBytes(path, {'o', 'l', 'd'});
    // The file belongs to the unprivileged user, who cannot add files to its folder.
    ASSERT_TRUE(handToUnprivileged(path));   // writable by the user, in a folder that is not
    struct stat was {};
    ::stat(path.c_str(), &was);
    std::vector<Bytes> bodies;
    for (SyntheticReading r : threeReadings()) {
        r.layout = 5;
        bodies.push_back(buildReadingBody(r));
    }
    const std::string question = formatText(msg::kFileExistsOverwrite, path.c_str());

    const auto downloadInto = [&](bool stop) {
        return runUnprivileged([&] {
            ScriptedPrompter prompter;
            prompter.answer(PromptAnswer::Yes);
            MemoryProfile profile;
            CSerialPort port;
            CReadingDownload download(port, profile, prompter);
            // BeginFile asks the overwrite question, answered Yes by the scripted prompter; each
            // ProcessReply takes one reading body as its reply would bring it.
            if (!download.BeginFile(path.string()) || download.ProcessReply(bodies[0]) != kReadingTaken)
                return 1;
            if (!stop) {
                if (download.ProcessReply(bodies[1]) != kReadingTaken || !download.FinishFile())
                    return 2;
                return prompter.texts() == std::vector<std::string>{question} ? 0 : 3;
            }
            {
                // Room for the first reading, not for another.
                FileSizeLimit limit(kReadingFileHeaderSize + READING_HEAD_SIZE + bodies[0].size() + 600);
                // Under the limit the next reading is refused as not written, and FinishFile must
                // then fail.
                if (download.ProcessReply(bodies[0]) != kReadingNotWritten)
                    return 4;
            }
            if (download.FinishFile())
                return 5;
            if (prompter.texts() != std::vector<std::string>{question, formatText(msg::kWriteToDiskFailed, EFBIG)})
                return 6;
            // The reason the readings could not be kept beside the file is the text of EACCES,
            // since the folder takes no new file.
            if (download.m_strLeftAsItWas != path.string() || download.m_strNotKeptWhy != std::strerror(EACCES))
                return 7;
            return 0;
        });
    };
    EXPECT_EQ(downloadInto(true), 0);
    // The stopped run left the file as it was and left nothing else in its folder.
    EXPECT_EQ(readFileBytes(path), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(filesIn(locked.path()), std::vector<std::string>{"old.vdt"});

    EXPECT_EQ(downloadInto(false), 0);
    const FileCheck file = checkValidFile(path);
    EXPECT_EQ(file.count, 2u);
    struct stat now {};
    ::stat(path.c_str(), &now);
    // The same inode after the full run proves the file was rewritten, not replaced.
    EXPECT_EQ(now.st_ino, was.st_ino) << "the same file, written in place";
    EXPECT_EQ(filesIn(locked.path()), std::vector<std::string>{"old.vdt"});
}

TEST_F(ReadingDownloadTest, TwoDownloadsKeepTheirOwnNames)
{
    start(scenarioOf(AnalyzerGeneration::V5_0, threeReadings()));
    ASSERT_TRUE(query());
    const auto ids = allIdentifiers();
    ASSERT_TRUE(download("first", {ids[0]}).complete);
    ASSERT_TRUE(download("second", {ids[0], ids[1]}).complete);
    const FileCheck first = checkValidFile(m_dir.file("first.vdt"));
    const FileCheck second = checkValidFile(m_dir.file("second.vdt"));
    EXPECT_EQ(first.table.results, (NameList{"Fe", "Cr", "Ni"}));
    // Each file's table names only its own readings' results, so nothing carries over from the
    // first download to the second.
    EXPECT_EQ(second.table.results, (NameList{"Fe", "Cr", "Ni", "Pb"}));
    EXPECT_EQ(second.table.hidden, (NameList{"UserField1"}));
}

TEST_F(ReadingDownloadTest, DemoAnalyzersDownloadWhole)
{
    struct Case {
        const char *file;
        std::size_t types;
    };
    for (const Case c : {Case{"demo-readings-5.0.json", 6}, Case{"demo-readings-3.5.json", 6}}) {
        SCOPED_TRACE(c.file);
        TearDown();
        std::string error;
        // Each demo scenario is loaded from the simulator's test data folder and downloaded whole;
        // every one holds readings of six types.
        auto scenario = loadScenarioFile(std::string(ANALYZER_SIM_TESTDATA) + "/" + c.file, &error);
        ASSERT_TRUE(scenario) << error;
        const std::size_t readings = scenario->state.readings.size();
        start(std::move(*scenario));
        ASSERT_TRUE(query());
        ASSERT_EQ(m_download->Items().size(), readings);
        // The ".out" name gets ".vdt" added, since it does not already end in it.
        const DownloadResult result = download(std::string(c.file) + ".out");
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(result.written, readings);
        EXPECT_TRUE(m_prompter.prompts().empty());
        const FileCheck file = checkValidFile(result.path);
        EXPECT_EQ(file.table.blocks.size(), c.types);
    }
}
