#pragma once
// The cell texts of a reading's report row, written one after the other into one buffer
// instead of a string per cell: a report of ten thousand readings measures its columns
// when it opens and builds a row's strings only when the row is wanted, and both take
// their texts from here, so they always agree.

#include "common/string_arrays.h"
#include "vdt/report/column_index.h"
#include "vdt/report/report_row.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One reading's row as text. Where two fields give one column its text, the later one
// wins, as it did when rows set their cells one by one.
struct FormattedRow {
    std::string text;
    // Where each column's text lies in text: start and size; empty columns are {0, 0}.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
    std::int32_t modeId = 0;
    std::int32_t readingType = -1; // of the reading's mode; negative for a mode not known
    bool hiddenInFile = false;     // the reading's own hidden flag
    std::uint32_t number = 0;
    std::array<std::uint8_t, 8> stamp{};
    std::uint8_t paintResult = kPaintResultNone;
    // Filled only when the user fields are asked for: names (trailing blanks dropped)
    // and values, in the order of the reading's user-field section.
    CStringArrayEx userFieldNames;
    std::vector<std::string> userFieldValues;

    std::string_view cell(std::size_t column) const
    {
        return column < cells.size() ? std::string_view(text).substr(cells[column].first, cells[column].second)
                                     : std::string_view();
    }
};

class ReportRowFormatter {
public:
    // The report's columns when its rows are loaded, its value/error separator (the
    // document's) and whether results below their detection limit show as such.
    ReportRowFormatter(std::vector<std::string> columns, std::string separator, bool showLod);

    std::size_t columnCount() const { return m_columns.size(); }

    // A record of a current file (head and body) as the row with this index shows it.
    // False when the body's sections do not lie inside it (the row is then not made).
    bool FormatRecord(std::span<const std::uint8_t> record, std::int32_t index, bool userFields,
                      FormattedRow &row) const;
    // The same without the texts: the row gets the sizes its cells' texts would have
    // (cells[c].second; their starts and text mean nothing) and everything else
    // FormatRecord gives it but its user fields.
    bool MeasureRecord(std::span<const std::uint8_t> record, std::int32_t index, FormattedRow &row) const;
    // The same for a body of a version-1.0 file.
    bool FormatBodyV1(std::span<const std::uint8_t> body, std::int32_t index, bool userFields,
                      FormattedRow &row) const;

private:
    class Writer;
    bool formatRecord(std::span<const std::uint8_t> record, std::int32_t index, bool userFields, bool measure,
                      FormattedRow &row) const;
    // The first column of each name, as the list finds it; -1 for none.
    int column(std::string_view name) const;

    // The columns of the cells every reading has, looked up once.
    struct FixedColumns {
        int index = -1;
        int readingNo = -1;
        int type = -1;
        int time = -1;
        int duration = -1;
        int units = -1;
        int sequence = -1;
    };

    std::vector<std::string> m_columns;
    ColumnIndex m_columnIndex;
    std::string m_separator;
    bool m_showLod;
    FixedColumns m_fixed;
};
