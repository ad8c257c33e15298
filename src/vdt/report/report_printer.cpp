#include "vdt/report/report_printer.h"

#include "common/prompter.h"
#include "common/text.h"
#include "vdt/report/messages.h"

#include <algorithm>
#include <ctime>

namespace {
// Column titles and cell texts print up to this many characters.
constexpr std::size_t kMaxCellChars = 49;
// RGB(192, 192, 192) and RGB(0, 101, 123) as COLORREF.
constexpr std::uint32_t kGridColor = 0xC0C0C0;
constexpr std::uint32_t kTitleFillColor = 0x7B6500;
constexpr int kGridPenWidth = 1;

std::string cellTextOf(const std::string &text)
{
    return text.size() <= kMaxCellChars ? text : text.substr(0, kMaxCellChars);
}

std::string localDateTimeText()
{
    char text[128] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(text, sizeof text, "%c", &local);
    return text;
}

PrintText textIn(int left, int top, int right, int bottom, PrintFontRole font, std::uint8_t align, std::string text)
{
    PrintText t;
    t.left = left;
    t.top = top;
    t.right = right;
    t.bottom = bottom;
    t.font = font;
    t.align = align;
    t.text = std::move(text);
    return t;
}

// Texts of any length (the header and footer stored in the file, the company lines of the
// settings) show only inside their box, never in the margins or off the paper.
PrintText clipped(PrintText text)
{
    text.clip = true;
    return text;
}

PrintLine gridLine(int x1, int y1, int x2, int y2)
{
    return {x1, y1, x2, y2, kGridColor, kGridPenWidth};
}
} // namespace

bool RefusePrintingOfVersion(float version, Prompter &prompter)
{
    if (version != 1.0f)
        return false;
    prompter.show(PromptIcon::None, msg::kPreviousVersionPrint);
    return true;
}

CReportPrinter::CReportPrinter(Profile &profile, Prompter &prompter)
    : dateTimeText(localDateTimeText), m_profile(profile), m_prompter(prompter)
{
}

void CReportPrinter::setUpPage(PrintDevice &device, const PrinterMetrics &metrics)
{
    m_geometry = computePageGeometry(metrics);
    const ReportPrintSettings report = ReportPrintSettings::Load(m_profile);
    const CertificatePrintSettings certificate = CertificatePrintSettings::Load(m_profile);
    auto set = [this](PrintFontRole role, PrintFont font) { m_fonts[static_cast<std::size_t>(role)] = std::move(font); };
    set(PrintFontRole::Title, {"Times New Roman", 11, false, 700});
    set(PrintFontRole::Company, {"Times New Roman", report.companyFontSize, true, 400});
    set(PrintFontRole::Header, {"Times New Roman", report.headerFontSize, true, 400});
    set(PrintFontRole::Body, {"Times New Roman", 9, false, 400});
    set(PrintFontRole::Certificate, {"Courier New", certificate.fontSize, true, 400});
    set(PrintFontRole::Heading, {"Courier New", certificate.fontSize + 5, true, 600});
    m_bodyChar = measureFont(device, fontOf(m_fonts, PrintFontRole::Body));
    m_companyChar = measureFont(device, fontOf(m_fonts, PrintFontRole::Company));
    m_headerChar = measureFont(device, fontOf(m_fonts, PrintFontRole::Header));
}

std::optional<PrintExtent> CReportPrinter::LoadLogo(PrintDevice &device, bool printLogo, const std::string &file) const
{
    if (!printLogo)
        return std::nullopt;
    if (!file.empty() && (file.size() < 4 || toUpperAscii(file.substr(file.size() - 4)) != ".BMP")) {
        m_prompter.show(PromptIcon::None, msg::kNotValidBmpFile);
        return std::nullopt;
    }
    auto size = device.loadLogo(file);
    // Told once for the printout rather than once a page, so a long report or a
    // preview does not bring a message for every page.
    if (!size)
        m_prompter.show(PromptIcon::None, msg::kFailedToSelectBitmap);
    return size;
}

