#include "vdt/calib/element_symbols.h"

#include <array>
#include <string_view>

namespace {
constexpr std::array<std::string_view, 103> kSymbols{
    "H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar",
    "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr",
    "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I",  "Xe",
    "Cs", "Ba", "La", "Ce", "Pr", "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf",
    "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac", "Th",
    "Pa", "U",  "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr",
};
} // namespace

std::uint8_t CElementSymbols::GetAtomicNumber(const std::string &symbol) const
{
    if (symbol.empty())
        return 0;
    for (std::size_t i = 0; i < kSymbols.size(); ++i)
        if (kSymbols[i] == symbol)
            return static_cast<std::uint8_t>(i + 1);
    return 0;
}

void CElementSymbols::GetSymbol(int number, std::span<char> buffer) const
{
    if (buffer.empty())
        return;
    std::string_view symbol;
    if (number >= 1 && number <= static_cast<int>(kSymbols.size()))
        symbol = kSymbols[static_cast<std::size_t>(number - 1)];
    const std::size_t n = std::min(symbol.size(), buffer.size() - 1);
    symbol.copy(buffer.data(), n);
    buffer[n] = '\0';
}
