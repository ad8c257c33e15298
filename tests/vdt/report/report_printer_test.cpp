/*
 * Tests for report printing. They cover the page size in screen pixels worked out from the printer
 * and screen resolutions, and how a table is split into page ranges across column groups and down
 * row bands. They also check where each item lands on a printed page, how logo-file problems are
 * reported, how header and footer texts are stored in a fixed block, and how print settings load
 * and save. Each test builds a CReportPrinter over an in-memory profile and a scripted prompter. A
 * page layout exists only after OnBeginPrinting has run, and OnPrint then renders one page by its
 * number.
 */
#include "print_fakes.h"

#include "common/memory_profile.h"
#include "common/scripted_prompter.h"
#include "vdt/report/messages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Runs Paginate or PaginateSelection on a fresh printer and checks that the returned value is one
// past the page count, which is the next page number to use. In the expected values below, each
// range is written as page number, first row, last row, first column, last column.
std::vector<PRINT_PAGE_RANGE> paginate(const FakeTable &table, int width, int height, bool selection = false)
{
    MemoryProfile profile;
    ScriptedPrompter prompter;
    CReportPrinter printer(profile, prompter);
    const int next = selection ? printer.PaginateSelection(table, width, height) : printer.Paginate(table, width, height);
    EXPECT_EQ(next, static_cast<int>(printer.pages().size()) + 1);
    return printer.pages();
}

// Returns the first text item whose text matches exactly, or nullptr, so tests can assert that a
// text is absent from a page as well as find one.
const PrintText *findText(const PrintPage &page, const std::string &text)
{
    for (const PrintText &t : page.texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

// Members are initialised in declaration order, so profile and prompter already exist when printer
// binds to them. Moving printer above them would hand it references to unconstructed objects.
struct Printout {
    MemoryProfile profile;
    ScriptedPrompter prompter;
    FakePrintDevice device;
    CReportPrinter printer{profile, prompter};

    // A fixed date text lets the bottom band be found by an exact string match.
    Printout() { printer.dateTimeText = [] { return std::string("Mon 24 May 2006 09:12:30"); }; }
    // Returns the page count from OnBeginPrinting on a letter page at 600 dpi. For a table without
    // rows it returns 0.
    int begin(const FakeTable &table, PrintRange range = PrintRange::All, PrintHeaderFooter texts = {"ACME header", "ACME footer"})
    {
        return printer.OnBeginPrinting(device, letterAt600Dpi(), table, range, texts);
    }
};

} // namespace

TEST(PageGeometry, PageUnitsAreScreenPixels)
{
    // 600 / 96 = 6.25, so 4800 / 6.25 = 768 and 6600 / 6.25 = 1056.
    const PageGeometry fine = computePageGeometry({4800, 6600, 600, 96});
    EXPECT_DOUBLE_EQ(fine.ratio, 6.25);
    EXPECT_EQ(fine.width, 768);
    EXPECT_EQ(fine.height, 1056);
    // A printer coarser than the screen: the ratio is still the larger over the smaller.
    const PageGeometry coarse = computePageGeometry({576, 792, 72, 96});
    // The ratio is 96 / 72 = 4/3, which gives 576 / (4/3) = 432 and 792 / (4/3) = 594.
    EXPECT_EQ(coarse.width, 432);
    EXPECT_EQ(coarse.height, 594);
    // A zero-sized device gives a zero width.
    EXPECT_EQ(computePageGeometry({0, 0, 600, 96}).width, 0);
}

TEST(Paginate, NarrowShortListIsOnePage)
{
    // Two 50-wide columns fit in 688, and three rows fit in 841, so a single page covers rows 0–2
    // and columns 0–1.
    const auto pages = paginate(FakeTable({50, 50}, 3), 688, 841);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], (PRINT_PAGE_RANGE{1, 0, 2, 0, 1}));
}

TEST(Paginate, BandsRunDownTheListAndGroupsAcrossEachBand)
{
    // Three column groups of two columns, two bands of four rows (the first row's height
    // is kept for the title row).
    const auto pages = paginate(FakeTable({50, 50, 50, 50, 50, 50}, 8), 100, 100);
    // Pages run across all column groups of a band before moving to the next band: pages 1–3 hold
    // rows 0–3, and pages 4–6 hold rows 4–7.
    const std::vector<PRINT_PAGE_RANGE> expected = {
        {1, 0, 3, 0, 1}, {2, 0, 3, 2, 3}, {3, 0, 3, 4, 5},
        {4, 4, 7, 0, 1}, {5, 4, 7, 2, 3}, {6, 4, 7, 4, 5},
    };
    EXPECT_EQ(pages, expected);
}

