#pragma once
// How a library is cut into printed pages: blocks of alloy rows times blocks of element
// columns, the last column block also holding the Reserved and Sources group.

#include <compare>
#include <vector>

struct PRINT_PAGE {
    int page = 0;          // 1-based
    int firstAlloy = 0;
    int endAlloy = 0;      // one past the last row
    int firstColumn = 0;
    int endColumn = 0;     // one past the last slot; 33 means the extra group is on the page
};

inline constexpr int kExtraGroupColumn = 33;

// Printouts are laid out in units of 1/300 inch, the resolution the layout's sizes were made
// for (a 50-unit font is 12 points); the painter scales them to the printer's resolution.
inline constexpr int kPrintLayoutDpi = 300;

struct PrintGeometry {
    int cw = 0, ch = 0;                 // average character width and height
    int pageWidth = 0, pageHeight = 0;  // printable size in layout units
    int nameWidth = 0, elementWidth = 0, lineHeight = 0;
    int elementsPerPage = 0, rowsPerPage = 0;
    int gridLeft = 0, gridTop = 0;      // the table's top-left corner
};

struct GridLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    auto operator<=>(const GridLine &) const = default;
};

// The geometry of a page; false when not one element column or one row fits on it.
bool computePrintGeometry(int cw, int ch, int pageWidth, int pageHeight, PrintGeometry &out);
// Every row block across all column blocks before the next row block.
std::vector<PRINT_PAGE> paginateLibrary(int alloyCount, int elementsPerPage, int rowsPerPage);
// The width of the Misc group (Reserved and Sources) on a page that holds it: the room left
// up to the page's right margin, and never less than four element columns.
int extraGroupWidth(const PRINT_PAGE &page, const PrintGeometry &g);
// The table's lines on a page: the head of two lines ("Alloy Name" over both; each element's
// symbol over its Min and Max, "Misc" over Reserv and Sources), then a line per alloy.
// Each cell has its edges and no line runs through a cell.
std::vector<GridLine> pageGridLines(const PRINT_PAGE &page, const PrintGeometry &g);
