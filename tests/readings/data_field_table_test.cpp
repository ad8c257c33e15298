/*
 * Checks CDataFieldTable, which gathers the result, data-field and user-field names of records
 * from buildReadingRecord. It keeps them in an all-types set of lists and in one entry per
 * reading-type code. Write emits a signature, three comma-separated NUL-ended lists, then one
 * block per type: 0x02, a four-byte type code, the type's own three lists, and 0x03.
 * readDataFieldTable, readDataFieldTableType and readDataFieldTableTypes parse those bytes back
 * and report Ok, Truncated, NoSignature or BadBlockStart. tablesShowTheSameLists decides whether
 * two tables give every report window the same lists, and the four-list V1 layout and
 * splitNameList are checked last.
 */
#include "readings/data_field_table.h"

#include "analyzer_sim/reading_synthesis.h"

#include <gtest/gtest.h>

namespace {

// Copies each char as one byte; callers pass a string_view with an explicit length so embedded
// NULs are kept.
std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Only the names vary: every result gets the same three numbers and every user field the value
// "v". Data names past the third are ignored because a reading has three data-field slots.
SyntheticReading readingOfType(std::uint8_t type, std::vector<std::string> results, std::vector<std::string> dataNames,
                               std::vector<std::string> userFields)
{
    SyntheticReading r;
    r.headReadingType = type;
    for (const auto &name : results)
        r.results.push_back({name, 1.0f, 0.1f, 3.0f});
    for (std::size_t i = 0; i < dataNames.size() && i < 3; ++i)
        r.dataFields[i].name = dataNames[i];
    for (const auto &name : userFields)
        r.userFields.push_back({name, "v"});
    return r;
}

std::vector<std::uint8_t> written(CDataFieldTable &table)
{
    ByteWriter w;
    table.Write(w);
    return w.take();
}

// Each of the three empty lists is a lone NUL, and no block follows the signature.
TEST(DataFieldTable, EmptyTableIsTheSignatureAndThreeNuls)
{
    CDataFieldTable table;
    EXPECT_EQ(written(table), bytesOf(std::string_view("VDTH\0\0\0", 7)));
}

TEST(DataFieldTable, WorkedExampleComesOutByteForByte)
{
    CDataFieldTable table;
    ASSERT_EQ(table.AddReading(buildReadingRecord(readingOfType(2, {"Fe", "Ni"}, {"Sample", "", ""}, {"UserField1"}))), 0);
    // Each name is followed by a comma and each list by a NUL. "Sample,UserField1," is 18 bytes
    // plus a NUL, "Fe,Ni," is 6 plus a NUL, and "UserField1," is 11 plus a NUL, 38 in all. The
    // blank data fields are left out, and the user field appears both as a data field and as
    // hidden.
    const std::string_view lists("Sample,UserField1,\0Fe,Ni,\0UserField1,\0", 38);
    std::string expected = "VDTH";
    expected += lists;
    // 0x02 opens the block, followed by the code 2 in four bytes, low byte first; the block then
    // repeats the same three lists and 0x03 closes it.
    expected += std::string("\x02\x02\x00\x00\x00", 5);
    expected += lists;
    expected += '\x03';
    EXPECT_EQ(written(table), bytesOf(expected));
}

TEST(DataFieldTable, GatheringRules)
{
    CDataFieldTable table;
    // Blank names are left out, trailing blanks dropped, case matters, no duplicates.
    table.AddReading(buildReadingRecord(readingOfType(5, {"Fe  ", "   ", "fe"}, {"Sample ", "  ", "Depth"}, {"Lot", ""})));
    table.AddReading(buildReadingRecord(readingOfType(2, {"Fe", "Cu"}, {"Sample"}, {"Lot", "UserField3"})));
    table.AddReading(buildReadingRecord(readingOfType(5, {"Cu", "Fe"}, {}, {"Depth"})));

    // Names collect in order of first appearance across all readings, and user fields join the
    // data-field list: Lot comes from the first reading, UserField3 from the second.
    EXPECT_EQ(table.allTypes().results, (NameList{"Fe", "fe", "Cu"}));
    EXPECT_EQ(table.allTypes().dataFields, (NameList{"Sample", "Depth", "Lot", "UserField3"}));
    ASSERT_EQ(table.entries().size(), 2u);
    // The third reading, type 5 again, merges into the first entry and adds only Cu, since its
    // Depth is already there.
    EXPECT_EQ(table.entries()[0].type, 5); // in order of first appearance
    EXPECT_EQ(table.entries()[0].results, (NameList{"Fe", "fe", "Cu"}));
    EXPECT_EQ(table.entries()[0].dataFields, (NameList{"Sample", "Depth", "Lot"}));
    EXPECT_EQ(table.entries()[1].type, 2);
    EXPECT_EQ(table.entries()[1].results, (NameList{"Fe", "Cu"}));
    EXPECT_EQ(table.entries()[1].dataFields, (NameList{"Sample", "Lot", "UserField3"}));
    // Gathering fills no hidden list; the hidden names in written output come from Write.
    EXPECT_TRUE(table.entries()[0].hidden.empty());
}

// The lookup and add calls return the type code when an entry exists and -1 when it does not;
// AddType returns 0 here.
TEST(DataFieldTable, TypeOperations)
{
    CDataFieldTable table;
    EXPECT_EQ(table.FindType(3), -1);
    EXPECT_EQ(table.AddTypeResult(3, "Fe"), -1);
    EXPECT_EQ(table.AddType(3), 0);
    EXPECT_EQ(table.FindType(3), 3);
    EXPECT_EQ(table.AddTypeResult(3, "Fe"), 3);
    EXPECT_EQ(table.AddTypeResult(3, "Fe"), 3); // no duplicate check here
    EXPECT_EQ(table.entries()[0].results, (NameList{"Fe", "Fe"}));
    EXPECT_EQ(table.TypeHasResult(3, "Fe"), 3);
    // Name checks are case-sensitive, and a code with no entry gives -1.
    EXPECT_EQ(table.TypeHasResult(3, "FE"), -1);
    EXPECT_EQ(table.TypeHasResult(4, "Fe"), -1);
    EXPECT_EQ(table.AddTypeDataField(3, "Sample"), 3);
    EXPECT_EQ(table.TypeHasDataField(3, "Sample"), 3);
    EXPECT_EQ(table.TypeHasDataField(3, "Fe"), -1);
    // A second entry of the same code is never the one looked at.
    table.AddType(3);
    EXPECT_EQ(table.AddTypeDataField(3, "Other"), 3);
    EXPECT_EQ(table.entries()[0].dataFields, (NameList{"Sample", "Other"}));
    table.RemoveAll();
    EXPECT_TRUE(table.entries().empty());
    EXPECT_EQ(table.FindType(3), -1);
}

TEST(DataFieldTable, ReadingsWithoutAReadingTypeShareOneBlock)
{
    // Head type byte 0xFF is the code -1, which FindType also gives for "no such entry".
    CDataFieldTable table;
    table.AddReading(buildReadingRecord(readingOfType(0xFF, {"Fe"}, {"Sample"}, {})));
    table.AddReading(buildReadingRecord(readingOfType(2, {"Cu"}, {}, {})));
    // The two readings without a type merge into one entry, giving Fe and Ni, even though a type-2
    // entry was added between them.
    table.AddReading(buildReadingRecord(readingOfType(0xFF, {"Fe", "Ni"}, {"Sample"}, {})));
    ASSERT_EQ(table.entries().size(), 2u);
    EXPECT_EQ(table.entries()[0].type, -1);
    EXPECT_EQ(table.entries()[0].results, (NameList{"Fe", "Ni"}));
    EXPECT_EQ(table.entries()[0].dataFields, (NameList{"Sample"}));
    // HasType and the TypeHolds calls answer with bools, so the code -1 can be asked about without
    // clashing with the -1 that means "not found".
    EXPECT_TRUE(table.HasType(-1));
    EXPECT_FALSE(table.HasType(5));
    EXPECT_TRUE(table.TypeHoldsResult(-1, "Ni"));
    EXPECT_FALSE(table.TypeHoldsDataField(2, "Sample"));
}

TEST(DataFieldTable, RecordReachingOutsideItsBodyGivesNothing)
{
    CDataFieldTable table;
    auto record = buildReadingRecord(readingOfType(2, {"Fe"}, {"Sample"}, {}));
    std::uint32_t results = 0;
    // The byte overwritten below is located from the 32-bit value read 24 bytes past the head.
    readU32At(record, READING_HEAD_SIZE + 24, results);
    record[READING_HEAD_SIZE + results + 2] = 100; // 100 entries of 80 bytes
    // The whole record is rejected: no entry and no all-types name from it is kept. A 30-byte
    // prefix is rejected as well.
    EXPECT_EQ(table.AddReading(record), -1);
    EXPECT_TRUE(table.entries().empty());
    EXPECT_TRUE(table.allTypes().dataFields.empty());
    EXPECT_EQ(table.AddReading(std::span(record).first(30)), -1);
}

TEST(DataFieldTable, WritesNamesTheReadersCannotSplit)
{
    CDataFieldTable table;
    table.AddType(1);
    // A comma, NUL or 0x03 inside a name is written as a space, so "a,b\0c\x03" reads back as "a b
    // c " and "x,y" as "x y". A name pushed straight into allTypes() skips the gathering rules.
    table.AddTypeDataField(1, std::string("a,b\0c\x03", 6));
    table.allTypes().results.push_back("x,y");
    const auto bytes = written(table);
    const auto contents = readDataFieldTable(bytes);
    ASSERT_EQ(contents.status, TableReadStatus::Ok);
    EXPECT_EQ(contents.results, (NameList{"x y"}));
    ASSERT_EQ(contents.blocks.size(), 1u);
    EXPECT_EQ(contents.blocks[0].dataFields, (NameList{"a b c "}));
}

TEST(DataFieldTable, RoundTripsThroughTheReaders)
{
    CDataFieldTable table;
    // The preset hidden name stays first, and Write appends UserField1 after it.
    table.allTypes().hidden = {"Duration"};
    table.AddReading(buildReadingRecord(readingOfType(5, {"Fe"}, {"Sample"}, {"UserField1"})));
    table.AddReading(buildReadingRecord(readingOfType(3, {"Pb", "Zn"}, {"Filter"}, {})));
    table.AddReading(buildReadingRecord(readingOfType(2, {"Cu"}, {}, {"Heat"})));
    const auto bytes = written(table);

    const auto all = readDataFieldTable(bytes);
    ASSERT_EQ(all.status, TableReadStatus::Ok);
    EXPECT_EQ(all.dataFields, (NameList{"Sample", "UserField1", "Filter", "Heat"}));
    EXPECT_EQ(all.results, (NameList{"Fe", "Pb", "Zn", "Cu"}));
    EXPECT_EQ(all.hidden, (NameList{"Duration", "UserField1"}));
    ASSERT_EQ(all.blocks.size(), 3u);
    EXPECT_EQ(all.blocks[1].type, 3); // its code byte is 0x03, the block end byte
    EXPECT_EQ(all.blocks[1].results, (NameList{"Pb", "Zn"}));
    EXPECT_EQ(all.blocks[1].dataFields, (NameList{"Filter"}));
    EXPECT_EQ(all.blocks[1].hidden, all.hidden); // every block repeats the all-types hidden list

    // A type window reads only its own block. An absent code is no error: status Ok, found false,
    // empty lists.
    const auto filter = readDataFieldTableType(bytes, 3);
    EXPECT_EQ(filter.status, TableReadStatus::Ok);
    EXPECT_TRUE(filter.found);
    EXPECT_EQ(filter.results, (NameList{"Pb", "Zn"}));
    const auto alloy = readDataFieldTableType(bytes, 2);
    EXPECT_EQ(alloy.dataFields, (NameList{"Heat"}));
    const auto none = readDataFieldTableType(bytes, 7);
    EXPECT_EQ(none.status, TableReadStatus::Ok);
    EXPECT_FALSE(none.found);
    EXPECT_TRUE(none.results.empty());
}

TEST(DataFieldTable, ReadersStopAtTheEndOfTruncatedOrDamagedTables)
{
    CDataFieldTable table;
    table.AddReading(buildReadingRecord(readingOfType(5, {"Fe"}, {"Sample"}, {"UserField1"})));
    table.AddReading(buildReadingRecord(readingOfType(2, {"Cu"}, {"Heat"}, {})));
    const auto bytes = written(table);

    // Every cut of the table reads without fault; only a cut at the end of the lists or
    // of a block reads as a whole table.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // Every prefix, from empty up to one byte short, goes through both readers; the calls for
        // types 2 and 9 only have to return.
        const auto cut = std::span(bytes).first(size);
        const auto all = readDataFieldTable(cut);
        EXPECT_NE(all.status, TableReadStatus::BadBlockStart) << size;
        if (all.status == TableReadStatus::Ok) {
            EXPECT_EQ(cut.back(), all.blocks.empty() ? 0x00 : 0x03) << size;
        }
        readDataFieldTableType(cut, 2);
        readDataFieldTableType(cut, 9);
    }
    EXPECT_EQ(readDataFieldTable(bytes).status, TableReadStatus::Ok);

