#pragma once
// The small containers shared across the suite: a text list with look-ups and an ascending
// list of reading numbers. They are plain std::vector underneath, so every vector operation
// stays available.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Texts compare byte for byte; the no-case look-up folds ASCII letters only, as the
// multibyte comparison does in the "C" locale the programs run in.
class CStringArrayEx : public std::vector<std::string> {
public:
    using std::vector<std::string>::vector;

    bool Contains(std::string_view text) const;
    // Index of the first element equal to text, else -1.
    int Find(std::string_view text) const;
    bool ContainsNoCase(std::string_view text) const;
};

// Reading numbers, ascending as long as it is filled only through InsertSorted.
class CSortedWordArray : public std::vector<std::uint16_t> {
public:
    using std::vector<std::uint16_t>::vector;

    bool Contains(std::uint16_t value) const;
    // In front of the first greater element, else at the end: equal values go behind their
    // equals, and duplicates are kept.
    void InsertSorted(std::uint16_t value);
};
