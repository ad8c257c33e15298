/*
 * Builds the picker's grid once in the constructor, each cell placed with its symbol, atomic
 * number and class bits, and then answers every query and click by row and column over the flat,
 * row-major vector m_cells. A cell's state is the shared value: SetElementState, SetElementList
 * and the click methods set or clear it, and FillOf reads it with classBits and the highlight mask
 * to choose a fill. In the alloy-library variant, ClickListCell and SetElementList keep m_list
 * alongside the states. In the empirical variant, LeftClick and RightClick instead hand each click
 * back as a Toggle.
 */
#include "common/periodic_table.h"

#include <algorithm>
#include <array>

namespace {
// Indexed by atomic number; entry 0 is empty so that 1 (H) to 103 (Lr) index directly.
constexpr std::array<std::string_view, 104> kElementSymbols = {
    "",   "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl",
    "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br",
    "Kr", "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",
    "Xe", "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu",
    "Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac",
    "Th", "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr"};

// The source classes of an element; the two programs differ for Rh to Ba and La to Dy.
int classBitsOf(int z, PeriodicVariant variant)
{
    const bool editor = variant == PeriodicVariant::AlloyLibrary;
    // Ranges are tried in order, and numbers in none of them (1 to 16, 93 and above) get 0.
    // Example: 26 (Fe) falls in 24..44 and gets 1; 22 gets 3, both bits 1 and 2; 50 gets 1 in the
    // editor and 4 in the empirical picker.
    if (z >= 17 && z <= 21)
        return 2;
    if (z == 22 || z == 23)
        return 3;
    if (z >= 24 && z <= 44)
        return 1;
    if ((z >= 45 && z <= 56) || (z >= 57 && z <= 66))
        return editor ? 1 : 4;
    if ((z >= 67 && z <= 71) || (z >= 72 && z <= 88) || (z >= 89 && z <= 92))
        return 1;
    return 0;
}
} // namespace

std::string_view elementSymbolOf(int atomicNumber)
{
    // Rejects 0, negatives and 104 onward, so the empty entry 0 is never handed out as a symbol.
    if (atomicNumber < 1 || atomicNumber >= static_cast<int>(kElementSymbols.size()))
        return {};
    return kElementSymbols[static_cast<std::size_t>(atomicNumber)];
}

int atomicNumberOf(std::string_view symbol)
{
    if (symbol.empty())
        return 0;
    // The search starts past entry 0, and the offset of the match from begin() is the atomic
    // number itself.
    const auto found = std::find(kElementSymbols.begin() + 1, kElementSymbols.end(), symbol);
    return found == kElementSymbols.end() ? 0 : static_cast<int>(found - kElementSymbols.begin());
}

// Both variants use columns 0 to 17 for the main table, so the editor's columns 18 and 19 stay
// blank except (8, 19). Rows 7 and 8 hold 57..71 and 89..103 from column 2, e.g. z 57 goes to
// column 57 - 55 = 2.
CPeriodicTable::CPeriodicTable(PeriodicVariant variant)
    : m_variant(variant), m_columns(variant == PeriodicVariant::AlloyLibrary ? 20 : 18),
      m_cells(static_cast<std::size_t>(kRows * m_columns))
{
    place(0, 0, "H", 1);
    place(0, 17, "He", 2);
    for (int z = 3; z <= 4; ++z)
        place(1, z - 3, elementSymbolOf(z), z);
    for (int z = 5; z <= 10; ++z)
        place(1, z + 7, elementSymbolOf(z), z);
    for (int z = 11; z <= 12; ++z)
        place(2, z - 11, elementSymbolOf(z), z);
    for (int z = 13; z <= 18; ++z)
        place(2, z - 1, elementSymbolOf(z), z);
    for (int z = 19; z <= 36; ++z)
        place(3, z - 19, elementSymbolOf(z), z);
    for (int z = 37; z <= 54; ++z)
        place(4, z - 37, elementSymbolOf(z), z);
    place(5, 0, "Cs", 55);
    place(5, 1, "Ba", 56);
    // The lanthanide placeholder: its empty symbol makes ClickListCell ignore it and RightClick
    // treat it as a blank position.
    place(5, 2, "", -1);
    for (int z = 72; z <= 86; ++z)
        place(5, z - 69, elementSymbolOf(z), z);
    place(6, 0, "Fr", 87);
    place(6, 1, "Ra", 88);
    for (int z = 57; z <= 71; ++z)
        place(7, z - 55, elementSymbolOf(z), z);
    for (int z = 89; z <= 103; ++z)
        place(8, z - 87, elementSymbolOf(z), z);
    // Bal's number 104 lies outside 1..103, so it gets no class bits, but its symbol lets
    // ClickListCell add it to the list.
    if (variant == PeriodicVariant::AlloyLibrary)
        place(8, 19, "Bal", 104);
}

void CPeriodicTable::place(int row, int column, std::string_view symbol, int atomicNumber)
{
    PeriodicCell &c = at(row, column);
    c.symbol = symbol;
    c.atomicNumber = atomicNumber;
    // Only 1 to 103 get class bits; blanks, the placeholder's -1 and Bal's 104 get 0.
    c.classBits = atomicNumber > 0 && atomicNumber <= 103 ? classBitsOf(atomicNumber, m_variant) : 0;
}

PeriodicCell &CPeriodicTable::at(int row, int column)
{
    // No bounds check here: the click methods test row and column first, and the constructor only
    // places inside the grid.
    return m_cells[static_cast<std::size_t>(row * m_columns + column)];
}