    // A cut inside the all-types data-field list keeps the names before it.
    const auto partial = readDataFieldTable(std::span(bytes).first(4 + 8));
    EXPECT_EQ(partial.status, TableReadStatus::Truncated);
    EXPECT_EQ(partial.dataFields, (NameList{"Sample"}));

    // A wrong signature is reported as NoSignature by both readers.
    EXPECT_EQ(readDataFieldTable(bytesOf("VDTX")).status, TableReadStatus::NoSignature);
    EXPECT_EQ(readDataFieldTableType(bytesOf("XDTH\0\0\0"), 2).status, TableReadStatus::NoSignature);

    // A block that does not start with 0x02 ends the reading; a window of a type whose
    // block came first never gets that far.
    auto damaged = bytes;
    // A 0x07 where a third block would start stops the full reader after its two good blocks.
    damaged.push_back(0x07);
    EXPECT_EQ(readDataFieldTable(damaged).status, TableReadStatus::BadBlockStart);
    EXPECT_EQ(readDataFieldTable(damaged).blocks.size(), 2u);
    // Type 5's block comes first, so its window stops with Ok before the bad byte; type 9 must
    // search on and meets it.
    EXPECT_EQ(readDataFieldTableType(damaged, 5).status, TableReadStatus::Ok);
    EXPECT_EQ(readDataFieldTableType(damaged, 9).status, TableReadStatus::BadBlockStart);
    auto damagedFirst = bytes;
    // With its end byte turned into 0x02 the last block never closes, so type 2's window reports
    // Truncated but keeps the Cu it had read.
    damagedFirst[damagedFirst.size() - 1] = 0x02; // the last block never ends
    const auto unended = readDataFieldTableType(damagedFirst, 2);
    EXPECT_EQ(unended.status, TableReadStatus::Truncated);
    EXPECT_EQ(unended.results, (NameList{"Cu"}));
}

