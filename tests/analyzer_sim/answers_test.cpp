// The simulator over a real pseudo-terminal: each family of answers, for the analyzer
// generations that differ in it.

#include "sim_client.h"

#include "analyzer_sim/sim_frame.h"
#include "common/scripted_prompter.h"
#include "link/reading_list.h"
#include "link/remote_command.h"
#include "link/serial_transport.h"

#include <gtest/gtest.h>


namespace {

// Parse failures and start failures are recorded with EXPECT rather than ASSERT, because gtest's
// ASSERT macros can only return from functions returning void. The helper therefore always hands
// back a simulator object, and the test's later checks report what went wrong.
std::unique_ptr<AnalyzerSim> startSim(const std::string &scenarioText)
{
    std::string error;
    auto scenario = parseScenario(scenarioText, &error);
    EXPECT_TRUE(scenario) << error;
    // A scenario that failed to parse falls back to a default-constructed SimScenario, so the
    // dereference never touches an empty optional.
    auto sim = std::make_unique<AnalyzerSim>(scenario ? std::move(*scenario) : SimScenario{});
    EXPECT_TRUE(sim->start(&error)) << error;
    return sim;
}

// Pairs a started simulator with a client attached to it. Members initialize in declaration order,
// so sim must stay declared before client: the client's constructor dereferences sim, and swapping
// the two fields would dereference a null pointer.
struct Rig {
    explicit Rig(const std::string &scenario) : sim(startSim(scenario)), client(*sim) {}
    // Every reply is checked for being well formed and for echoing the request's command byte
    // before the caller sees the parsed status and payload.
    ParsedReply ask(std::uint8_t command, std::vector<std::uint8_t> params = {})
    {
        const auto reply = splitReply(client.exchange(requestFrame(command, params)));
        EXPECT_TRUE(reply.wellFormed);
        EXPECT_EQ(reply.command, command);
        return reply;
    }
    // The request parameters are the address and the count, each encoded with le32. The reply
    // payload repeats both values at offsets 0 and 4, and the data follows from offset 8. The min
    // keeps begin()+8 from running past end() when a refused read brings a shorter payload.
    std::vector<std::uint8_t> readMemory(std::uint32_t address, std::uint32_t count)
    {
        const auto reply = ask(R_READ_MEMORY, concat({le32(address), le32(count)}));
        EXPECT_EQ(reply.status, R_SUCCESS);
        EXPECT_EQ(u32At(reply.payload, 0), address);
        EXPECT_EQ(u32At(reply.payload, 4), count);
        // For example, readMemory(0x10, 3) against a well-formed reply returns payload bytes
        // 8..10.
        return std::vector<std::uint8_t>(reply.payload.begin() + std::min<std::size_t>(8, reply.payload.size()), reply.payload.end());
    }
    // The parameters are one sub-command byte, then the le32 address, then any data. The raw size
    // is checked before parsing, because every R_REPROGRAM answer, success or failure, carries no
    // payload. Only the status byte is returned.
    std::uint8_t reprogram(std::uint8_t sub, std::uint32_t address, std::vector<std::uint8_t> data = {})
    {
        const auto raw = client.exchange(requestFrame(R_REPROGRAM, concat({{sub}, le32(address), data})));
        EXPECT_EQ(raw.size(), 10u) << "R_REPROGRAM replies are 10 bytes";
        return splitReply(raw).status;
    }
    // Returns the note of the newest log entry, which is the one the simulator wrote for the reply
    // just received. With an empty log it returns an empty string, so find() then reports npos.
    std::string lastNote()
    {
        const auto log = sim->log();
        return log.empty() ? std::string() : log.back().note;
    }
    std::unique_ptr<AnalyzerSim> sim;
    SimClient client;
};

// Copies the characters without a terminating zero, so text("CRAB") is exactly four bytes.
std::vector<std::uint8_t> text(const std::string &s) { return {s.begin(), s.end()}; }

} // namespace

