/*
 * Tests CReportPrinter::PrintCertificates. It reads a reading file, prints one certificate page
 * for each record that matches a selected key, and reports Printed or Failed. CertificateFixture
 * writes a synthetic file into a temporary directory and hands pages to Pages, an output that
 * records each page, counts pump calls and can make one page fail. The fixture's column set
 * decides which fields and elements appear, through the request's hasColumn callback. Pages are
 * checked as lists of positioned texts, and valueRightOf reads the value printed beside a label.
 */
#include "print_fakes.h"

#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "support/reading_file_builder.h"
#include "support/temp_dir.h"
#include "vdt/report/messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// The column set each fixture starts from; tests remove or add names to hide or show fields and
// elements.
const std::set<std::string> kAllColumns = {"Reading No", "Type", "Time", "Duration", "Sample", "Flags",
                                           "Operator", "Alloy1", "Alloy2", "Alloy3", "Fe", "Ni", "Cu"};

// Keeps every page handed to it, so tests can inspect texts, positions and the logo.
struct Pages : CertificateOutput {
    std::vector<PrintPage> printed;
    int failAt = -1; // the page (from 0) whose end fails
    int pumps = 0;
    bool printPage(const PrintPage &page) override
    {
        printed.push_back(page);
        // Returns false only for the page at index failAt, so the default -1 never fails.
        return static_cast<int>(printed.size()) - 1 != failAt;
    }
    // Counted, so tests can see how often the printer yielded during a run.
    void pump() override { ++pumps; }
};

struct CertificateFixture {
    MemoryProfile profile;
    ScriptedPrompter prompter;
    FakePrintDevice device;
    TempDir dir;
    CReportPrinter printer{profile, prompter};
    std::set<std::string> columns = kAllColumns;
    Pages pages;

    // Each call writes the file anew as run.vdt and prints the given keys from it.
    CertificateResult print(const ReadingFileBuilder &file, std::vector<READING_KEY> keys)
    {
        CertificateRequest request;
        request.path = file.writeTo(dir.file("run.vdt")).string();
        request.version = 5.0f;
        request.separator = " \xB1 ";
        request.keys = std::move(keys);
        // Reads columns at call time, so changes a test makes before print take effect.
        request.hasColumn = [this](std::string_view name) { return columns.count(std::string(name)) > 0; };
        return printer.PrintCertificates(request, device, letterAt600Dpi(), pages);
    }
};

READING_KEY keyOf(const SyntheticReading &r)
{
    // The reading number narrowed to 16 bits plus the stamp; records are selected by these two
    // values.
    return {static_cast<std::uint16_t>(r.number), r.stamp};
}

