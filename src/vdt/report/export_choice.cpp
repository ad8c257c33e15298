/*
 * Keeps the chosen reading keys sorted by reading number. AddReading inserts with upper_bound so
 * the order holds, and FindReading narrows to the run of equal numbers with equal_range before
 * comparing stamps.
 */
#include "vdt/report/export_choice.h"

#include <algorithm>

namespace {
bool numberBefore(const READING_KEY &a, const READING_KEY &b)
{
    return a.number < b.number;
}
} // namespace

int ExportChoice::AddReading(const READING_KEY &key)
{
    // upper_bound puts a key after any equal numbers: adding numbers 5, 3, 5 returns indexes 0, 0,
    // 2.
    const auto at = std::upper_bound(m_keys.begin(), m_keys.end(), key, numberBefore);
    const auto index = at - m_keys.begin();
    m_keys.insert(at, key);
    return static_cast<int>(index);
}

int ExportChoice::FindReading(const READING_KEY &key) const
{
    const auto [first, last] = std::equal_range(m_keys.begin(), m_keys.end(), key, numberBefore);
    for (auto it = first; it != last; ++it)
        if (IsSameReadingKey(it->stamp, key.stamp))
            return static_cast<int>(it - m_keys.begin());
    return -1;
}