// Two tables show the same columns when every report window (of all types, and of each
// type either table has a block for) reads the same lists from both; the hidden list of
// the window that saves is its own to change.
TEST(DataFieldTable, TablesShowTheSameListsWhenEveryWindowReadsTheSame)
{
    // Describes one hand-built table; the defaults give the whole table with matching hidden
    // lists.
    struct Shape {
        NameList allHidden{"Duration"};
        NameList hiddenOf2{"Duration"};
        bool block2 = true;
        std::size_t cutTo = 0; // 0: whole
        bool endCut = false;   // a NUL after the cut, as a list put in behind it gives
    };
    // Writes the signature, the all-types lists, block 5 (whose hidden list is allHidden) and
    // optionally block 2, then cuts to cutTo bytes and may append a NUL.
    const auto tableOf = [](const Shape &shape) {
        ByteWriter w;
        w.text("VDTH");
        writeNameList(w, {"Sample", "Heat"});
        writeNameList(w, {"Fe", "Cu"});
        writeNameList(w, shape.allHidden);
        writeTypeBlock(w, 5, {"Sample"}, {"Fe"}, shape.allHidden);
        if (shape.block2)
            writeTypeBlock(w, 2, {"Heat"}, {"Cu"}, shape.hiddenOf2);
        std::vector<std::uint8_t> bytes = w.take();
        if (shape.cutTo != 0)
            bytes.resize(shape.cutTo);
        if (shape.endCut)
            bytes.push_back(0);
        return bytes;
    };
    const Shape whole;
    const struct {
        const char *what;
        Shape other;
        // Code of the window that saves, -1 for the window of all types. Its own hidden list is
        // not compared: when only type 2's hidden list differs, window 2 still sees the same
        // table, but window -1 does not.
        std::int32_t ownWindow;
        bool same;
    } cases[] = {
        {"the same bytes", whole, 2, true},
        {"the all-types hidden list, by the window of all types", {.allHidden = {}}, -1, false},
        {"another type's hidden list, by the window of type 2", {.hiddenOf2 = {}}, 2, true},
        {"type 2's hidden list, by the window of all types", {.hiddenOf2 = {}}, -1, false},
        {"the block of type 2 dropped", {.block2 = false}, -1, false},
        {"the first list cut inside a name", {.cutTo = 4 + 9}, -1, false},
        {"the first list cut inside a name and ended", {.cutTo = 4 + 9, .endCut = true}, -1, false},
    };
    // Each pair is checked in both orders, so the answer must not depend on which table comes
    // first.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tablesShowTheSameLists(tableOf(whole), tableOf(c.other), c.ownWindow), c.same);
        EXPECT_EQ(tablesShowTheSameLists(tableOf(c.other), tableOf(whole), c.ownWindow), c.same);
    }
    // Wherever a damaged table's blocks end, every type's lists read in one pass are those
    // its own window reads: a stray block end in the first block's "Sample," ends the
    // search of type 2's window there.
    auto damaged = tableOf(whole);
    // The signature is 4 bytes, "Sample,Heat," plus NUL is 13, "Fe,Cu," plus NUL is 7, "Duration,"
    // plus NUL is 10, and 0x02 with four code bytes is 5. That makes 39 bytes up to the first
    // block's data-field list, and 3 more put the stray 0x03 after "Sam".
    const std::size_t firstBlockLists = 4 + 13 + 7 + 10 + 5;
    damaged.insert(damaged.begin() + static_cast<std::ptrdiff_t>(firstBlockLists + 3), kTypeBlockEnd);
    // The one-pass reader yields only type 5, matching what type 5's own window reads, while type
    // 2's window finds nothing.
    const auto types = readDataFieldTableTypes(damaged);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(types.at(5).dataFields, readDataFieldTableType(damaged, 5).dataFields);
    EXPECT_EQ(types.at(5).results, (NameList{"Fe"}));
    EXPECT_TRUE(readDataFieldTableType(damaged, 2).results.empty());
}

