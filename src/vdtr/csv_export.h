#pragma once
// The CSV copy of a reading file: a header line of the columns the file's "VDTH" table
// names (seven fixed ones, then the data fields, then the results, each result with an
// " Error" column beside it, and the analyzer's name last), then one line per reading.
// It is rewritten in full from the reading file, and replaces the old copy only once it is
// complete: a copy that cannot be made leaves the old one as it was. A text that holds a
// comma, a double quote or a line break is quoted, so that it stays in its column. Every
// line has as many fields as the header, each under its own title, whatever the table
// lists: a column is a result column (two fields) by its place in the table's result list,
// not by its name, and a reading's result that the table lists only as a data field gives
// that one-field column its value alone.
//
//   Index, Time, Reading No, Duration, Type, Units, Sequence, Sample, Fe, Fe Error, XR-42
//   0, 2006-05-24 09:12, 11, 10.00, ALLOY, %, Final, 304 : 1.00, 71.250 ,  0.330,

#include "readings/data_field_table.h"

#include <cstdint>
#include <string>
#include <vector>

class Prompter;
class ReadingBodyView;

class CCsvExport {
public:
    explicit CCsvExport(Prompter &prompter);

    // Reads the columns from the reading file and starts the copy with its header line.
    // False (shown) when the file's table cannot be read: the CSV file is then not touched.
    bool Open(const std::string &readingFilePath, const std::string &csvPath, const std::string &analyzerName);
    // The columns from the table; false (shown) when it cannot be read.
    bool ReadColumns(const std::string &readingFilePath);
    void WriteHeaderLine();
    // One line per reading, then the copy replaces the CSV file. False (shown) when the
    // reading file or the CSV file fails; the CSV file then keeps what it held.
    bool Export();

    const NameList &columns() const { return m_columns; }
    const NameList &resultNames() const { return m_results; }

    struct Row {
        std::uint32_t readingNumber = 0;
        std::vector<std::string> cells;  // one per column
        std::vector<bool> holdsResult;   // the cell holds a value and its error (two fields)
    };
    // The cells of one reading; the row index then grows by one.
    void FormatRow(const ReadingBodyView &body, Row &row);
    void WriteRow(const Row &row);

private:
    // What fills a cell: the seven fixed texts, a data or user field, a result.
    enum class CellKind { Fixed, Field, Result };
    // The column of a cell: fixed texts go to the fixed columns only; a field or a result to
    // the first column of its name among those of its own list, else of the other list (a
    // name the table lists under the other kind); -1 when there is none. name is the name
    // as the table lists it.
    std::ptrdiff_t columnFor(CellKind kind, const std::string &name) const;
    // A result column (one of the table's result list) takes two fields, value and error,
    // whatever fills it; every other column one.
    void setCell(Row &row, CellKind kind, const std::string &name, std::string text) const;
    void setResultCell(Row &row, const std::string &name, float value, float error) const;
    bool isResultColumn(std::size_t column) const;

    Prompter &m_prompter;
    NameList m_results;
    NameList m_columns;
    // The data-field columns start after the fixed ones, the result columns after them.
    std::size_t m_firstFieldColumn = 0;
    std::size_t m_firstResultColumn = 0;
    std::string m_readingFilePath;
    std::string m_csvPath;
    std::string m_analyzerName;
    std::uint32_t m_rowIndex = 0;
    std::string m_text;   // the copy as it grows
};
