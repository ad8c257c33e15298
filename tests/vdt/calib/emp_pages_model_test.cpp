// The empirical pages without their widgets: the Elements page keeping the periodic table,
// the Comptons list and the document in step, and the cell edits of the Regions and
// Equations pages.

#include "cal_table_builder.h"

#include "common/periodic_table.h"
#include "common/scripted_prompter.h"
#include "readings/mode_names.h"
#include "support/temp_dir.h"
#include "vdt/calib/emp_elements_model.h"
#include "vdt/calib/emp_list_edits.h"
#include "vdt/calib/empirical_doc.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// elementNames.h with two Compton lines after the elements.
constexpr char kNamesWithComptons[] = "const ELEMENT_NAME cElementNames[] = {\n"
                                      "{\"Mn\"}, // 25\n{\"Fe\"}, // 26\n{\"Cu\"}, // 29\n{\"Zn\"}, // 30\n"
                                      "{\"Pb\"}, // 82\n{\"Cd\"}, // 48\n{\"RhC\"}, // 100\n{\"Rh\"}, // 45\n"
                                      "{\"END\"}\n};\n";

// Tables whose BULK tables differ by source: CD (12), FE (13) and AM (11).
void putTables(CCalTableImage &tables, std::uint32_t sources)
{
    // Fourteen slots, indexed as GetTableIndex maps BULK_MODE: 12 for CD, 13 for FE and 11 for AM.
    // Slot 1 holds the information block with serial SN-7 and the source bits. The 1000 passed
    // with each record later shows up as each element's low region limit.
    std::vector<TableBytes> entries(14);
    entries[1] = calInfoBlock("SN-7", sources);
    entries[12] = calRecords({"Fe", "Cu ", "RhC", "Xx", "Zn"}, 1000);
    entries[13] = calRecords({"Mn", "Fe"}, 1000);
    entries[11] = calRecords({"Cd", "RhC"}, 1000);
    putCalTables(tables, entries);
}

// The document and the periodic table are declared before the page, which is built from both, so
// member order matters. SetUp writes the names file, creates a new document, puts the tables in
// and then shows the page on the new-document path.
struct PagesFixture : ::testing::Test {
    TempDir startup;
    ScriptedPrompter prompter;
    CEmpiricalDoc doc{prompter, startup.path().string()};
    CPeriodicTable table{PeriodicVariant::Empirical};
    CEmpElementsModel page{doc, table, prompter};

    void SetUp() override
    {
        std::ofstream(startup.file("elementNames.h")) << kNamesWithComptons;
        doc.OnNewDocument();
        putTables(doc.m_CalTables, CD109 | FE55 | AM241);
        page.OnInitDialog(true);
        page.OnSetActive();
    }
    std::vector<std::string> symbols() const
    {
        std::vector<std::string> out;
        for (const auto &e : doc.m_ElementList.current())
            out.push_back(e.symbol);
        return out;
    }
    std::vector<int> setCells() const
    {
        std::vector<int> out;
        for (int z = 1; z <= 103; ++z)
            if (table.GetElementState(z))
                out.push_back(z);
        return out;
    }
};

} // namespace

TEST_F(PagesFixture, TheBaseModesTableFillsTheList)
{
    // A new document starts at BULK_MODE among 24 base modes, with USER_MODE1 and the Cd source.
    EXPECT_EQ(page.m_BaseModes.text(), "BULK_MODE");
    EXPECT_EQ(page.m_BaseModes.size(), 24);
    EXPECT_EQ(page.m_Modes.text(), "USER_MODE1");
    EXPECT_EQ(doc.m_nUserMode, USER_MODE1);
    EXPECT_EQ(page.m_nSource, kSourceCd);

    // BULK_MODE with the Cd source reads slot 12.
    page.OnBaseModeChange(page.m_BaseModes.findExact("BULK_MODE"));
    // "Xx" is in no element-name table: reported and left out. "Cu " loses its blank.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"the element/compton 'Xx' was not found in file"});
    EXPECT_EQ(symbols(), (std::vector<std::string>{"Fe", "Cu", "RhC", "Zn"}));
    // Only real elements set cells. RhC, marked as a Compton in the names file, goes to the
    // Comptons list instead.
    EXPECT_EQ(setCells(), (std::vector<int>{26, 29, 30}));
    EXPECT_EQ(page.m_Comptons, std::vector<std::string>{"RhC"});
    EXPECT_EQ(doc.m_ElementList.current()[0].low(), 1000);
    EXPECT_EQ(doc.m_Settings.baseModeName, "BULK_MODE");
    EXPECT_EQ(doc.m_nSource, CD109);

    // Leaving the page rebuilds the list: elements by atomic number, then the Comptons.
    page.OnKillActive();
    EXPECT_EQ(symbols(), (std::vector<std::string>{"Fe", "Cu", "Zn", "RhC"}));
    EXPECT_EQ(doc.m_ElementList.current()[3].compton, 1);
    // The Compton keeps its region from the record but gets number 0.
    EXPECT_EQ(doc.m_ElementList.current()[3].number, 0); // no row of the default table
    EXPECT_EQ(doc.m_ElementList.current()[3].low(), 1000);
}

