// The cell texts of one report row, built from one reading of a reading file.

#include "common/numeric.h"
#include "common/text.h"
#include "readings/mode_names.h"
#include "readings/reading_body.h"
#include "readings/reading_records.h"
#include "vdt/report/report_doc.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace {
constexpr int kUnitThreeDecimals = 8;

// Room for printf's "%.Nf" of any double with N <= 8 (a 309-digit integer part at most).
constexpr std::size_t kFixedRoom = 400;

// Writes printf's "%.Nf" of a number at out (kFixedRoom bytes) and returns its end, or
// null when it did not fit; a large file formats a quarter of a million of these.
//
// Every number of a reading is a float, and a float's 24-bit mantissa times 10^N (N up to
// 8) fits a double's 53 bits: the product is exact, and rounding it to an integer (to
// nearest, ties to even, as printf rounds the exact value) gives the digits by integer
// arithmetic. Other numbers, and products of 10^18 and more, go through to_chars.
char *writeFixed(char *out, double v, int precision)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (precision >= 0 && precision <= 8 && std::fabs(v) <= std::numeric_limits<float>::max()
        && static_cast<double>(static_cast<float>(v)) == v) {
        const double scaled = std::fabs(v) * kPowersOfTen[precision];
        if (scaled < 1e18) {
            auto n = static_cast<std::uint64_t>(scaled);
            const double fraction = scaled - static_cast<double>(n); // exact as well
            if (fraction > 0.5 || (fraction == 0.5 && (n & 1) != 0))
                ++n;
            char digits[32];
            char *const end = digits + sizeof digits;
            char *p = end;
            for (int i = 0; i < precision; ++i, n /= 10)
                *--p = static_cast<char>('0' + n % 10);
            if (precision > 0)
                *--p = '.';
            do {
                *--p = static_cast<char>('0' + n % 10);
                n /= 10;
            } while (n != 0);
            if (std::signbit(v))
                *--p = '-';
            return std::copy(p, end, out);
        }
    }
    const auto [end, ec] = std::to_chars(out, out + kFixedRoom, v, std::chars_format::fixed, precision);
    return ec == std::errc{} ? end : nullptr;
}

std::string fixed(double v, int precision)
{
    char buffer[kFixedRoom];
    if (const char *end = writeFixed(buffer, v, precision))
        return std::string(static_cast<const char *>(buffer), end);
    return formatText("%.*f", precision, v);
}

std::string decimal(std::uint32_t v)
{
    char buffer[16];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, ec == std::errc{} ? end : buffer);
}

// "value  separator  error", the text of a result cell, made in one allocation.
std::string valueCell(double value, double error, const std::string &separator, int precision)
{
    char valueText[kFixedRoom];
    char errorText[kFixedRoom];
    const char *valueEnd = writeFixed(valueText, value, precision);
    const char *errorEnd = writeFixed(errorText, error, precision);
    if (!valueEnd || !errorEnd)
        return fixed(value, precision) + "  " + separator + "  " + fixed(error, precision);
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

// trimRight without the copy, for names that are only looked up.
std::string_view trimmedRight(std::string_view text)
{
    while (!text.empty() && isSpaceByte(text.back()))
        text.remove_suffix(1);
    return text;
}

bool markBit(std::uint32_t mask, std::size_t index)
{
    return index < 32 && (mask >> index) & 1u;
}

// A text's first ':'-separated parts (at most two), as strtok finds them: leading and
// repeated ':' separate nothing. The parts point into the text.
struct ColonParts {
    std::array<std::string_view, 2> part;
    std::size_t count = 0;
};

ColonParts colonParts(std::string_view text, std::size_t maxParts)
{
    ColonParts parts;
    maxParts = std::min(maxParts, parts.part.size());
    std::size_t pos = 0;
    while (parts.count < maxParts) {
        while (pos < text.size() && text[pos] == ':')
            ++pos;
        if (pos >= text.size())
            break;
        const auto end = text.find(':', pos);
        parts.part[parts.count++] = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (end == std::string_view::npos)
            break;
        pos = end;
    }
    return parts;
}

// "%d-%02d-%02d %02d:%02d" of the stamp, or "Invalid". A valid date has a year of 100 to
// 9999 and every other field in two digits, so the digits are written directly.
std::string timeText(std::span<const std::uint8_t, READING_STAMP_SIZE> stamp)
{
    const CivilDateTime dt = decodeReadingStamp(stamp);
    if (!isValidCivilDateTime(dt))
        return "Invalid";
    char buffer[16];
    char *p = std::to_chars(buffer, buffer + 4, dt.year).ptr;
    const auto twoDigits = [&p](char before, int v) {
        *p++ = before;
        *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
    };
    twoDigits('-', dt.month);
    twoDigits('-', dt.day);
    twoDigits(' ', dt.hour);
    twoDigits(':', dt.minute);
    return std::string(buffer, p);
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
    cells.set("Index", decimal(static_cast<std::uint32_t>(row.m_nIndex)));
    cells.set("Reading No", decimal(body.number()));
    cells.set("Type", CModeNames::GetModeGroupName(body.modeId()));
    cells.set("Time", timeText(body.stamp()));
    cells.set("Duration", fixed(body.duration(), 2));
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
        if (alloyOrTeach && name == "Alloy3") {
            const ColonParts parts = colonParts(value, 1);
            if (parts.count > 0)
                mask = static_cast<std::uint32_t>(textToInt(parts.part[0]));
        }
        const int c = cells.column(name);
        if (c < 0)
            continue;
        if (alloyOrTeach && (name == "Alloy1" || name == "Alloy2")) {
            const ColonParts parts = colonParts(std::string_view(value).substr(0, 32), 2);
            if (parts.count == 2 && static_cast<float>(textToDouble(parts.part[1])) < 0.0f) {
                std::string second(parts.part[1]);
                for (auto &ch : second)
                    if (ch == '-')
                        ch = '*';
                cells.setAt(c, std::string(parts.part[0]) + ":" + second);
                continue;
            }
        }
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
            text = s + " : " + fixed(v, 2);
        else
            text = s + " : *" + fixed(-v, 2);
        if (type == PAINT) {
            if (name == "Depth Index") {
                if (v > 50) {
                    const float q = v - 60;
                    text = q < 0 ? std::string("<1 mm. ") : fixed(q, 2) + " mm.";
                } else if (v > 14) {
                    const float q = v - 20;
                    text = q < 0 ? std::string("<0.05 in. ") : fixed(q, 2) + " in.";
                } else {
                    text = fixed(v, 2);
                }
            } else if (name == "Results") {
                text = s;
            } else {
                text = fixed(v, 2);
            }
        } else if (type == SHUTTER_CAL_TYPE) {
            text = fixed(v, 2);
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
                text = "< LOD : " + fixed(lod, 2);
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
