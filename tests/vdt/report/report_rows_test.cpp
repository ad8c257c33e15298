/*
 * Checks what a report shows for readings written to a file and opened in a fixture: the text of
 * each cell, the paint-result colour of a row, a row's key and user fields, and the column that a
 * name containing a comma lands in. Each case builds a reading, writes it with ReadingFileBuilder,
 * opens it in a fresh DocFixture, and reads cells back by column name.
 */
#include "report_doc_fixture.h"

#include "common/text.h"
#include "vdt/report/report_commands.h"

namespace {

// Builds a paint-mode reading with three data fields: Depth Index carries the value under test,
// Results (text "POSITIVE") carries the value that decides the row's colour, and Flags holds 7.0f.
SyntheticReading paint(float depthIndex, float results = 1.0f)
{
    SyntheticReading r;
    r.modeId = STD_PAINT_MODE;
    r.dataFields[0] = {"Depth Index", "", depthIndex};
    r.dataFields[1] = {"Results", "POSITIVE", results};
    r.dataFields[2] = {"Flags", "F1", 7.0f};
    return r;
}

// One row case: a reading and the texts expected under named columns; settings are integer values
// set in the "General" profile section before the fixture is reset.
struct RowCase {
    std::string name;
    SyntheticReading reading;
    std::vector<std::pair<std::string, std::string>> cells; // column, expected text
    std::vector<std::pair<std::string, int>> settings = {}; // General values
};

// Each case gets its own fixture, so one case's settings never reach another; reset comes after
// the settings, as in the hidden-column test below, so the opened report uses them.
void checkRow(const RowCase &c)
{
    SCOPED_TRACE(c.name);
    DocFixture f;
    for (const auto &[name, value] : c.settings)
        f.profile.setInt("General", name, value);
    f.reset();
    ReadingFileBuilder file(5.0f);
    file.add(c.reading);
    ASSERT_TRUE(f.open(f.write(file)));
    // Exactly one row, so row 0 is the case's reading.
    ASSERT_EQ(f.list->itemCount(), 1);
    for (const auto &[column, text] : c.cells)
        EXPECT_EQ(f.cell(0, column), text) << column;
}

} // namespace