// The first text equal to the string, or null.
const PrintText *findText(const PrintPage &page, const std::string &text)
{
    for (const PrintText &t : page.texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

// The text printed right of a label on the same line.
std::string valueRightOf(const PrintPage &page, const std::string &label)
{
    const PrintText *l = findText(page, label);
    if (!l)
        return "<no " + label + ">";
    // The first text in page order on the same top with a larger left, not necessarily the nearest
    // one. The placeholder strings make a missing label readable in a failure message.
    for (const PrintText &t : page.texts)
        if (t.top == l->top && t.left > l->left)
            return t.text;
    return "<nothing right of " + label + ">";
}

ReadingStamp stampAt(int minute)
{
    // A fixed day and hour, with the given minute and 30 seconds.
    return encodeReadingStamp({2006, 5, 24, 9, minute, 30});
}

} // namespace

TEST(Certificates, SelectedByKeyAndReadInTheirOwnLayout)
{
    // Two readings numbered 7: an old layout-4 record (20-byte result entries) and a
    // layout-5 one, and a soil reading 7 of another day.
    SyntheticReading old = sampleReading(7);
    old.layout = 4;
    SyntheticReading current = sampleReading(7);
    current.stamp = stampAt(40);
    current.results = {{"Cu", 12.25f, 0.5f, 3.0f}};
    SyntheticReading soil = sampleReading(7);
    soil.modeId = BULK_MODE;
    soil.stamp = stampAt(50);
    ReadingFileBuilder file(5.0f);
    file.add(old).add(current).add(soil);

    CertificateFixture f;
    // old's key selects only the layout-4 record, although current shares number 7, because their
    // stamps differ.
    ASSERT_EQ(f.print(file, {keyOf(old)}), CertificateResult::Printed);
    ASSERT_EQ(f.pages.printed.size(), 1u);
    // Element values are right-aligned in 14 characters.
    EXPECT_EQ(valueRightOf(f.pages.printed[0], "Fe"), "         70.50");
    EXPECT_EQ(valueRightOf(f.pages.printed[0], "Ni"), "          9.10");
    EXPECT_EQ(findText(f.pages.printed[0], "Cu"), nullptr);

    CertificateFixture g;
    ASSERT_EQ(g.print(file, {keyOf(current)}), CertificateResult::Printed);
    ASSERT_EQ(g.pages.printed.size(), 1u);
    EXPECT_EQ(valueRightOf(g.pages.printed[0], "Cu"), "         12.25");
    EXPECT_EQ(findText(g.pages.printed[0], "Fe"), nullptr);
    // Reading the layout-5 record raises no prompt.
    EXPECT_TRUE(g.prompter.texts().empty());
}

TEST(Certificates, EveryRecordOfASelectedKeyGetsItsPageInFileOrder)
{
    SyntheticReading first = sampleReading(3);
    SyntheticReading twin = first; // a merged file holding the reading twice
    twin.duration = 12.5f;
    ReadingFileBuilder file(5.0f);
    file.add(first).add(sampleReading(4)).add(twin);
    CertificateFixture f;
    ASSERT_EQ(f.print(file, {keyOf(first)}), CertificateResult::Printed);
    ASSERT_EQ(f.pages.printed.size(), 2u);
    // The twin prints after the first record, matching their order in the file.
    EXPECT_EQ(valueRightOf(f.pages.printed[0], "Duration"), "10.00");
    EXPECT_EQ(valueRightOf(f.pages.printed[1], "Duration"), "12.50");
    // One pump per printed page.
    EXPECT_EQ(f.pages.pumps, 2);
}

// Records are picked by their stamp alone: a damaged record of another reading with the
// same number is passed over; only a selected record that is damaged stops the printout.
TEST(Certificates, ADamagedRecordIsCorruptOnlyWhenItIsSelected)
{
    SyntheticReading good = sampleReading(5);
    SyntheticReading damaged = sampleReading(5);
    damaged.stamp = stampAt(50);
    ReadingFileBuilder file(5.0f);
    file.add(damaged).add(good);
    file.patchBodyU32(0, 24, 0x00FFFFFF); // its results section lies far outside the body

    CertificateFixture f;
    // Only the good record is selected, so the damaged one with the same number is passed over.
    ASSERT_EQ(f.print(file, {keyOf(good)}), CertificateResult::Printed);
    EXPECT_EQ(f.pages.printed.size(), 1u);
    EXPECT_TRUE(f.prompter.texts().empty());

    CertificateFixture g;
    // The damaged record comes first in the file, so the run stops before any page and posts one
    // message.
    EXPECT_EQ(g.print(file, {keyOf(good), keyOf(damaged)}), CertificateResult::Failed);
    EXPECT_TRUE(g.pages.printed.empty());
    EXPECT_EQ(g.prompter.texts(), std::vector<std::string>{msg::kInvalidOrCorruptReading});
}

TEST(Certificates, AlloyFieldsFlagsAndMarks)
{
    SyntheticReading r = sampleReading(7);
    // A negative value is printed as a star and its magnitude: -2 becomes *2.000000.
    r.dataFields[1] = {"Grade", "316", -2.0f};
    // Trailing spaces in the name still match the Flags label.
    r.dataFields[2] = {"Flags   ", "F1", 1.0f};
    // An alloy's negative number is shown with a star. Alloy3 is not printed; its leading number
    // is the element mask.
    r.userFields = {{"Operator", "Lab"}, {"Alloy1", "304SS:-2.5"}, {"Alloy2", "316:1.5"}, {"Alloy3", "1:Hidden"}};
    ReadingFileBuilder file(5.0f);
    file.add(r);
    CertificateFixture f;
    f.columns.insert("Grade");
    ASSERT_EQ(f.print(file, {keyOf(r)}), CertificateResult::Printed);
    ASSERT_EQ(f.pages.printed.size(), 1u);
    const PrintPage &page = f.pages.printed[0];
    EXPECT_EQ(valueRightOf(page, "Reading No"), "7");
    // The Mode line shows the group name for alloy mode.
    EXPECT_EQ(valueRightOf(page, "Mode"), CModeNames::GetModeGroupName(ALLOY_MODE));
    EXPECT_EQ(valueRightOf(page, "Time"), "2006-05-24 09:12");
    EXPECT_EQ(valueRightOf(page, "Duration"), "10.00");
    EXPECT_EQ(valueRightOf(page, "Sample"), "S-7 : 1.000000");
    EXPECT_EQ(valueRightOf(page, "Grade"), "316 : *2.000000");
    EXPECT_EQ(valueRightOf(page, "Flags"), "F1");
    EXPECT_EQ(valueRightOf(page, "Operator"), "Lab");
    EXPECT_EQ(valueRightOf(page, "Alloy1"), "304SS:*2.5");
    EXPECT_EQ(valueRightOf(page, "Alloy2"), "316:1.5");
    EXPECT_EQ(findText(page, "Alloy3"), nullptr);
    // Bit 0 of the mask ("Alloy3" gives it here) marks the first element.
    EXPECT_EQ(valueRightOf(page, "Fe"), "        *70.50");
    EXPECT_EQ(valueRightOf(page, "Ni"), "          9.10");
    // Name, value, separator and error on one line at 0, 10, 26 and 30 characters.
    const PrintText *fe = findText(page, "Fe");
    std::vector<std::pair<int, std::string>> line;
    for (const PrintText &t : page.texts)
        if (t.top == fe->top)
            line.emplace_back(t.left - fe->left, t.text);
    // One character is 7 units wide: 10, 26 and 30 characters give 70, 182 and 210.
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "Fe"}, {70, "        *70.50"}, {182, " \xB1 "}, {210, " 0.25"}};
    EXPECT_EQ(line, expected);
}

