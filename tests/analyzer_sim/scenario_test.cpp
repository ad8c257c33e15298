// Scenario files: what each generation holds by default, the images built from
// descriptions, and clear messages (never a crash) for every kind of bad input.

#include "analyzer_sim/json.h"
#include "analyzer_sim/sim_scenario.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

// Reads count bytes of simulated memory at address and returns them as text; four bytes is the
// length of an area tag.
std::string tagAt(const SimState &state, std::uint32_t address, std::size_t count = 4)
{
    const auto bytes = state.readMemory(address, std::uint32_t(count));
    return std::string(bytes.begin(), bytes.end());
}

// On a parse failure this records a non-fatal failure with the parser's message and returns a
// default SimScenario, so the calling test keeps running.
SimScenario parseOk(const std::string &text)
{
    std::string error;
    auto scenario = parseScenario(text, &error);
    EXPECT_TRUE(scenario) << error;
    return scenario ? *scenario : SimScenario{};
}

} // namespace

TEST(Scenario, GenerationsCarryTheirTagAndFixedAreas)
{
    struct Case {
        const char *generation;
        const char *tagAndVersion;
        std::uint32_t dataFields;     // area 5
        std::uint32_t userMode4;      // area 9
        bool hasUsers;
    };
    const Case cases[] = {
        {"3.5", "VLAC3.50", 0xE60000, 0xE20000, false},
        {"4.0", "VLAC4.00", 0xE60000, 0xE20000, false},
        {"5.0", "VNXT5.00", 0x460000, 0x4B0000, true},
    };
    for (const auto &c : cases) {
        // Adds the generation to every failure raised in this pass of the loop.
        SCOPED_TRACE(c.generation);
        auto scenario = parseOk(std::string("{\"generation\": \"") + c.generation + "\"}");
        SimState &state = scenario.state;
        EXPECT_EQ(tagAt(state, kFirmwareTagAddress, 8), c.tagAndVersion);
        ASSERT_NE(state.findAreaByType(5), nullptr);
        EXPECT_EQ(state.findAreaByType(5)->address, c.dataFields);
        EXPECT_EQ(state.findAreaByType(9)->address, c.userMode4);
        EXPECT_EQ(state.findAreaByType(10) != nullptr, c.hasUsers);
        EXPECT_TRUE(state.readings.empty());
        // versionText starts with the part after the four-letter tag, for example "4.00" from
        // "VLAC4.00".
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(state.versionText.data()), 4), std::string(c.tagAndVersion + 4, 4));
    }
}