TEST_F(PagesFixture, ASourceChangeReplacesTheListAndBringsBackSavedEntries)
{
    page.OnBaseModeChange(page.m_BaseModes.findExact("BULK_MODE"));
    prompter.clear();
    page.OnKillActive();
    // Edits of columns 3 and 1 change Fe's equation and its low limit. The low limit of 6.25 keV
    // is stored as 625.
    ASSERT_TRUE(OnEquationEditEnd(doc, 0, 3, "Fe = Cu * 2", "", prompter)); // Fe's equation
    ASSERT_TRUE(OnRoiEditEnd(doc, 0, 1, "6.25", "10.00", prompter));
    page.OnSetActive();
    // A hand-picked element goes with the next table.
    table.SetElementState(25, 1);
    page.OnElementToggled(25, 1);
    EXPECT_TRUE(doc.m_ElementList.Contains(25));

    // The FE55 source reads slot 13, where Mn comes before Fe. Fe takes back the equation and
    // region edited earlier instead of the record's 1000. Slot 13 holds no Compton, so the
    // Comptons list empties.
    page.OnSourceChange(kSourceFe);
    EXPECT_EQ(symbols(), (std::vector<std::string>{"Mn", "Fe"}));
    EXPECT_EQ(doc.m_nSource, FE55);
    EXPECT_EQ(doc.m_ElementList.current()[1].equation, "Fe = Cu * 2");
    EXPECT_EQ(doc.m_ElementList.current()[1].low(), 625);
    EXPECT_TRUE(page.m_Comptons.empty());

    // The Am source reads slot 11, and the settings hold AMONLY while the page is active.
    page.OnSourceChange(kSourceAm);
    EXPECT_EQ(symbols(), (std::vector<std::string>{"Cd", "RhC"}));
    EXPECT_EQ(doc.m_Settings.sourceCode, AMONLY);
    page.OnKillActive();
    // Am is kept as 4 once the page is left, and comes back as Am.
    EXPECT_EQ(doc.m_Settings.sourceCode, AM241);
    EXPECT_EQ(sourceChoiceOf(doc.m_Settings.sourceCode), kSourceAm);
}

TEST_F(PagesFixture, CellsAddAndRemoveEntriesAtOnce)
{
    table.SetElementState(82, 1);
    page.OnElementToggled(82, 1);
    EXPECT_EQ(symbols(), std::vector<std::string>{"Pb"});
    // Limits are stored in hundredths of a keV, so 10.351 rounds to 1035.
    EXPECT_EQ(doc.m_ElementList.current()[0].low(), 1035); // the default table: 10.551 - 0.2
    table.SetElementState(82, 0);
    page.OnElementToggled(82, 0);
    EXPECT_TRUE(symbols().empty());
    table.SetElementState(26, 1);
    page.OnElementToggled(26, 1);
    // Pb was removed at once, so leaving the page keeps only Fe.
    page.OnKillActive();
    EXPECT_EQ(symbols(), std::vector<std::string>{"Fe"});
}

TEST_F(PagesFixture, AnOpenedFileShowsItsSavedChoices)
{
    // The opened-file path: m_bNew is false, and the settings give the user mode, base mode,
    // source code and serial.
    doc.m_bNew = false;
    doc.m_Settings = {"USER_MODE4", "FILTER_37_MODE", 16, "SN-7"};
    CEmpElement fe;
    fe.number = 26;
    fe.symbol = "Fe";
    CEmpElement rhc;
    rhc.symbol = "RhC";
    rhc.compton = 1;
    doc.m_ElementList.current() = {fe, rhc};
    CPeriodicTable other(PeriodicVariant::Empirical);
    CEmpElementsModel opened(doc, other, prompter);
    opened.OnInitDialog(false);
    opened.OnSetActive();
    EXPECT_EQ(opened.m_Modes.text(), "USER_MODE4");
    EXPECT_EQ(opened.m_BaseModes.text(), "FILTER_37_MODE");
    // The saved source code comes back as the Am choice, and the document's source becomes AMONLY.
    EXPECT_EQ(opened.m_nSource, kSourceAm);
    EXPECT_EQ(doc.m_nSource, AMONLY);
    EXPECT_EQ(doc.m_nBaseMode, FILTER_37_MODE);
    EXPECT_EQ(doc.m_nUserMode, USER_MODE4);
    // The new page's periodic table is rebuilt from the saved list: Fe's cell is set, and RhC
    // returns to the Comptons list. The query stays disabled for an opened file.
    EXPECT_EQ(other.GetElementState(26), 1);
    EXPECT_EQ(opened.m_Comptons, std::vector<std::string>{"RhC"});
    EXPECT_FALSE(opened.m_bQueryEnabled);
}

