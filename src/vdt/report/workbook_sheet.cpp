#include "vdt/report/workbook_sheet.h"

#include "common/paths.h"
#include "common/text.h"
#include "vdt/report/messages.h"
#include "vdt/report/workbook_check.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <utility>

namespace {
// Excel's number formats show at most 30 decimals.
constexpr int kMaxDecimals = 30;
// Column widths are in characters of the default font; a little room is added, as the
// spreadsheet's own fitting leaves, and bold header texts run a tenth wider.
constexpr double kWidthPadding = 1.5;
constexpr double kMaxColumnWidth = 255.0;
// Beside the rows file and the sheet part that copies it, the library's other scratch
// files take a few kilobytes each (the theme about 7 KB, the styles a few hundred bytes
// per format), one at a time.
constexpr std::uint64_t kRoomForOtherParts = 64 * 1024;

// The classic 56-colour palette that palette indexes refer to, from index 1.
constexpr std::array<std::uint32_t, 56> kPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The library's failures of files and memory come with the system's errno, which says
// more to the user ("No space left on device") than the library's own words for them.
bool failsBySystem(lxw_error result)
{
    switch (result) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return true;
    default:
        return false;
    }
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}
} // namespace

std::uint32_t paletteColor(int colorIndex)
{
    if (colorIndex < 1 || colorIndex > static_cast<int>(kPalette.size()))
        return 0;
    return kPalette[static_cast<std::size_t>(colorIndex - 1)];
}

bool parseCellNumber(std::string_view text, CellRule rule, double &number, int &decimals)
{
    text = trimBlanks(text);
    std::size_t pos = 0;
    if (rule == CellRule::Value && pos < text.size() && text[pos] == '-')
        ++pos;
    std::size_t integerDigits = 0;
    while (pos < text.size() && isDigit(text[pos]))
        ++pos, ++integerDigits;
    std::size_t fractionDigits = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos, ++fractionDigits;
    }
    if (pos != text.size() || integerDigits + fractionDigits == 0)
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc{} || end != text.data() + text.size())
        return false;
    decimals = static_cast<int>(std::min<std::size_t>(fractionDigits, kMaxDecimals));
    return true;
}

struct XlsxWorksheet::Impl {
    lxw_format *header = nullptr;
    // Cell formats by decimals and fill; the plain General cell has none.
    std::map<std::pair<int, int>, lxw_format *> formats;
};

XlsxWorksheet::XlsxWorksheet(const std::string &fileName) : m_fileName(fileName), m_impl(std::make_unique<Impl>())
{
    if (!m_scratch.made()) {
        m_startError = m_scratch.errorCode();
        return;
    }
    // Streamed rows keep memory flat and write inline strings, which every reader takes.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    std::string scratch = m_scratch.path().string();
    options.tmpdir = scratch.data();
    errno = 0;
    m_workbook = workbook_new_opt(fileName.c_str(), &options);
    if (!m_workbook) {
        m_startError = errno != 0 ? errno : ENOMEM;
        return;
    }
    m_sheet = workbook_add_worksheet(m_workbook, nullptr);
    if (!m_sheet) {
        m_startError = errno != 0 ? errno : ENOMEM;
        lxw_workbook_free(m_workbook);
        m_workbook = nullptr;
        return;
    }
    m_impl->header = workbook_add_format(m_workbook);
    format_set_bold(m_impl->header);
    format_set_align(m_impl->header, LXW_ALIGN_VERTICAL_CENTER);
    format_set_pattern(m_impl->header, LXW_PATTERN_SOLID);
    format_set_bg_color(m_impl->header, paletteColor(kHeaderFill));
}

XlsxWorksheet::~XlsxWorksheet()
{
    if (m_workbook)
        lxw_workbook_free(m_workbook);
}

void XlsxWorksheet::noteWidth(int column, std::size_t characters)
{
    const auto c = static_cast<std::size_t>(column);
    if (c >= m_widths.size())
        m_widths.resize(c + 1, 0);
    m_widths[c] = std::max(m_widths[c], characters);
}

void XlsxWorksheet::noteWritten(bool taken, int row, int column)
{
    // Another text for a cell of the current row replaces the earlier one.
    const auto c = static_cast<std::size_t>(column);
    if (c >= m_lastRowOf.size())
        m_lastRowOf.resize(c + 1, 0);
    const auto mark = static_cast<std::uint32_t>(row) + 1;
    if (taken && m_lastRowOf[c] != mark) {
        m_lastRowOf[c] = mark;
        ++m_cellsWritten;
    }
    // errno still holds the reason of the write that set the flag during this cell.
    if (m_rowsError == 0 && m_sheet->optimize_tmpfile && std::ferror(m_sheet->optimize_tmpfile))
        m_rowsError = errno != 0 ? errno : EIO;
}