const PeriodicCell &CPeriodicTable::cell(int row, int column) const
{
    return m_cells[static_cast<std::size_t>(row * m_columns + column)];
}

std::optional<CPeriodicTable::Position> CPeriodicTable::HitTest(int width, int height, int x, int y) const
{
    // Integer division leaves a right and bottom strip that no cell covers: width 185 over 18
    // columns gives 10, so x from 181 returns nothing. Edges are inclusive, so x = 10 hits column
    // 0, not 1.
    const int cellWidth = width / m_columns;
    const int cellHeight = height / kRows;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < m_columns; ++c)
            if (x >= c * cellWidth && x <= (c + 1) * cellWidth && y >= r * cellHeight && y <= (r + 1) * cellHeight)
                return Position{r, c};
    return std::nullopt;
}

void CPeriodicTable::SetElementState(int atomicNumber, int state)
{
    // Every cell with that number is set; 0 would reach all blank cells at once.
    for (auto &c : m_cells)
        if (c.atomicNumber == atomicNumber)
            c.state = state;
}

int CPeriodicTable::GetElementState(int atomicNumber) const
{
    const PeriodicCell *c = FindCell(atomicNumber);
    // 0 when no cell carries that number.
    return c ? c->state : 0;
}

const PeriodicCell *CPeriodicTable::FindCell(int atomicNumber) const
{
    for (const auto &c : m_cells)
        if (c.atomicNumber == atomicNumber)
            return &c;
    return nullptr;
}

void CPeriodicTable::ClearStates()
{
    for (auto &c : m_cells)
        c.state = 0;
}

CellFill CPeriodicTable::FillOf(const PeriodicCell &c) const
{
    // In the editor, a set cell shows Class4 only when SetElementList gave it bits 4, and the
    // mask's bit 4 is never consulted.
    if (m_variant == PeriodicVariant::AlloyLibrary) {
        if (c.state)
            return (c.classBits & 4) ? CellFill::Class4 : CellFill::Selection;
        if ((c.classBits & m_highlightMask & 2))
            return CellFill::Class2;
        if ((c.classBits & m_highlightMask & 1))
            return CellFill::Class1;
        return CellFill::Background;
    }
    if (c.state)
        return CellFill::Selection;
    // Tests run in priority order: a cell with bits 3 under mask 3 gets Class2, not Class1.
    if (c.classBits & m_highlightMask & 2)
        return CellFill::Class2;
    if (c.classBits & m_highlightMask & 1)
        return CellFill::Class1;
    if (c.classBits & m_highlightMask & 4)
        return CellFill::Class4;
    return CellFill::Background;
}

int CPeriodicTable::SetElementList(const std::vector<std::string> &names)
{
    // Appends to the list already held, with no check against kMaxListElements or for duplicates;
    // a name that matches no cell still goes on the list.
    for (const auto &name : names) {
        if (name == "  ")
            continue;
        m_list.push_back(name);
        for (auto &c : m_cells) {
            if (!c.symbol.empty() && c.symbol == name) {
                // Overwrites the class bits with 4, so FillOf in the editor shows the cell as
                // Class4 while it is set.
                c.classBits = 4;
                c.state = 1;
            }
        }
    }
    return static_cast<int>(m_list.size());
}

CPeriodicTable::ListClick CPeriodicTable::ClickListCell(int row, int column)
{
    if (row < 0 || row >= kRows || column < 0 || column >= m_columns)
        return ListClick::Ignored;
    PeriodicCell &c = at(row, column);
    if (c.symbol.empty())
        return ListClick::Ignored;
    if (m_addMode) {
        // The limit is checked before the cell's state, so with 32 on the list even a click on an
        // already-set cell returns TooMany.
        if (static_cast<int>(m_list.size()) >= kMaxListElements)
            return ListClick::TooMany;
        const bool wasClear = c.state == 0;
        c.state = 1;
        if (!wasClear)
            return ListClick::Unchanged;
        m_list.push_back(c.symbol);
        return ListClick::Changed;
    }
    const bool wasSet = c.state != 0;
    // The cell is cleared before the list checks, so it ends up clear even when ListEmpty or
    // Unchanged is returned.
    c.state = 0;
    if (m_list.empty())
        return ListClick::ListEmpty;
    if (!wasSet)
        return ListClick::Unchanged;
    // Removes every copy of the symbol, including copies that SetElementList added twice.
    m_list.erase(std::remove(m_list.begin(), m_list.end(), c.symbol), m_list.end());
    return ListClick::Changed;
}

std::optional<CPeriodicTable::Toggle> CPeriodicTable::LeftClick(int row, int column)
{
    if (row < 0 || row >= kRows || column < 0 || column >= m_columns)
        return std::nullopt;
    PeriodicCell &c = at(row, column);
    // Any position is set, blanks included; notify is true only for 1 to 103, so blanks, the
    // placeholder and Bal are not reported.
    c.state = 1;
    return Toggle{c.atomicNumber, c.symbol, 1, c.atomicNumber >= 1 && c.atomicNumber <= 103};
}

std::optional<CPeriodicTable::Toggle> CPeriodicTable::RightClick(int row, int column)
{
    if (row < 0 || row >= kRows || column < 0 || column >= m_columns)
        return std::nullopt;
    PeriodicCell &c = at(row, column);
    // Blank positions and the placeholder both have an empty symbol, so either one switches the
    // display mode.
    if (c.symbol.empty()) {
        m_displayMode = m_displayMode == 0 ? 1 : 0;
        return std::nullopt;
    }
    c.state = 0;
    return Toggle{c.atomicNumber, c.symbol, 0, c.atomicNumber >= 1 && c.atomicNumber <= 103};
}
