#include "common/string_arrays.h"

#include "common/text.h"

#include <algorithm>

bool CStringArrayEx::Contains(std::string_view text) const
{
    return Find(text) >= 0;
}

int CStringArrayEx::Find(std::string_view text) const
{
    const auto it = std::find(begin(), end(), text);
    return it == end() ? -1 : static_cast<int>(it - begin());
}

bool CStringArrayEx::ContainsNoCase(std::string_view text) const
{
    return std::any_of(begin(), end(), [text](const std::string &s) { return equalsNoCase(s, text); });
}

bool CSortedWordArray::Contains(std::uint16_t value) const
{
    return std::find(begin(), end(), value) != end();
}

void CSortedWordArray::InsertSorted(std::uint16_t value)
{
    // A linear scan rather than a binary search: it keeps its promise even for a list that
    // was also filled by other means.
    const auto at = std::find_if(begin(), end(), [value](std::uint16_t v) { return v > value; });
    insert(at, value);
}
