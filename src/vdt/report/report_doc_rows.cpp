// The cell texts of one report row, built from one reading of a reading file.

#include "common/numeric.h"
#include "common/text.h"
#include "readings/mode_names.h"
#include "readings/reading_body.h"
#include "readings/reading_records.h"
#include "vdt/report/cell_text.h"
#include "vdt/report/report_doc.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {
constexpr int kUnitThreeDecimals = 8;

// "value  separator  error", the text of a result cell, made in one allocation.
std::string valueCell(double value, double error, const std::string &separator, int precision)
{
    char valueText[kFixedRoom];
    char errorText[kFixedRoom];
    const char *valueEnd = writeFixed(valueText, value, precision);
    const char *errorEnd = writeFixed(errorText, error, precision);
    if (!valueEnd || !errorEnd)
        return fixedText(value, precision) + "  " + separator + "  " + fixedText(error, precision);
    const std::size_t valueSize = static_cast<std::size_t>(valueEnd - valueText);
    const std::size_t errorSize = static_cast<std::size_t>(errorEnd - errorText);
    std::string text;
    text.reserve(valueSize + separator.size() + errorSize + 4);
    text.append(valueText, valueSize);
    text += "  ";
    text += separator;
    text += "  ";
    text.append(errorText, errorSize);
    return text;
}

bool markBit(std::uint32_t mask, std::size_t index)
{
    return index < 32 && (mask >> index) & 1u;
}

class RowBuilder {
public:
    RowBuilder(ReportList &list, CReportRow &row) : m_list(list), m_row(row) {}

    void set(std::string_view column, std::string text)
    {
        const int c = m_list.FindColumn(column);
        if (c >= 0 && static_cast<std::size_t>(c) < m_row.m_Cells.size())
            m_row.m_Cells[static_cast<std::size_t>(c)] = std::move(text);
    }
    int column(std::string_view name) const { return m_list.FindColumn(name); }
    void setAt(int c, std::string text)
    {
        if (c >= 0 && static_cast<std::size_t>(c) < m_row.m_Cells.size())
            m_row.m_Cells[static_cast<std::size_t>(c)] = std::move(text);
    }

private:
    ReportList &m_list;
    CReportRow &m_row;
};

// The row's key and the cells every reading has, whatever its body's layout.
template <typename BodyView>
void setCommonCells(RowBuilder &cells, CReportRow &row, const BodyView &body, std::int32_t index)
{
    row.m_nIndex = index;
    row.m_nReadingNo = static_cast<std::int32_t>(body.number());
    std::copy(body.stamp().begin(), body.stamp().end(), row.m_DateTime.begin());
    cells.set("Index", decimalText(static_cast<std::uint32_t>(row.m_nIndex)));
    cells.set("Reading No", decimalText(body.number()));
    cells.set("Type", CModeNames::GetModeGroupName(body.modeId()));
    cells.set("Time", readingTimeText(body.stamp()));
    cells.set("Duration", fixedText(body.duration(), 2));
}

// The user fields of a reading: the row's lists, the "Alloy3" mark mask and the cells.
template <typename BodyView>
void addUserFields(RowBuilder &cells, CReportRow &row, const BodyView &body, bool alloyOrTeach, std::uint32_t &mask)
{
    row.m_UserFieldNames.clear();
    row.m_UserFieldValues.clear();
    const auto count = static_cast<std::size_t>(std::max(body.userFieldCount(), 0));
    // Reserved, so the names and values referred to below stay where they are.
    row.m_UserFieldNames.reserve(count);
    row.m_UserFieldValues.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        UserFieldView field = body.userField(static_cast<int>(i));
        const std::string &name = row.m_UserFieldNames.emplace_back(trimRight(field.name));
        const std::string &value = row.m_UserFieldValues.emplace_back(std::move(field.value));
        if (alloyOrTeach && name == "Alloy3")
            alloyFlagMask(value, mask);
        const int c = cells.column(name);
        if (c < 0)
            continue;
        if (alloyOrTeach && (name == "Alloy1" || name == "Alloy2"))
            cells.setAt(c, alloyMarkText(value));
        else
            cells.setAt(c, value);
    }
}
} // namespace