TEST(Paginate, ColumnEndingOnTheEdgeStaysOneUnitMoreMoves)
{
    // 60 + 40 = 100 exactly fills the width, so columns 0 and 1 stay together. Column 2 goes to
    // page 2.
    auto pages = paginate(FakeTable({60, 40, 10}, 1), 100, 100);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].lastColumn, 1);
    // 60 + 41 = 101 goes over by one unit, so column 1 moves and shares page 2 with column 2 (41 +
    // 10 = 51).
    pages = paginate(FakeTable({60, 41, 10}, 1), 100, 100);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].lastColumn, 0);
    EXPECT_EQ(pages[1].firstColumn, 1);
    EXPECT_EQ(pages[1].lastColumn, 2);
}

TEST(Paginate, OversizedColumnsAndRowsGetPagesOfTheirOwn)
{
    FakeTable table({30, 250, 30}, 3);
    table.setRowHeight(1, 500);
    // Column 1 (250) and row 1 (500) are each larger than the page, so no neighbour joins them.
    // That gives 3 column groups × 3 row bands = 9 pages.
    const auto pages = paginate(table, 100, 100);
    std::vector<std::pair<int, int>> columns, rows;
    for (const auto &p : pages) {
        columns.emplace_back(p.firstColumn, p.lastColumn);
        rows.emplace_back(p.firstRow, p.lastRow);
    }
    ASSERT_EQ(pages.size(), 9u);
    EXPECT_EQ(std::vector(columns.begin(), columns.begin() + 3),
              (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}}));
    // Pages run across the columns first, so pages 0, 3 and 6 begin the three row bands.
    EXPECT_EQ(rows[0], std::make_pair(0, 0));
    EXPECT_EQ(rows[3], std::make_pair(1, 1));
    EXPECT_EQ(rows[6], std::make_pair(2, 2));

    // No room at all still ends: every cell gets its page.
    EXPECT_EQ(paginate(FakeTable({10, 10}, 2), 0, 0).size(), 4u);
}

TEST(Paginate, SelectionBandsHoldConsecutiveSelectedRows)
{
    FakeTable table({50}, 10);
    table.select({1, 2, 5, 6, 7});
    // The band limits are list rows. The first band spans rows 1–5 but holds only the selected
    // rows 1, 2 and 5. The second band holds rows 6 and 7.
    auto pages = paginate(table, 100, 80, true);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], (PRINT_PAGE_RANGE{1, 1, 5, 0, 0}));
    EXPECT_EQ(pages[1], (PRINT_PAGE_RANGE{2, 6, 7, 0, 0}));

    // The overflowing row opens the next band, which ends just below it in the list.
    pages = paginate(table, 100, 70, true);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].lastRow, 4);
    EXPECT_EQ(pages[1].firstRow, 5);
    EXPECT_EQ(pages[1].lastRow, 6);
    EXPECT_EQ(pages[2].firstRow, 7);
    // The highest selected list index is 7.
    EXPECT_EQ(CReportPrinter::LastSelectedItem(table), 7);
    // A table with no selected rows yields no pages at all.
    EXPECT_TRUE(paginate(FakeTable({50}, 3), 100, 80, true).empty());
}

TEST(ReportPrintout, ReservedHeightFollowsLogoCompanyHeaderAndFooter)
{
    Printout p;
    FakeTable table({50}, 1);
    // A one-row table prints on one page. The average body character is 4 × 11, the unit behind
    // the margins and line gaps used below.
    EXPECT_EQ(p.begin(table), 1);
    EXPECT_EQ(p.printer.bodyChar().width, 4);
    EXPECT_EQ(p.printer.bodyChar().height, 11);
    // The built-in logo (48 high) outweighs three company lines of 12.
    EXPECT_EQ(p.printer.tableArea(), (PrintExtent{768 - 80, 1056 - (48 + 12 + 12 + 13 * 11)}));
    // One logo load is requested, with an empty name.
    EXPECT_EQ(p.device.logoRequests, std::vector<std::string>{""});

    // With header, footer and logo turned off, the top block falls back to the three company lines
    // (36). The two reserved 12s for the header and footer go, and the 13 body lines stay.
    p.profile.setInt(kReportPrintSection, "PrintHeader", 0);
    p.profile.setInt(kReportPrintSection, "PrintFooter", 0);
    p.profile.setInt(kReportPrintSection, "PrintLogo", 0);
    p.begin(table);
    EXPECT_EQ(p.printer.tableArea().height, 1056 - (36 + 13 * 11));
    // Turning these parts off raises no message.
    EXPECT_TRUE(p.prompter.texts().empty());
}

