// The data-field file and its archive strings, byte for byte and against damaged files.

#include "readings/vdf_file.h"

#include "common/byte_reader.h"
#include "common/byte_writer.h"
#include "readings/archive_string.h"
#include "readings/vdf_mode_names.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds one field for the tests. Bit 0 of flags sets clearEveryReading, bit 1 sets required and
// bit 2 sets incremental, so 2 gives a required field and 5 a cleared, incremental one. The
// reserved bytes are filled with 0xA0 + index + flags, so each field's reserved bytes differ and a
// round trip that drops or swaps them fails.
std::unique_ptr<VDF_FIELD> field(const std::string &name, std::vector<std::string> entries, std::uint8_t flags = 0)
{
    auto f = std::make_unique<VDF_FIELD>();
    f->name = name;
    f->clearEveryReading = flags & 1;
    f->required = (flags >> 1) & 1;
    f->incremental = (flags >> 2) & 1;
    for (std::size_t i = 0; i < f->reserved.size(); ++i)
        f->reserved[i] = static_cast<std::uint8_t>(0xA0 + i + flags);
    for (auto &text : entries) {
        auto e = std::make_unique<VDF_ENTRY>();
        e->text = text;
        f->entries.push_back(std::move(e));
    }
    return f;
}

// Two modes, one without fields; flags, reserved bytes, a long entry and header bytes
// that the program does not use.
VdfFile sampleFile()
{
    VdfFile file;
    // Bytes 0 to 3 are left alone because writeVdfFile puts the format mark there. Every later
    // byte gets i * 7 truncated to a byte, so header bytes the program never reads must still
    // survive the round trip.
    for (std::size_t i = 4; i < VDF_HEADER_SIZE; ++i)
        file.header.bytes[i] = static_cast<std::uint8_t>(i * 7);
    auto alloy = std::make_unique<VDF_MODE>();
    alloy->name = "Alloy";
    alloy->modeWord = 0x1234;
    // The 300-character entry is over 254, so it needs the 0xFF-prefixed 16-bit length form rather
    // than the one-byte length.
    alloy->fields.push_back(field("Heat", {"H-1", "H-2", std::string(300, 'x')}, 2));
    alloy->fields.push_back(field("Grade", {}, 5));
    auto bulk = std::make_unique<VDF_MODE>();
    bulk->name = "Bulk";
    file.modes.push_back(std::move(alloy));
    file.modes.push_back(std::move(bulk));
    return file;
}

// Sizes are checked with ASSERT so that a mismatch stops the comparison before any index runs past
// the shorter list.
void expectSameModes(const VdfModeList &a, const VdfModeList &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t m = 0; m < a.size(); ++m) {
        EXPECT_EQ(a[m]->name, b[m]->name);
        EXPECT_EQ(a[m]->modeWord, b[m]->modeWord);
        ASSERT_EQ(a[m]->fields.size(), b[m]->fields.size());
        for (std::size_t f = 0; f < a[m]->fields.size(); ++f) {
            const VDF_FIELD &x = *a[m]->fields[f];
            const VDF_FIELD &y = *b[m]->fields[f];
            EXPECT_EQ(x.name, y.name);
            EXPECT_EQ(std::tie(x.clearEveryReading, x.required, x.incremental),
                      std::tie(y.clearEveryReading, y.required, y.incremental));
            EXPECT_EQ(x.reserved, y.reserved);
            ASSERT_EQ(x.entries.size(), y.entries.size());
            for (std::size_t e = 0; e < x.entries.size(); ++e)
                EXPECT_EQ(x.entries[e]->text, y.entries[e]->text);
        }
    }
}

} // namespace

// These cases are the edges of each length form. Lengths 0 to 254 take one byte. 255 becomes 0xFF
// plus a little-endian 16-bit length (FF 00). 65533 is the largest 16-bit length, because 0xFFFE
// is the wide mark and 0xFFFF announces a 32-bit length, so 65534 takes FF FF FF FE FF 00 00.
TEST(ArchiveString, LengthFormsAtTheirBoundaries)
{
    const struct {
        std::size_t length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'q');
        ByteWriter w;
        writeArchiveString(w, text);
        ASSERT_EQ(w.size(), c.prefix.size() + c.length);
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), w.bytes().begin()));
        ByteReader r(w.bytes());
        std::string back;
        // The reader must take exactly the prefix and the text, with nothing left over.
        ASSERT_TRUE(readArchiveString(r, back));
        EXPECT_EQ(back, text);
        EXPECT_EQ(r.remaining(), 0u);
    }
}

TEST(ArchiveString, RefusesLengthsBeyondTheBytesAndTheWideMark)
{
    const Bytes cases[] = {
        {0x05, 'a', 'b'},                              // 5 announced, 2 there
        {0xFF, 0x10},                                  // 16-bit length cut short
        {0xFF, 0xFE, 0xFF, 0x01, 'a'},                 // the wide-character mark
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},    // 2 GB announced
    };
    for (const auto &bytes : cases) {
        ByteReader r(bytes);
        // The text starts as "kept" to prove that a refused read leaves its output untouched.
        std::string text = "kept";
        EXPECT_FALSE(readArchiveString(r, text));
        EXPECT_EQ(text, "kept");
    }
}

