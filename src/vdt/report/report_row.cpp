#include "vdt/report/report_row.h"

#include "common/profile.h"
#include "common/text.h"
#include "readings/data_field_table.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <optional>

namespace {
struct ValueAndError {
    float value = 0;
    float error = 0;
};

// Value cells are "value separator error" with blanks around the separator; numbers read
// as the C library's atof does, the value behind the "*" of a flagged result.
std::optional<ValueAndError> splitValueCell(const std::string &cell, std::string_view separator)
{
    const auto at = cell.find(separator);
    if (at == std::string::npos)
        return std::nullopt;
    const auto valueText = std::string_view(cell).substr(0, at);
    const auto errorText = trim(std::string_view(cell).substr(at + separator.size()));
    return ValueAndError{static_cast<float>(readMeasuredValue(valueText)), static_cast<float>(textToDouble(errorText))};
}

// "%.2f" of a float, without going through the locale.
std::string formatFixed2(float number)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 2);
    return ec == std::errc{} ? std::string(buffer, end) : std::string();
}

std::string formatValueCell(const ValueAndError &v, std::string_view separator, const char *blanks)
{
    return formatFixed2(v.value) + blanks + std::string(separator) + blanks + formatFixed2(v.error);
}


// The number a value cell's value holds, read as readMeasuredValue reads it (behind the
// mark of a flagged result); none where no number stands there ("n/a", "< LOD", nothing)
// or where it is no finite number.
std::optional<double> measuredNumber(std::string_view valueText)
{
    std::string_view text = valueText;
    const auto skipBlanks = [&text] {
        while (!text.empty() && isSpaceByte(text.front()))
            text.remove_prefix(1);
    };
    skipBlanks();
    if (!text.empty() && text.front() == kFlaggedValueMark)
        text.remove_prefix(1);
    skipBlanks();
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc{} || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

// A cell of a run's average: the value and error of a cell whose value holds a number,
// with either form of the sign after it (a data or user field typed by hand may hold
// either, whatever the report's is). An error without a number reads 0.
struct MeanCell {
    double value = 0;
    double error = 0;
};

std::optional<MeanCell> splitMeanCell(const std::string &cell, std::string_view separator)
{
    std::size_t at = cell.find(separator);
    std::size_t length = separator.size();
    for (const std::string_view sign : {std::string_view(&kPlusMinusByte, 1), std::string_view("+/-")}) {
        const std::size_t other = cell.find(sign);
        if (other < at) {
            at = other;
            length = sign.size();
        }
    }
    if (at == std::string::npos)
        return std::nullopt;
    const auto value = measuredNumber(std::string_view(cell).substr(0, at));
    if (!value)
        return std::nullopt;
    const auto error = measuredNumber(std::string_view(cell).substr(at + length));
    return MeanCell{*value, error.value_or(0.0)};
}

// The sum of a column's numbers, added smallest first: the same numbers give the same
// sum in whatever order their readings stand.
double sumInOneOrder(std::vector<double> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    double sum = 0;
    for (const double n : numbers)
        sum += n;
    return sum;
}

// "%.2f" of a mean as its decimal value rounds. The mean of readings with two decimals
// often lies exactly half-way (184025.6175), where the last bits of the double, not the
// readings, would pick the last digit. The mean's first 15 significant digits, all that a
// double holds for certain, are rounded half to even, as printf rounds a half-way value
// that it holds exactly.
std::string formatMeanFixed2(double mean)
{
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, mean, std::chars_format::general, 15);
    std::string_view text(buffer, ec == std::errc{} ? static_cast<std::size_t>(end - buffer) : 0);
    if (text.empty() || text.find_first_of("eEin") != std::string_view::npos) {
        // Beyond 15 digits before the point, or below 1e-4: nothing half-way to settle.
        const auto [fixedEnd, fixedEc] = std::to_chars(buffer, buffer + sizeof buffer, mean, std::chars_format::fixed, 2);
        return fixedEc == std::errc{} ? std::string(buffer, fixedEnd) : std::string();
    }
    const bool negative = text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const std::size_t point = text.find('.');
    std::string digits(text.substr(0, point)); // the integer part, then two decimals
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    for (std::size_t i = 0; i < 2; ++i)
        digits.push_back(i < fraction.size() ? fraction[i] : '0');
    const std::string_view rest = fraction.size() > 2 ? fraction.substr(2) : std::string_view();
    const bool beyondHalf =
        !rest.empty() && (rest[0] > '5' || (rest[0] == '5' && rest.find_first_not_of('0', 1) != std::string_view::npos));
    const bool half = !rest.empty() && rest[0] == '5' && !beyondHalf;
    if (beyondHalf || (half && (digits.back() - '0') % 2 == 1)) {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    digits.insert(digits.size() - 2, ".");
    return negative ? "-" + digits : digits;
}

} // namespace