TEST(Scenario, ImagesAreBuiltIntoTheirAreas)
{
    auto scenario = parseOk(R"({
        "generation": "5.0",
        "serialNumber": "XR-7731",
        "detectorBits": 6,
        "dataFields": {"name": "Plant1", "modes": [
            {"name": "Alloy", "fields": [{"name": "Heat", "required": true, "entries": ["H1", "H2"]}]},
            {"name": "Mystery", "fields": []}]},
        "users": {"name": "Staff", "key": "k3y", "users": [{"name": "ann", "password": "12", "rights": 63}]},
        "userModes": [{"mode": 40, "version": "1.0", "baseMode": 3, "name": "Brass", "source": 8,
                       "equations": [{"source": 8, "element": 29, "symbol": "Cu", "postfix": "Cu Zn  +"}]}],
        "calibrationTables": {"entries": ["01 02 03", {"size": 48, "text": "Fe"}]},
        "libraries": [{"kind": "super", "name": "s.slb", "elements": [["Ni", 28]],
                       "alloys": [{"name": "X1", "values": [60.5], "sources": 8}]}]
    })");
    SimState &s = scenario.state;
    EXPECT_STREQ(reinterpret_cast<const char *>(s.analyzerInfo.data()), "XR-7731");
    // Byte 32 of the analyzer information holds detectorBits; the serial number opens the block as
    // a NUL-terminated string.
    EXPECT_EQ(s.analyzerInfo[32], 6);

    const auto *df = s.findAreaByType(5);
    EXPECT_EQ(tagAt(s, df->address), "CRAB");
    const auto head = s.readMemory(df->address, 100);
    EXPECT_EQ(head[8], 2);                                  // mode count
    // The first record follows the 100-byte head and a 16-byte table that holds 8 bytes for each
    // of the two modes.
    EXPECT_EQ(head[10] | head[11] << 8, 100 + 16);          // first record offset
    // Record sizes as derived here are 36 per mode, 46 per field and 32 per entry. "Alloy", with
    // one field of two entries, takes 146 bytes and "Mystery" takes 36, so head bytes 12 and 13
    // hold 182.
    const std::uint32_t alloySize = 36 + 46 + 2 * 32;
    const std::uint32_t mysterySize = 36;
    EXPECT_EQ(std::uint32_t(head[12] | head[13] << 8), alloySize + mysterySize);
    const auto table = s.readMemory(df->address + 100, 16);
    // Each 8-byte table entry starts with a 16-bit mode number and holds the record's 32-bit
    // address at entry offset 4.
    EXPECT_EQ(table[0] | table[1] << 8, 1);                 // "Alloy"
    EXPECT_EQ(table[8] | table[9] << 8, 0xFFFF);            // not a known mode name
    const std::uint32_t second = std::uint32_t(table[12] | table[13] << 8 | table[14] << 16 | table[15] << 24);
    // The second record comes right after the first: 116 bytes of head and table, then the 146
    // bytes of "Alloy".
    EXPECT_EQ(second, df->address + 116 + alloySize);

    const auto *users = s.findAreaByType(10);
    const auto uhead = s.readMemory(users->address, 200 + 68);
    EXPECT_EQ(std::string(uhead.begin(), uhead.begin() + 4), "VDWP");
    // Byte 8 is the user count and byte 42 starts the key. User records begin at byte 200, with
    // the name first and the rights at record offset 64.
    EXPECT_EQ(uhead[8], 1);
    EXPECT_STREQ(reinterpret_cast<const char *>(&uhead[42]), "k3y");
    EXPECT_STREQ(reinterpret_cast<const char *>(&uhead[200]), "ann");
    EXPECT_EQ(uhead[200 + 64], 63);

    const auto *um = s.findAreaByType(7);
    EXPECT_EQ(tagAt(s, um->address), "V2MU");
    // The check is on the bytes in use rather than the area size, for one user mode with one
    // equation.
    EXPECT_EQ(um->used, 48u + 10 + 8);
    const auto umHead = s.readMemory(um->address, 16);
    // The head word at offset 8 holds the area's own address, and byte 12 holds the mode number
    // 40.
    EXPECT_EQ(std::uint32_t(umHead[8] | umHead[9] << 8 | umHead[10] << 16 | umHead[11] << 24), um->address);
    EXPECT_EQ(umHead[12], 40);
    EXPECT_EQ(umHead[14], 1);

    const auto *cal = s.findAreaByType(4);
    const auto calHead = s.readMemory(cal->address, 12 + 16);
    EXPECT_EQ(std::string(calHead.begin(), calHead.begin() + 4), "VLAC");
    EXPECT_EQ(calHead[8], 2);
    const std::uint32_t firstTable = std::uint32_t(calHead[12] | calHead[13] << 8 | calHead[14] << 16 | calHead[15] << 24);
    // The first table sits right after the 12-byte head and 16 more bytes, and it starts with the
    // bytes of the hex entry "01 02 03".
    EXPECT_EQ(firstTable, cal->address + 12 + 16);
    EXPECT_EQ(s.readMemory(firstTable, 3), (std::vector<std::uint8_t>{1, 2, 3}));

    const auto *lib = s.findAreaByType(3);
    EXPECT_EQ(tagAt(s, lib->address), "XDRS");
    // The first alloy's name, "X1", sits 0xD0 bytes into the library area.
    EXPECT_EQ(tagAt(s, lib->address + 0xD0, 2), "X1");
}

