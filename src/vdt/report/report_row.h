#pragma once
// One row of a report list: the reading it came from, one text per report column and the
// reading's user fields, with the cell arithmetic that averaging uses.

#include "common/string_arrays.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Profile;

// The paint result byte picks the text colour of a paint reading's row.
inline constexpr std::uint8_t kPaintResultPositive = 1;
inline constexpr std::uint8_t kPaintResultNull = 0;
inline constexpr std::uint8_t kPaintResultNegative = 0xFF;
inline constexpr std::uint8_t kPaintResultNone = 100; // rows of readings without an outcome

// The mark a report cell puts in front of a flagged result (the reading's flag bits).
inline constexpr char kFlaggedValueMark = '*';

// A user field the user changed since the file was loaded or last saved: its index in the
// row's user fields, and the value the file held then, which a save finds in the field
// before it writes the edit over it.
struct UserFieldEdit {
    std::uint16_t field = 0;
    std::string valueBefore;
    bool operator==(const UserFieldEdit &) const = default;
};

// The number a value cell starts with, read as atof does, behind the mark of a flagged
// result: a flagged value is still a measured one. Text such as "< LOD" reads 0.
double readMeasuredValue(std::string_view valueText);

// The sign between a value and its error in a value cell: the byte 0xB1 when
// General/Language is 0 (the default), "+/-" otherwise. A report document takes it when
// it is made (with blanks around the single byte) and builds every cell with it, so the
// commands that split its cells use the document's, not today's setting.
std::string GetValueSeparator(const Profile &profile);

// A row is built with the number of columns of its report and keeps one cell per column;
// whoever changes the columns (the report view) inserts or removes the cell in every row.
// The row operations take their cell count from the rows themselves.
class CReportRow {
public:
    explicit CReportRow(std::size_t cellCount = 0);

    // Sum of the value cells of this row and other, cell by cell; a cell of other that holds
    // no separator gives an empty cell, a cell of this row that holds none counts as 0 ± 0.
    // The result has as many cells as the longer operand: a cell that one row lacks counts
    // as an empty text there. separator is the one the cells were built with (the report
    // document's; the blanks around it do not matter).
    CReportRow Add(const CReportRow &other, std::string_view separator) const;
    // Each value cell divided by n (value and error); other cells come out empty. Callers
    // pass n >= 1.
    CReportRow Divide(std::int32_t n, std::string_view separator) const;
    // The user field whose column is the one titled header (its name as the file's table
    // lists it, a comma made a blank), else -1. Of several such fields it is the last, the
    // one the cell shows: an edit of the cell goes into the field the user saw.
    int FindUserField(std::string_view header) const;

    std::int32_t m_nIndex = 0;      // position in its report, from 1 when loaded
    std::int32_t m_nReadingNo = 0;  // the analyzer's reading number
    std::int32_t m_nType = 0;       // stored and copied only
    std::array<std::uint8_t, 8> m_DateTime{}; // the information block's first 8 bytes
    std::int32_t m_nSpare = 0;      // stored and copied only
    std::uint8_t m_cPaintResult = kPaintResultNone;
    std::vector<std::string> m_Cells;
    CStringArrayEx m_UserFieldNames;             // in the order of the reading's user-field section
    std::vector<std::string> m_UserFieldValues;  // same order and length as the names

    // A row the document loads gets its texts (cells, user fields, paint result) from its
    // reading the first time they are wanted: until then it holds its key, its index and
    // where its record lies in the file, and m_bTextsBuilt is false. Its list builds it.
    std::uint64_t m_recordOffset = 0;
    // The digest of the reading's record as the file holds it: as loaded, or as this
    // window last saved it. A save finds the reading by it in a file another program
    // reordered or cut.
    std::uint64_t m_recordDigest = 0;
    bool m_bTextsBuilt = true;
    // The file no longer held the reading when its texts were wanted (another program
    // wrote to it): the row has no texts and never gets them; it is no reading to show,
    // copy, print or export.
    bool m_bTextsLost = false;

    // What the user changed of the reading since the file was loaded or last saved, which
    // is all a save writes of it into a file another program may have saved meanwhile:
    // the user fields edited, and whether the row was hidden then.
    std::vector<UserFieldEdit> m_editedUserFields;
    bool m_bHiddenAsSaved = false;
    // The first edit of a field since the last save keeps the value it replaced; a field
    // edited again keeps that one.
    void MarkUserFieldEdited(std::size_t field, std::string_view valueBefore);
    bool IsUserFieldEdited(std::size_t field) const;
};

// The average row of a run of rows (one sample's readings), column by column: a column's
// value and error are the means over the rows that hold a value in it (a value, the
// separator and an error), so a blank or "< LOD" cell leaves the others' mean as it is,
// wherever it stands in the run. A cell counts only by the number its value holds: a
// flagged value (its '*') counts by its value, a data or user field typed with either form
// of the sign (the byte 0xB1 or "+/-") counts when a number stands before the sign, and a
// cell with no number there ("n/a ± n/a", "< LOD", the sign alone) counts nowhere, as a
// blank does. A cell without the sign (text, a number alone) counts nowhere either. A column in which no row holds a value stays empty, as does every cell of text.
// Sums of the rows' cells (CReportRow::Add) would count a blank cell as 0 in one place and
// empty the sum in another, so the averages take this instead. The means are taken in
// double over the numbers in one order, so the rows' order never changes a digit.
class CReportRowMean {
public:
    // separator: the one the rows' cells were built with (the report document's).
    explicit CReportRowMean(std::string_view separator);

    void Add(const CReportRow &row);
    // The means written as Divide writes its cells; as many cells as the widest row added.
    CReportRow Mean() const;

private:
    // The numbers of the rows that hold a value in the column, kept to be summed in one
    // order (in double) whatever the order of the rows.
    struct ColumnValues {
        std::vector<double> values;
        std::vector<double> errors;
    };
    std::string m_separator;
    std::vector<ColumnValues> m_columns;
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