void XlsxWorksheet::writeHeader(int column, std::string_view name)
{
    if (!m_sheet || failed() || column < 0 || column >= LXW_COL_MAX)
        return;
    m_cellText = cp1252ToUtf8(name);
    // An empty name still makes a cell: it has the header's format.
    errno = 0;
    const lxw_error result =
        worksheet_write_string(m_sheet, 0, static_cast<lxw_col_t>(column), m_cellText.c_str(), m_impl->header);
    noteWritten(result == LXW_NO_ERROR, 0, column);
    noteWidth(column, name.size() + (name.size() + 9) / 10);
}

void XlsxWorksheet::writeCell(int row, int column, std::string_view text, CellRule rule, int colorIndex)
{
    if (!m_sheet || failed() || text.empty() || row < 1 || static_cast<std::uint32_t>(row) >= LXW_ROW_MAX ||
        column < 0 || column >= LXW_COL_MAX)
        return;
    double number = 0;
    int decimals = 0;
    const bool isNumber = parseCellNumber(text, rule, number, decimals);
    const int fill = colorIndex >= 1 && colorIndex <= static_cast<int>(kPalette.size()) ? colorIndex : kNoFill;
    lxw_format *format = nullptr;
    const int shownDecimals = isNumber ? decimals : 0;
    if (shownDecimals != 0 || fill != kNoFill) {
        lxw_format *&cached = m_impl->formats[{shownDecimals, fill}];
        if (!cached) {
            cached = workbook_add_format(m_workbook);
            if (shownDecimals != 0)
                format_set_num_format(cached, ("0." + std::string(static_cast<std::size_t>(shownDecimals), '0')).c_str());
            if (fill != kNoFill) {
                format_set_pattern(cached, LXW_PATTERN_SOLID);
                format_set_bg_color(cached, paletteColor(fill));
            }
        }
        format = cached;
    }
    const auto r = static_cast<lxw_row_t>(row);
    const auto c = static_cast<lxw_col_t>(column);
    errno = 0;
    lxw_error result = LXW_NO_ERROR;
    if (isNumber) {
        result = worksheet_write_number(m_sheet, r, c, number, format);
    } else {
        m_cellText = cp1252ToUtf8(text);
        result = worksheet_write_string(m_sheet, r, c, m_cellText.c_str(), format);
    }
    noteWritten(result == LXW_NO_ERROR, row, column);
    noteWidth(column, text.size());
}

bool XlsxWorksheet::close(std::string &error)
{
    if (!m_workbook) {
        error = "The workbook was not started.";
        return false;
    }
    for (std::size_t c = 0; c < m_widths.size(); ++c) {
        if (m_widths[c] == 0)
            continue;
        const double width = std::min(static_cast<double>(m_widths[c]) + kWidthPadding, kMaxColumnWidth);
        worksheet_set_column(m_sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, nullptr);
    }
    // What the library still holds of the rows goes into the rows file here, where a
    // failure shows; its size then is what the sheet part must take again.
    std::uint64_t rowsFileBytes = 0;
    if (FILE *rows = m_sheet->optimize_tmpfile; rows && m_rowsError == 0) {
        struct stat st {};
        if (std::fflush(rows) != 0)
            m_rowsError = errno;
        else if (::fstat(::fileno(rows), &st) == 0)
            rowsFileBytes = static_cast<std::uint64_t>(st.st_size);
    }
    errno = 0;
    const lxw_error result = workbook_close(m_workbook);
    const int systemError = errno;
    m_workbook = nullptr;
    m_sheet = nullptr;
    if (m_rowsError != 0) {
        error = failedInScratch(m_rowsError);
        return false;
    }
    if (result != LXW_NO_ERROR) {
        error = failsBySystem(result) && systemError != 0 ? std::string(std::strerror(systemError))
                                                          : std::string(lxw_strerror(result));
        return false;
    }
    const WorkbookContents contents = readWorkbookBack(m_fileName);
    if (contents.whole && contents.firstSheetCells == m_cellsWritten)
        return true;
    error = whyNotWhole(rowsFileBytes);
    return false;
}

std::string XlsxWorksheet::whyNotWhole(std::uint64_t rowsFileBytes) const
{
    const int reason = m_scratch.roomFor(2 * rowsFileBytes + kRoomForOtherParts);
    return reason != 0 ? failedInScratch(reason) : std::string(msg::kWorkbookCutShort);
}

// A full disk there says nothing of the workbook's own folder, which may well have room: the
// user is told where it was missing. A file size limit holds in every folder alike.
std::string XlsxWorksheet::failedInScratch(int reason) const
{
    std::string why = std::strerror(reason);
    if (reason == ENOSPC || reason == EDQUOT)
        why += "\n" + formatText(msg::kSheetWrittenFirstIn,
                                 pathForMessage(m_scratch.path().parent_path().string()).c_str());
    return why;
}
