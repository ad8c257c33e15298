/*
 * Turns a character size and a printable page size into a table layout, cuts a library into pages,
 * and lists each page's grid lines. computePrintGeometry comes first: its elementsPerPage and
 * rowsPerPage feed paginateLibrary. Each resulting PRINT_PAGE, together with the geometry, feeds
 * pageGridLines, which calls extraGroupWidth on the page whose column block reaches
 * kExtraGroupColumn.
 */
#include "vdtl/print_pages.h"

#include "vdtl/library_records.h"

#include <algorithm>

bool computePrintGeometry(int cw, int ch, int pageWidth, int pageHeight, PrintGeometry &out)
{
    // Every size is filled in before the check, so the caller has them even when false is
    // returned.
    out = {};
    out.cw = cw;
    out.ch = ch;
    out.pageWidth = pageWidth;
    out.pageHeight = pageHeight;
    out.nameWidth = 20 * cw;
    out.elementWidth = 6 * cw;
    out.lineHeight = 2 * ch;
    out.gridLeft = 4 * cw;
    out.gridTop = 4 * ch;
    if (cw <= 0 || ch <= 0)
        return false;
    // Each element takes a Min and a Max column, hence the halving; for example cw 10 and width
    // 2400 give (2400 - 80 - 200) / 60 = 35 columns, 17 elements.
    const int columns = (pageWidth - 8 * cw - out.nameWidth) / out.elementWidth;
    out.elementsPerPage = columns / 2;
    // Two line heights are kept for the head; for example ch 20 and height 3000 give (3000 - 140 -
    // 80) / 40 = 69 rows.
    out.rowsPerPage = (pageHeight - 7 * ch - 2 * out.lineHeight) / out.lineHeight;
    return out.elementsPerPage > 0 && out.rowsPerPage > 0;
}

std::vector<PRINT_PAGE> paginateLibrary(int alloyCount, int elementsPerPage, int rowsPerPage)
{
    std::vector<PRINT_PAGE> pages;
    if (elementsPerPage <= 0 || rowsPerPage <= 0)
        return pages;
    int page = 1;
    // For example 100 alloys, 69 rows and 17 elements give page 1 (rows 0-69, columns 0-17), 2
    // (0-69, 17-33), 3 (69-100, 0-17) and 4 (69-100, 17-33); no alloys give no pages.
    for (int a = 0; a < alloyCount; a += rowsPerPage)
        for (int c = 0; c < kExtraGroupColumn; c += elementsPerPage)
            pages.push_back({page++, a, std::min(alloyCount, a + rowsPerPage), c,
                             std::min(kExtraGroupColumn, c + elementsPerPage)});
    return pages;
}

int extraGroupWidth(const PRINT_PAGE &page, const PrintGeometry &g)
{
    // Element pairs on the page; the cap at kElementSlots keeps the Misc group's own column from
    // counting as one.
    const int slots = std::max(0, std::min(page.endColumn, kElementSlots) - page.firstColumn);
    const int groupLeft = g.gridLeft + g.nameWidth + slots * 2 * g.elementWidth;
    const int rightMargin = g.pageWidth - 4 * g.cw;
    return std::max(4 * g.elementWidth, rightMargin - groupLeft);
}

std::vector<GridLine> pageGridLines(const PRINT_PAGE &page, const PrintGeometry &g)
{
    const int NW = g.nameWidth, EW = g.elementWidth, LH = g.lineHeight;
    const int left = g.gridLeft, top = g.gridTop;
    const int slots = std::max(0, std::min(page.endColumn, kElementSlots) - page.firstColumn);
    const bool extra = page.endColumn == kExtraGroupColumn;
    const int elementsLeft = left + NW;
    const int groupLeft = elementsLeft + slots * 2 * EW;
    const int right = groupLeft + (extra ? extraGroupWidth(page, g) : 0);
    const int bottom = top + 2 * LH + std::max(0, page.endAlloy - page.firstAlloy) * LH;

    std::vector<GridLine> lines;
    lines.push_back({left, top, right, top});
    // Only the element and Misc cells are split into two head lines; Alloy Name fills both.
    if (right > elementsLeft)
        lines.push_back({elementsLeft, top + LH, right, top + LH});
    for (int y = top + 2 * LH; y <= bottom; y += LH)
        lines.push_back({left, y, right, y});

    lines.push_back({left, top, left, bottom});
    // The k == slots line falls on groupLeft, which is the right border when the page has no Misc
    // group.
    for (int k = 0; k <= slots; ++k)
        lines.push_back({elementsLeft + k * 2 * EW, top, elementsLeft + k * 2 * EW, bottom});
    // The Min/Max split starts below the symbol line.
    for (int k = 0; k < slots; ++k)
        lines.push_back({elementsLeft + k * 2 * EW + EW, top + LH, elementsLeft + k * 2 * EW + EW, bottom});
    if (extra) {
        lines.push_back({groupLeft + EW, top + LH, groupLeft + EW, bottom});
        lines.push_back({right, top, right, bottom});
    }
    return lines;
}
