#include "vdt/report/report_row.h"

#include "common/profile.h"
#include "common/text.h"
#include "readings/data_field_table.h"

#include <algorithm>
#include <cassert>
#include <charconv>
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
    for (std::size_t i = 0; i < m_UserFieldNames.size(); ++i)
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
        const auto v = splitValueCell(row.m_Cells[i], m_separator);
        if (!v)
            continue;
        ColumnSum &sum = m_columns[i];
        sum.value += v->value;
        sum.error += v->error;
        ++sum.count;
    }
}

CReportRow CReportRowMean::Mean() const
{
    CReportRow mean(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const ColumnSum &sum = m_columns[i];
        if (sum.count == 0)
            continue;
        const auto count = static_cast<float>(sum.count);
        mean.m_Cells[i] = formatValueCell({sum.value / count, sum.error / count}, m_separator, "   ");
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

void CReportRow::MarkUserFieldEdited(std::size_t field)
{
    if (field > 0xFFFF || IsUserFieldEdited(field))
        return;
    m_editedUserFields.push_back(static_cast<std::uint16_t>(field));
}

bool CReportRow::IsUserFieldEdited(std::size_t field) const
{
    return std::find(m_editedUserFields.begin(), m_editedUserFields.end(), field) != m_editedUserFields.end();
}
