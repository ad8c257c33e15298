#pragma once
// What the report document needs of the list that shows its rows: the report view's
// column names and columns, its listed and hidden rows. The report view's model
// (src/vdt/report) is the one implementation; the document fills it row by row and
// reads it back when the file is saved.

#include "common/string_arrays.h"
#include "vdt/report/report_row.h"

#include <array>
#include <cstdint>
#include <string_view>

class ReportList {
public:
    virtual ~ReportList() = default;

    // The names of the columns to build, in order; the document fills them before the
    // view builds its columns.
    virtual CStringArrayEx &columnNames() = 0;
    // The index of the first column whose header equals name exactly, else -1.
    virtual int FindColumn(std::string_view name) const = 0;
    virtual std::size_t columnCount() const = 0;

    virtual int itemCount() const = 0;
    virtual int hiddenCount() const = 0;
    // Takes a copy of the row; hidden rows go aside, the others into the list at
    // position (the end when position is past it). False when the row could not be kept.
    virtual bool AddRow(int position, const CReportRow &row, bool hidden) = 0;
    // The same, taking the row itself (the document's rows are built for the list).
    virtual bool AddRow(int position, CReportRow &&row, bool hidden) = 0;

    // The first listed row with this reading number and stamp (hidden rows are not
    // searched), or null.
    virtual const CReportRow *FindRow(std::uint16_t readingNumber,
                                      const std::array<std::uint8_t, 8> &stamp) const = 0;
    // The first hidden row with this reading number and stamp, or null.
    virtual const CReportRow *FindHiddenRow(std::uint16_t readingNumber,
                                            const std::array<std::uint8_t, 8> &stamp) const = 0;
    // True when a hidden row has this reading number.
    virtual bool hiddenContainsReading(std::uint16_t readingNumber) const = 0;
};