TEST(Certificates, AlloyThreeGivesTheMaskAndOtherTypesHaveNone)
{
    SyntheticReading alloy = sampleReading(1);
    // Mask 2 sets bit 1, so the second element, Ni, is marked and Fe is not.
    alloy.userFields = {{"Alloy3", "2:x"}};
    SyntheticReading soil = sampleReading(2);
    soil.modeId = BULK_MODE;
    soil.dataFields[2] = {"Flags", "F", 3.0f};
    ReadingFileBuilder file(5.0f);
    file.add(alloy).add(soil);
    CertificateFixture f;
    ASSERT_EQ(f.print(file, {keyOf(alloy), keyOf(soil)}), CertificateResult::Printed);
    ASSERT_EQ(f.pages.printed.size(), 2u);
    EXPECT_EQ(valueRightOf(f.pages.printed[0], "Fe"), "         70.50");
    EXPECT_EQ(valueRightOf(f.pages.printed[0], "Ni"), "         *9.10");
    EXPECT_EQ(valueRightOf(f.pages.printed[1], "Fe"), "         70.50");
    // For the bulk-mode reading, Sample and Flags show only their numbers, and its elements carry
    // no marks.
    EXPECT_EQ(valueRightOf(f.pages.printed[1], "Sample"), "1.000000");
    EXPECT_EQ(valueRightOf(f.pages.printed[1], "Flags"), "3.000000");
}

TEST(Certificates, TheReportsColumnsChooseFieldsAndElements)
{
    SyntheticReading r = sampleReading(5);
    ReadingFileBuilder file(5.0f);
    file.add(r);
    CertificateFixture f;
    f.columns.erase("Type");
    f.columns.erase("Ni");
    ASSERT_EQ(f.print(file, {keyOf(r)}), CertificateResult::Printed);
    const PrintPage &page = f.pages.printed.at(0);
    // Removing the Type column drops the Mode line, whose label differs from the column name.
    EXPECT_EQ(findText(page, "Mode"), nullptr);
    EXPECT_EQ(findText(page, "Ni"), nullptr);
    EXPECT_NE(findText(page, "Fe"), nullptr);
}

TEST(Certificates, NamesWithACommaFollowTheColumnsTheTableListsThemUnder)
{
    SyntheticReading r = sampleReading(5);
    r.dataFields[0] = {"Grade,No", "304", 1.0f};
    r.userFields = {{"Heat,Lot", "H-7"}};
    r.results = {{"Cu,Zn", 1.5f, 0.25f, 0.0f}};
    ReadingFileBuilder file(5.0f);
    file.add(r);
    CertificateFixture f;
    // The columns spell the names with spaces; the page still prints them with their commas.
    f.columns = {"Grade No", "Heat Lot", "Cu Zn"};
    ASSERT_EQ(f.print(file, {keyOf(r)}), CertificateResult::Printed);
    const PrintPage &page = f.pages.printed.at(0);
    EXPECT_NE(findText(page, "Grade,No"), nullptr);
    EXPECT_EQ(valueRightOf(page, "Heat,Lot"), "H-7");
    EXPECT_EQ(valueRightOf(page, "Cu,Zn"), "          1.50");
}