TEST(DataFieldTable, BlockCutInsideItsTypeCodeIsNoBlock)
{
    CDataFieldTable table;
    table.AddReading(buildReadingRecord(readingOfType(5, {"Fe"}, {"Sample"}, {})));
    const auto whole = written(table);
    // Type 0 is where a half-read code would land.
    for (std::size_t codeBytes = 0; codeBytes < 4; ++codeBytes) {
        SCOPED_TRACE(codeBytes);
        auto bytes = whole;
        // A lone 0x02 followed by fewer than the four code bytes is no block. The table reads as
        // Truncated with only block 5, and type 0 is not found even though zero bytes follow.
        bytes.push_back(kTypeBlockStart);
        bytes.insert(bytes.end(), codeBytes, 0x00);
        const auto all = readDataFieldTable(bytes);
        EXPECT_EQ(all.status, TableReadStatus::Truncated);
        ASSERT_EQ(all.blocks.size(), 1u);
        EXPECT_EQ(all.blocks[0].type, 5);
        const auto zero = readDataFieldTableType(bytes, 0);
        EXPECT_EQ(zero.status, TableReadStatus::Truncated);
        EXPECT_FALSE(zero.found);
        EXPECT_TRUE(zero.dataFields.empty());
        EXPECT_EQ(readDataFieldTableType(bytes, 5).results, (NameList{"Fe"}));
    }
}

