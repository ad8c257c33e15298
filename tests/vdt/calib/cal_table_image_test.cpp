// The analyzer's calibration tables read over a pseudo-terminal from the simulated
// analyzer: in blocks with progress, with a block that never comes, and from analyzers that
// have no tables this program can take.

#include "cal_table_builder.h"

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/sim_images.h"
#include "common/byte_writer.h"
#include "link/command_codes.h"
#include "link/link_test_support.h"
#include "link/serial_port.h"
#include "readings/mode_names.h"
#include "vdt/calib/cal_table_image.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Bytes = TableBytes;
constexpr std::uint32_t kTablesAddress = 0x500000; // where the 5.0 analyzer keeps them

// Entries 0 to 13: the information block, BULK's CD table (12) and a filler of `bulk`
// bytes in entry 13.
std::vector<Bytes> tables(std::size_t bulk, const char *serial = "SIM-CAL")
{
    // Entries 0 and 2 to 11 stay empty; with 14 entries the list holds 8 x 14 = 112 bytes.
    std::vector<Bytes> entries(14);
    entries[1] = calInfoBlock(serial, CD109);
    // The empty name makes a record that GetElementNames leaves out, and "Fe   " keeps its
    // trailing spaces in the list.
    entries[12] = calRecords({"Fe   ", "Cu", "", "Zn"});
    entries[13].resize(bulk);
    for (std::size_t i = 0; i < bulk; ++i)
        entries[13][i] = std::uint8_t(i * 7);
    return entries;
}

// Each test starts the simulator, opens the port on its device path, then queries; TearDown closes
// the port before stopping the simulator, and copes with a test that never started one.
struct TableFixture : ::testing::Test {
    std::unique_ptr<AnalyzerSim> sim;
    CSerialPort port;
    RestoringPrompter prompter;
    CCalTableImage image;
    std::vector<std::pair<int, int>> progress; // begin (range, position), then (-1, position)

    void start(AnalyzerGeneration generation = AnalyzerGeneration::V5_0)
    {
        sim = std::make_unique<AnalyzerSim>(defaultScenario(generation));
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        port.SetPortName(sim->devicePath());
        prompter.port = &port;
        ASSERT_EQ(port.Open(prompter), 1);
    }
    void TearDown() override
    {
        port.Close(prompter);
        if (sim)
            sim->stop();
    }
    void putTables(const Bytes &bytes)
    {
        sim->withState([&](SimState &s) {
            // The tables live in the area of type 4; the whole area is first set to 0xFF, so no
            // byte of an earlier image remains past the new ones.
            SimMemoryArea *a = s.findAreaByType(4);
            std::fill(a->bytes.begin(), a->bytes.end(), 0xFF);
            std::copy(bytes.begin(), bytes.end(), a->bytes.begin());
        });
    }
    int query(std::function<void(int)> onStep = {})
    {
        CalTableProgress hooks;
        // begin records the total range and the starting position; each step is recorded with -1
        // in place of a range and then passed to onStep, which lets a test change the simulator
        // part-way through a query.
        hooks.begin = [this](int range, int position) { progress.emplace_back(range, position); };
        hooks.step = [this, onStep](int position) {
            progress.emplace_back(-1, position);
            if (onStep)
                onStep(position);
        };
        return image.QueryFromAnalyzer(port, prompter, hooks);
    }
    // Address and length of every R_READ_MEMORY the analyzer received.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> memoryReads()
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> reads;
        for (const auto &e : sim->log()) {
            if (e.kind != SimLogEntry::Kind::Request || e.command != R_READ_MEMORY)
                continue;
            const auto &b = e.bytes;
            // A request carries the address at bytes 6 to 9 and the length at 10 to 13,
            // little-endian; the top byte is cast to unsigned before the shift by 24, so a byte of
            // 0x80 or more cannot overflow a signed int.
            reads.emplace_back(b[6] | b[7] << 8 | b[8] << 16 | std::uint32_t(b[9]) << 24,
                               b[10] | b[11] << 8 | b[12] << 16 | std::uint32_t(b[13]) << 24);
        }
        return reads;
    }
};

} // namespace