TEST(ReportPrintout, NothingToPrintWithoutRows)
{
    Printout p;
    // Without rows nothing is paginated, no logo is requested and nothing is told to the user.
    EXPECT_EQ(p.begin(FakeTable({50}, 0)), 0);
    EXPECT_TRUE(p.device.logoRequests.empty());
    EXPECT_TRUE(p.prompter.texts().empty());
}

TEST(ReportPrintout, LogoFileProblemsAreToldOnceAndThePrintoutGoesOn)
{
    struct Case {
        const char *file;
        std::vector<std::string> said;
        bool loaded;
    };
    // A name not ending in .bmp is rejected as not a valid bitmap, even the bare "bmp". A .bmp
    // name that cannot be loaded gives a different message. The extension match ignores case, as
    // "/art/LOGO.Bmp" loads.
    const Case cases[] = {
        {"logo.png", {msg::kNotValidBmpFile}, false},
        {"bmp", {msg::kNotValidBmpFile}, false},
        {"/gone/missing.bmp", {msg::kFailedToSelectBitmap}, false},
        {"/art/LOGO.Bmp", {}, true},
    };
    for (const Case &c : cases) {
        Printout p;
        // This path is the only logo the fake device can load, sized 100 × 80.
        p.device.logoFiles["/art/LOGO.Bmp"] = {100, 80};
        p.profile.setString(kReportPrintSection, "BMPLogoFile", c.file);
        // Sixty rows make several pages, so the next checks show that a failed logo is missing on
        // every page while its message appears only once.
        FakeTable table({50}, 60);
        const int pages = p.begin(table);
        ASSERT_GE(pages, 1) << c.file;
        for (int n = 1; n <= pages; ++n)
            EXPECT_EQ(p.printer.OnPrint(n).logo.has_value(), c.loaded) << c.file;
        EXPECT_EQ(p.prompter.texts(), c.said) << c.file;
    }
}

TEST(ReportPrintout, PageHoldsTopBlockHeaderTableBottomBandAndFooterInOrder)
{
    Printout p;
    FakeTable table({300, 300, 300}, 2);
    // A 60-character cell is printed as 49 characters; see the search below.
    table.setCell(0, 0, std::string(60, 'x'));
    table.setCell(1, 1, "70.50 \xB1 0.25");
    // With a table area 688 wide, two 300-wide columns fit (600) and the third goes to page 2,
    // which makes 2 pages.
    ASSERT_EQ(p.begin(table), 2);
    const PrintPage page = p.printer.OnPrint(1);

    // Top block at the margins: 10 average body characters, 3 body lines.
    ASSERT_TRUE(page.logo.has_value());
    EXPECT_EQ(page.logo->x, 40);
    EXPECT_EQ(page.logo->y, 33);
    const PrintText *line1 = findText(page, kDefaultCompanyLines[0]);
    ASSERT_NE(line1, nullptr);
    // The company lines are right-aligned at the left margin plus the table width: 40 + 688 = 728.
    EXPECT_EQ(line1->right, 40 + 688);
    EXPECT_EQ(line1->align & kAlignRight, kAlignRight);

    const PrintText *header = findText(page, "ACME header");
    ASSERT_NE(header, nullptr);
    // The header sits one body line (11) below the 48-high logo: 33 + 48 + 11 = 92.
    EXPECT_EQ(header->top, 33 + 48 + 11);
    EXPECT_EQ(header->font, PrintFontRole::Header);

    const PrintText *title = findText(page, "Col0");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->color, kPrintWhite);
    // The title row sits 92 + 12 + 11 + 22 + 1 = 138, counting from the header's top.
    EXPECT_EQ(title->top, header->top + 12 + 11 + 22 + 1);
    EXPECT_EQ(findText(page, "Col2"), nullptr); // the third column is on page 2
    ASSERT_FALSE(page.fills.empty());
    // The title row's text is white, and the first fill on the page has this colour.
    EXPECT_EQ(page.fills[0].color, 0x7B6500u);

    // Only the first 49 characters of the 60-character cell are printed.
    EXPECT_NE(findText(page, std::string(49, 'x')), nullptr);
    const PrintText *value = findText(page, "70.50 \xB1 0.25");
    ASSERT_NE(value, nullptr);
    // Row 1 is one 20-unit row below row 0: 138 − 1 + 22 + 2 + 20 + 1 = 182.
    EXPECT_EQ(value->top, title->top - 1 + 22 + 2 + 20 + 1);

    const PrintText *number = findText(page, "Page 1 of 2");
    ASSERT_NE(number, nullptr);
    // The page number sits seven body lines above the page bottom: 1056 − 77 = 979. The footer
    // follows 22 lower, at 1001.
    EXPECT_EQ(number->top, 1056 - 7 * 11);
    EXPECT_NE(findText(page, "Mon 24 May 2006 09:12:30"), nullptr);
    const PrintText *footer = findText(page, "ACME footer");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->top, number->top + 22);

    // Page 2 carries the third column and its own page count.
    const PrintPage second = p.printer.OnPrint(2);
    EXPECT_NE(findText(second, "Col2"), nullptr);
    EXPECT_NE(findText(second, "Page 2 of 2"), nullptr);
}

