#pragma once
// The periodic system compiled into the program: symbol to atomic number, 1 (H) to
// 103 (Lr). It serves where a true atomic number is wanted; the analyzer's own numbering
// is CElementNameTable's.

#include <cstdint>
#include <span>
#include <string>

class CElementSymbols {
public:
    CElementSymbols() = default;
    virtual ~CElementSymbols() = default;

    // 1..103 for a symbol of the table (exact comparison: "fe" is not "Fe"); 0 otherwise.
    std::uint8_t GetAtomicNumber(const std::string &symbol) const;
    // The symbol of atomic number 1..103 into buffer (NUL-terminated, cut to its size);
    // an empty text for any other number.
    void GetSymbol(int number, std::span<char> buffer) const;
};
