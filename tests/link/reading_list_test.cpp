/*
 * Tests the reading-list parser on its two layouts, the firmware check that picks a layout, and
 * the analyzer-info size and version-text helpers. The helpers build payloads byte by byte with
 * ByteWriter. The newer form is a count, a list word, a zero byte, then three 16-bit fields and an
 * eight-byte stamp per entry, then the blocks. The older struct-memory form is a count, a list
 * word and three 16-bit fields per entry, followed by a block region cut or padded to a chosen
 * length. The tests check the decoded fields, check that refusals leave the reply empty, and check
 * which form each firmware tag and version selects.
 */
#include "link/reading_list.h"

#include "common/byte_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The three 16-bit fields of one list entry, written in this order.
struct Entry {
    std::uint16_t identifier;
    std::uint16_t number;
    std::uint16_t mode;
};

// Appended after every entry in the newer form only; the parsed stamp is compared against it
// whole.
const std::array<std::uint8_t, 8> kStamp = {0x30, 0x12, 0x09, 0x24, 0x05, 0x00, 0x06, 0x20};

// Writes the info block, with the serial copied to its start, then the version text padded to
// kListVersionTextSize, then four floats that the parser returns as the state block.
void writeBlocks(ByteWriter &w, const std::string &serial, const std::string &version)
{
    std::vector<std::uint8_t> info(ANALYZER_INFO::kListSize, 0);
    std::copy(serial.begin(), serial.end(), info.begin());
    info[32] = 0x21; // detector bits
    // A nonzero last byte, read back as bytes[299], shows that the info block was carried to its
    // far end.
    info[299] = 0x7E;
    w.bytes(info);
    w.fixedText(version, kListVersionTextSize);
    w.f32(31.5f);
    w.f32(-20.0f);
    w.f32(40.0f);
    w.f32(0.05f);
}

// The count is written apart from the entries, so a test can claim more entries than follow. With
// blocks false the payload ends after the entries, which the parser refuses.
std::vector<std::uint8_t> readingListPayload(std::uint16_t count, const std::vector<Entry> &entries,
                                             bool blocks = true)
{
    ByteWriter w;
    w.u16(count);
    w.u16(0xBEEF);
    // A single zero byte between the header and the first entry.
    w.u8(0);
    for (const auto &e : entries) {
        w.u16(e.identifier);
        w.u16(e.number);
        w.u16(e.mode);
        w.bytes(kStamp);
    }
    if (blocks)
        writeBlocks(w, "SN-4711", "5.00");
    return w.take();
}

// blockBytes sets how much of the block region survives: 0 leaves none and gives an unset
// reply.blocks, 331 parses, and 100 is refused as cut short.
std::vector<std::uint8_t> structListPayload(std::uint16_t count, const std::vector<Entry> &entries,
                                            std::size_t blockBytes)
{
    ByteWriter w;
    w.u16(count);
    w.u16(7);
    for (const auto &e : entries) {
        w.u16(e.identifier);
        w.u16(e.number);
        w.u16(e.mode);
    }
    ByteWriter blocks;
    writeBlocks(blocks, "OLD-1", "3.50");
    auto b = blocks.take();
    // resize truncates the region, or pads it with zeros when blockBytes is longer.
    b.resize(blockBytes);
    w.bytes(b);
    return w.take();
}

} // namespace

TEST(ReadingList, ParsesNewerListWithStampsAndBlocks)
{
    const auto payload = readingListPayload(2, {{10, 101, 13}, {11, 102, 39}});
    ReadingListReply reply;
    ASSERT_EQ(ParseReadingList(ReadingListForm::ReadingList, payload, reply), ReadingListStatus::Ok);
    EXPECT_EQ(reply.count, 2);
    EXPECT_EQ(reply.listWord, 0xBEEF);
    ASSERT_EQ(reply.entries.size(), 2u);
    EXPECT_EQ(reply.entries[1].identifier, 11);
    EXPECT_EQ(reply.entries[1].readingNumber, 102);
    EXPECT_EQ(reply.entries[1].modeId, 39);
    ASSERT_TRUE(reply.entries[0].stamp);
    EXPECT_EQ(*reply.entries[0].stamp, kStamp);
    EXPECT_TRUE(reply.hasReadingNumbers);
    ASSERT_TRUE(reply.blocks);
    EXPECT_EQ(reply.blocks->info.SerialNumber(), "SN-4711");
    EXPECT_EQ(reply.blocks->info.DetectorTypeBits(), 0x21u);
    EXPECT_EQ(reply.blocks->info.bytes[299], 0x7E);
    EXPECT_FLOAT_EQ(AnalyzerVersionFromText(reply.blocks->versionText), 5.0f);
    // Byte 0 is 0x00 and byte 3 is 0x41, so the first float is stored lowest byte first.
    EXPECT_EQ(reply.blocks->stateBlock[0], 0x00); // 31.5f = 0x41FC0000
    EXPECT_EQ(reply.blocks->stateBlock[3], 0x41);
}

