/*
 * Tests the binary library file: a 10-byte tag (four tag letters, four version characters and a
 * 16-bit alloy count), a 4-byte float version, a 196-byte header, a record count, then fixed-size
 * records. Some tests go through CVDTlAlloyLibrary, using StoreFile and OpenLibrary on files in a
 * temporary folder. Others call parseLibraryFile and serializeLibraryFile directly on byte vectors
 * built with ByteWriter. Files written by serializeOldLibraryFile in the older layout are
 * converted on open into a new, unsaved library.
 */
#include "vdtl_fixture.h"

#include "common/byte_writer.h"
#include "vdtl/messages.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Copies n bytes starting at at; the caller keeps at + n within b.
std::vector<std::uint8_t> slice(const std::vector<std::uint8_t> &b, std::size_t at, std::size_t n)
{
    return {b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

// Reads a 16-bit value stored low byte first.
std::uint16_t u16At(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

// Gives every old slot distinct bounds, min = first + i and max = first + 100 + i, so a test can
// tell which old slot landed where; the fixed reserved, sources and last values show that those
// fields are carried over.
OLD_ALLOY_RECORD oldRecord(const std::string &name, int first)
{
    OLD_ALLOY_RECORD o;
    setFixedFieldText(o.name, name);
    for (int i = 0; i < kOldElementSlots; ++i)
        o.elements[static_cast<std::size_t>(i)] = {static_cast<std::int16_t>(first + i), static_cast<std::int16_t>(first + 100 + i)};
    o.reserved = 7;
    o.sources = 5;
    o.last = 9;
    return o;
}
} // namespace

TEST(LibraryFile, NewNormalLibrarySavedAtOnceIs212Bytes)
{
    TempDir dir;
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::Normal, "fresh.alb");
    const auto path = dir.file("fresh.alb").string();
    ASSERT_TRUE(set.StoreFile(path));
    EXPECT_FALSE(set.IsModified());

    const auto b = readFileBytes(path);
    // 212 = 10 tag bytes + 4 version bytes + 196 header bytes + 2 count bytes, and no records.
    ASSERT_EQ(b.size(), 212u);
    EXPECT_EQ(textOf(slice(b, 0, 8)), "WDRG4.00");
    EXPECT_EQ(u16At(b, 8), 0);
    EXPECT_EQ(slice(b, 10, 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    // The header begins with its name field at offset 14, right after the tag and the version.
    EXPECT_EQ(textOf(slice(b, 14, 10)), std::string("fresh.alb\0", 10));
    EXPECT_EQ(u16At(b, 14 + 32), 1);   // the working header's alloy count
    // The element count follows the alloy count. A new library has 32 slots, and their symbols
    // start at 14 + 36, four bytes each.
    EXPECT_EQ(u16At(b, 14 + 34), 32);
    EXPECT_EQ(textOf(slice(b, 14 + 36, 8)), std::string("Ti\0\0V\0\0\0", 8));
    // Slot 24, the first past the named ones, holds two blanks.
    EXPECT_EQ(textOf(slice(b, 14 + 36 + 24 * 4, 4)), std::string("  \0\0", 4));
    EXPECT_EQ(b[14 + 164], 22);
    EXPECT_EQ(b[14 + 164 + 23], 51);
    EXPECT_EQ(b[14 + 164 + 24], 0);
    // The record count at 210 is 0, since the library has no alloys.
    EXPECT_EQ(u16At(b, 210), 0);
}

TEST(LibraryFile, SuperAlloyLibraryRoundTripsByteForByte)
{
    TempDir dir;
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    auto odd = superNamed("Odd", 18.456f, 52.5f, 0x21);
    odd.tail = {1, 2, 3};
    addLibrary(set, LibraryKind::SuperAlloy, "supers.slb", {}, {superNamed("A", 1.0f), superNamed("B"), odd});
    set.SetVersion(4.0f);
    const auto path = dir.file("supers.slb").string();
    ASSERT_TRUE(set.StoreFile(path));
    const auto written = readFileBytes(path);
    // Each super-alloy record takes 152 bytes after the same 212-byte lead.
    ASSERT_EQ(written.size(), 10u + 4 + 196 + 2 + 3 * 152);
    EXPECT_EQ(textOf(slice(written, 0, 4)), "VDRS");
    EXPECT_EQ(u16At(written, 8), 3);

    CVDTlAlloyLibrary again(prompter);
    ASSERT_TRUE(again.OpenLibrary(path, "slb"));
    EXPECT_TRUE(again.IsSuperAlloy());
    // The value comes back exactly, not rounded to two places, and the three tail bytes come back
    // too, which lets the second save match the first byte for byte.
    EXPECT_EQ(again.GetSuperAlloy(2).values[2], 18.456f);
    EXPECT_EQ(again.GetSuperAlloy(2).tail, (std::array<std::uint8_t, 3>{1, 2, 3}));
    const auto copy = dir.file("copy.slb").string();
    ASSERT_TRUE(again.StoreFile(copy));
    EXPECT_EQ(readFileBytes(copy), written);
    EXPECT_TRUE(prompter.texts().empty());
}

TEST(LibraryFile, ReadsTheLongCountFormAndWritesTheShortOne)
{
    ByteWriter w;
    writeLibraryTag(w, makeTag(kTagNormal, "4.00", 2));
    w.f32(4.0f);
    writeLibraryHeader(w, makeWorkingHeader());
    // 0xFFFF in the 16-bit count marks the long form, in which a 32-bit count follows.
    w.u16(0xFFFF);
    w.u32(2);
    writeAlloyRecord(w, alloyNamed("One", 100, 200));
    writeAlloyRecord(w, alloyNamed("Two"));
    LibraryFileContents file;
    ASSERT_TRUE(parseLibraryFile(w.bytes(), LibraryKind::Normal, file));
    ASSERT_EQ(file.alloys.size(), 2u);
    EXPECT_EQ(fixedFieldText(file.alloys[1].name), "Two");

    ByteWriter count;
    // 0xFFFE still fits the short form. 0xFFFF itself would read back as the marker, so it is
    // written as FFFF followed by the 32-bit 0x0000FFFF.
    writeRecordCount(count, 0xFFFE);
    writeRecordCount(count, 0xFFFF);
    EXPECT_EQ(count.bytes(), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0}));
}

TEST(LibraryFile, AFileOneByteShortFailsAndLeavesTheSetAsItWas)
{
    TempDir dir;
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::Normal, "keep.alb", {alloyNamed("A"), alloyNamed("B")});
    const auto path = dir.file("short.alb").string();
    ASSERT_TRUE(set.StoreFile(path));
    auto bytes = readFileBytes(path);
    // Dropping the last byte cuts the final record short.
    bytes.pop_back();
    writeFileBytes(path, bytes);

    for (const char *ext : {"alb", "clb"}) {
        prompter.clear();
        EXPECT_FALSE(set.OpenLibrary(path, ext));
        EXPECT_EQ(prompter.texts(), (std::vector<std::string>{msg::kUnableToLoadFile}));
        // The failed open adds no library and leaves the one already loaded selected.
        EXPECT_EQ(set.LibraryCount(), 1);
        EXPECT_EQ(set.GetLibraryName(), "keep.alb");
    }
    prompter.clear();
    EXPECT_FALSE(set.OpenLibrary(dir.file("missing.alb").string(), "alb"));
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{msg::kUnableToLoadFile}));
}

