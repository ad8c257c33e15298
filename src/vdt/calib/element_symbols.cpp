/*
 * Thin wrappers over the compiled periodic-table helpers: a symbol becomes a byte-sized number,
 * and a number becomes a NUL-terminated text.
 */
#include "vdt/calib/element_symbols.h"

#include "common/periodic_table.h"

#include <algorithm>

std::uint8_t CElementSymbols::GetAtomicNumber(const std::string &symbol) const
{
    return static_cast<std::uint8_t>(atomicNumberOf(symbol));
}

void CElementSymbols::GetSymbol(int number, std::span<char> buffer) const
{
    if (buffer.empty())
        return;
    const std::string_view symbol = elementSymbolOf(number);
    // With "Fe" and a 2-character buffer, n = min(2, 1) = 1, so the buffer holds F and NUL.
    const std::size_t n = std::min(symbol.size(), buffer.size() - 1);
    symbol.copy(buffer.data(), n);
    buffer[n] = '\0';
}