TEST_F(PagesFixture, SourcesFollowTheAnalyzersBits)
{
    const struct {
        std::uint32_t flags;
        std::array<bool, 3> enabled; // Cd, Fe, Am
    } cases[] = {
        {CD109, {true, false, false}},
        {XRTUBE | XRTUBE2, {true, true, false}},
        {AMONLY, {false, false, true}},
        {0x7F, {true, true, true}},
    };
    for (const auto &c : cases) {
        // The analyzer bits map to three choices: CD109 enables Cd only, the two X-ray tube bits
        // enable Cd and Fe, AMONLY enables Am, and 0x7F enables all three.
        page.EnableSources(c.flags);
        EXPECT_EQ(page.m_SourceEnabled, c.enabled) << c.flags;
    }
    // Showing all sources sets one highlight bit per source, 7 in all; hiding them clears the
    // mask.
    page.OnShowAllSources(true);
    EXPECT_EQ(table.highlightMask(), 7);
    page.OnShowAllSources(false);
    EXPECT_EQ(table.highlightMask(), 0);
}

TEST(EmpiricalListEdits, RegionLimitsAreTypedInKeV)
{
    const struct {
        const char *typed;
        std::int32_t stored;
        const char *shown;
    } cases[] = {
        {"6.25", 625, "6.25"},  {"8.20", 820, "8.20"},   {"8.2", 820, "8.20"}, {"10.555", 1056, "10.56"},
        {"abc", 0, "0.00"},     {" 7.5keV", 750, "7.50"}, {"-1.5", -150, "-1.50"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // roiLimitOf turns keV into rounded hundredths: "10.555" gives 1056 and "abc" gives 0. A
        // leading blank and a trailing "keV" are ignored, and the sign is kept. roiLimitText shows
        // two decimals.
        EXPECT_EQ(roiLimitOf(c.typed), c.stored);
        EXPECT_EQ(roiLimitText(roiLimitOf(c.typed)), c.shown);
    }
}

TEST_F(PagesFixture, EditsOfColumnsThatAreNotEditedChangeNothing)
{
    // Pb is in no table, so it takes the default region.
    doc.AddElement(82); // in no table: the default region
    const CEmpElement before = doc.m_ElementList.current()[0];
    // Columns that are not edited return false and prompt "Unexpected default" each time.
    // Unchanged text returns false without a prompt. Neither case touches the record or the saved
    // list.
    EXPECT_FALSE(OnRoiEditEnd(doc, 0, 0, "Cu", "Fe", prompter));
    EXPECT_FALSE(OnEquationEditEnd(doc, 0, 1, "Cu", "Fe", prompter));
    EXPECT_FALSE(OnEquationEditEnd(doc, 0, 0, "x", "", prompter));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>(3, "Unexpected default"));
    EXPECT_FALSE(OnRoiEditEnd(doc, 0, 1, "10.35", "10.35", prompter)); // unchanged text
    EXPECT_EQ(doc.m_ElementList.current()[0].record, before.record);
    EXPECT_TRUE(doc.m_ElementList.saved().empty());

    EXPECT_EQ(roiCellText(doc, 0, 0), "Pb");
    // The region's column 2 shows the high limit, 10.551 + 0.2 rounded to 10.75.
    EXPECT_EQ(roiCellText(doc, 0, 2), "10.75");
    EXPECT_EQ(equationCellText(doc, 0, 2), "=");
    // The icons run FE55, CD109, AM241 and round again.
    EXPECT_EQ(OnEquationIconClick(doc, 0, kDefaultEquationIcon), 2);
    EXPECT_EQ(doc.m_ElementList.current()[0].source, "AM241");
    EXPECT_EQ(OnEquationIconClick(doc, 0, 2), 0);
    EXPECT_EQ(doc.m_ElementList.current()[0].source, "FE55");
}