TEST(Scenario, ReadingsTakeTheirListFields)
{
    auto scenario = parseOk(R"({"readings": [
        {"mode": 3, "stamp": "2006-05-24 09:12:30"},
        {"id": 40, "number": 7, "mode": 12, "stamp": "30 12 09 24 05 00 06 20"},
        {"id": 41, "mode": 1, "body": "0C 00 00 00 01 00 00 00 01 00 00 00"}]})");
    const auto &r = scenario.state.readings;
    ASSERT_EQ(r.size(), 3u);
    // A reading given no id and no number gets 1 for both.
    EXPECT_EQ(r[0].identifier, 1);
    EXPECT_EQ(r[0].number, 1);
    const std::array<std::uint8_t, 8> stamp = {0x30, 0x12, 0x09, 0x24, 0x05, 0x00, 0x06, 0x20};
    EXPECT_EQ(r[0].stamp, stamp);
    // The date text and the eight hex bytes produce the same stamp, so either form may be written.
    EXPECT_EQ(r[1].stamp, stamp);
    EXPECT_EQ(r[1].number, 7);
    EXPECT_EQ(r[1].modeId, 12);
    EXPECT_EQ(r[2].body.size(), 12u);
    // A reading without a body still gets a non-empty one, while the third reading keeps its 12
    // given bytes.
    EXPECT_FALSE(r[0].body.empty());
}

TEST(Scenario, AreasCanBeMovedAddedRemovedAndFilled)
{
    auto scenario = parseOk(R"({"areas": [
        {"type": 5, "address": "0x600000", "present": false, "reportAddress": true},
        {"type": 10, "remove": true},
        {"name": "scratch", "address": "0x700000", "size": 16, "content": {"size": 8, "fill": 0, "set": [{"at": 4, "u32": "0xDEADBEEF"}]}}
    ]})");
    SimState &s = scenario.state;
    // Type 5 keeps its area but moves to 0x600000 and is marked absent, and type 10 is removed.
    EXPECT_EQ(s.findAreaByType(5)->address, 0x600000u);
    EXPECT_FALSE(s.findAreaByType(5)->present);
    EXPECT_EQ(s.findAreaByType(10), nullptr);
    // The 8 content bytes are zero-filled, with 0xDEADBEEF stored little-endian at offset 4. Bytes
    // 8 and 9 lie inside the 16-byte area but past the content, and they read as 0xFF.
    EXPECT_EQ(s.readMemory(0x700000, 10), (std::vector<std::uint8_t>{0, 0, 0, 0, 0xEF, 0xBE, 0xAD, 0xDE, 0xFF, 0xFF}));
}