double readMeasuredValue(std::string_view valueText)
{
    std::string_view text = valueText;
    while (!text.empty() && isSpaceByte(text.front()))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == kFlaggedValueMark)
        text.remove_prefix(1);
    return textToDouble(text);
}

std::string GetValueSeparator(const Profile &profile)
{
    return profile.getInt("General", "Language", 0) == 0 ? std::string(1, kPlusMinusByte) : std::string("+/-");
}

CReportRow::CReportRow(std::size_t cellCount) : m_Cells(cellCount) {}

CReportRow CReportRow::Add(const CReportRow &other, std::string_view documentSeparator) const
{
    // The sign itself: the document keeps the single byte with a blank on either side.
    const std::string separator = trim(documentSeparator);
    CReportRow sum(std::max(m_Cells.size(), other.m_Cells.size()));
    for (std::size_t i = 0; i < other.m_Cells.size(); ++i) {
        const auto theirs = splitValueCell(other.m_Cells[i], separator);
        if (!theirs)
            continue;
        ValueAndError mine;
        if (i < m_Cells.size())
            mine = splitValueCell(m_Cells[i], separator).value_or(ValueAndError{});
        const ValueAndError total{mine.value + theirs->value, mine.error + theirs->error};
        sum.m_Cells[i] = formatValueCell(total, separator, "  ");
    }
    return sum;
}

CReportRow CReportRow::Divide(std::int32_t n, std::string_view documentSeparator) const
{
    const std::string separator = trim(documentSeparator);
    const auto count = static_cast<float>(n);
    CReportRow quotient(m_Cells.size());
    for (std::size_t i = 0; i < m_Cells.size(); ++i) {
        if (const auto v = splitValueCell(m_Cells[i], separator))
            quotient.m_Cells[i] = formatValueCell({v->value / count, v->error / count}, separator, "   ");
    }
    return quotient;
}

int CReportRow::FindUserField(std::string_view header) const
{
    for (std::size_t i = m_UserFieldNames.size(); i-- > 0;)
        if (tableSafeName(m_UserFieldNames[i]) == header)
            return static_cast<int>(i);
    return -1;
}

CReportRowMean::CReportRowMean(std::string_view separator) : m_separator(trim(separator)) {}

void CReportRowMean::Add(const CReportRow &row)
{
    if (m_columns.size() < row.m_Cells.size())
        m_columns.resize(row.m_Cells.size());
    for (std::size_t i = 0; i < row.m_Cells.size(); ++i) {
        const auto v = splitMeanCell(row.m_Cells[i], m_separator);
        if (!v)
            continue;
        m_columns[i].values.push_back(v->value);
        m_columns[i].errors.push_back(v->error);
    }
}

CReportRow CReportRowMean::Mean() const
{
    CReportRow mean(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const ColumnValues &column = m_columns[i];
        if (column.values.empty())
            continue;
        const auto count = static_cast<double>(column.values.size());
        mean.m_Cells[i] = formatMeanFixed2(sumInOneOrder(column.values) / count) + "   " + m_separator + "   "
                          + formatMeanFixed2(sumInOneOrder(column.errors) / count);
    }
    return mean;
}

void CSortedRowArray::InsertSorted(CReportRow *row)
{
    assert(row != nullptr);
    const auto at = std::find_if(begin(), end(), [row](const CReportRow *r) { return r->m_nIndex > row->m_nIndex; });
    insert(at, row);
}

bool CSortedRowArray::ContainsReading(std::uint16_t readingNumber) const
{
    const auto wanted = static_cast<std::int32_t>(readingNumber);
    return std::any_of(begin(), end(), [wanted](const CReportRow *r) { return r->m_nReadingNo == wanted; });
}

void CReportRow::MarkUserFieldEdited(std::size_t field, std::string_view valueBefore)
{
    if (field > 0xFFFF || IsUserFieldEdited(field))
        return;
    m_editedUserFields.push_back({static_cast<std::uint16_t>(field), std::string(valueBefore)});
}

bool CReportRow::IsUserFieldEdited(std::size_t field) const
{
    return std::any_of(m_editedUserFields.begin(), m_editedUserFields.end(),
                       [field](const UserFieldEdit &edit) { return edit.field == field; });
}