TEST(LibraryFile, HugeAnnouncedCountIsRefusedBeforeReading)
{
    ByteWriter w;
    writeLibraryTag(w, makeTag(kTagNormal, "4.00", 0));
    w.f32(4.0f);
    writeLibraryHeader(w, makeWorkingHeader());
    w.u16(0xFFFF);
    // The count is far larger than the records that follow (there are none), and parsing fails.
    w.u32(0xFFFFFFFF);
    LibraryFileContents file;
    EXPECT_FALSE(parseLibraryFile(w.bytes(), LibraryKind::Normal, file));
}

TEST(LibraryFile, PreFourLibraryConvertsIntoAnUnsavedNewLibrary)
{
    TempDir dir;
    std::vector<OLD_ALLOY_RECORD> old;
    for (int i = 0; i < 10; ++i)
        old.push_back(oldRecord("  Old" + std::to_string(i), i * 1000));
    const auto path = dir.file("steels.alb").string();
    // The tag announces 10 records at version 3.5, the older layout.
    writeFileBytes(path, serializeOldLibraryFile(10, 3.5f, old));
    const auto before = readFileBytes(path);

    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    ASSERT_TRUE(set.OpenLibrary(path, "alb"));
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{msg::kOldLibraryConverted}));
    // The converted library is renamed with _NEW before the extension; the check at the end shows
    // that the old file is left untouched.
    EXPECT_EQ(set.GetLibraryName(), "steels_NEW.alb");
    EXPECT_EQ(set.GetAlloyCount(), 10);
    EXPECT_EQ(tagText(set.GetCurrentTag()), "WDRG");
    EXPECT_EQ(set.GetVersionText(), "4.00");
    EXPECT_EQ(set.GetCurrentTag().alloyCount, 10);
    EXPECT_EQ(set.GetCurrentHeader().alloyCount, 10);
    EXPECT_EQ(set.GetVersion(), 4.0f);
    // Conversion counts as a change, so the new library starts out modified.
    EXPECT_TRUE(set.IsModified());
    EXPECT_EQ(set.GetElementSymbol(12), "Se");

    const ALLOY_RECORD a = set.GetAlloy(3);
    EXPECT_EQ(fixedFieldText(a.name), "Old3");   // leading blanks tidied on open
    // Record 3 was built with first = 3000. Old slots 0 to 11 keep their index (slot 11 min 3011).
    // New slot 12 (Se) is zero. Old slots from 12 move up by one: old 12 min 3012 goes to 13, and
    // old 21 max 3121 goes to 22. Slots 23 to 31 stay empty.
    EXPECT_EQ(a.elements[11].min, 3011);
    EXPECT_EQ(a.elements[12].min, 0);
    EXPECT_EQ(a.elements[12].max, 0);
    EXPECT_EQ(a.elements[13].min, 3012);
    EXPECT_EQ(a.elements[22].max, 3121);
    for (int slot = 23; slot < 32; ++slot)
        EXPECT_EQ(a.elements[static_cast<std::size_t>(slot)].max, 0);
    EXPECT_EQ(a.reserved, 7);
    EXPECT_EQ(a.sources, 5);
    EXPECT_EQ(a.last, 9);
    EXPECT_EQ(readFileBytes(path), before);
}

