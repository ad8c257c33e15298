// The empirical-calibration document: its .vde bytes, round trips, files it refuses, the
// default element table and how entries come and go.

#include "cal_table_builder.h"
#include "other_program_cases.h"

#include "common/byte_writer.h"
#include "common/periodic_table.h"
#include "common/scripted_prompter.h"
#include "readings/mode_names.h"
#include "support/coarse_time_disk.h"
#include "support/temp_dir.h"
#include "support/write_before_the_writer.h"
#include "vdt/calib/element_energies.h"
#include "vdt/calib/emp_elements_model.h"
#include "vdt/calib/empirical_doc.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Calibration tables with an information block and BULK's CD table (entry 12), whose
// regions start at 5.00 keV, 1.00 keV apart.
void putTables(CCalTableImage &tables, std::initializer_list<const char *> bulk)
{
    // Thirteen entries are needed so that index 12, BULK's CD table, exists. With 500 and 100, the
    // first symbol's record starts at 500 and each later one 100 higher, so for {"Fe", "Cu"} Cu's
    // record starts at 600.
    std::vector<TableBytes> entries(13);
    entries[1] = calInfoBlock("SN-42", 0x07);
    entries[12] = calRecords(bulk, 500, 100, 40);
    putCalTables(tables, entries);
}

struct EmpiricalFixture : ::testing::Test {
    TempDir startup;
    ScriptedPrompter prompter;
    CEmpiricalDoc doc{prompter, startup.path().string()};

    void SetUp() override
    {
        std::filesystem::copy_file(ELEMENT_NAMES_FILE, startup.file("elementNames.h"));
        doc.OnNewDocument();
    }
};

} // namespace

// Default energies are compared exactly, but the region low uses a float tolerance because it is
// derived as the energy less 0.2. For Fe, 6.404 - 0.2 = 6.204, which regionLimitOf turns into 620;
// its high limit gives 660. Lookup needs the exact symbol, so "fe" finds nothing and yields number
// 0.
TEST(DefaultElements, EnergiesOfTheStandardTables)
{
    const struct {
        const char *symbol;
        float energy;
    } anchors[] = {{"Ti", 4.511f}, {"Fe", 6.404f}, {"Mo", 17.479f}, {"Sn", 25.271f},
                   {"W", 8.398f},  {"Pb", 10.551f}, {"U", 13.615f}};
    for (const auto &a : anchors) {
        SCOPED_TRACE(a.symbol);
        const DEFAULT_ELEMENT row = LookupDefaultElement(a.symbol);
        EXPECT_EQ(row.energy, a.energy);
        EXPECT_FLOAT_EQ(row.regionLow, a.energy - 0.2f);
    }
    EXPECT_EQ(kDefaultElements[20].energy, 0.0f); // Sc, below the K table
    EXPECT_EQ(kDefaultElements[95].symbol[0], '\0');
    const DEFAULT_ELEMENT fe = LookupDefaultElement("Fe");
    EXPECT_EQ(fe.number, 26);
    EXPECT_EQ(regionLimitOf(fe.regionLow), 620);
    EXPECT_EQ(regionLimitOf(fe.regionHigh), 660);
    EXPECT_EQ(LookupDefaultElement("fe").number, 0);
    // Rh_C, the Compton symbol used in FilesComeBackAsTheyWereWritten, has a default row whose
    // high limit is 0.
    EXPECT_EQ(LookupDefaultElement("Rh_C").regionHigh, 0.0f);
}