TEST(DataFieldTable, WriteHidesUserFieldColumnsAndGoesToASink)
{
    CDataFieldTable table;
    // Of these names only MyUserField and UserField1 end up hidden, while the lower-case
    // "userfield2" and "Sample" do not; writing to the sink returns true.
    table.AddReading(buildReadingRecord(readingOfType(2, {}, {"MyUserField", "Sample"}, {"userfield2", "UserField1"})));
    MemorySink sink;
    ASSERT_TRUE(table.Write(sink));
    const auto contents = readDataFieldTable(sink.bytes());
    EXPECT_EQ(contents.hidden, (NameList{"MyUserField", "UserField1"}));
}

TEST(DataFieldTableV1, RoundTripsItsFourLists)
{
    ByteWriter w;
    // Four lists and no blocks: data fields, results, an empty hidden list, then excluded names.
    // That is 4 + 10 + 4 + 1 + 13 = 32 bytes.
    writeDataFieldTableV1(w, {"Site", "Lot"}, {"Pb"}, {}, {"Ezero", "Other"});
    EXPECT_EQ(w.bytes(), bytesOf(std::string_view("VDTHSite,Lot,\0Pb,\0\0Ezero,Other,\0", 32)));
    const auto contents = readDataFieldTableV1(w.bytes());
    EXPECT_EQ(contents.status, TableReadStatus::Ok);
    EXPECT_EQ(contents.dataFields, (NameList{"Site", "Lot"}));
    EXPECT_EQ(contents.results, (NameList{"Pb"}));
    EXPECT_TRUE(contents.hidden.empty());
    EXPECT_EQ(contents.excluded, (NameList{"Ezero", "Other"}));
    // A 20-byte prefix ends inside the excluded list, so it reads as Truncated.
    EXPECT_EQ(readDataFieldTableV1(std::span(w.bytes()).first(20)).status, TableReadStatus::Truncated);
}

TEST(NameLists, SplitSkipsEmptyParts)
{
    // Empty parts before, between or after commas are dropped, but blanks inside a part are kept.
    EXPECT_EQ(splitNameList(""), NameList{});
    EXPECT_EQ(splitNameList(",,"), NameList{});
    EXPECT_EQ(splitNameList("a,,b,"), (NameList{"a", "b"}));
    EXPECT_EQ(splitNameList("a"), (NameList{"a"}));
    EXPECT_EQ(splitNameList(" a ,b"), (NameList{" a ", "b"}));
}

} // namespace
