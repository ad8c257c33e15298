/*
 * Turns a reading record's bytes into the text of its report row. ReportRowFormatter looks its
 * columns up by name once. formatRecord and FormatBodyV1 open a view of the bytes and then write,
 * in order, the common cells, the units and sequence cells, the data fields, the user fields and
 * the results. Every text goes through one Writer. When formatting, it appends the text to the
 * row's single buffer and records each column's start and size; when measuring, it only adds up
 * sizes. Measured and formatted widths therefore come from the same steps.
 */
#include "vdt/report/report_row_formatter.h"

#include "common/numeric.h"
#include "common/text.h"
#include "readings/data_field_table.h"
#include "readings/mode_names.h"
#include "readings/reading_body.h"
#include "readings/reading_records.h"
#include "vdt/report/cell_text.h"

#include <algorithm>

namespace {
// Unit code whose results are written with three decimals; every other unit code gets two.
constexpr int kUnitThreeDecimals = 8;

bool markBit(std::uint32_t mask, std::size_t index)
{
    // Only bits 0 to 31 exist in the mask. A result at index 32 or beyond is never marked, and the
    // check keeps the shift inside its defined range.
    return index < 32 && (mask >> index) & 1u;
}
} // namespace

// Appends texts to the row's buffer and points columns at them; or, measuring, only
// counts their bytes.
class ReportRowFormatter::Writer {
public:
    Writer(const ReportRowFormatter &formatter, FormattedRow &row, bool measure)
        : m_formatter(formatter), m_row(row), m_measure(measure)
    {
        // Clearing the text and setting every cell to {0, 0} lets one row object be reused: a
        // column no field reaches reads as empty instead of keeping the previous reading's text.
        row.text.clear();
        row.cells.assign(formatter.columnCount(), {0, 0});
    }

    int column(std::string_view name) const { return m_formatter.column(name); }
    const FixedColumns &fixedColumns() const { return m_formatter.m_fixed; }

    // Starts a text; what follows goes into it until end(column).
    void begin() { m_start = size(); }
    void text(std::string_view text)
    {
        if (m_measure)
            m_measured += text.size();
        else
            m_row.text.append(text);
    }
    void fixed(double v, int precision)
    {
        // Measuring asks fixedSize for the length instead of writing digits, so its count has to
        // equal the size writeFixed or fixedText would produce.
        if (m_measure) {
            m_measured += fixedSize(v, precision);
            return;
        }
        char buffer[kFixedRoom];
        // writeFixed fills the stack buffer and returns its end, or null, in which case fixedText
        // builds the text instead.
        if (const char *end = writeFixed(buffer, v, precision))
            text(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        else
            text(fixedText(v, precision));
    }
    void decimal(std::uint32_t v)
    {
        // The digits are written to a local buffer in both modes; text() then either appends them
        // or only counts them.
        char buffer[16];
        text(std::string_view(buffer, static_cast<std::size_t>(writeDecimal(buffer, v) - buffer)));
    }
    // "%d" of a number.
    void signedDecimal(std::int32_t v)
    {
        if (v < 0)
            text("-");
        // Negating in unsigned arithmetic keeps the smallest value printable: -2147483648 becomes
        // 0u - 2147483648u = 2147483648, written after the '-'.
        decimal(v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v));
    }
    // "value  separator  error", the text of a result cell.
    void valueCell(double value, double error, int precision)
    {
        // With precision 2 and separator "+/-", value 1.234 and error 0.05 give "1.23  +/-  0.05".
        fixed(value, precision);
        text("  ");
        text(m_formatter.m_separator);
        text("  ");
        fixed(error, precision);
    }
    // The text begun last becomes the column's (nothing when the report has no such
    // column: it is dropped).
    void end(int column)
    {
        // With a negative or out-of-range column, the buffer or the count goes back to where
        // begin() left it, so a dropped field leaves no bytes behind.
        if (column < 0 || static_cast<std::size_t>(column) >= m_row.cells.size()) {
            if (m_measure)
                m_measured = m_start;
            else
                m_row.text.resize(m_start);
            return;
        }
        // A later end() for the same column overwrites this pair, so the later field wins; the
        // earlier text stays in the buffer, referenced by no cell.
        m_row.cells[static_cast<std::size_t>(column)] = {static_cast<std::uint32_t>(m_start),
                                                         static_cast<std::uint32_t>(size() - m_start)};
    }
    void put(int column, std::string_view value)
    {
        begin();
        text(value);
        end(column);
    }

private:
    // While measuring, positions are running byte counts, so each cell's size comes out as it
    // would when formatting.
    std::size_t size() const { return m_measure ? m_measured : m_row.text.size(); }

    const ReportRowFormatter &m_formatter;
    FormattedRow &m_row;
    bool m_measure;
    std::size_t m_measured = 0;
    std::size_t m_start = 0;
};

