#pragma once
// How a library is cut into printed pages: blocks of alloy rows times blocks of element
// columns, the last column block also holding the Reserved and Sources group.

#include <vector>

struct PRINT_PAGE {
    int page = 0;          // 1-based
    int firstAlloy = 0;
    int endAlloy = 0;      // one past the last row
    int firstColumn = 0;
    int endColumn = 0;     // one past the last slot; 33 means the extra group is on the page
};

inline constexpr int kExtraGroupColumn = 33;

struct PrintGeometry {
    int cw = 0, ch = 0;                 // average character width and height
    int pageWidth = 0, pageHeight = 0;  // printable size in device units
    int nameWidth = 0, elementWidth = 0, lineHeight = 0;
    int elementsPerPage = 0, rowsPerPage = 0;
};

// The geometry of a page; false when not one element column or one row fits on it.
bool computePrintGeometry(int cw, int ch, int pageWidth, int pageHeight, PrintGeometry &out);
// Every row block across all column blocks before the next row block.
std::vector<PRINT_PAGE> paginateLibrary(int alloyCount, int elementsPerPage, int rowsPerPage);