TEST(SimAnswers, ConnectionStatusIsEighteenBytesWithTheDeviceStatus)
{
    Rig ready("{}");
    // The third argument to requestFrame is the sequence byte. The 18 bytes are the 7-byte reply
    // head, two 32-bit status words, a 2-byte checksum and the end byte.
    const auto raw = ready.client.exchange(requestFrame(R_CONNECTION_STATUS, {}, 0x37));
    ASSERT_EQ(raw.size(), 18u);
    EXPECT_EQ(raw[5], 0x37) << "the sequence byte is echoed";
    const auto reply = splitReply(raw);
    EXPECT_EQ(reply.status, R_SUCCESS);
    EXPECT_EQ(u32At(reply.payload, 0), 0u);

    // deviceStatus lands in the first payload word and deviceStatus2 in the second, as the two
    // checks below show.
    Rig busy("{\"deviceStatus\": 1, \"deviceStatus2\": 9}");
    const auto notReady = busy.ask(R_CONNECTION_STATUS);
    EXPECT_EQ(u32At(notReady.payload, 0), 1u);
    EXPECT_EQ(u32At(notReady.payload, 4), 9u);
}

TEST(SimAnswers, MemoryReadsGiveTheFirmwareTagPerGeneration)
{
    for (auto [generation, expected] : {std::pair{"3.5", "VLAC3.50"}, {"4.0", "VLAC4.00"}, {"5.0", "VNXT5.00"}}) {
        SCOPED_TRACE(generation);
        Rig rig(std::string("{\"generation\": \"") + generation + "\"}");
        // The firmware tag is 8 bytes read from kFirmwareTagAddress, and its text differs with the
        // scenario's generation.
        const auto bytes = rig.readMemory(kFirmwareTagAddress, 8);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    }
}

TEST(SimAnswers, MemoryReadLimitsAndUnmappedBytes)
{
    Rig rig("{}");
    // Exactly the limit is one read; bytes outside every area read as erased flash.
    const auto big = rig.readMemory(0x10, kMaxDataSize);
    EXPECT_EQ(big.size(), kMaxDataSize);
    EXPECT_EQ(big[0], 0xFF);
    EXPECT_NE(rig.lastNote().find("unmapped"), std::string::npos);

    // Uses ask rather than readMemory, because readMemory would also expect R_SUCCESS and the
    // echoed address and count.
    const auto over = rig.ask(R_READ_MEMORY, concat({le32(0), le32(kMaxDataSize + 1)}));
    EXPECT_EQ(over.status, R_FAIL);
    EXPECT_NE(rig.lastNote().find("more than 100000"), std::string::npos);
}

TEST(SimAnswers, AreaAddressesOnlyFromNewerAnalyzers)
{
    // Area type 4 is marked absent but still reports an address, and area type 9 is removed
    // altogether. The single parameter byte of R_GET_LIBRARY_ADDRESS is the area type.
    Rig newer(R"({"areas": [{"type": 4, "present": false, "reportAddress": true}, {"type": 9, "remove": true}]})");
    const auto users = newer.client.exchange(requestFrame(R_GET_LIBRARY_ADDRESS, {10}));
    // The 19 bytes are the 7-byte head, a 9-byte payload and the 3-byte trailer. Payload byte 0 is
    // the area status (0 here) and the address follows at payload offset 1.
    ASSERT_EQ(users.size(), 19u);
    auto reply = splitReply(users);
    EXPECT_EQ(reply.status, R_SUCCESS);
    EXPECT_EQ(reply.payload[0], 0);
    EXPECT_EQ(u32At(reply.payload, 1), 0x4C0000u);

    reply = newer.ask(R_GET_LIBRARY_ADDRESS, {4});
    EXPECT_EQ(reply.payload[0], 1) << "absent area";
    EXPECT_EQ(u32At(reply.payload, 1), 0x500000u) << "with the address the scenario leaves in the reply";
    // A removed area answers with status 1 and address 0, unlike the absent one, which keeps its
    // address.
    reply = newer.ask(R_GET_LIBRARY_ADDRESS, {9});
    EXPECT_EQ(reply.payload[0], 1);
    EXPECT_EQ(u32At(reply.payload, 1), 0u);

    // A 4.0 analyzer does not know the command: the 10-byte failure marks it.
    Rig older("{\"generation\": \"4.0\"}");
    const auto raw = older.client.exchange(requestFrame(R_GET_LIBRARY_ADDRESS, {1}));
    ASSERT_EQ(raw.size(), 10u);
    EXPECT_EQ(splitReply(raw).status, R_FAIL);
}