TEST(VdfFile, WrittenAndReadBackGivesTheSameModesAndHeader)
{
    VdfFile file = sampleFile();
    const Bytes bytes = writeVdfFile(file);
    // writeVdfFile writes the four-byte format mark and the mode count into the header of the file
    // it is given.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0xC3, 0x75, 0xC8, 0x42}));
    EXPECT_EQ(file.header.modeCount(), 2);

    VdfFile back;
    ASSERT_EQ(readVdfFile(bytes, back), VdfReadStatus::Ok);
    expectSameModes(file.modes, back.modes);
    EXPECT_EQ(back.header.bytes, file.header.bytes);
    // Writing the read-back file must give the same bytes again.
    EXPECT_EQ(writeVdfFile(back), bytes);
}

TEST(VdfFile, LayoutOfAModeWithoutFieldsAndOfAFieldWithALongEntry)
{
    VdfFile file;
    auto user = std::make_unique<VDF_MODE>();
    user->name = "User";
    user->modeWord = 1;
    file.modes.push_back(std::move(user));
    auto paint = std::make_unique<VDF_MODE>();
    paint->name = "Paint";
    paint->fields.push_back(field("Room", {std::string(255, 'r')}));
    file.modes.push_back(std::move(paint));

    ByteWriter expected;
    expected.bytes(file.header.bytes);
    expected.bytes(Bytes{4, 'U', 's', 'e', 'r', 0x01, 0x00, 0x00, 0x00});
    expected.bytes(Bytes{5, 'P', 'a', 'i', 'n', 't', 0x01, 0x00, 0x01, 0x00});
    expected.bytes(Bytes{4, 'R', 'o', 'o', 'm', 0x01, 0x00, 0, 0, 0});
    expected.bytes(file.modes[1]->fields[0]->reserved);
    expected.bytes(Bytes{0xFF, 0xFF, 0x00});
    expected.text(std::string(255, 'r'));
    auto bytes = writeVdfFile(file);
    // The expected header was copied before writeVdfFile ran, so it lacks the mode count and the
    // format mark. The patches add them: the count as a little-endian 16-bit value and the mark at
    // offset 0.
    expected.patchBytes(kVdfModeCountOffset, Bytes{2, 0});
    expected.patchBytes(0, Bytes{0xC3, 0x75, 0xC8, 0x42});
    EXPECT_EQ(bytes, expected.bytes());
}

// Each case checks that the reader keeps the modes it read in full before it met the damage. With
// a count of 65535, both real modes are kept. Cutting the last byte breaks Bulk, so only Alloy is
// kept. An impossible entry count in Alloy's first field keeps nothing.
TEST(VdfFile, DamagedFilesKeepTheirCompleteModes)
{
    VdfFile file = sampleFile();
    const Bytes whole = writeVdfFile(file);
    Bytes withHugeCount = whole;
    withHugeCount[kVdfModeCountOffset] = 0xFF;
    withHugeCount[kVdfModeCountOffset + 1] = 0xFF;
    Bytes secondModeCut(whole.begin(), whole.end() - 1);
    // The first field announces 0xFFFF entries: the first mode cannot be read whole.
    Bytes entriesBeyondData = whole;
    // This is the offset of Heat's entry count. It is the header, then "Alloy" with its length
    // byte (1 + 5), then the mode word (2), then the field count (2), then "Heat" with its length
    // byte (1 + 4).
    const std::size_t heatCount = VDF_HEADER_SIZE + 1 + 5 + 2 + 2 + 1 + 4;
    entriesBeyondData[heatCount] = 0xFF;
    entriesBeyondData[heatCount + 1] = 0xFF;

    const struct {
        const char *what;
        Bytes bytes;
        VdfReadStatus status;
        std::size_t modes;
    } cases[] = {
        {"mode count 65535", withHugeCount, VdfReadStatus::Damaged, 2},
        {"last mode cut short", secondModeCut, VdfReadStatus::Damaged, 1},
        {"entry count beyond the data", entriesBeyondData, VdfReadStatus::Damaged, 0},
        {"header cut short", Bytes(whole.begin(), whole.begin() + 40), VdfReadStatus::Damaged, 0},
        {"no format mark", Bytes(VDF_HEADER_SIZE, 0), VdfReadStatus::NotVdf, 0},
        {"empty file", Bytes(), VdfReadStatus::NotVdf, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        VdfFile read;
        EXPECT_EQ(readVdfFile(c.bytes, read), c.status);
        EXPECT_EQ(read.modes.size(), c.modes);
    }
}

TEST(VdfModeNames, CodesAndTheNamesStillFree)
{
    EXPECT_EQ(GetAnalyzerModeCode("Alloy"), 1);
    EXPECT_EQ(GetAnalyzerModeCode("Super Prec Teach"), 12);
    // The name lookup is case-sensitive, so "alloy" is unknown.
    EXPECT_EQ(GetAnalyzerModeCode("alloy"), kUnknownAnalyzerModeCode);
    EXPECT_EQ(GetAnalyzerModeCode("Soil"), kUnknownAnalyzerModeCode);

    VdfFile file = sampleFile();
    // Alloy and Bulk are taken by the sample file. The free names keep the order of the full list,
    // running from "Paint" to "Super Prec Teach".
    const auto free = AvailableModeNames(file.modes);
    ASSERT_EQ(free.size(), 10u);
    EXPECT_EQ(free.front(), "Paint");
    EXPECT_EQ(free.back(), "Super Prec Teach");
    // Every listed name is added, including Alloy, which is already present. Once all names are
    // used, none is left free.
    for (const char *name : kDataFieldModeNames) {
        auto mode = std::make_unique<VDF_MODE>();
        mode->name = name;
        file.modes.push_back(std::move(mode));
    }
    EXPECT_TRUE(AvailableModeNames(file.modes).empty());
}
