// A stand-in for an element-list object: a table of calibration regions per analyzer mode,
// each region a 44-byte row that begins with its element symbol. Only the tables the
// element lists use are filled; the others are empty.
//
//   STANDIN_SHORT_TABLE  announce fewer table entries than the modes need

#include <cstdint>
#include <cstring>

namespace {
struct ArrayTableEntry {
    const void *data;
    std::int32_t size;
};

constexpr int kRowSize = 44;
constexpr int kTables = 171;

char g_preciousMetals[6][kRowSize];   // table 8 (modes 26, 27)
char g_cuZnAlloy[5][kRowSize];        // table 6 (mode 14)
char g_taHfAlloy[3][kRowSize];        // table 7 (mode 15)
char g_cuZnBulk[4][kRowSize];         // table 9 (mode 22)
char g_taHfBulk[3][kRowSize];         // table 10 (mode 23)
char g_plastics[40][kRowSize];        // table 170 (modes 31, 32): more than 32 elements
ArrayTableEntry g_table[kTables];

template <int N>
void fillRows(char (&rows)[N][kRowSize], const char *const *symbols, int count)
{
    std::memset(rows, 0, sizeof rows);
    for (int i = 0; i < count && i < N; ++i)
        std::strcpy(rows[i], symbols[i]);
}

void fill()
{
    static const char *const precious[] = {"Au", "Ag", "", "Pt", "Pd", "Cu"};
    static const char *const cuZn[] = {"Fe", "Ni", "Cu", "Zn", "Pb"};
    static const char *const taHf[] = {"Cu", "Ta", "Hf"};
    static const char *const cuZnBulk[] = {"Ca", "Ti", "Fe", "Zn"};
    static const char *const taHfBulk[] = {"Zn", "Ta", "W"};
    static const char *const plastics[] = {"Cl", "Ca", "Ti", "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn",
                                           "As", "Se", "Br", "Rb", "Sr", "Zr", "Mo", "Ag", "Cd", "Sn",
                                           "Sb", "Ba", "Hg", "Pb", "Bi", "Au", "Pt", "Pd", "Rh", "Ru",
                                           "W",  "Ta", "Hf", "Nb", "Y",  "Ga", "Ge", "Te", "I",  "Cs"};
    fillRows(g_preciousMetals, precious, 6);
    fillRows(g_cuZnAlloy, cuZn, 5);
    fillRows(g_taHfAlloy, taHf, 3);
    fillRows(g_cuZnBulk, cuZnBulk, 4);
    fillRows(g_taHfBulk, taHfBulk, 3);
    fillRows(g_plastics, plastics, 40);
    std::memset(g_table, 0, sizeof g_table);
    // Table 8 ends with half a row, which counts for nothing.
    g_table[8] = {g_preciousMetals, static_cast<std::int32_t>(sizeof g_preciousMetals) - kRowSize / 2};
    g_table[6] = {g_cuZnAlloy, static_cast<std::int32_t>(sizeof g_cuZnAlloy)};
    g_table[7] = {g_taHfAlloy, static_cast<std::int32_t>(sizeof g_taHfAlloy)};
    g_table[9] = {g_cuZnBulk, static_cast<std::int32_t>(sizeof g_cuZnBulk)};
    g_table[10] = {g_taHfBulk, static_cast<std::int32_t>(sizeof g_taHfBulk)};
    g_table[170] = {g_plastics, static_cast<std::int32_t>(sizeof g_plastics)};
}

struct Filler {
    Filler() { fill(); }
} g_filler;
} // namespace

extern "C" {
__attribute__((visibility("default"))) int GetArrayTableSize()
{
#ifdef STANDIN_SHORT_TABLE
    return 9;
#else
    return kTables;
#endif
}

__attribute__((visibility("default"))) const ArrayTableEntry *GetArrayTable()
{
    return g_table;
}
}