TEST(SimAnswers, ReadingListInBothForms)
{
    // The stamps supply the BCD checks below. In "09:12:30", 30 seconds becomes 0x30, and in year
    // 2024 the century 20 becomes 0x20.
    const std::string readings = R"("readings": [
        {"id": 5, "number": 101, "mode": 3, "stamp": "2024-05-06 09:12:30"},
        {"id": 6, "number": 102, "mode": 12, "stamp": "2024-05-07 10:00:00"}])";
    Rig newer("{\"generation\": \"5.0\", \"serialNumber\": \"XR-9\", \"listWord\": 7, " + readings + "}");
    auto list = newer.ask(R_READING_LIST);
    // The list is a 5-byte head, then one 14-byte entry per reading, then a 300-byte block
    // starting with the serial number, then 15 bytes starting with the version text, then 16 more
    // bytes.
    ASSERT_EQ(list.payload.size(), 5u + 14 * 2 + 300 + 15 + 16);
    EXPECT_EQ(u16At(list.payload, 0), 2);
    EXPECT_EQ(u16At(list.payload, 2), 7);
    // Entry 0 starts at payload offset 5: identifier at 5, number at 7, mode at 9, then the 8
    // stamp bytes at 11..18, running from seconds up to century. Entry 1 therefore starts at 5 +
    // 14.
    EXPECT_EQ(u16At(list.payload, 5), 5);
    EXPECT_EQ(u16At(list.payload, 7), 101);
    EXPECT_EQ(u16At(list.payload, 9), 3);
    EXPECT_EQ(list.payload[11], 0x30);   // seconds, BCD
    EXPECT_EQ(list.payload[18], 0x20);   // century
    EXPECT_EQ(u16At(list.payload, 5 + 14), 6);
    // The serial number is read as a zero-terminated string at the start of the 300-byte block,
    // which begins right after the two entries (5 + 28).
    EXPECT_STREQ(reinterpret_cast<const char *>(&list.payload[5 + 28]), "XR-9");
    EXPECT_EQ(std::string(list.payload.begin() + 5 + 28 + 300, list.payload.begin() + 5 + 28 + 304), "5.00");

    Rig old("{\"generation\": \"3.5\", " + readings + "}");
    EXPECT_EQ(old.ask(R_READING_LIST).status, R_FAIL) << "a 3.5 analyzer lists with R_STRUCT_MEMORY only";
    auto shortList = old.ask(R_STRUCT_MEMORY);
    // The R_STRUCT_MEMORY form has a 4-byte head and 6-byte entries holding only identifier,
    // number and mode, followed by 331 bytes of blocks.
    ASSERT_EQ(shortList.payload.size(), 4u + 6 * 2 + 331);
    EXPECT_EQ(u16At(shortList.payload, 4), 5);
    EXPECT_EQ(u16At(shortList.payload, 6), 101);
    EXPECT_EQ(u16At(shortList.payload, 8), 3);

    // Without the blocks the entries are followed directly by the checksum and end byte.
    Rig bare("{\"generation\": \"3.5\", \"structListCarriesInfo\": false, " + readings + "}");
    const auto raw = bare.client.exchange(requestFrame(R_STRUCT_MEMORY));
    // 7 head bytes, 4 list-head bytes, two 6-byte entries, the 2 checksum bytes and the end byte.
    // The end byte's index is therefore 7 + 4 + 12 + 2.
    ASSERT_EQ(raw.size(), 7u + 4 + 12 + 3);
    EXPECT_EQ(raw[7 + 4 + 12 + 2], R_END_COMMAND);
}

TEST(SimAnswers, ReadingBodiesAsStored)
{
    // The body is given as hex and returned byte for byte. Its first 32-bit word, 0x10, equals the
    // body's own length of 16 bytes.
    Rig rig(R"({"readings": [{"id": 9, "mode": 1, "body": "10 00 00 00 09 00 00 00 01 00 00 00 AA BB CC DD"}]})");
    const auto reply = rig.ask(R_READ_STRUCTURE, le32(9));
    EXPECT_EQ(reply.status, R_SUCCESS);
    EXPECT_EQ(reply.payload, (std::vector<std::uint8_t>{0x10, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD}));

    EXPECT_EQ(rig.ask(R_READ_STRUCTURE, le32(10)).status, R_FAIL);
    EXPECT_NE(rig.lastNote().find("no reading with identifier 10"), std::string::npos);
    // 0x10009 is refused rather than cut to 16 bits. Cut, it would match reading 9.
    EXPECT_EQ(rig.ask(R_READ_STRUCTURE, le32(0x10009)).status, R_FAIL) << "identifiers are 16-bit";
}