TEST_F(EmpiricalFixture, ANewDocumentSavedAtOnce)
{
    // What the Elements page sets while the window is built.
    CPeriodicTable table(PeriodicVariant::Empirical);
    CEmpElementsModel page(doc, table, prompter);
    page.OnInitDialog(false);
    page.OnSetActive();
    page.OnKillActive();
    ASSERT_TRUE(doc.OnSaveDocument(startup.file("new.vde").string()));

    // Each text is written after a one-byte length (8, 9 and 10 here). The 12 + 500000 zero bytes
    // are the empty calibration tables, and the 0 after them is the entry count, which
    // FilesThatDoNotRead finds at offset 1 + 8 + 12 + 500000.
    ByteWriter expected;
    expected.u8(8);
    expected.text("- - - - ");
    expected.zeros(12 + 500000);
    expected.i32(0);
    expected.i32(2);
    expected.u8(9);
    expected.text("BULK_MODE");
    expected.u8(10);
    expected.text("USER_MODE1");
    EXPECT_EQ(readFileBytes(startup.file("new.vde")), expected.bytes());
    EXPECT_EQ(doc.GetTitle(), "new.vde");
    // A new document is written without asking the user anything.
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(EmpiricalFixture, FilesComeBackAsTheyWereWritten)
{
    putTables(doc.m_CalTables, {"Fe", "Cu"});
    doc.m_Settings = {"USER_MODE3", "FILTER_37_MODE", 4, "SN-42"};
    doc.m_nBaseMode = BULK_MODE;
    doc.m_nSource = CD109;
    // BULK_MODE and CD109 select table entry 12, so AddElement takes Cu's region from that record.
    // This is why the reopened low is 600: 500 + 100, since Cu is the second symbol.
    doc.AddElement(29);
    doc.m_ElementList.current()[0].equation = "Cu = Fe * 2";
    CEmpElement compton;
    compton.symbol = "Rh_C";
    compton.equation = std::string(300, 'e'); // a text of two-byte length
    compton.compton = 1;
    compton.setLow(1900);
    doc.m_ElementList.Add(compton);
    const std::string path = startup.file("round.vde").string();
    ASSERT_TRUE(doc.OnSaveDocument(path));

    // A second document, sharing the same prompter, reads the file, so every field compared below
    // must come from the bytes alone.
    CEmpiricalDoc back(prompter, startup.path().string());
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_FALSE(back.m_bNew);
    EXPECT_EQ(back.m_Settings.serialNumber, "SN-42");
    EXPECT_EQ(back.m_Settings.userModeName, "USER_MODE3");
    EXPECT_EQ(back.m_Settings.baseModeName, "FILTER_37_MODE");
    EXPECT_EQ(back.m_Settings.sourceCode, 4);
    EXPECT_EQ(back.m_CalTables.header(), doc.m_CalTables.header());
    EXPECT_EQ(back.m_CalTables.image(), doc.m_CalTables.image());
    EXPECT_TRUE(back.m_CalTables.present());
    ASSERT_EQ(back.m_ElementList.current().size(), 2u);
    const CEmpElement &cu = back.m_ElementList.current()[0];
    EXPECT_EQ(cu.number, 29);
    EXPECT_EQ(cu.symbol, "Cu");
    EXPECT_EQ(cu.equation, "Cu = Fe * 2");
    EXPECT_EQ(cu.low(), 600); // the analyzer's record
    EXPECT_EQ(cu.record, doc.m_ElementList.current()[0].record);
    EXPECT_EQ(back.m_ElementList.current()[1].equation, compton.equation);
    EXPECT_EQ(back.m_ElementList.current()[1].compton, 1);
    EXPECT_EQ(back.m_ElementList.current()[1].low(), 1900);
    // Serializing the reopened document gives identical bytes, so a save, open and save cycle
    // loses and reorders nothing.
    EXPECT_EQ(back.Serialize(), doc.Serialize());
    EXPECT_TRUE(prompter.prompts().empty());
}

TEST_F(EmpiricalFixture, FilesThatDoNotRead)
{
    const std::string path = startup.file("cut.vde").string();
    Bytes bytes = doc.Serialize();
    // With the last three bytes cut off, the reader runs out before the contents end. The open
    // fails with one message that names the path.
    bytes.resize(bytes.size() - 3);
    writeFileBytes(path, bytes);
    CEmpiricalDoc cut(prompter, startup.path().string());
    EXPECT_FALSE(cut.OnOpenDocument(path));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"The file '" + path +
                                                         "' is not a valid empirical calibration file.\nIt ends "
                                                         "before its contents do."});

    // An entry count beyond the bytes is refused before anything is read into it.
    prompter.clear();
    bytes = doc.Serialize();
    // The entry count follows the length byte, the 8-byte text and the 12 + 500000 table bytes.
    // Setting its byte 3 to 0x7F makes the count larger than the bytes left to read.
    const std::size_t count = 1 + 8 + 12 + 500000;
    bytes[count + 3] = 0x7F;
    writeFileBytes(path, bytes);
    EXPECT_FALSE(cut.OnOpenDocument(path));
    EXPECT_EQ(prompter.prompts().size(), 1u);

    prompter.clear();
    EXPECT_FALSE(cut.OnOpenDocument(startup.file("none.vde").string()));
    // rfind at position 0 matches only at the start, so only the opening sentence of the message
    // is checked.
    EXPECT_EQ(prompter.texts()[0].rfind("The file '" + startup.file("none.vde").string() + "' could not be opened.",
                                        0),
              0u);
}