TEST(Certificates, HeadingLogoAnalyzerTextAndSignatureLines)
{
    SyntheticReading r = sampleReading(5);
    // A 300-byte analyzer block, zero except for the serial at its start.
    std::vector<std::uint8_t> info(300, 0);
    const std::string serial = "SN-4711";
    std::copy(serial.begin(), serial.end(), info.begin());
    ReadingFileBuilder file(5.0f);
    file.analyzerInfo(info).add(r);

    struct Case {
        int alignLogo;
        int logoX;
    };
    // Left, centred on the paper, against the right margin; other values centre.
    for (const Case c : {Case{0, 80}, Case{1, 294}, Case{2, 507}, Case{5, 294}}) {
        CertificateFixture f;
        f.profile.setInt("Customize", "AlignLogo", c.alignLogo);
        f.profile.setInt("Customize", "PrintReviewedBy", 1);
        ASSERT_EQ(f.print(file, {keyOf(r)}), CertificateResult::Printed);
        const PrintPage &page = f.pages.printed.at(0);
        ASSERT_TRUE(page.logo.has_value());
        EXPECT_EQ(page.logo->x, c.logoX) << c.alignLogo;
        EXPECT_EQ(page.logo->y, 66);

        const PrintText *heading = findText(page, kDefaultHeading);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->font, PrintFontRole::Heading);
        // The heading is centred on 80 + 304 at 9 units per character: 33 × 9 / 2 = 148 in integer
        // arithmetic, so left is 236.
        EXPECT_EQ(heading->left, 80 + 304 - 33 * 9 / 2);
        // Logo, three company lines, a blank line, then the heading.
        EXPECT_EQ(heading->top, 66 + 48 + 3 * 14 + 14 + 14);
        const PrintText *analyzer = findText(page, serial);
        ASSERT_NE(analyzer, nullptr);
        // 184 + 28 + 28 - 14 = 226 units from the top.
        EXPECT_EQ(analyzer->top, heading->top + 2 * 14 + 2 * 14 - 14);

        const PrintText *supervised = findText(page, "Supervised By:");
        const PrintText *reviewed = findText(page, "Reviewed by:");
        ASSERT_NE(supervised, nullptr);
        ASSERT_NE(reviewed, nullptr);
        // With PrintReviewedBy set, Reviewed by: sits four 14-unit lines, 56 units, below
        // Supervised By:.
        EXPECT_EQ(reviewed->top, supervised->top + 4 * 14);
    }
}

TEST(Certificates, ABodyTooLargeStopsThePrintout)
{
    // A hand-built record: the marker at its start and a body length of 150000 right after the
    // head, with no body bytes following.
    std::vector<std::uint8_t> raw(READING_HEAD_SIZE + 8, 0);
    const std::uint32_t marker = READING_FILE_MARKER;
    const std::uint32_t length = 150000;
    std::memcpy(raw.data(), &marker, 4);
    std::memcpy(raw.data() + READING_HEAD_SIZE, &length, 4);
    SyntheticReading r = sampleReading(5);
    ReadingFileBuilder file(5.0f);
    file.add(r).addRaw(raw).add(sampleReading(5));
    CertificateFixture f;
    // The first record prints, then the oversized one stops the run with kTooLargeForPrintBuffer,
    // and the matching record after it is never reached.
    EXPECT_EQ(f.print(file, {keyOf(r)}), CertificateResult::Failed);
    EXPECT_EQ(f.pages.printed.size(), 1u);
    EXPECT_EQ(f.prompter.texts(), std::vector<std::string>{msg::kTooLargeForPrintBuffer});
}

TEST(Certificates, APageThatFailsEndsThePrintoutSilently)
{
    SyntheticReading r = sampleReading(5);
    ReadingFileBuilder file(5.0f);
    file.add(r).add(r).add(r);
    CertificateFixture f;
    // The end of the first page fails.
    f.pages.failAt = 0;
    EXPECT_EQ(f.print(file, {keyOf(r)}), CertificateResult::Failed);
    // Printing stops after that page with no message, though two more records match.
    EXPECT_EQ(f.pages.printed.size(), 1u);
    EXPECT_TRUE(f.prompter.texts().empty());
}

TEST(Certificates, VersionOneFilesAreRefused)
{
    ScriptedPrompter prompter;
    EXPECT_TRUE(RefusePrintingOfVersion(1.0f, prompter));
    EXPECT_FALSE(RefusePrintingOfVersion(5.0f, prompter));
    // Only the refusal posts a message; accepting version 5 adds none.
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{msg::kPreviousVersionPrint});
}