TEST(SimAnswers, DataFieldImageUploadAndReadBack)
{
    Rig rig("{}");
    // This is the address of area type 5, as StateIsReachableUnderTheLock confirms.
    const std::uint32_t base = 0x460000;
    auto header = text("CRAB");
    // The erase carries a 100-byte head that starts with the "CRAB" tag. The head is stored as
    // well, because the read-back finds "CRAB" at base.
    header.resize(100, 0);
    header[8] = 1;
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_ERASE, base, header), R_SUCCESS);
    // Read as a little-endian 32-bit value, the second four bytes are 0x46006C, which is base +
    // 108, where the following write puts the record.
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_WRITE, base + 100, {1, 0, 0, 0, 0x6C, 0, 0x46, 0}), R_SUCCESS);
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_WRITE, base + 108, text("mode record")), R_SUCCESS);
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_FINISH, base), R_SUCCESS);

    // 119 = 108 + the 11 bytes of "mode record", so the image ends exactly at the last written
    // byte.
    const auto image = rig.readMemory(base, 119);
    EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "CRAB");
    EXPECT_EQ(std::string(image.begin() + 108, image.end()), "mode record");
    EXPECT_EQ(rig.readMemory(base + 119, 1)[0], 0xFF) << "the erase cleared the rest of the area";
}

TEST(SimAnswers, ReprogrammingIsStrictAboutItsSequence)
{
    Rig rig("{}");
    const std::uint32_t base = 0x460000;
    struct Step {
        std::uint8_t sub;
        std::uint32_t address;
        std::vector<std::uint8_t> data;
        std::uint8_t status;
        const char *note;
    };
    auto crab = text("CRAB");
    // The steps run in order against one simulator, so each outcome depends on the steps before
    // it. The first two fail before any erase. The erase at step six succeeds, so later steps fail
    // for their own reasons.
    const Step steps[] = {
        {R_REPROGRAM_WRITE, base, {1}, R_FAIL, "write without an erase"},
        {R_REPROGRAM_FINISH, base, {}, R_FAIL, "finish without an erase"},
        {R_REPROGRAM_ERASE, base, text("ABCD"), R_FAIL, "names no area"},
        {R_REPROGRAM_ERASE, base + 4, crab, R_FAIL, "belongs to data fields"},
        {R_REPROGRAM_ERASE, base, {0x43}, R_FAIL, "without a head tag"},
        {R_REPROGRAM_ERASE, base, crab, R_SUCCESS, "erased data fields"},
        {R_REPROGRAM_WRITE, base + 0x20000 - 2, {1, 2, 3}, R_FAIL, "outside data fields"},
        {R_REPROGRAM_WRITE, 0x480000, {1}, R_FAIL, "outside data fields"},
        {R_REPROGRAM_FINISH, base, {1}, R_FAIL, "finish carries 1 data bytes"},
        {0x99, base, {}, R_FAIL, "unknown R_REPROGRAM sub-command"},
        {R_REPROGRAM_FINISH, base + 8, {}, R_FAIL, "finish at 0x460008"},
    };
    // The note is matched as a substring of the simulator's last note, so each step also proves
    // why it was refused, not only that it was.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.note);
        EXPECT_EQ(rig.reprogram(step.sub, step.address, step.data), step.status);
        EXPECT_NE(rig.lastNote().find(step.note), std::string::npos) << rig.lastNote();
    }
}

TEST(SimAnswers, UserModeWrittenAtAddressZeroReadsBack)
{
    // The user-mode erase names its area only by the head's tag; the write lands at the
    // area address + 48, and R_READ_USERMODE returns head and body with the length.
    Rig rig("{\"generation\": \"4.0\"}");
    // Head byte 12 carries 41, the identifier the read-back asks for below.
    std::vector<std::uint8_t> head = text("V3MU");
    head.resize(48, 0);
    head[12] = 41;
    head[14] = 1;
    // The erase is sent to address 0, and the simulator places it by the "V3MU" tag alone.
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_ERASE, 0, head), R_SUCCESS);
    const std::vector<std::uint8_t> equation = {8, 0, 26, 0, 'F', 'e', 0, 0, 4, 0, 'F', 'e', ' ', ' '};
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_WRITE, 0xEE0000 + 48, equation), R_SUCCESS);
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_FINISH, 0xEE0000), R_SUCCESS);

    // This reply is 19 bytes plus data: the 7-byte head, a byte at 7, the area address at 8, the
    // length at 12, data from 16, and the 3-byte trailer. With the 48-byte head and 14-byte body
    // that is 81 bytes, with a length field of 62.
    const auto raw = rig.client.exchange(requestFrame(R_READ_USERMODE, {41}));
    const auto reply = splitReply(raw);
    ASSERT_TRUE(reply.wellFormed);
    EXPECT_EQ(raw.size(), 19u + 48 + equation.size());
    EXPECT_EQ(u32At(raw, 8), 0xEE0000u);
    EXPECT_EQ(u32At(raw, 12), 48u + equation.size());
    EXPECT_EQ(std::string(raw.begin() + 16, raw.begin() + 20), "V3MU");
    EXPECT_TRUE(std::equal(equation.begin(), equation.end(), raw.begin() + 16 + 48));

    // An empty area answers with a length of 0; ids outside 39..42 fail.
    const auto empty = rig.client.exchange(requestFrame(R_READ_USERMODE, {39}));
    EXPECT_EQ(u32At(empty, 12), 0u);
    EXPECT_EQ(rig.ask(R_READ_USERMODE, {43}).status, R_FAIL);
}

