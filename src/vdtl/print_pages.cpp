#include "vdtl/print_pages.h"

#include <algorithm>

bool computePrintGeometry(int cw, int ch, int pageWidth, int pageHeight, PrintGeometry &out)
{
    out = {};
    out.cw = cw;
    out.ch = ch;
    out.pageWidth = pageWidth;
    out.pageHeight = pageHeight;
    out.nameWidth = 20 * cw;
    out.elementWidth = 6 * cw;
    out.lineHeight = 2 * ch;
    if (cw <= 0 || ch <= 0)
        return false;
    const int columns = (pageWidth - 8 * cw - out.nameWidth) / out.elementWidth;
    out.elementsPerPage = columns / 2;
    out.rowsPerPage = (pageHeight - 7 * ch - 2 * out.lineHeight) / out.lineHeight;
    return out.elementsPerPage > 0 && out.rowsPerPage > 0;
}

std::vector<PRINT_PAGE> paginateLibrary(int alloyCount, int elementsPerPage, int rowsPerPage)
{
    std::vector<PRINT_PAGE> pages;
    if (elementsPerPage <= 0 || rowsPerPage <= 0)
        return pages;
    int page = 1;
    for (int a = 0; a < alloyCount; a += rowsPerPage)
        for (int c = 0; c < kExtraGroupColumn; c += elementsPerPage)
            pages.push_back({page++, a, std::min(alloyCount, a + rowsPerPage), c,
                             std::min(kExtraGroupColumn, c + elementsPerPage)});
    return pages;
}
