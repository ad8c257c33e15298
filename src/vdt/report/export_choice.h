#pragma once
// Which readings an export writes: the readings selected in the report list when the
// export dialog opened, or every reading when its "All" box is checked. The export
// dialog keeps one; the writers ask it about each reading they meet.

#include "vdt/framework/plot_request.h"

#include <vector>

class ExportChoice {
public:
    // Inserts the key before the first entry with a greater reading number (equal
    // numbers keep their order; duplicates stay) and returns where it now stands.
    int AddReading(const READING_KEY &key);
    // The index of the first entry whose number and all eight stamp bytes are equal,
    // else -1.
    int FindReading(const READING_KEY &key) const;
    // True when the reading is written: All is checked or the key is in the list.
    bool IsChosen(const READING_KEY &key) const { return m_bAll || FindReading(key) != -1; }

    const std::vector<READING_KEY> &keys() const { return m_keys; }

    bool m_bAll = false;

private:
    // In ascending reading number at all times, so a look-up is a binary search: an
    // export of every one of 10,000 selected readings asks 10,000 times.
    std::vector<READING_KEY> m_keys;
};