int CReportPrinter::OnBeginPrinting(PrintDevice &device, const PrinterMetrics &metrics, const ReportPrintTable &table,
                                    PrintRange range, const PrintHeaderFooter &texts)
{
    OnEndPrinting();
    if (table.rowCount() == 0 || table.columnCount() == 0)
        return 0;
    setUpPage(device, metrics);
    if (m_geometry.width <= 0)
        return 0;
    m_settings = ReportPrintSettings::Load(m_profile);
    m_logo = LoadLogo(device, m_settings.printLogo, m_settings.logoFile);

    int reserved = std::max(m_logo ? m_logo->height : 0, m_settings.printCompanyInfo ? 3 * m_companyChar.height : 0);
    if (m_settings.printHeader)
        reserved += m_headerChar.height;
    if (m_settings.printFooter)
        reserved += m_headerChar.height;
    reserved += 13 * m_bodyChar.height;
    m_tableArea = {m_geometry.width - 20 * m_bodyChar.width, m_geometry.height - reserved};

    m_table = &table;
    m_range = range;
    m_texts = texts;
    const int next = range == PrintRange::Selection ? PaginateSelection(table, m_tableArea.width, m_tableArea.height)
                                                    : Paginate(table, m_tableArea.width, m_tableArea.height);
    return next - 1;
}

void CReportPrinter::OnEndPrinting()
{
    m_pages.clear();
    m_logo.reset();
    m_table = nullptr;
    m_device = nullptr;
}

int CReportPrinter::LastSelectedItem(const ReportPrintTable &table)
{
    for (int i = table.rowCount() - 1; i >= 0; --i)
        if (table.isSelected(i))
            return i;
    return -1;
}

int CReportPrinter::Paginate(const ReportPrintTable &table, int width, int height)
{
    return paginateRows(table, width, height, false);
}

int CReportPrinter::PaginateSelection(const ReportPrintTable &table, int width, int height)
{
    return paginateRows(table, width, height, true);
}

// A column group closes when its width reaches the area's width or at the last column;
// a column that makes it overflow opens the next group, unless it is the group's only
// column (then it is cut at the page's edge). For each group the band's rows (all, or
// the selected ones) are walked the same way from the band's first row, so every group
// of a band holds the same rows. A row that overflows opens the next band, unless it is
// the band's first; the band then ends at the list index just above it.
int CReportPrinter::paginateRows(const ReportPrintTable &table, int width, int height, bool selectedOnly)
{
    m_pages.clear();
    const int columns = table.columnCount();
    const int lastRow = selectedOnly ? LastSelectedItem(table) : table.rowCount() - 1;
    if (columns == 0 || lastRow < 0)
        return 1;
    auto printed = [&](int row) { return !selectedOnly || table.isSelected(row); };
    auto nextPrinted = [&](int from) {
        for (int i = from; i <= lastRow; ++i)
            if (printed(i))
                return i;
        return -1;
    };
    // Room for the title row: the height of the list's first row.
    const long long titleRoom = table.rowHeight(0);
    int page = 1;
    int bandStart = nextPrinted(0);
    while (bandStart >= 0) {
        long long w = 0;
        int firstColumn = 0;
        int bandLast = bandStart;
        for (int c = 0; c < columns; ++c) {
            w += table.columnWidth(c);
            if (w < width && c != columns - 1)
                continue;
            const int lastColumn = (w > width && c > firstColumn) ? c - 1 : c;
            c = lastColumn;
            w = 0;
            long long h = titleRoom;
            for (int i = bandStart; i <= lastRow; ++i) {
                if (!printed(i))
                    continue;
                h += table.rowHeight(i);
                if (h < height && i != lastRow)
                    continue;
                bandLast = (h > height && i > bandStart) ? i - 1 : i;
                break;
            }
            m_pages.push_back({page, bandStart, bandLast, firstColumn, lastColumn});
            ++page;
            firstColumn = lastColumn + 1;
        }
        bandStart = nextPrinted(bandLast + 1);
    }
    return page;
}

int CReportPrinter::DrawTopBlock(PrintPage &page, int x0, int y0, int width) const
{
    int logoHeight = 0;
    if (m_settings.printLogo && m_logo) {
        page.logo = PrintLogo{x0, y0};
        logoHeight = m_logo->height;
    }
    int companyHeight = 0;
    if (m_settings.printCompanyInfo) {
        const int line = m_companyChar.height;
        for (int i = 0; i < 3; ++i)
            page.texts.push_back(clipped(textIn(x0, y0 + i * line, x0 + width, y0 + (i + 1) * line,
                                                PrintFontRole::Company, kAlignRight | kAlignTop,
                                                m_settings.lines[static_cast<std::size_t>(i)])));
        companyHeight = 3 * line;
    }
    return std::max(logoHeight, companyHeight) + m_bodyChar.height;
}