TEST_F(TableFixture, TablesArriveInBlocksWithProgress)
{
    start();
    EXPECT_TRUE(image.GetInfoBlock().empty());
    // 112 bytes of list, then 300 + 192 + 200000 bytes of data: three blocks.
    const auto entries = tables(200000);
    putTables(buildCalibrationTables(entries, kTablesAddress));
    ASSERT_EQ(query(), 0);
    EXPECT_TRUE(prompter.prompts().empty());

    const std::uint32_t list = 8 * 14;
    const std::uint32_t length = 300 + 192 + 200000;
    const std::uint32_t data = kTablesAddress + 12 + list;
    const auto reads = memoryReads();
    // A 4-byte read at 0xF60000 comes first, then the 12-byte header, the list, and the 200492
    // bytes of data as 99950 + 99950 + 592.
    ASSERT_EQ(reads.size(), 6u);
    EXPECT_EQ(reads[0], std::make_pair(0xF60000u, 4u));
    EXPECT_EQ(reads[1], std::make_pair(kTablesAddress, 12u));
    EXPECT_EQ(reads[2], std::make_pair(kTablesAddress + 12, list));
    EXPECT_EQ(reads[3], std::make_pair(data, 99950u));
    EXPECT_EQ(reads[4], std::make_pair(data + 99950, 99950u));
    EXPECT_EQ(reads[5], std::make_pair(data + 2 * 99950, length - 2 * 99950));
    // The range counts header, list and data: 12 + 112 + 200492 = 200616; begin already counts the
    // 124 bytes of header and list, and each step adds one block.
    const int range = int(list + length + 12);
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{
                            {range, int(list + 12)}, {-1, int(list + 99950 + 12)}, {-1, int(list + 2 * 99950 + 12)},
                            {-1, range}}));

    // The copy answers the pages' questions.
    EXPECT_TRUE(image.present());
    EXPECT_EQ(image.SerialNumber(), "SIM-CAL");
    EXPECT_EQ(image.SourceFlags(), std::uint32_t(CD109));
    CStringArrayEx names;
    image.GetElementNames(BULK_MODE, CD109, names, prompter);
    // The empty name is dropped, and the other names keep their padding.
    EXPECT_EQ(names, (CStringArrayEx{"Fe   ", "Cu", "Zn"}));
    CalTableRecord record;
    // "Fe" finds the padded "Fe   " record, but "FE" finds nothing and leaves the record zeroed,
    // so the lookup is case-sensitive.
    EXPECT_TRUE(image.GetElementRecord(BULK_MODE, CD109, "Fe", record, prompter));
    EXPECT_EQ(Bytes(record.begin(), record.end()), Bytes(entries[12].begin(), entries[12].begin() + 48));
    EXPECT_FALSE(image.GetElementRecord(BULK_MODE, CD109, "FE", record, prompter));
    EXPECT_EQ(record, CalTableRecord{});
    const auto bulk = image.GetTable(13);
    EXPECT_EQ(Bytes(bulk.begin(), bulk.end()), entries[13]);
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(TableFixture, OneReadTakesUpTo100000Bytes)
{
    start();
    // The data is 300 + 192 + 99508 = 100000 bytes, just enough for a single read, so there are
    // four reads in all.
    putTables(buildCalibrationTables(tables(100000 - 300 - 192), kTablesAddress));
    ASSERT_EQ(query(), 0);
    const auto reads = memoryReads();
    ASSERT_EQ(reads.size(), 4u);
    EXPECT_EQ(reads[3].second, 100000u);
}

TEST_F(TableFixture, ABlockThatNeverComesKeepsTheTablesReadBefore)
{
    start();
    putTables(buildCalibrationTables(tables(150000), kTablesAddress));
    ASSERT_EQ(query(), 0);
    // The simulator now holds tables with another serial, so a query that finished would change
    // the serial.
    putTables(buildCalibrationTables(tables(150000, "OTHER"), kTablesAddress));
    // The second block is lost; the user cancels at "Hardware not ready".
    prompter.answer(PromptAnswer::Cancel);
    // At the first step the simulator is told to leave an R_READ_MEMORY unanswered and the
    // time-outs are shortened, so the next block times out and the prompt comes quickly.
    const int result = query([this](int) {
        sim->injectFault({SimFaultKind::NoReply, 1, 0, R_READ_MEMORY});
        port.timing().timeoutScale = kShortTimeOuts;
    });
    EXPECT_EQ(result, 201);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Hardware not ready"});
    // The failed query leaves the image as the first query left it.
    EXPECT_EQ(image.SerialNumber(), "SIM-CAL");
    EXPECT_TRUE(image.present());
}

