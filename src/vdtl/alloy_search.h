#pragma once
// The Search page's searches of the current library: by a part of the alloy name, and by
// the content of one element in a range or at a value.

#include <string>
#include <vector>

class CVDTlAlloyLibrary;

inline constexpr int SEARCH_RANGE = 17;
inline constexpr int SEARCH_VALUE = 18;

struct SEARCH_CRITERIA {
    int searchType = SEARCH_RANGE;
    std::string element;
    std::string minimum;   // the value of a specific search
    std::string maximum;
};

struct SearchEntry {
    std::string text;
    int alloy = -1;        // -1: a message, not an alloy
};

struct SearchResult {
    std::vector<SearchEntry> entries;   // sorted as the results list shows them
    int count = 0;                      // alloys found; 0 when the list holds a message
};

// library may be null (no library set yet).
SearchResult searchByName(const CVDTlAlloyLibrary *library, const std::string &text);
SearchResult searchByComposition(const CVDTlAlloyLibrary *library, const SEARCH_CRITERIA &criteria);

// A typed bound in hundredths of a percent, rounded to the nearest as the stored values
// are: 0.29 is 29, although 0.29 times 100 is a little less than 29 in binary.
int boundOfTyped(const std::string &text);
// A stored super-alloy value in hundredths of a percent, rounded to the nearest: 0.15 is
// stored as 0.1500000059 and 20.3 as 20.2999992, so a product taken in single precision
// (15.000001, 2029.9998) would miss a bound typed as the same value.
int hundredthsOfValue(float value);