TEST(SimAnswers, LibraryUploadToAFourZeroAnalyzer)
{
    Rig rig("{\"generation\": \"4.0\"}");
    std::vector<std::uint8_t> head = text("WDRG4.00");
    head.resize(231, 0);
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_ERASE, 0, head), R_SUCCESS);
    // 23 * 216 = 4968 bytes of 0x11 written from 0x1000CE, so the last one sits at 0x1000CE +
    // 4967, which is the byte checked below.
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_WRITE, 0x1000CE, std::vector<std::uint8_t>(23 * 216, 0x11)), R_SUCCESS);
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_FINISH, 0), R_SUCCESS);
    const auto tag = rig.readMemory(0x100000, 4);
    EXPECT_EQ(std::string(tag.begin(), tag.end()), "WDRG");
    EXPECT_EQ(rig.readMemory(0x1000CE + 23 * 216 - 1, 1)[0], 0x11);

    // The 5.0 tag belongs to no area of a 4.0 analyzer.
    head[0] = 'X';
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_ERASE, 0, head), R_FAIL);
}

TEST(SimAnswers, FirmwarePartsAreProgrammedWithinTheirRange)
{
    Rig rig(R"({"firmwareParts": [{"name": "FPGA", "lowest": "0x1000", "highest": "0x1FFF"}]})");
    // The erase carries the part tag, a 4-byte field, and the lowest and highest addresses of the
    // erased range. The range here is 0x1000..0x1009, inclusive and 10 bytes long.
    std::vector<std::uint8_t> erase = concat({text("VGPF"), text("1.23"), le32(0x1000), le32(0x1009)});
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_ERASE, 0, erase), R_SUCCESS);
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_WRITE, 0x1000, {1, 2, 3, 4, 5}), R_SUCCESS);
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_WRITE, 0x1005, {6, 7, 8, 9, 10}), R_SUCCESS);
    // 0x1008 + 3 bytes would reach 0x100A, one past the highest erased address. The two earlier
    // writes exactly fill 0x1000..0x1009.
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_WRITE, 0x1008, {11, 12, 13}), R_FAIL) << "past the erased range";
    // The finish's address word is stored as the part's finish value rather than used as an
    // address.
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_FINISH, 0xABCD), R_SUCCESS);
    rig.sim->withState([](SimState &s) {
        const SimFirmwarePart &fpga = s.firmware[2];
        EXPECT_EQ(fpga.name, "FPGA");
        EXPECT_TRUE(fpga.finished);
        EXPECT_EQ(fpga.finishValue, 0xABCDu);
        EXPECT_EQ(std::string(fpga.field.begin(), fpga.field.end()), "1.23");
        EXPECT_EQ(fpga.image, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    });
    // The analyzer tells what it was programmed with once the finish is answered.
    EXPECT_EQ(rig.lastNote(), "FPGA programmed: 10 of 10 bytes written at 0x1000..0x1009, field \"1.23\", "
                              "finish value 0xABCD, byte sum 0x37");

    // A highest address of 0x2000 lies one past the part's 0x1FFF, so the whole erase is refused.
    const auto outside = concat({text("VGPF"), text("1.23"), le32(0x1000), le32(0x2000)});
    EXPECT_EQ(rig.reprogram(R_REPROGRAM_ERASE, 0, outside), R_FAIL);
    EXPECT_NE(rig.lastNote().find("outside FPGA"), std::string::npos);
}