TEST(LibraryFile, ConversionKeepsToTheRecordsTheFileHoldsAndNamesThatFit)
{
    TempDir dir;
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    // The tag announces 9 records, the file holds 3.
    const auto path = dir.file("a-very-long-library-file-name-indeed.clb").string();
    // Only three records follow the tag, so conversion keeps those three and sets both counts to
    // 3.
    writeFileBytes(path, serializeOldLibraryFile(9, 3.5f, {oldRecord("A", 0), oldRecord("B", 0), oldRecord("C", 0)}));
    ASSERT_TRUE(set.OpenLibrary(path, "clb"));
    EXPECT_EQ(set.GetAlloyCount(), 3);
    EXPECT_EQ(set.GetCurrentTag().alloyCount, 3);
    EXPECT_EQ(set.GetCurrentHeader().alloyCount, 3);
    EXPECT_EQ(tagText(set.GetCurrentTag()), "WDRG");   // converted as a normal library
    EXPECT_EQ(set.GetKind(), LibraryKind::Normal);
    // The stem is cut so that, with _NEW.alb added, the name is 31 characters: 23 + 8.
    EXPECT_EQ(set.GetLibraryName(), "a-very-long-library-fil_NEW.alb");
    EXPECT_EQ(set.GetLibraryName().size(), 31u);

    // The same bytes named .slb are read with the super-alloy layout, not converted.
    const auto slb = dir.file("old.slb").string();
    std::vector<OLD_ALLOY_RECORD> none;
    auto bytes = serializeOldLibraryFile(0, 3.5f, none);
    // Zero-padding to 212 bytes gives the lead of a super-alloy file with zero records.
    bytes.resize(10 + 4 + 196 + 2, 0);
    writeFileBytes(slb, bytes);
    prompter.clear();
    ASSERT_TRUE(set.OpenLibrary(slb, "slb"));
    EXPECT_TRUE(prompter.texts().empty());
    // The tag letters are kept as read and no conversion message appears.
    EXPECT_EQ(tagText(set.GetCurrentTag()), "VDRG");
    EXPECT_TRUE(set.IsSuperAlloy());
}