// Every case must return CountDoesNotFit with no entries and no blocks. "Shorter than the count"
// is a single byte, which cannot hold the 16-bit count.
TEST(ReadingList, RefusesCountsThatDoNotFitTheReply)
{
    struct Case {
        const char *name;
        ReadingListForm form;
        std::vector<std::uint8_t> payload;
    };
    const std::vector<Case> cases = {
        {"count larger than the entries", ReadingListForm::ReadingList,
         readingListPayload(3, {{1, 1, 13}, {2, 2, 13}})},
        {"huge count", ReadingListForm::ReadingList, readingListPayload(0xFFFF, {{1, 1, 13}})},
        {"blocks missing", ReadingListForm::ReadingList, readingListPayload(1, {{1, 1, 13}}, false)},
        {"shorter than the count", ReadingListForm::ReadingList, {0x01}},
        {"empty", ReadingListForm::StructMemory, {}},
        {"struct count larger than the entries", ReadingListForm::StructMemory,
         structListPayload(4, {{1, 1, 13}, {2, 2, 13}}, 0)},
        {"struct blocks cut short", ReadingListForm::StructMemory,
         structListPayload(1, {{1, 1, 13}}, 100)},
    };
    for (const auto &c : cases) {
        ReadingListReply reply;
        reply.count = 99;
        EXPECT_EQ(ParseReadingList(c.form, c.payload, reply), ReadingListStatus::CountDoesNotFit) << c.name;
        EXPECT_TRUE(reply.entries.empty()) << c.name;
        EXPECT_FALSE(reply.blocks) << c.name;
    }
}

TEST(ReadingList, OlderListWithAndWithoutBlocksAndNumbers)
{
    ReadingListReply reply;
    ASSERT_EQ(ParseReadingList(ReadingListForm::StructMemory,
                               structListPayload(2, {{5, 0, 13}, {6, 9, 6}}, 0), reply),
              ReadingListStatus::Ok);
    EXPECT_EQ(reply.entries.size(), 2u);
    EXPECT_FALSE(reply.entries[0].stamp);
    EXPECT_FALSE(reply.hasReadingNumbers); // the first entry decides
    EXPECT_FALSE(reply.blocks);
    EXPECT_EQ(reply.listWord, 7);

    // The same reply is reused: one entry with number 17 now turns hasReadingNumbers on, and 331
    // block bytes produce blocks.
    ASSERT_EQ(ParseReadingList(ReadingListForm::StructMemory,
                               structListPayload(1, {{5, 17, 13}}, 331), reply),
              ReadingListStatus::Ok);
    EXPECT_TRUE(reply.hasReadingNumbers);
    ASSERT_TRUE(reply.blocks);
    EXPECT_EQ(reply.blocks->info.SerialNumber(), "OLD-1");
    EXPECT_FLOAT_EQ(AnalyzerVersionFromText(reply.blocks->versionText), 3.5f);

    // A zero count with no block bytes is accepted and clears the entries left by the previous
    // parse.
    ASSERT_EQ(ParseReadingList(ReadingListForm::StructMemory, structListPayload(0, {}, 0), reply),
              ReadingListStatus::Ok);
    EXPECT_TRUE(reply.entries.empty());
}

// Eight bytes form a four-byte tag followed by version text. The VLAC tag selects StructMemory
// below 4.00 and for "4.0 ", while any other tag selects ReadingList whatever its version. Seven
// bytes are refused.
TEST(ReadingList, FirmwareTagAndVersionChooseTheListCommand)
{
    struct Case {
        std::string bytes;
        ReadingListForm expected;
    };
    const std::vector<Case> cases = {
        {"VLAC3.50", ReadingListForm::StructMemory},
        {"VLAC4.00", ReadingListForm::ReadingList},
        {"VLAC4.0 ", ReadingListForm::StructMemory},
        {"XRF15.00", ReadingListForm::ReadingList},
        {std::string("\xFF\xFF\xFF\xFF" "3.50"), ReadingListForm::ReadingList},
    };
    for (const auto &c : cases) {
        const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        const auto info = ParseFirmwareInfo(bytes);
        ASSERT_TRUE(info) << c.bytes;
        EXPECT_EQ(ChooseReadingListForm(*info), c.expected) << c.bytes;
    }
    EXPECT_FALSE(ParseFirmwareInfo(std::vector<std::uint8_t>(7, 'V')));
}

// The info size is 300 from version 5.0 up and 100 below it. An all-zero version text reads as 0.
// A 15-character text without a terminator still yields its leading number, 4.10.
TEST(ReadingList, AnalyzerInfoSizeAndVersionText)
{
    EXPECT_EQ(ANALYZER_INFO::GetSize(5.0f), 300);
    EXPECT_EQ(ANALYZER_INFO::GetSize(6.2f), 300);
    EXPECT_EQ(ANALYZER_INFO::GetSize(4.99f), 100);
    EXPECT_EQ(ANALYZER_INFO::GetSize(0.0f), 100);

    AnalyzerVersionText text{};
    EXPECT_FLOAT_EQ(AnalyzerVersionFromText(text), 0.0f);
    const std::string noNul = "4.10A2.00B1.00C"; // 15 characters, no terminator
    std::copy(noNul.begin(), noNul.end(), text.begin());
    EXPECT_FLOAT_EQ(AnalyzerVersionFromText(text), 4.1f);
}