namespace {

// The cells every reading has, whatever its body's layout.
template <typename BodyView, typename Writer>
void writeCommonCells(Writer &out, FormattedRow &row, const BodyView &body, std::int32_t index)
{
    // The number, mode and stamp are also copied into the row as values, apart from their cell
    // texts.
    row.number = body.number();
    row.modeId = body.modeId();
    std::copy(body.stamp().begin(), body.stamp().end(), row.stamp.begin());
    out.begin();
    out.decimal(static_cast<std::uint32_t>(index));
    out.end(out.fixedColumns().index);
    out.begin();
    out.decimal(body.number());
    out.end(out.fixedColumns().readingNo);
    out.put(out.fixedColumns().type, CModeNames::GetModeGroupName(body.modeId()));
    out.begin();
    char time[16];
    // writeReadingTime fills the 16-byte buffer and returns the end of what it wrote.
    out.text(std::string_view(time, static_cast<std::size_t>(writeReadingTime(time, body.stamp()) - time)));
    out.end(out.fixedColumns().time);
    out.begin();
    out.fixed(body.duration(), 2);
    out.end(out.fixedColumns().duration);
}

// The user fields of a reading: the row's lists (when asked for), the "Alloy3" mark mask
// and the cells.
template <typename BodyView, typename Writer>
void writeUserFields(Writer &out, FormattedRow &row, const BodyView &body, bool alloyOrTeach, bool keep,
                     std::uint32_t &mask)
{
    // Both lists are cleared even when they are not kept, so a reused row never keeps another
    // reading's user fields.
    row.userFieldNames.clear();
    row.userFieldValues.clear();
    // A negative count is treated as no user fields.
    const int count = std::max(body.userFieldCount(), 0);
    for (int i = 0; i < count; ++i) {
        const UserFieldRef field = body.userFieldRef(i);
        const std::string_view name = trimmedRight(field.name);
        // Alloy3 is checked before the column lookup, so it reaches the mask even when the report
        // has no Alloy3 column.
        if (alloyOrTeach && name == "Alloy3")
            alloyFlagMask(field.value, mask);
        if (keep) {
            row.userFieldNames.emplace_back(name);
            row.userFieldValues.emplace_back(field.value);
        }
        const int c = out.column(name);
        if (c < 0)
            continue;
        // Only in alloy and teach readings do Alloy1 and Alloy2 go through alloyMarkText;
        // elsewhere their raw value is shown.
        if (alloyOrTeach && (name == "Alloy1" || name == "Alloy2"))
            out.put(c, alloyMarkText(field.value));
        else
            out.put(c, field.value);
    }
}

// The result cells: "value  S  error" with the precision given (a result flagged in the
// mask with a leading '*'), or with limits shown "< LOD : limit" below the detection
// limit and the value with two decimals above it.
template <typename BodyView, typename Writer>
void writeResults(Writer &out, const BodyView &body, std::uint32_t mask, int precision, bool showLod)
{
    // The mark bit is chosen by the result's place i in the body, not by its column.
    for (int i = 0; i < body.resultCount(); ++i) {
        const ResultRef entry = body.resultRef(i);
        const int c = out.column(trimmedRight(entry.name));
        if (c < 0)
            continue;
        out.begin();
        // Example: factor 3 and error 0.5 give a limit of 1.5. A value of 1.2 then shows "< LOD :
        // 1.50", and a value of 2.0 takes the next branch.
        if (showLod && entry.lodFactor * entry.error >= entry.value) {
            out.text("< LOD : ");
            out.fixed(entry.lodFactor * entry.error, 2);
        } else if (showLod) {
            // Here the precision argument is not used and no '*' mark is written.
            out.valueCell(entry.value, entry.error, 2);
        } else {
            if (markBit(mask, static_cast<std::size_t>(i)))
                out.text("*");
            out.valueCell(entry.value, entry.error, precision);
        }
        out.end(c);
    }
}

} // namespace

ReportRowFormatter::ReportRowFormatter(std::vector<std::string> columns, std::string separator, bool showLod)
    : m_columns(std::move(columns)), m_separator(std::move(separator)), m_showLod(showLod)
{
    // The index has to be built first, since every column() lookup below searches it.
    m_columnIndex.build(m_columns);
    // A name the report lacks yields -1, and Writer::end then drops that cell's text.
    m_fixed = {column("Index"),    column("Reading No"), column("Type"),    column("Time"),
               column("Duration"), column("Units"),      column("Sequence")};
}

int ReportRowFormatter::column(std::string_view name) const
{
    // The columns carry the names as the file's table lists them, where a comma of a
    // reading's name became a blank. Such names are rare: the others are looked up as
    // they are, without a copy.
    if (!isTableSafeName(name))
        return m_columnIndex.find(tableSafeName(name), m_columns);
    return m_columnIndex.find(name, m_columns);
}