// Another program saved, moved or deleted the document's file: Save asks before it writes
// over it; No writes nothing and keeps the changes unsaved, Yes writes the document. Its own
// save is no change; after Save As the new file is the one watched.
TEST_F(EmpiricalFixture, SaveAsksBeforeWritingOverAnotherProgramsWork)
{
    const auto file = startup.file("brass.vde");
    ASSERT_TRUE(doc.OnSaveDocument(file.string()));
    // Each case runs twice, answering No and then Yes. Each round starts from a file rewritten
    // with the document's bytes, so every round opens the same content.
    for (const OtherProgramCase &c : kOtherProgramCases) {
        for (const PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Yes}) {
            SCOPED_TRACE(std::string(c.what) + (answer == PromptAnswer::Yes ? ", Yes" : ", No"));
            writeFileBytes(file, doc.Serialize());
            CEmpiricalDoc opened(prompter, startup.path().string());
            ASSERT_TRUE(opened.OnOpenDocument(file.string()));
            opened.m_Settings.serialNumber = "SN-7";
            opened.SetModifiedFlag(true);
            // The other program acts after the open and the edit, so the document's view of its
            // file is stale when Save runs.
            ASSERT_EQ(runOtherProgramOn(c, file), 0);

            prompter.clear();
            prompter.answer(answer);
            // Save returns true only for Yes; either way exactly one Yes/No question is asked.
            EXPECT_EQ(opened.OnSaveDocument(opened.GetPathName()), answer == PromptAnswer::Yes);
            ASSERT_EQ(prompter.prompts().size(), 1u);
            EXPECT_EQ(prompter.texts()[0], questionBeforeWritingOver(c, file));
            EXPECT_EQ(prompter.prompts()[0].buttons, PromptButtons::YesNo);
            EXPECT_EQ(opened.IsModified(), answer == PromptAnswer::No);
            if (answer == PromptAnswer::No) {
                EXPECT_EQ(std::filesystem::exists(file), !c.gone);
                if (!c.gone) {
                    // The expected bytes leave out the literal's terminating NUL, because the
                    // command writes the text without it.
                    EXPECT_EQ(readFileBytes(file),
                              Bytes(std::begin(kOtherProgramBytes), std::end(kOtherProgramBytes) - 1));
                }
                continue;
            }
            EXPECT_EQ(readFileBytes(file), opened.Serialize());
            prompter.clear();
            // After the document's own write, a second Save asks nothing.
            EXPECT_TRUE(opened.OnSaveDocument(opened.GetPathName()));
            EXPECT_TRUE(prompter.prompts().empty());
        }
    }

    CEmpiricalDoc opened(prompter, startup.path().string());
    ASSERT_TRUE(opened.OnOpenDocument(file.string()));
    const auto copy = startup.file("copy.vde");
    // Saving to copy.vde makes that the watched path. The other program's rewrite of brass.vde
    // then raises no question, and the path name stays copy.vde.
    ASSERT_TRUE(opened.OnSaveDocument(copy.string()));
    ASSERT_EQ(runOtherProgramOn(kOtherProgramCases[0], file), 0);
    prompter.clear();
    EXPECT_TRUE(opened.OnSaveDocument(opened.GetPathName()));
    EXPECT_TRUE(prompter.prompts().empty());
    EXPECT_EQ(opened.GetPathName(), copy.string());
}

TEST_F(EmpiricalFixture, ImplausibleTablesCountAsNotRead)
{
    putTables(doc.m_CalTables, {"Fe"});
    ByteWriter big;
    // The image's first eight bytes are overwritten, and the save and the reopen still succeed.
    // However, the reopened tables count as not present, with no info block and no element names
    // for BULK/CD109.
    big.u32(0);
    big.i32(600000); // entry 0 claims more than the image
    std::copy(big.bytes().begin(), big.bytes().end(), doc.m_CalTables.image().begin());
    const std::string path = startup.file("big.vde").string();
    ASSERT_TRUE(doc.OnSaveDocument(path));
    CEmpiricalDoc back(prompter, startup.path().string());
    ASSERT_TRUE(back.OnOpenDocument(path));
    EXPECT_FALSE(back.m_CalTables.present());
    EXPECT_TRUE(back.m_CalTables.GetInfoBlock().empty());
    CStringArrayEx names;
    back.m_CalTables.GetElementNames(BULK_MODE, CD109, names, prompter);
    EXPECT_TRUE(names.empty());
}