TEST(ReportRows, CellTextsOfCurrentReadings)
{
    std::vector<RowCase> cases;
    {
        SyntheticReading r = sampleReading(7);
        // A duration of 12.345 shows with two decimals as "12.35".
        r.duration = 12.345f;
        cases.push_back({"fixed columns",
                         r,
                         {{"Index", "1"},
                          {"Reading No", "7"},
                          {"Type", "ALLOY"},
                          {"Time", "2006-05-24 09:12"},
                          {"Duration", "12.35"},
                          {"Units", "%"},
                          {"Sequence", "Final"},
                          {"Sample", "S-7 : 1.00"},
                          {"Operator", "Lab"},
                          {"Fe", valueCell("70.50", "0.25")}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        // A cleared stamp shows "Invalid". Position 2 of 3 shows "2/3" in place of "Final", unit
        // code 1 shows "ppm", and in BULK mode the first data field's -2.5 shows as "*2.50": the
        // minus sign becomes a star.
        r.stamp = {};
        r.sequencePosition = 2;
        r.sequenceCount = 3;
        r.unitCode = 1;
        r.modeId = BULK_MODE;
        r.dataFields[0].value = -2.5f;
        cases.push_back({"invalid stamp, sequence, soil",
                         r,
                         {{"Time", "Invalid"},
                          {"Sequence", "2/3"},
                          {"Units", "ppm"},
                          {"Type", "BULK"},
                          {"Sample", "S-1 : *2.50"}}});
    }
    // Codes 0 and 7 have their own unit texts; 9 and -1 both fall outside them and show
    // "Undefined".
    for (const auto &[code, text] : std::vector<std::pair<int, std::string>>{
             {0, "ug /cm ^2 "}, {7, "mg / cm ^2"}, {9, "Undefined"}, {-1, "Undefined"}}) {
        SyntheticReading r = sampleReading(1);
        r.unitCode = static_cast<std::int8_t>(code);
        cases.push_back({"unit " + std::to_string(code), r, {{"Units", text}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        // Unit code 8 gives three decimals: 1.2346 prints "1.235" and the error 0.02 prints
        // "0.020".
        r.unitCode = 8;
        r.results = {{"Fe", 1.2346f, 0.02f, 0.0f}};
        cases.push_back({"three decimals", r, {{"Fe", "1.235  " + std::string(" \xB1 ") + "  0.020"}}});
    }
    for (const auto &[value, text] : std::vector<std::pair<float, std::string>>{
             {62.5f, "2.50 mm."}, {55.0f, "<1 mm. "}, {21.0f, "1.00 in."}, {16.0f, "<0.05 in. "}, {10.25f, "10.25"}}) {
        cases.push_back({"depth index " + text, paint(value), {{"Depth Index", text}, {"Results", "POSITIVE"},
                                                                {"Flags", "7.00"}, {"Type", "PAINT"}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        r.modeId = SHUTTER_CAL;
        // In shutter calibration the first field shows its value, rounded to "3.14", not its text
        // "open".
        r.dataFields[0] = {"Shutter", "open", 3.14159f};
        r.dataFields[1] = {"Flags", "F", 2.0f};
        cases.push_back({"shutter calibration", r, {{"Shutter", "3.14"}, {"Flags", "2.00"}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        r.dataFields[1] = {"Flags", "OK", 3.0f};
        // A Marks value of 5 sets bits 0 and 2, so the first and third results (Fe and Cu) get a
        // star; Flags then shows its text "OK".
        r.dataFields[2] = {"Marks", "m", 5.0f}; // bits 0 and 2
        r.results = {{"Fe", 1.0f, 0.1f, 0.f}, {"Ni", 2.0f, 0.2f, 0.f}, {"Cu", 3.0f, 0.3f, 0.f}};
        cases.push_back({"mark mask from the data block",
                         r,
                         {{"Flags", "OK"},
                          {"Fe", "*" + valueCell("1.00", "0.10")},
                          {"Ni", valueCell("2.00", "0.20")},
                          {"Cu", "*" + valueCell("3.00", "0.30")}}});
        // Alloy3's leading number replaces the mask: 0 marks nothing, and ":2:x" gives 2, bit 1,
        // which stars Ni, the second result. A bare ":" has no number, so the data block's mask of
        // 5 stays.
        r.userFields = {{"Alloy3", "0:"}};
        cases.push_back({"Alloy3 replaces the mask", r, {{"Fe", valueCell("1.00", "0.10")}, {"Alloy3", "0:"}}});
        r.userFields = {{"Alloy3", ":2:x"}};
        cases.push_back({"Alloy3 after a leading colon", r, {{"Ni", "*" + valueCell("2.00", "0.20")}}});
        r.userFields = {{"Alloy3", ":"}};
        cases.push_back({"Alloy3 without a number keeps the mask", r, {{"Fe", "*" + valueCell("1.00", "0.10")}}});
    }
    // A negative number after the colon shows with a star for its sign. In "::A::-2:-3" the empty
    // parts drop out and only the first number is kept. The field "Other" and every BULK reading
    // show the stored text unchanged.
    for (const auto &[stored, shown] : std::vector<std::pair<std::string, std::string>>{
             {"Grade:-1.5", "Grade:*1.5"}, {"Grade:1.5", "Grade:1.5"}, {"Grade", "Grade"},
             {"::A::-2:-3", "A:*2"}}) {
        SyntheticReading r = sampleReading(1);
        r.userFields = {{"Alloy2", stored}, {"Other", stored}};
        cases.push_back({"Alloy2 " + stored, r, {{"Alloy2", shown}, {"Other", stored}}});
        r.modeId = BULK_MODE;
        cases.push_back({"Alloy2 of a soil reading " + stored, r, {{"Alloy2", stored}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        // With ShowLOD on, Fe's 1.0 is under its limit of 3.0 and shows the LOD text; Ni's 9.0 is
        // above the limit and shows its value and error.
        r.results = {{"Fe", 1.0f, 0.5f, 3.0f}, {"Ni", 9.0f, 0.5f, 3.0f}};
        cases.push_back({"below the limit of detection",
                         r,
                         {{"Fe", "< LOD : 1.50"}, {"Ni", valueCell("9.00", "0.50")}},
                         {{"ShowLOD", 1}}});
        // Language 1 swaps the separator between value and error for "+/-".
        cases.push_back({"other language", r, {{"Fe", "1.00  +/-  0.50"}}, {{"Language", 1}}});
    }
    {
        SyntheticReading r = sampleReading(1);
        r.unitCode = 8;
        // Under ShowLOD, even unit code 8 prints two decimals, and the Marks bit set on Fe adds no
        // star.
        r.dataFields[2] = {"Marks", "m", 1.0f};
        r.results = {{"Fe", 1.2346f, 0.02f, 3.0f}};
        cases.push_back({"limit of detection takes two decimals and drops the mark",
                         r,
                         {{"Fe", valueCell("1.23", "0.02")}},
                         {{"ShowLOD", 1}}});
    }
    // Values halfway between two printed values round to even, small negatives keep their
    // sign, and values too large for exact digit arithmetic still print every digit: all
    // as printf prints them.
    for (const float v : {0.125f, 0.375f, 2.675f, 1.0005f, -0.001f, -0.0f, 8388607.5f, 1e20f, 3.4e38f}) {
        for (const int unitCode : {2, 8}) {
            SyntheticReading r = sampleReading(1);
            r.unitCode = static_cast<std::int8_t>(unitCode);
            r.results = {{"Fe", v, 0.0625f, 0.0f}};
            // Expected text comes from printf itself, with unit 8 giving 3 decimals and every
            // other code giving 2; the case name uses %a so each float is named exactly.
            const int precision = unitCode == 8 ? 3 : 2;
            cases.push_back({formatText("value %a, %d decimals", static_cast<double>(v), precision),
                             r,
                             {{"Fe", formatText("%.*f", precision, static_cast<double>(v)) + "   \xB1   "
                                         + formatText("%.*f", precision, 0.0625)}}});
        }
    }
    for (const auto &c : cases)
        checkRow(c);
}

TEST(ReportRows, PaintResultColoursTheRow)
{
    const struct {
        float value;
        std::uint8_t result;
    } cases[] = {{1.0f, kPaintResultPositive}, {0.0f, kPaintResultNull}, {0.5f, kPaintResultNegative},
                 {-1.0f, kPaintResultNegative}};
    for (const auto &c : cases) {
        DocFixture f;
        ReadingFileBuilder file(5.0f);
        file.add(paint(10.0f, c.value));
        ASSERT_TRUE(f.open(f.write(file)));
        EXPECT_EQ(f.list->row(0).m_cPaintResult, c.result) << c.value;
    }
    // Without a "Results" column the row keeps its plain colour.
    DocFixture f;
    // The profile lists Results under Headers and turns off the hidden-column prompt; reset
    // applies both, so the row is built without the Results column and stays kPaintResultNone.
    f.profile.setInt("General", "PromptForHiddenCols", 0);
    f.profile.setInt("Headers", "Count", 1);
    f.profile.setString("Headers", "Header0", "Results");
    f.reset();
    ReadingFileBuilder file(5.0f);
    file.add(paint(10.0f, 1.0f));
    ASSERT_TRUE(f.open(f.write(file)));
    EXPECT_EQ(f.list->row(0).m_cPaintResult, kPaintResultNone);
}

TEST(ReportRows, UserFieldsAndKeyGoWithTheRow)
{
    DocFixture f;
    SyntheticReading r = sampleReading(513);
    // The trailing spaces of "Heat  " are dropped from the row's field name, and the cell is then
    // found under "Heat".
    r.userFields = {{"Heat  ", "H-1"}, {"Operator", "Lab"}};
    ReadingFileBuilder file(4.0f);
    file.add(r);
    ASSERT_TRUE(f.open(f.write(file)));
    const CReportRow &row = f.list->row(0);
    EXPECT_EQ(row.m_nReadingNo, 513);
    EXPECT_EQ(row.m_DateTime, r.stamp);
    EXPECT_EQ(row.m_UserFieldNames, (CStringArrayEx{"Heat", "Operator"}));
    EXPECT_EQ(row.m_UserFieldValues, (std::vector<std::string>{"H-1", "Lab"}));
    EXPECT_EQ(f.cell(0, "Heat"), "H-1");
}

TEST(ReportRows, NamesWithACommaFillTheColumnsTheTableListsThemUnder)
{
    // The file's table lists "Grade,No" as "Grade No"; the cells, and the editing of a user
    // field, follow the column of that name.
    DocFixture f;
    SyntheticReading r = sampleReading(5);
    // Commas appear in a data-field name, a user-field name and a result name; each cell shows
    // under the name with the comma turned into a space, and a data field shows "text : value".
    r.dataFields[0] = {"Grade,No", "304", 1.0f};
    r.userFields = {{"Heat,Lot", "H-7"}};
    r.results = {{"Cu,Zn", 1.5f, 0.25f, 0.0f}};
    ASSERT_TRUE(f.open(f.write(ReadingFileBuilder(5.0f).add(r))));
    EXPECT_EQ(f.cell(0, "Grade No"), "304 : 1.00");
    EXPECT_EQ(f.cell(0, "Heat Lot"), "H-7");
    EXPECT_EQ(f.cell(0, "Cu Zn"), valueCell("1.50", "0.25"));

    const int heat = f.list->FindColumn("Heat Lot");
    // The cell under the spaced column name maps back to the user field, so an edit there replaces
    // that field's value.
    ASSERT_TRUE(IsEditableCell(*f.list, 0, heat));
    CommitCellEdit(*f.list, 0, heat, "H-8");
    EXPECT_EQ(f.list->row(0).m_UserFieldValues, std::vector<std::string>{"H-8"});
    EXPECT_EQ(f.list->row(0).m_UserFieldNames, CStringArrayEx{"Heat,Lot"}); // the record keeps its name
}