TEST(LibraryFile, NamesAreReadWithinTheirFieldAndWrittenWithATerminator)
{
    ByteWriter w;
    writeLibraryTag(w, makeTag(kTagNormal, "4.00", 1));
    w.f32(4.0f);
    auto header = makeWorkingHeader();
    header.name.fill('N');   // no terminator
    writeLibraryHeader(w, header);
    w.u16(1);
    ALLOY_RECORD a;
    a.name.fill('A');
    writeAlloyRecord(w, a);
    auto bytes = w.take();
    // The writer cut them; put the unterminated bytes back as a foreign file would have them.
    std::fill(bytes.begin() + 14, bytes.begin() + 14 + 32, 'N');
    std::fill(bytes.begin() + 212, bytes.begin() + 212 + 20, 'A');
    LibraryFileContents file;
    ASSERT_TRUE(parseLibraryFile(bytes, LibraryKind::Normal, file));
    // Reading stops at the field's end, so all 32 and all 20 characters are kept.
    EXPECT_EQ(fixedFieldText(file.header.name), std::string(32, 'N'));
    EXPECT_EQ(fixedFieldText(file.alloys[0].name), std::string(20, 'A'));

    const auto out = serializeLibraryFile(file.tag, file.version, file.header, file.alloys);
    // Writing puts 0 in each field's last byte, which leaves 31 and 19 characters.
    EXPECT_EQ(out[14 + 31], 0);
    EXPECT_EQ(out[212 + 19], 0);
    EXPECT_EQ(out[212 + 18], 'A');
}

TEST(LibraryFile, AFailedStoreKeepsTheFileAndTheModifiedFlag)
{
    TempDir dir;
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::Normal, "x.alb", {alloyNamed("A")});
    EXPECT_FALSE(set.StoreFile(dir.file("no-folder/x.alb").string()));
    // The message is the store-failure text, a newline and the system's error text.
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{std::string(msg::kUnableToStoreFile) +
                                                          "\nNo such file or directory"}));
    EXPECT_TRUE(set.IsModified());
}

TEST(LibraryFile, EachLibraryWritesItsOwnVersion)
{
    TempDir dir;
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::Normal, "a.alb");
    set.SetVersion(5.25f);
    addLibrary(set, LibraryKind::Normal, "b.alb");
    ASSERT_TRUE(set.StoreFile(dir.file("b.alb").string()));
    const auto b = readFileBytes(dir.file("b.alb"));
    float version = 1.0f;
    // The float version sits in bytes 10 to 13.
    std::memcpy(&version, b.data() + 10, 4);
    // b.alb was added after a.alb's version was set and still writes 0, so the version belongs to
    // each library, not to the set.
    EXPECT_EQ(version, 0.0f);
    set.SelectLibraryAt(0);
    EXPECT_EQ(set.GetVersionText(), "5.25");
}