TEST(SimAnswers, AllByteValuesPassTheLineUnchanged)
{
    // Bytes a terminal would take as control characters (XON/XOFF, CR, LF, ^C, DEL) go
    // through the simulator's line in both directions.
    Rig rig(R"({"areas": [{"name": "ram", "address": "0x800000", "size": 256}]})");
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[std::size_t(i)] = std::uint8_t(i);
    // R_WRITE_MEMORY parameters are the address, the count, and then the data.
    const auto written = rig.ask(R_WRITE_MEMORY, concat({le32(0x800000), le32(256), all}));
    EXPECT_EQ(written.status, R_SUCCESS);
    EXPECT_EQ(rig.readMemory(0x800000, 256), all);
}

TEST(SimAnswers, MalformedRequestsAreRefusedAndGarbageSkipped)
{
    Rig rig("{}");
    // A frame with a bad checksum is answered R_FAIL (the analyzer saw a disturbed frame).
    auto frame = requestFrame(R_CONNECTION_STATUS);
    // With no parameters, byte 6 of a request is the first checksum byte, since the request head
    // is 6 bytes. Flipping one bit breaks only the checksum.
    frame[6] ^= 0x40;
    EXPECT_EQ(splitReply(rig.client.exchange(frame)).status, R_FAIL);
    EXPECT_NE(rig.lastNote().find("checksum"), std::string::npos);

    // Parameters of the wrong size, and a command the analyzer does not carry out.
    EXPECT_EQ(rig.ask(R_READ_MEMORY, le32(0)).status, R_FAIL);
    EXPECT_NE(rig.lastNote().find("expected 8"), std::string::npos);
    EXPECT_EQ(rig.ask(R_WRITE_REGISTERS).status, R_FAIL);

    // Noise before a frame, and a frame head that never completes, are skipped; the frame
    // after them is answered.
    const auto good = requestFrame(R_CONNECTION_STATUS);
    const std::vector<std::uint8_t> noise = {0x00, 0x92, 0x13, 0x11, 0x82, 0xFF, 0xFF, 0x00, 0x00};
    // Marks the request count the simulator reaches once the good frame has been handled. collect
    // is given it, so the test reads until that frame's answer and not merely until the noise is
    // consumed.
    const std::size_t target = rig.sim->requestCount() + 1;
    // The five bytes between the noise and the good frame form a head announcing a 64-byte frame.
    // The good frame arrives inside those 64 bytes, so the simulator must resynchronise rather
    // than swallow it.
    rig.client.write(concat({noise, {0x82, 0x40, 0, 0, 0}, good}));
    const auto reply = splitReply(rig.client.collect(target));
    EXPECT_EQ(reply.command, R_CONNECTION_STATUS);
    EXPECT_EQ(reply.status, R_SUCCESS);
    bool skipped = false;
    for (const auto &entry : rig.sim->log())
        skipped = skipped || entry.kind == SimLogEntry::Kind::Garbage;
    EXPECT_TRUE(skipped);
}

TEST(SimAnswers, StateIsReachableUnderTheLock)
{
    Rig rig("{}");
    // withState hands the lambda the live state and returns the lambda's result. Changes made
    // inside it show in the next reply.
    rig.sim->withState([](SimState &s) { s.deviceStatus = 5; });
    EXPECT_EQ(u32At(rig.ask(R_CONNECTION_STATUS).payload, 0), 5u);
    const auto address = rig.sim->withState([](SimState &s) { return s.findAreaByType(5)->address; });
    EXPECT_EQ(address, 0x460000u);
}

