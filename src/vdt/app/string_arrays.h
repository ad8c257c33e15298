#pragma once
// The small containers shared across VDT: a text list with look-ups, an ascending list of
// reading numbers and an ascending list of (not owned) report rows. They are plain
// std::vector underneath, so every vector operation stays available.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CReportRow;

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

// Rows in ascending order of their index as long as it is filled only through
// InsertSorted. The rows belong to whoever created them (the report view's hidden rows).
class CSortedRowArray : public std::vector<CReportRow *> {
public:
    using std::vector<CReportRow *>::vector;

    // In front of the first row with a greater index (signed), else at the end; equal
    // indexes go behind their equals. row must not be null.
    void InsertSorted(CReportRow *row);
    // TRUE when a row's reading number equals the zero-extended 16-bit number.
    bool ContainsReading(std::uint16_t readingNumber) const;
};
