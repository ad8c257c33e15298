#pragma once
// A drop-down list as the user-mode dialog keeps it: items in the order they were added,
// each with its item data, and the selected index (-1: none).

#include "common/text.h"

#include <cstdint>
#include <string>
#include <vector>

struct ChoiceItem {
    std::string text;
    std::int32_t data = 0;
};

class ChoiceList {
public:
    const std::vector<ChoiceItem> &items() const { return m_items; }
    int size() const { return static_cast<int>(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    int selected() const { return m_selected; }
    // The selection's text and data; empty and `none` without a selection.
    std::string text() const { return valid(m_selected) ? m_items[std::size_t(m_selected)].text : std::string(); }
    std::int32_t data(std::int32_t none = -1) const
    {
        return valid(m_selected) ? m_items[std::size_t(m_selected)].data : none;
    }

    int add(std::string text, std::int32_t data)
    {
        m_items.push_back({std::move(text), data});
        return size() - 1;
    }
    void clear()
    {
        m_items.clear();
        m_selected = -1;
    }
    // An index outside the list clears the selection.
    void select(int index) { m_selected = valid(index) ? index : -1; }
    // The first item whose text begins with `prefix`, ignoring case (every item begins with
    // an empty prefix); -1 when none does.
    int findPrefix(const std::string &prefix) const
    {
        for (int i = 0; i < size(); ++i) {
            const std::string &t = m_items[std::size_t(i)].text;
            if (t.size() >= prefix.size() && equalsNoCase(std::string_view(t).substr(0, prefix.size()), prefix))
                return i;
        }
        return -1;
    }
    // The first item whose whole text equals `text`, ignoring case; -1 when none does.
    int findExact(const std::string &text) const
    {
        for (int i = 0; i < size(); ++i)
            if (equalsNoCase(m_items[std::size_t(i)].text, text))
                return i;
        return -1;
    }
    // Selects as a drop-down's "select string" does: by prefix; false (selection kept) when
    // nothing matches.
    bool selectPrefix(const std::string &prefix)
    {
        const int i = findPrefix(prefix);
        if (i < 0)
            return false;
        m_selected = i;
        return true;
    }

private:
    bool valid(int index) const { return index >= 0 && index < size(); }

    std::vector<ChoiceItem> m_items;
    int m_selected = -1;
};