TEST_F(TableFixture, AnalyzersWithoutReadableTables)
{
    struct Case {
        const char *name;
        std::function<void(TableFixture &)> arrange;
        std::string message;
    };
    // Builds the start of a table: "VLAC", four zero bytes, the entry count and two more zero
    // bytes (12 bytes in all), then an address and a signed size for each entry.
    const auto header = [](std::uint16_t count, std::vector<std::pair<std::uint32_t, std::int32_t>> list) {
        ByteWriter w;
        w.text("VLAC");
        w.u32(0);
        w.u16(count);
        w.u16(0);
        for (const auto &[address, size] : list) {
            w.u32(address);
            w.i32(size);
        }
        return w.take();
    };
    const Case cases[] = {
        {"no tag", [](TableFixture &f) { f.putTables(Bytes(64, 0)); }, "Analyzer not programmed"},
        {"area not present",
         [](TableFixture &f) { f.sim->withState([](SimState &s) { s.findAreaByType(4)->present = false; }); },
         "Analyzer not programmed"},
        {"one entry", [&](TableFixture &f) { f.putTables(header(1, {{kTablesAddress + 20, 4}})); },
         "The analyzer's calibration tables were not read: they list 1 entries, at least 2 are needed."},
        {"negative size",
         [&](TableFixture &f) { f.putTables(header(2, {{kTablesAddress + 28, 4}, {kTablesAddress + 32, -8}})); },
         "The analyzer's calibration tables were not read: their list gives a negative length."},
        {"last entry before the first",
         [&](TableFixture &f) { f.putTables(header(2, {{kTablesAddress + 28, 4}, {kTablesAddress, 4}})); },
         "The analyzer's calibration tables were not read: their list gives a negative length."},
        {"more than the image",
         [&](TableFixture &f) {
             // With two entries the list ends at +28; 16 bytes of list plus 300 plus 499700 make
             // 500016 bytes, which is 16 over the image.
             f.putTables(header(2, {{kTablesAddress + 28, 300}, {kTablesAddress + 328, 499700}}));
         },
         "The analyzer's calibration tables were not read: they need 500016 bytes, more than the 500000 bytes "
         "kept for them."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh simulator, which is closed and stopped at the end of the loop, so
        // the state set by one case does not carry into the next.
        start();
        prompter.clear();
        c.arrange(*this);
        EXPECT_EQ(query(), 201);
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
        // After any refusal the image holds no tables.
        EXPECT_FALSE(image.present());
        port.Close(prompter);
        sim->stop();
    }
}

TEST_F(TableFixture, OlderAnalyzersAreRefused)
{
    start(AnalyzerGeneration::V4_0);
    EXPECT_EQ(query(), 201);
    EXPECT_EQ(prompter.texts(),
              std::vector<std::string>{"The analyzer is connected but it is not compatible with this feature"});
    // Only one memory read is made before the refusal, so no table bytes are read.
    EXPECT_EQ(memoryReads().size(), 1u);
}

TEST(CalTableImage, TableIndexBySourceCode)
{
    ScriptedPrompter prompter;
    // A default-constructed image holds no tables; the index comes from the mode and the source
    // alone.
    const CCalTableImage image;
    EXPECT_EQ(image.GetTableIndex(BULK_MODE, XRTUBE, prompter), 12);
    EXPECT_EQ(image.GetTableIndex(FILTER_37_MODE, XRTUBE, prompter), 21);
    EXPECT_EQ(image.GetTableIndex(BULK_MODE, AMONLY, prompter), 11);
    EXPECT_EQ(image.GetTableIndex(BULK_MODE, XRTUBE2, prompter), 13);
    EXPECT_TRUE(prompter.prompts().empty());
    // An unsupported mode gives -1 and one prompt that names it.
    EXPECT_EQ(image.GetTableIndex(ALLOYQUAL_MODE, CD109, prompter), -1);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Unsupported mode [25]"});
    CStringArrayEx names{"x"};
    // With no tables, GetElementNames clears the array it is given.
    image.GetElementNames(BULK_MODE, CD109, names, prompter); // no tables yet
    EXPECT_TRUE(names.empty());
}