TEST(SimAnswers, TheLinksCommandRecordUnderstandsTheReplies)
{
    // The link builds the request and parses the reply into its record, as VDT does.
    Rig rig(R"({"generation": "5.0", "readings": [{"id": 3, "mode": 3}]})");
    ScriptedPrompter prompter;
    // The request frame is built by the link's own record. BuildFrame returns 1 when it succeeds.
    CRemoteCommand cmd;
    cmd.m_cCommand = R_READ_MEMORY;
    cmd.m_nAddress = kFirmwareTagAddress;
    cmd.m_nDataSize = kFirmwareTagAndVersionSize;
    ASSERT_EQ(cmd.BuildFrame(prompter), 1);
    CRemoteCommand reply;
    // parseReply refills the same reply record on each exchange. cmd, by contrast, is reset before
    // each new command so that fields set for an earlier command do not leak into the next frame.
    parseReply(rig.client.exchange(cmd.frame()), reply);
    EXPECT_TRUE(reply.m_bChecksumGood);
    EXPECT_EQ(reply.m_cStatus, R_SUCCESS);
    EXPECT_EQ(reply.m_nAddress, kFirmwareTagAddress);
    ASSERT_EQ(reply.data().size(), 8u);
    EXPECT_EQ(std::string(reply.data().begin(), reply.data().end()), "VNXT5.00");

    cmd = CRemoteCommand();
    cmd.m_cCommand = R_GET_LIBRARY_ADDRESS;
    cmd.m_cAreaType = AREA_USERS;
    ASSERT_EQ(cmd.BuildFrame(prompter), 1);
    parseReply(rig.client.exchange(cmd.frame()), reply);
    // AREA_USERS resolves to the same 0x4C0000 that area type 10 gave in
    // AreaAddressesOnlyFromNewerAnalyzers.
    EXPECT_EQ(reply.m_cAreaStatus, kAreaPresent);
    EXPECT_EQ(reply.m_nAddress, 0x4C0000u);

    cmd = CRemoteCommand();
    cmd.m_cCommand = R_READING_LIST;
    ASSERT_EQ(cmd.BuildFrame(prompter), 1);
    parseReply(rig.client.exchange(cmd.frame()), reply);
    ReadingListReply list;
    ASSERT_EQ(ParseReadingList(ReadingListForm::ReadingList, reply.payload(), list), ReadingListStatus::Ok);
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].identifier, 3);
    ASSERT_TRUE(list.blocks);
    // The scenario names no serial number, so this is the simulator's default.
    EXPECT_EQ(list.blocks->info.SerialNumber(), "SIM-0001");
    EXPECT_FLOAT_EQ(AnalyzerVersionFromText(list.blocks->versionText), 5.0f);

    cmd = CRemoteCommand();
    cmd.m_cCommand = R_READ_STRUCTURE;
    cmd.m_nArgument = 3;
    ASSERT_EQ(cmd.BuildFrame(prompter), 1);
    parseReply(rig.client.exchange(cmd.frame()), reply);
    EXPECT_TRUE(reply.m_bChecksumGood);
    EXPECT_EQ(reply.m_cStatus, R_SUCCESS);
    EXPECT_EQ(u32At(reply.payload(), 0), reply.payload().size()) << "the body's length field";
    // No prompt was raised anywhere in the four exchanges.
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST(SimAnswers, TheLinksTransportOpensTheDeviceAndPassesEveryByte)
{
    Rig rig(R"({"areas": [{"name": "ram", "address": "0x800000", "size": 8}]})");
    auto opened = SerialTransport::open(rig.sim->devicePath(), 115200);
    ASSERT_TRUE(opened.transport) << int(opened.error) << " " << opened.errorCode;
    auto &line = *opened.transport;
    // Each call yields a fresh five-second deadline, so a slow first exchange does not shorten the
    // time left for the second.
    const auto deadline = [] { return LinkClock::now() + std::chrono::seconds(5); };
    // Terminal control characters in the request's data and in the reply.
    const std::vector<std::uint8_t> raw = {0x03, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0x92, 0x00};
    const auto write = requestFrame(R_WRITE_MEMORY, concat({le32(0x800000), le32(8), raw}));
    ASSERT_EQ(line.write(write, deadline()).status, LinkStatus::Ok);
    std::vector<std::uint8_t> reply(10);
    // A write reply is exactly 10 bytes: a head and trailer with no payload.
    ASSERT_EQ(line.read(reply, deadline(), std::chrono::milliseconds(2000)).count, 10u);
    EXPECT_EQ(splitReply(reply).status, R_SUCCESS);

    const auto read = requestFrame(R_READ_MEMORY, concat({le32(0x800000), le32(8)}));
    ASSERT_EQ(line.write(read, deadline()).status, LinkStatus::Ok);
    // 26 = 7 head bytes + 8 for the echoed address and count + 8 data bytes + 3 trailer bytes. The
    // data therefore starts at 15.
    reply.assign(26, 0);
    ASSERT_EQ(line.read(reply, deadline(), std::chrono::milliseconds(2000)).count, 26u);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), reply.begin() + 15));
    line.shutdown();
    EXPECT_EQ(line.close(), 0);
}