bool ReportRowFormatter::FormatRecord(std::span<const std::uint8_t> record, std::int32_t index, bool userFields,
                                      FormattedRow &row) const
{
    return formatRecord(record, index, userFields, false, row);
}

bool ReportRowFormatter::MeasureRecord(std::span<const std::uint8_t> record, std::int32_t index,
                                       FormattedRow &row) const
{
    return formatRecord(record, index, false, true, row);
}

bool ReportRowFormatter::formatRecord(std::span<const std::uint8_t> record, std::int32_t index, bool userFields,
                                      bool measure, FormattedRow &row) const
{
    // Returns before touching the row, so an unreadable record leaves the row as it was.
    const auto view = ReadingRecordView::open(record);
    if (!view)
        return false;
    const ReadingBodyView &body = view->body;
    Writer out(*this, row, measure);
    row.paintResult = kPaintResultNone;
    row.hiddenInFile = static_cast<std::int8_t>(view->head.hidden) != 0;
    writeCommonCells(out, row, body, index);
    // The unit code chooses both the units cell's text and the precision of the results.
    const int unitCode = body.unitCode();
    out.put(m_fixed.units, readingUnitText(unitCode));
    out.begin();
    // A zero position marks the final reading; otherwise position 2 of 5 shows "2/5".
    if (body.sequencePosition() != 0) {
        out.signedDecimal(body.sequencePosition());
        out.text("/");
        out.signedDecimal(body.sequenceCount());
    } else {
        out.text("Final");
    }
    out.end(m_fixed.sequence);

    row.readingType = CModeNames::LookupReadingType(body.modeId());
    const std::int32_t type = row.readingType;
    const bool alloyOrTeach = type == ALLOY || type == TEACH;
    std::uint32_t mask = 0;
    if (alloyOrTeach)
        mask = static_cast<std::uint32_t>(saturateToInt(body.dataFieldRef(2).value));
    for (std::size_t i = 0; i < kDataFieldCount; ++i) {
        const DataFieldRef field = body.dataFieldRef(i);
        const std::string_view name = trimmedRight(field.name);
        // paintResult is set only after this lookup, so in a report without a Results column it
        // stays kPaintResultNone.
        const int c = column(name);
        if (c < 0)
            continue;
        const float v = field.value;
        const std::string_view s = field.text;
        out.begin();
        if (type == PAINT) {
            if (name == "Depth Index")
                out.text(paintDepthText(v));
            else if (name == "Results")
                out.text(s);
            else
                out.fixed(v, 2);
        } else if (type == SHUTTER_CAL_TYPE) {
            out.fixed(v, 2);
        } else if (name == "Flags") {
            out.text(s);
        } else {
            out.text(s);
            // Example: text "Ni" with value -1.5 gives "Ni : *1.50"; with 1.5 it gives "Ni :
            // 1.50".
            out.text(v >= 0 ? " : " : " : *");
            out.fixed(v >= 0 ? v : -v, 2);
        }
        out.end(c);
        // Example: 1.0 or more is positive, exactly 0 is null, and anything else, 0.5 or -2 for
        // instance, is negative.
        if (name == "Results")
            row.paintResult = v >= 1.0f ? kPaintResultPositive : (v == 0.0f ? kPaintResultNull : kPaintResultNegative);
    }

    // User fields come after the data fields, so on a shared column they win. They also come
    // before the results, because they can change the mask.
    writeUserFields(out, row, body, alloyOrTeach, userFields, mask);

    // Unit code 8 gives three decimals; any other code gives two.
    writeResults(out, body, mask, unitCode == kUnitThreeDecimals ? 3 : 2, m_showLod);
    return true;
}

bool ReportRowFormatter::FormatBodyV1(std::span<const std::uint8_t> bytes, std::int32_t index, bool userFields,
                                      FormattedRow &row) const
{
    // Unlike formatRecord, there are no units, sequence or data-field cells here; those columns
    // stay empty.
    const auto view = ReadingBodyV1View::open(bytes);
    if (!view)
        return false;
    const ReadingBodyV1View &body = *view;
    Writer out(*this, row, false);
    row.paintResult = kPaintResultNone;
    row.hiddenInFile = body.hiddenFlag() != 0;
    writeCommonCells(out, row, body, index);

    row.readingType = CModeNames::LookupReadingType(body.modeId());
    std::uint32_t mask = 0;
    // The mask starts at zero, so only an Alloy3 user field can mark results.
    writeUserFields(out, row, body, row.readingType == ALLOY || row.readingType == TEACH, userFields, mask);

    // Version-1.0 bodies carry no detection limits.
    writeResults(out, body, mask, 2, false);
    return true;
}
