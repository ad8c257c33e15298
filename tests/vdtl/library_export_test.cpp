/*
 * Checks the two text exports of an alloy library against golden strings, and the file writing
 * around them. formatSourceText builds a C-like array declaration and formatCsvText a
 * comma-separated table, both from the library the set has selected, with CRLF line ends.
 * ExportExcelFile and ExportTextFile write those texts to disk and report through the prompter.
 * Each test builds its library in a fresh CVDTlAlloyLibrary, so no state passes from one test to
 * the next.
 */
#include "vdtl_fixture.h"

#include "support/file_size_limit.h"
#include "vdtl/library_export.h"
#include "vdtl/messages.h"

#include <gtest/gtest.h>

namespace {
// A library of two element slots (Ti, V), so the golden texts stay short.
void twoElementLibrary(CVDTlAlloyLibrary &set, LibraryKind kind)
{
    addLibrary(set, kind, "x.alb");
    LIBRARY_HEADER h = set.GetCurrentHeader();
    // Cutting the element count to 2 after the library is added leaves only the first two slots in
    // every header row and record line; the version set next gives the "4.00" of each first line.
    h.elementCount = 2;
    set.ChangeElementList(h);
    set.SetVersion(4.0f);
}
} // namespace

TEST(LibraryExport, NormalLibraryGoldenTexts)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    twoElementLibrary(set, LibraryKind::Normal);
    ALLOY_RECORD a = makeAlloy("  Steel");
    // Bounds are kept in hundredths: 1234 and 1850 print as 12.34 and 18.50, and the V maximum 5
    // prints as 0.05.
    a.elements[0] = {1234, 1850, 0};
    a.elements[1] = {0, 5, 0};
    a.reserved = 7;
    // Set source bits print as names joined by '|'; an alloy with no bits prints 0, as record B
    // does.
    a.sources = 0x05 | 0x40;
    set.AddAlloy(a);
    set.AddAlloy(makeAlloy("B"));

    // The source form keeps the name's leading blanks and pads the quoted name to 15 characters (9
    // for "  Steel" plus 6 blanks, 3 for "B" plus 12); the CSV form drops the leading blanks.
    EXPECT_EQ(formatSourceText(*set.Current()),
              "Library version  = 4.00\r\n\r\n"
              "#define NALLOY\t2\r\n\r\n"
              "ALLOY_STRUCT AlloyLib[NALLOY] =\r\n{\r\n"
              "/*Index\tAlloy Name\t\tTi\t\tV\t\t*/\r\n"
              "\r\n/*0*/\t{\"  Steel\"      ,\t12.34,\t18.50,\t0.00,\t0.05,\t7,\tFE55|AM241},"
              "\r\n/*1*/\t{\"B\"            ,\t0.00,\t0.00,\t0.00,\t0.00,\t0,\t0},"
              "\r\n};");
    EXPECT_EQ(formatCsvText(*set.Current()),
              "Library version  = 4.00\r\n\r\n"
              "Number of Alloys = 2\r\n"
              "\r\n\r\n"
              "Index,Alloy Name,Ti,,V,,\r\n"
              ",,Min,Max,Min,Max,Reserved,Sources\r\n"
              "\r\n0,Steel,12.34,18.50,0.00,0.05,7,FE55|AM241,"
              "\r\n1,B,0.00,0.00,0.00,0.00,0,0,");
}

TEST(LibraryExport, SuperAlloyAndEmptyLibraries)
{
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    twoElementLibrary(set, LibraryKind::SuperAlloy);
    SUPER_ALLOY_RECORD s = makeSuperAlloy("IN718");
    s.values[0] = 18.5f;
    s.sources = 0x0A;
    set.AddSuperAlloy(s);
    // A super alloy holds one value per slot, so each element gets a single column and the CSV has
    // no Min/Max row.
    EXPECT_EQ(formatSourceText(*set.Current()),
              "Library version  = 4.00\r\n\r\n#define NALLOY\t1\r\n\r\nALLOY_STRUCT AlloyLib[NALLOY] =\r\n{\r\n"
              "/*Index\tAlloy Name\t\tTi\t\tV\t\t*/\r\n"
              "\r\n/*0*/\t{\"IN718\"        ,\t18.50,\t0.00,\tCD109|XRTUBE},\r\n};");
    EXPECT_EQ(formatCsvText(*set.Current()),
              "Library version  = 4.00\r\n\r\nNumber of Alloys = 1\r\n\r\n\r\nIndex,Alloy Name,Ti,V,\r\n"
              "\r\n0,IN718,18.50,0.00,CD109|XRTUBE,");

    CVDTlAlloyLibrary empty(prompter);
    addLibrary(empty, LibraryKind::Normal, "e.alb");
    const std::string source = formatSourceText(*empty.Current());
    EXPECT_NE(source.find("#define NALLOY\t0\r\n"), std::string::npos);
    // With no alloys, the declaration closes straight after the column-header comment.
    EXPECT_EQ(source.substr(source.size() - 10), "\t\t*/\r\n\r\n};");
    const std::string csv = formatCsvText(*empty.Current());
    // The CSV likewise ends at its Min/Max row, with no alloy lines after it.
    EXPECT_EQ(csv.substr(csv.size() - 26), "Min,Max,Reserved,Sources\r\n");
    // 32 slots, 24 of them named, 8 blank: every slot the element count names is written.
    std::size_t pairs = 0;
    for (auto at = csv.find("Min,Max,"); at != std::string::npos; at = csv.find("Min,Max,", at + 1))
        ++pairs;
    EXPECT_EQ(pairs, 32u);
}

TEST(LibraryExport, WritesTheFileAndTellsOnlyOnSuccess)
{
    TempDir dir;
    ScriptedPrompter prompter;
    CVDTlAlloyLibrary set(prompter);
    addLibrary(set, LibraryKind::Normal, "x.alb", {alloyNamed("A", 100, 200)});
    const auto path = dir.file("lib.csv").string();
    // ExportExcelFile writes the CSV text; on success the prompter gets exactly one message, the
    // path followed by the created text.
    ASSERT_TRUE(set.ExportExcelFile(path));
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{path + msg::kFileCreated}));
    EXPECT_EQ(textOf(readFileBytes(path)), formatCsvText(*set.Current()));

    prompter.clear();
    // A missing folder fails at open, and the message ends with the system's error text after a
    // newline.
    EXPECT_FALSE(set.ExportTextFile(dir.file("none/lib.txt").string()));
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{msg::kUnableToOpenFile + dir.file("none/lib.txt").string() +
                                                          "\nNo such file or directory"}));

    // A full disk: the write fails, the old file stays, and no success is claimed.
    prompter.clear();
    writeFileBytes(dir.file("full.txt"), {'o', 'l', 'd'});
    {
        // The limit holds only inside this block, and 100 bytes is less than the export text, so
        // the write cannot finish and reports "File too large".
        FileSizeLimit limit(100);
        EXPECT_FALSE(set.ExportTextFile(dir.file("full.txt").string()));
    }
    EXPECT_EQ(prompter.texts(),
              (std::vector<std::string>{msg::kUnableToWriteFile + dir.file("full.txt").string() + "\nFile too large"}));
    EXPECT_EQ(textOf(readFileBytes(dir.file("full.txt"))), "old");
}