PrintPage CReportPrinter::OnPrint(int pageNumber) const
{
    PrintPage page;
    page.number = pageNumber;
    if (!m_table || pageNumber < 1 || pageNumber > static_cast<int>(m_pages.size()))
        return page;
    const int cw = m_bodyChar.width;
    const int ch = m_bodyChar.height;
    const int lh = m_headerChar.height;
    const int x0 = 10 * cw;
    const int drawWidth = m_geometry.width - 20 * cw;
    int y = 3 * ch;

    y += DrawTopBlock(page, x0, y, drawWidth);
    if (m_settings.printHeader) {
        page.texts.push_back(clipped(textIn(x0, y, x0 + drawWidth, y + lh, PrintFontRole::Header,
                                            kAlignHCenter | kAlignVCenter, m_texts.header)));
        y += lh + ch;
    }
    y += 2 * ch;
    DrawTablePage(page, m_pages[static_cast<std::size_t>(pageNumber - 1)], x0, y);

    // The bottom band's top lies 7 body lines above the page's bottom edge.
    int yb = m_geometry.height - 7 * ch;
    const int pageCount = static_cast<int>(m_pages.size());
    page.texts.push_back(textIn(x0, yb, x0 + drawWidth, yb + 4 * ch, PrintFontRole::Body, kAlignLeft | kAlignVCenter,
                                formatText(msg::kPageOfPages, pageNumber, pageCount)));
    page.texts.push_back(textIn(x0, yb, x0 + drawWidth, yb + 4 * ch, PrintFontRole::Body,
                                kAlignRight | kAlignVCenter, dateTimeText ? dateTimeText() : std::string()));
    if (m_settings.printFooter) {
        yb += 2 * ch;
        page.texts.push_back(clipped(textIn(x0, yb, x0 + drawWidth, yb + lh, PrintFontRole::Header,
                                            kAlignHCenter | kAlignVCenter, m_texts.footer)));
    }
    return page;
}

// The grid is drawn as whole lines (one per row edge and one per column edge) instead of
// each cell's top and left edge: the same lines on paper, a tenth of the items.
void CReportPrinter::DrawTablePage(PrintPage &page, const PRINT_PAGE_RANGE &range, int x0, int y0) const
{
    const ReportPrintTable &table = *m_table;
    const int titleHeight = table.headerHeight();
    std::vector<int> lefts;
    int x = x0;
    for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
        const int w = table.columnWidth(c);
        page.fills.push_back({x - 1, y0, x + w + 1, y0 + titleHeight + 2, kTitleFillColor});
        PrintText title = textIn(x + 1, y0 + 1, x + w - 1, y0 + titleHeight - 1, PrintFontRole::Title,
                                 kAlignLeft | kAlignTop, cellTextOf(table.columnTitle(c)));
        title.clip = true;
        title.color = kPrintWhite;
        page.texts.push_back(std::move(title));
        page.lines.push_back(gridLine(x, y0, x, y0 + titleHeight));
        lefts.push_back(x);
        x += w;
    }
    const int right = x;
    page.lines.push_back(gridLine(x0, y0, right, y0));
    page.lines.push_back(gridLine(right, y0, right, y0 + titleHeight));

    const bool selectedOnly = m_range == PrintRange::Selection;
    const int rowsTop = y0 + titleHeight + 2;
    int top = rowsTop;
    for (int row = range.firstRow; row <= range.lastRow && row < table.rowCount(); ++row) {
        if (selectedOnly && !table.isSelected(row))
            continue;
        const int h = table.rowHeight(row);
        page.lines.push_back(gridLine(x0, top, right, top));
        for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
            const std::string &text = table.cellText(row, c);
            if (text.empty())
                continue;
            const int left = lefts[static_cast<std::size_t>(c - range.firstColumn)];
            const int w = table.columnWidth(c);
            PrintText cell = textIn(left + 1, top + 1, left + w - 1, top + h - 1, PrintFontRole::Body,
                                    kAlignLeft | kAlignTop, cellTextOf(text));
            cell.clip = true;
            page.texts.push_back(std::move(cell));
        }
        top += h;
    }
    if (top > rowsTop) {
        for (const int left : lefts)
            page.lines.push_back(gridLine(left, rowsTop, left, top));
        page.lines.push_back(gridLine(right, rowsTop, right, top));
        page.lines.push_back(gridLine(x0, top, right, top));
    }
}