TEST(Scenario, BadInputGivesAClearMessage)
{
    struct Case {
        const char *text;
        const char *message;   // part of the error
    };
    const Case cases[] = {
        {"", "line 1, column 1: unexpected end"},
        {"{\"generation\": \"5.0\",\n  \"readings\": [}", "line 2, column 16"},
        {"{\"a\": 1, \"a\": 2}", "key \"a\" appears twice"},
        {"[1, 2]", "expected an object"},
        {"{\"generation\": \"6.0\"}", "generation: expected \"3.5\""},
        {"{\"genration\": \"5.0\"}", "genration: unknown key"},
        {"{\"readings\": [{\"mode\": 1}, {\"mod\": 1}]}", "readings[1].mode: missing"},
        {"{\"readings\": [{\"mode\": -1}]}", "readings[0].mode: expected a whole number from 0 to 65535"},
        {"{\"readings\": [{\"mode\": 1.5}]}", "readings[0].mode"},
        {"{\"readings\": [{\"mode\": 1, \"stamp\": \"yesterday\"}]}", "readings[0].stamp"},
        {"{\"readings\": [{\"id\": 4, \"mode\": 1}, {\"id\": 4, \"mode\": 2}]}", "readings[1].id: identifier 4 used twice"},
        {"{\"readings\": [{\"mode\": 1, \"body\": \"0G\"}]}", "readings[0].body: 'G' is not a hexadecimal digit"},
        {"{\"readings\": [{\"mode\": 1, \"body\": \"012\"}]}", "odd number of hexadecimal digits"},
        {"{\"readings\": [{\"mode\": 1, \"body\": {\"size\": 100001}}]}", "readings[0].body.size"},
        {"{\"firmwareTag\": \"VLACX\"}", "firmwareTag: longer than 4"},
        {"{\"generation\": \"4.0\", \"users\": {\"name\": \"x\"}}", "users: this analyzer has no area of type 10"},
        {"{\"userModes\": [{\"mode\": 43}]}", "userModes[0].mode"},
        {"{\"areas\": [{\"name\": \"x\", \"size\": 4}]}", "areas[0]: a new area needs an address"},
        {"{\"areas\": [{\"name\": \"x\", \"address\": \"0xE00000x\"}]}", "areas[0].address"},
        {"{\"areas\": [{\"name\": \"x\", \"address\": \"0x460010\", \"size\": 4}]}", "overlap"},
        {"{\"areas\": [{\"name\": \"x\", \"address\": \"0xFFFFFFF0\", \"size\": 32}]}", "past the top of the address space"},
        {"{\"areas\": [{\"type\": 5, \"content\": {\"size\": 4, \"set\": [{\"at\": 2, \"u32\": 1}]}}]}", "reaches past the end"},
        {"{\"libraries\": [{\"kind\": \"normal\", \"alloys\": [{\"name\": \"A\", \"values\": [1]}]}]}", "values"},
        {"{\"stateBlock\": [1, 2, 3]}", "stateBlock: expected four numbers"},
        {"{\"firmwareParts\": [{\"name\": \"GPU\"}]}", "firmwareParts[0].name"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(parseScenario(c.text, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(Scenario, DeepNestingIsRefusedNotOverflowed)
{
    // With 100000 nested arrays, the parser must stop with a message about the nesting depth
    // instead of recursing down the stack.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    std::string error;
    EXPECT_FALSE(parseJson(deep, &error));
    EXPECT_NE(error.find("nesting deeper"), std::string::npos);
}

TEST(Scenario, FilesLoadAndMissingFilesAreNamed)
{
    TempDir dir;
    const auto path = dir.file("analyzer.json");
    {
        std::ofstream out(path);
        out << "{\"generation\": \"3.5\", \"description\": \"old one\"}";
    }
    std::string error;
    auto scenario = loadScenarioFile(path.string(), &error);
    ASSERT_TRUE(scenario) << error;
    EXPECT_EQ(scenario->state.generation, AnalyzerGeneration::V3_5);
    EXPECT_EQ(scenario->description, "old one");

    EXPECT_FALSE(loadScenarioFile(dir.file("missing.json").string(), &error));
    // The error for a file that cannot be opened names that file.
    EXPECT_NE(error.find("missing.json"), std::string::npos);

    {
        // Reopening the path truncates it, so the file now holds only the bad scenario.
        std::ofstream out(path);
        out << "{\"readings\": 5}";
    }
    EXPECT_FALSE(loadScenarioFile(path.string(), &error));
    // Errors from a file put the file name ahead of the key path.
    EXPECT_NE(error.find("analyzer.json: readings: expected an array"), std::string::npos) << error;
}

TEST(Scenario, TheExampleScenariosStayValid)
{
    std::size_t files = 0;
    // Entries in the example directory without the .json extension are skipped, and each remaining
    // one must load and carry readings.
    for (const auto &entry : std::filesystem::directory_iterator(ANALYZER_SIM_TESTDATA)) {
        if (entry.path().extension() != ".json")
            continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        std::string error;
        auto scenario = loadScenarioFile(entry.path().string(), &error);
        ASSERT_TRUE(scenario) << error;
        EXPECT_FALSE(scenario->state.readings.empty());
    }
    // At least three examples must be found, so an empty or wrong directory fails as well.
    EXPECT_GE(files, 3u);

    std::string error;
    auto demo = loadScenarioFile(std::string(ANALYZER_SIM_TESTDATA) + "/demo-5.0.json", &error);
    ASSERT_TRUE(demo) << error;
    std::set<std::uint16_t> modes;
    for (const auto &reading : demo->state.readings)
        modes.insert(reading.modeId);
    EXPECT_GE(demo->state.readings.size(), 5u);
    // The demo must carry at least five readings across at least four different modes, counted
    // through the set of mode ids.
    EXPECT_GE(modes.size(), 4u);
}
