#pragma once
// Stand-ins for the printer and the report list, for tests of the print layout: a
// device whose characters are all as wide as half the font height, and a table of
// columns and rows given in code.

#include "readings/mode_names.h"
#include "vdt/report/report_printer.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class FakePrintDevice : public PrintDevice {
public:
    // Text extents: every character is height / 2 wide; a line is the font's height
    // (cell-height fonts) or 5/4 of it (character-height fonts, whose cell is taller).
    PrintExtent textExtent(const PrintFont &font, std::string_view text) override
    {
        const int line = font.cellHeight ? font.height : font.height * 5 / 4;
        return {static_cast<int>(text.size()) * std::max(1, font.height / 2), line};
    }
    std::optional<PrintExtent> loadLogo(const std::string &path) override
    {
        logoRequests.push_back(path);
        if (path.empty())
            return PrintExtent{181, 48};
        const auto it = logoFiles.find(path);
        if (it == logoFiles.end())
            return std::nullopt;
        return it->second;
    }

    std::map<std::string, PrintExtent> logoFiles;
    std::vector<std::string> logoRequests;
};

class FakeTable : public ReportPrintTable {
public:
    FakeTable(std::vector<int> widths, int rows, int rowHeight = 20) : m_widths(std::move(widths))
    {
        m_heights.assign(static_cast<std::size_t>(rows), rowHeight);
        m_selected.assign(static_cast<std::size_t>(rows), false);
        for (std::size_t c = 0; c < m_widths.size(); ++c)
            m_titles.push_back("Col" + std::to_string(c));
        for (int r = 0; r < rows; ++r) {
            std::vector<std::string> cells;
            for (std::size_t c = 0; c < m_widths.size(); ++c)
                cells.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
            m_cells.push_back(std::move(cells));
        }
    }

    int columnCount() const override { return static_cast<int>(m_widths.size()); }
    int columnWidth(int position) const override { return m_widths[static_cast<std::size_t>(position)]; }
    const std::string &columnTitle(int position) const override { return m_titles[static_cast<std::size_t>(position)]; }
    int headerHeight() const override { return 22; }
    int rowCount() const override { return static_cast<int>(m_heights.size()); }
    int rowHeight(int row) const override { return m_heights[static_cast<std::size_t>(row)]; }
    bool isSelected(int row) const override { return m_selected[static_cast<std::size_t>(row)]; }
    const std::string &cellText(int row, int position) const override
    {
        return m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(position)];
    }

    void select(std::initializer_list<int> rows)
    {
        for (int r : rows)
            m_selected[static_cast<std::size_t>(r)] = true;
    }
    void setRowHeight(int row, int h) { m_heights[static_cast<std::size_t>(row)] = h; }
    void setCell(int row, int position, std::string text)
    {
        m_cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(position)] = std::move(text);
    }

private:
    std::vector<int> m_widths;
    std::vector<std::string> m_titles;
    std::vector<int> m_heights;
    std::vector<bool> m_selected;
    std::vector<std::vector<std::string>> m_cells;
};

// A printer of 600 dots per inch beside a screen of 96: page units of 6.25 printer
// pixels, a page 768 by 1056 units.
inline PrinterMetrics letterAt600Dpi()
{
    return {4800, 6600, 600, 96};
}