TEST(ReportPrintout, HeaderAndFooterCanBeLeftOut)
{
    Printout p;
    p.profile.setInt(kReportPrintSection, "PrintHeader", 0);
    p.profile.setInt(kReportPrintSection, "PrintFooter", 0);
    p.profile.setInt(kReportPrintSection, "PrintCompanyInfo", 0);
    FakeTable table({50}, 1);
    p.begin(table);
    const PrintPage page = p.printer.OnPrint(1);
    EXPECT_EQ(findText(page, "ACME header"), nullptr);
    EXPECT_EQ(findText(page, "ACME footer"), nullptr);
    EXPECT_EQ(findText(page, kDefaultCompanyLines[0]), nullptr);
    // PrintLogo is still on, so the logo's 48 is still reserved: 33 + 48 + 11 + 22 + 1 = 115.
    EXPECT_EQ(findText(page, "Col0")->top, 33 + 48 + 11 + 22 + 1);
}

TEST(ReportPrintout, SelectionPagesShowOnlySelectedRows)
{
    Printout p;
    FakeTable table({50}, 6);
    table.select({1, 4});
    // Two selected rows fit on one page.
    ASSERT_EQ(p.begin(table, PrintRange::Selection), 1);
    const PrintPage page = p.printer.OnPrint(1);
    EXPECT_EQ(findText(page, "r0c0"), nullptr);
    EXPECT_EQ(findText(page, "r2c0"), nullptr);
    const PrintText *first = findText(page, "r1c0");
    const PrintText *second = findText(page, "r4c0");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Unselected row 2 leaves no gap between the two selected rows.
    EXPECT_EQ(second->top, first->top + 20); // drawn one under the other
}

TEST(PrintHeaderFooter, StoredWithTheirZeroAndReadBackBounded)
{
    // The block keeps a header of at most 127 characters plus its zero in bytes 0–127, and the
    // footer starts at byte 128. A 200-character header is cut to 127 characters.
    PrintHeaderFooter texts{std::string(200, 'h'), "Footer"};
    const PrintHeaderFooterBlock block = texts.ToBlock();
    EXPECT_EQ(block[126], 'h');
    EXPECT_EQ(block[127], 0);
    EXPECT_EQ(block[128], 'F');
    const PrintHeaderFooter back = PrintHeaderFooter::FromBlock(block);
    EXPECT_EQ(back.header, std::string(127, 'h'));
    EXPECT_EQ(back.footer, "Footer");

    // A block from elsewhere with no zero in the header: read up to the footer, not into it.
    PrintHeaderFooterBlock full{};
    std::fill(full.begin(), full.begin() + 128, 'A');
    full[128] = 'B';
    // A header with no zero is read for all 128 bytes and stops at the footer's start.
    EXPECT_EQ(PrintHeaderFooter::FromBlock(full).header, std::string(128, 'A'));
    EXPECT_EQ(PrintHeaderFooter::FromBlock(full).footer, "B");
}

TEST(PrintSettings, DefaultsAndRoundTrip)
{
    MemoryProfile profile;
    // With an empty profile, Load returns the built-in defaults.
    const CertificatePrintSettings defaults = CertificatePrintSettings::Load(profile);
    EXPECT_EQ(defaults.fontSize, 14);
    EXPECT_EQ(defaults.heading, "Certificate of Alloy Verification");
    EXPECT_EQ(defaults.supervisedBy, "Supervised By:");
    EXPECT_FALSE(defaults.printReviewedBy);
    CertificatePrintSettings changed = defaults;
    changed.alignLogo = 2;
    changed.lines[1] = "Dock Road";
    // Certificate settings are saved to the "Customize" section.
    changed.Save(profile);
    EXPECT_EQ(profile.getInt("Customize", "AlignLogo", 0), 2);
    EXPECT_EQ(CertificatePrintSettings::Load(profile).lines[1], "Dock Road");

    ReportPrintSettings report = ReportPrintSettings::Load(profile);
    EXPECT_EQ(report.headerFontSize, 12);
    // The report's company lines stay at their defaults because they are read from
    // "Customize\\ReportPrint", not from "Customize".
    EXPECT_EQ(report.lines[1], kDefaultCompanyLines[1]); // its own section
    report.printFooter = false;
    report.Save(profile);
    EXPECT_EQ(profile.getInt("Customize\\ReportPrint", "PrintFooter", 1), 0);
}
