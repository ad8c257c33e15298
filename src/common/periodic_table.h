#pragma once
// The periodic table behind the element picker: the grid of cells with their elements,
// source classes and states, the hit-testing of a point, the colour each cell is filled
// with, and what a click does. Two programs show it: the alloy-library editor, which
// keeps a list of the chosen symbols (at most 32) and has an extra "Bal" cell, and VDT's
// empirical Elements page, which keeps no list and reports each click.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The symbol of atomic number 1 (H) to 103 (Lr); an empty text for any other number.
std::string_view elementSymbolOf(int atomicNumber);
// 1..103 for a symbol of the table (exact comparison: "fe" is not "Fe"); 0 otherwise.
int atomicNumberOf(std::string_view symbol);

enum class PeriodicVariant {
    AlloyLibrary,   // 20 columns, the "Bal" cell, a list of chosen symbols
    Empirical,      // 18 columns, each click reported
};

struct PeriodicCell {
    std::string symbol;       // empty for a blank position
    int atomicNumber = 0;     // 0 blank, -1 the lanthanide placeholder
    int classBits = 0;        // source classes 1, 2 and 4
    int state = 0;            // 1 set, 0 clear
};

enum class CellFill { Background, Class1, Class2, Class4, Selection };

// Messages of the editor's picker.
inline constexpr const char *kPeriodicTooManyElements = "You can add only %d elements in Element List!";
inline constexpr const char *kPeriodicNoElementsInList = "There are no elements in the list";

class CPeriodicTable {
public:
    static constexpr int kRows = 9;
    static constexpr int kMaxListElements = 32;

    explicit CPeriodicTable(PeriodicVariant variant);

    PeriodicVariant variant() const { return m_variant; }
    int columns() const { return m_columns; }
    const PeriodicCell &cell(int row, int column) const;

    // The cell (row, column) a point of a window of that size hits, edges inclusive and
    // the first match in row order; nothing outside every cell.
    struct Position {
        int row;
        int column;
    };
    std::optional<Position> HitTest(int width, int height, int x, int y) const;

    void SetElementState(int atomicNumber, int state);
    int GetElementState(int atomicNumber) const;
    const PeriodicCell *FindCell(int atomicNumber) const;
    void ClearStates();
    void SetHighlightMask(int mask) { m_highlightMask = mask; }
    int highlightMask() const { return m_highlightMask; }
    int displayMode() const { return m_displayMode; }   // 0 symbols, 1 atomic numbers
    CellFill FillOf(const PeriodicCell &cell) const;

    // --- the editor's list ---
    void SetAddMode(bool add) { m_addMode = add; }
    bool addMode() const { return m_addMode; }
    // Marks every cell of the given names (two blanks are skipped) and appends them to the
    // picker's list; returns the list's size.
    int SetElementList(const std::vector<std::string> &names);
    const std::vector<std::string> &GetElementList() const { return m_list; }
    enum class ListClick { Ignored, Changed, Unchanged, TooMany, ListEmpty };
    // A left click on a cell of the editor's picker. Blank positions are ignored.
    ListClick ClickListCell(int row, int column);

    // --- the empirical picker ---
    struct Toggle {
        int atomicNumber;
        std::string symbol;
        int state;
        bool notify;   // an element 1 to 103: the page is told
    };
    // A left click sets the cell; a right click clears an element, or on a blank position
    // switches between symbols and atomic numbers (nothing returned then).
    std::optional<Toggle> LeftClick(int row, int column);
    std::optional<Toggle> RightClick(int row, int column);

private:
    PeriodicCell &at(int row, int column);
    void place(int row, int column, std::string_view symbol, int atomicNumber);

    PeriodicVariant m_variant;
    int m_columns;
    std::vector<PeriodicCell> m_cells;
    int m_highlightMask = 0;
    int m_displayMode = 0;
    bool m_addMode = true;
    std::vector<std::string> m_list;
};
