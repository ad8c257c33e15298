#pragma once
// What the report document needs of the list that shows its rows: the report view's
// column names and columns, its listed and hidden rows. The report view's model
// (src/vdt/report) is the one implementation; the document fills it row by row and
// reads it back when the file is saved.

#include "common/string_arrays.h"
#include "vdt/report/report_row.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Identifies a reading within its file: the 16-bit reading number and the 8-byte stamp.
struct ReportRowKey {
    std::uint16_t number = 0;
    std::array<std::uint8_t, 8> stamp{};
    bool operator==(const ReportRowKey &) const = default;
};
struct ReportRowKeyHash {
    std::size_t operator()(const ReportRowKey &key) const;
};
ReportRowKey rowKeyOf(const CReportRow &row);

// Makes the texts of the rows a document loaded without them (ReportList::AddLoadedRow)
// from their readings in the file.
class ReportRowBuilder {
public:
    virtual ~ReportRowBuilder() = default;
    // False once the file the rows were loaded from is no longer as it was then (another
    // program wrote to it): no row may get its texts from it any more. Asked before each
    // batch of rows is built; cheap.
    virtual bool SourceUnchanged() const = 0;
    // Gives the row its cells (one for each column the report had when the rows were
    // loaded), its user fields and its paint result. False when the file no longer holds
    // the row's reading where the load found it: the row then gets nothing, and no row
    // is built from the file after it. Different rows may be built on several threads at
    // once.
    virtual bool BuildRow(CReportRow &row) const = 0;
};

class ReportList {
public:
    virtual ~ReportList() = default;

    // The names of the columns to build, in order; the document fills them before the
    // view builds its columns.
    virtual CStringArrayEx &columnNames() = 0;
    virtual const std::vector<std::string> &columnHeaders() const = 0;

    virtual int itemCount() const = 0;
    virtual int hiddenCount() const = 0;
    // The rows loaded from now on get their texts from builder, for the columns the list
    // has now.
    virtual void setRowBuilder(std::shared_ptr<const ReportRowBuilder> builder) = 0;
    // Takes the row, whose texts the builder makes when they are first wanted; hidden rows
    // go aside, the others into the list at position (the end when position is past it).
    // cellSizes are the sizes of the texts its cells will have (one for each column).
    // False when the row could not be kept.
    virtual bool AddLoadedRow(int position, std::unique_ptr<CReportRow> row, bool hidden,
                              std::span<const std::uint32_t> cellSizes) = 0;

    // The first listed row with this reading number and stamp (hidden rows are not
    // searched), or null. Its texts are not made: a row whose texts were never made holds
    // no edit of its own.
    virtual const CReportRow *FindRow(std::uint16_t readingNumber,
                                      const std::array<std::uint8_t, 8> &stamp) const = 0;
    // The first hidden row with this reading number and stamp, as FindRow, or null.
    virtual const CReportRow *FindHiddenRow(std::uint16_t readingNumber,
                                            const std::array<std::uint8_t, 8> &stamp) const = 0;
    // Every row, the listed ones in list order and then the hidden ones, as it stands (its
    // texts not made), with whether it is hidden.
    virtual void ForEachRow(const std::function<void(CReportRow &, bool hidden)> &visit) = 0;
};
