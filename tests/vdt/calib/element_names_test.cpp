/*
 * Exercises CElementNameTable, which reads an element-name header file, and CElementSymbols, a
 * fixed list of symbols by atomic number. The loader takes entries only from lines after the one
 * containing cElementNames, up to an END entry or the end of the file. Each entry gives a quoted
 * symbol and a number after "//". Symbol lookups ignore case and return kElementNotFound for
 * absent symbols, while CElementSymbols matches exactly and stops at 103.
 */
#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "vdt/calib/element_names.h"
#include "vdt/calib/element_symbols.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::string writeText(const TempDir &dir, const std::string &text)
{
    // Binary mode keeps the CR LF line ends. Every call writes the same elementNames.h in the
    // folder, so a later call replaces an earlier text.
    const auto path = dir.file("elementNames.h").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace

TEST(ElementNameTable, ReadsEntriesAfterTheMarkerUpToEnd)
{
    TempDir dir;
    ScriptedPrompter prompter;
    // CR LF lines, an empty line, a line without a '/', duplicates of symbol and number,
    // a number beyond a byte, and lines after "END" that are not read.
    const auto path = writeText(dir, "// header\r\n"
                                     "const ELEMENT_NAME cElementNames[] = {\r\n"
                                     "    {\"Ti\"},  // 22\r\n"
                                     "\r\n"
                                     "    {\"Fe\"},  //  +26 iron\r\n"
                                     "    {\"Cu\"}\r\n"
                                     "    {\"Fe\"},  // 99\r\n"
                                     "    {\"Ni\"},  // 26\r\n"
                                     "    {\"Zr\"},  // 296\r\n"
                                     "    {\"Cmpt\"},  // 200\r\n"
                                     "    {\"END\"}\r\n"
                                     "    {\"Pb\"},  // 82\r\n");
    CElementNameTable table;
    ASSERT_EQ(table.Load(path, dir.path().string(), prompter), 0);
    EXPECT_TRUE(prompter.texts().empty());
    // Six entries remain: Ti, Fe 26, Cu, Fe 99, Ni and Zr. Cmpt is dropped for its length, and END
    // stops the reading before Pb.
    ASSERT_EQ(table.entries().size(), 6u); // the 4-character symbol does not fit an entry

    struct Case {
        const char *symbol;
        int result;
        int number; // -1: left untouched
    } cases[] = {
        {"Ti", 0, 22}, {"fe", 0, 26}, {"FE", 0, 26}, {"Cu", 0, 0},      {"Ni", 0, 26},
        {"Zr", 0, 40}, {"Pb", kElementNotFound, -1}, {"Cmpt", kElementNotFound, -1}, {"", 0, -1},
    };
    for (const auto &c : cases) {
        // 0xEE marks "not written", so a failed lookup must leave it as it is. Cu, whose line has
        // no "/", reads 0. Zr's 296 keeps only its low byte, 40. " +26 iron" reads as 26.
        std::uint8_t number = 0xEE;
        EXPECT_EQ(table.GetElementNumber(c.symbol, number), c.result) << c.symbol;
        EXPECT_EQ(number, c.number < 0 ? 0xEE : c.number) << c.symbol;
    }
    // GetElementSymbol returns the first entry with the number, so 26 gives Fe and not Ni. A
    // number no entry holds gives an empty string.
    EXPECT_EQ(table.GetElementSymbol(26), "Fe"); // the first of two entries with 26
    EXPECT_EQ(table.GetElementSymbol(99), "Fe");
    EXPECT_EQ(table.GetElementSymbol(7), "");
}

TEST(ElementNameTable, MarkerThenEndIsAnEmptyTableAndMissingLinesStopAtTheEnd)
{
    TempDir dir;
    ScriptedPrompter prompter;
    CElementNameTable table;
    // Each Load replaces the earlier entries. END right after the marker leaves the table empty
    // even though a Fe line follows.
    EXPECT_EQ(table.Load(writeText(dir, "cElementNames\n{\"END\"}\n{\"Fe\"} // 26\n"), dir.path().string(), prompter), 0);
    EXPECT_TRUE(table.entries().empty());
    // No "END": the entries read so far stay.
    EXPECT_EQ(table.Load(writeText(dir, "cElementNames\n{\"Fe\"} // 26\n{\"Ni\"} // 28"), dir.path().string(), prompter), 0);
    EXPECT_EQ(table.entries().size(), 2u);
    // No marker: nothing is an entry.
    EXPECT_EQ(table.Load(writeText(dir, "{\"Fe\"} // 26\n"), dir.path().string(), prompter), 0);
    EXPECT_TRUE(table.entries().empty());
    EXPECT_TRUE(prompter.texts().empty());
}

TEST(ElementNameTable, MissingOrUnreadableFileNamesTheStartupFolder)
{
    TempDir dir;
    ScriptedPrompter prompter;
    CElementNameTable table;
    ASSERT_EQ(table.Load(writeText(dir, "cElementNames\n{\"Fe\"} // 26\n{\"END\"}\n"), "/start", prompter), 0);
    ASSERT_EQ(table.entries().size(), 1u);

    const std::string missing = dir.file("none.h").string();
    // A missing file returns -1 and clears the entries of the earlier load. A folder passed as the
    // path also gives -1. Both messages name the start-up folder that was passed in, not the
    // folder of the file.
    EXPECT_EQ(table.Load(missing, "/start", prompter), -1);
    EXPECT_TRUE(table.entries().empty());
    EXPECT_EQ(table.Load(dir.path().string(), "/start", prompter), -1);
    EXPECT_EQ(prompter.texts(),
              (std::vector<std::string>{"The  file '" + missing + "' was not found.\n\nPlease make sure this file exist "
                                        "at location '/start'",
                                        "An Error occured while opening the file '" + dir.path().string() +
                                            "'\nPlease make sure this file exist at location '/start'"}));
}

TEST(ElementNameTable, TheShippedTableGivesAtomicNumbers)
{
    ScriptedPrompter prompter;
    CElementNameTable table;
    // The shipped header holds 92 entries, one per element up to U, with their atomic numbers.
    ASSERT_EQ(table.Load(ELEMENT_NAMES_FILE, "/", prompter), 0);
    std::uint8_t number = 0;
    EXPECT_EQ(table.GetElementNumber("Cu", number), 0);
    EXPECT_EQ(number, 29);
    EXPECT_EQ(table.GetElementNumber("U", number), 0);
    EXPECT_EQ(number, 92);
    EXPECT_EQ(table.entries().size(), 92u);
}

TEST(ElementSymbols, AtomicNumbersAreExactAndEndAtLawrencium)
{
    const CElementSymbols symbols;
    EXPECT_EQ(symbols.GetAtomicNumber("H"), 1);
    EXPECT_EQ(symbols.GetAtomicNumber("Fe"), 26);
    EXPECT_EQ(symbols.GetAtomicNumber("fe"), 0);
    EXPECT_EQ(symbols.GetAtomicNumber("Lr"), 103);
    EXPECT_EQ(symbols.GetAtomicNumber("Rf"), 0);
    EXPECT_EQ(symbols.GetAtomicNumber(""), 0);
    // Four bytes hold a two-letter symbol and its terminator. GetSymbol writes an empty string
    // past 103.
    char buffer[4];
    symbols.GetSymbol(102, buffer);
    EXPECT_STREQ(buffer, "No");
    symbols.GetSymbol(104, buffer);
    EXPECT_STREQ(buffer, "");
}