bool CReportDoc::AddReadingRow(std::span<const std::uint8_t> record)
{
    if (!m_list)
        return true;
    const auto view = ReadingRecordView::open(record);
    if (!view)
        return false;
    const ReadingBodyView &body = view->body;

    CReportRow row(m_list->columnCount());
    RowBuilder cells(*m_list, row);
    setCommonCells(cells, row, body, m_list->itemCount() + m_list->hiddenCount() + 1);
    const int unitCode = body.unitCode();
    cells.set("Units", std::string(readingUnitText(unitCode)));
    if (body.sequencePosition() != 0)
        cells.set("Sequence", formatText("%d/%d", body.sequencePosition(), body.sequenceCount()));
    else
        cells.set("Sequence", "Final");

    const std::int32_t type = CModeNames::GetReadingType(body.modeId(), m_prompter);
    const bool alloyOrTeach = type == ALLOY || type == TEACH;
    std::uint32_t mask = 0;
    if (alloyOrTeach)
        mask = static_cast<std::uint32_t>(saturateToInt(body.dataField(2).value));
    for (std::size_t i = 0; i < kDataFieldCount; ++i) {
        const DataFieldView field = body.dataField(i);
        const std::string_view name = trimmedRight(field.name);
        const int c = cells.column(name);
        if (c < 0)
            continue;
        const float v = field.value;
        const std::string &s = field.text;
        std::string text;
        if (name == "Flags")
            text = s;
        else if (v >= 0)
            text = s + " : " + fixedText(v, 2);
        else
            text = s + " : *" + fixedText(-v, 2);
        if (type == PAINT) {
            if (name == "Depth Index")
                text = paintDepthText(v);
            else if (name == "Results")
                text = s;
            else
                text = fixedText(v, 2);
        } else if (type == SHUTTER_CAL_TYPE) {
            text = fixedText(v, 2);
        }
        cells.setAt(c, std::move(text));
        if (name == "Results")
            row.m_cPaintResult = v >= 1.0f ? kPaintResultPositive
                                           : (v == 0.0f ? kPaintResultNull : kPaintResultNegative);
    }

    addUserFields(cells, row, body, alloyOrTeach, mask);

    for (int i = 0; i < body.resultCount(); ++i) {
        const ResultView entry = body.result(i);
        const int c = cells.column(trimmedRight(entry.name));
        if (c < 0)
            continue;
        const double x = entry.value;
        const double e = entry.error;
        std::string text = valueCell(x, e, m_strSeparator, unitCode == kUnitThreeDecimals ? 3 : 2);
        if (markBit(mask, static_cast<std::size_t>(i)))
            text = "*" + text;
        if (m_nShowLOD != 0) {
            const float lod = entry.lodFactor * entry.error;
            if (lod >= entry.value)
                text = "< LOD : " + fixedText(lod, 2);
            else
                text = valueCell(x, e, m_strSeparator, 2);
        }
        cells.setAt(c, std::move(text));
    }

    const bool hidden = m_nLoadHiddenRxs == 0 && static_cast<std::int8_t>(view->head.hidden) != 0;
    m_list->AddRow(row.m_nIndex, std::move(row), hidden);
    return true;
}

bool CReportDoc::AddReadingRowV1(std::span<const std::uint8_t> bytes)
{
    if (!m_list)
        return true;
    const auto view = ReadingBodyV1View::open(bytes);
    if (!view)
        return false;
    const ReadingBodyV1View &body = *view;

    CReportRow row(m_list->columnCount());
    RowBuilder cells(*m_list, row);
    setCommonCells(cells, row, body, m_list->itemCount() + m_list->hiddenCount() + 1);

    const std::int32_t type = CModeNames::GetReadingType(body.modeId(), m_prompter);
    std::uint32_t mask = 0;
    addUserFields(cells, row, body, type == ALLOY || type == TEACH, mask);

    for (int i = 0; i < body.resultCount(); ++i) {
        const ResultView entry = body.result(i);
        const int c = cells.column(trimmedRight(entry.name));
        if (c < 0)
            continue;
        std::string text = valueCell(entry.value, entry.error, m_strSeparator, 2);
        if (markBit(mask, static_cast<std::size_t>(i)))
            text = "*" + text;
        cells.setAt(c, std::move(text));
    }

    const bool hidden = m_nLoadHiddenRxs == 0 && body.hiddenFlag() != 0;
    m_list->AddRow(row.m_nIndex, std::move(row), hidden);
    return true;
}