TEST_F(EmpiricalFixture, EntriesComeFromSavedEntriesTablesOrTheDefaults)
{
    doc.m_nBaseMode = BULK_MODE;
    doc.m_nSource = CD109;
    // No tables: the default region.
    doc.AddElement(26);
    ASSERT_EQ(doc.m_ElementList.current().size(), 1u);
    EXPECT_EQ(doc.m_ElementList.current()[0].symbol, "Fe");
    EXPECT_EQ(doc.m_ElementList.current()[0].low(), 620);
    EXPECT_EQ(doc.m_ElementList.current()[0].high(), 660);
    doc.AddElement(26); // there already
    EXPECT_EQ(doc.m_ElementList.current().size(), 1u);

    // The table's record.
    putTables(doc.m_CalTables, {"Ni", "Fe"});
    // Ni is first in the tables, so its record starts at 500. It is appended after Fe, hence index
    // 1.
    doc.AddElement(28);
    EXPECT_EQ(doc.m_ElementList.current()[1].low(), 500);

    // An entry edited, removed and added again comes back as it was last saved.
    CEmpElement fe = doc.m_ElementList.current()[0];
    fe.equation = "Fe = Ni";
    fe.setLow(615);
    doc.m_ElementList.current()[0] = fe;
    // UpdateSaved keeps a copy by symbol, and a later AddElement of the same number brings that
    // copy back.
    doc.UpdateSaved(fe);
    doc.m_ElementList.Remove(26);
    EXPECT_FALSE(doc.m_ElementList.Contains(26));
    // The re-added Fe goes to the back of the list with the saved equation and the hand-set low of
    // 615, not 620.
    doc.AddElement(26);
    EXPECT_EQ(doc.m_ElementList.current().back().equation, "Fe = Ni");
    EXPECT_EQ(doc.m_ElementList.current().back().low(), 615);
    // Saving again updates every saved copy of the symbol.
    fe.equation = "Fe = 2";
    doc.UpdateSaved(fe);
    CEmpElement restored;
    EXPECT_TRUE(doc.RestoreFromSaved("Fe", restored));
    EXPECT_EQ(restored.equation, "Fe = 2");
    // A symbol that was never saved is not restored.
    EXPECT_FALSE(doc.RestoreFromSaved("Zn", restored));
}

TEST_F(EmpiricalFixture, MissingElementNamesStillOpenTheDocument)
{
    // With the names file gone, OnNewDocument still succeeds, shows one prompt and leaves the name
    // table empty.
    std::filesystem::remove(startup.file("elementNames.h"));
    CEmpiricalDoc fresh(prompter, startup.path().string());
    EXPECT_TRUE(fresh.OnNewDocument());
    EXPECT_EQ(prompter.prompts().size(), 1u);
    EXPECT_TRUE(fresh.m_ElementNames.entries().empty());
    EXPECT_EQ(fresh.GetTitle(), "Untitled");
}

// Another program's write after the document's own look at its file, before the writer's,
// on the test's folder and on a disk that keeps whole seconds: asked about, and No keeps it.
TEST_F(EmpiricalFixture, AWriteBeforeTheWriterIsKeptAndAskedAbout)
{
    // The second pass runs on a disk that keeps only whole seconds. If that disk cannot be
    // mounted, GTEST_SKIP ends the test after the first folder has been checked.
    CoarseTimeDisk disk(startup.path());
    for (const auto &folder : {startup.path(), disk.path()}) {
        if (folder == disk.path() && !disk.mounted())
            GTEST_SKIP() << disk.whyNot();
        SCOPED_TRACE(folder);
        const auto file = folder / "brass.vde";
        writeFileBytes(file, doc.Serialize());
        CEmpiricalDoc opened(prompter, startup.path().string());
        ASSERT_TRUE(opened.OnOpenDocument(file.string()));
        opened.m_Settings.serialNumber = "SN-7";
        opened.SetModifiedFlag(true);
        // The helper places the other program's write between the document's look at its file and
        // its own write. Save must then return false and leave the document modified.
        expectAWriteBeforeTheWriterKept(file, prompter,
                                        [&] { EXPECT_FALSE(opened.OnSaveDocument(opened.GetPathName())); });
        EXPECT_TRUE(opened.IsModified());
    }
}
