#include "vdtl/ui/library_printer.h"

#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/print_job.h"
#include "common/ui/qt_text.h"
#include "vdtl/alloy_library.h"
#include "vdtl/messages.h"
#include "vdtl/print_pages.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

namespace {
// Draws text on one line inside a cell, 2 units in from the sides and 1 from top and bottom.
void cellText(QPainter &p, const QRect &cell, const QString &text, Qt::Alignment align)
{
    p.drawText(cell.adjusted(2, 1, -2, -1), align | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

void printPage(QPainter &p, const PRINT_PAGE &page, int pageCount, const PrintGeometry &g,
               const CVDTlAlloyLibrary &library, const QString &title)
{
    const int cw = g.cw, ch = g.ch, PW = g.pageWidth, PH = g.pageHeight;
    const int NW = g.nameWidth, EW = g.elementWidth, LH = g.lineHeight;
    const QPen defaultPen(Qt::black);
    const QPen gridPen(QColor(192, 192, 192), 1);
    p.setPen(defaultPen);
    p.drawText(QRect(0, 0, PW, 3 * ch), Qt::AlignCenter, title);
    p.drawText(QRect(0, 0, PW / 2, 3 * ch), Qt::AlignHCenter | Qt::AlignBottom,
               toQString(formatText("Library Version = %s", library.GetVersionText().c_str())));
    p.drawText(QRect(PW / 2, 0, PW / 2, 3 * ch), Qt::AlignHCenter | Qt::AlignBottom,
               toQString(formatText("Total Alloys = %d", library.GetAlloyCount())));

    const int lastSlot = std::min(page.endColumn, kElementSlots);
    const bool extra = page.endColumn == kExtraGroupColumn;
    const bool super = library.IsSuperAlloy();
    const int top = g.gridTop;
    const int left = g.gridLeft;

    // Head: the name cell, a symbol over each Min/Max pair, "Misc" over the extra group.
    cellText(p, QRect(left, top, NW, 2 * LH), QStringLiteral("Alloy Name"), Qt::AlignLeft);
    int x = left + NW;
    for (int slot = page.firstColumn; slot < lastSlot; ++slot, x += 2 * EW) {
        cellText(p, QRect(x, top, 2 * EW, LH), toQString(library.GetElementSymbol(slot)), Qt::AlignHCenter);
        cellText(p, QRect(x, top + LH, EW, LH), QStringLiteral("Min"), Qt::AlignLeft);
        cellText(p, QRect(x + EW, top + LH, EW, LH), QStringLiteral("Max"), Qt::AlignLeft);
    }
    // The Sources column takes the room the page has left: all six sources make a long text.
    const int groupWidth = extra ? extraGroupWidth(page, g) : 0;
    if (extra) {
        cellText(p, QRect(x, top, groupWidth, LH), QStringLiteral("Misc"), Qt::AlignHCenter);
        cellText(p, QRect(x, top + LH, EW, LH), QStringLiteral("Reserv"), Qt::AlignLeft);
        cellText(p, QRect(x + EW, top + LH, groupWidth - EW, LH), QStringLiteral("Sources"), Qt::AlignLeft);
    }

    int y = top + 2 * LH;
    for (int a = page.firstAlloy; a < page.endAlloy; ++a, y += LH) {
        cellText(p, QRect(left, y, NW, LH), toQString(library.GetAlloyName(a)), Qt::AlignLeft);
        const ALLOY_RECORD alloy = super ? ALLOY_RECORD{} : library.GetAlloy(a);
        int cx = left + NW;
        for (int slot = page.firstColumn; slot < lastSlot; ++slot, cx += 2 * EW) {
            if (super)
                continue;
            const auto &e = alloy.elements[static_cast<std::size_t>(slot)];
            cellText(p, QRect(cx, y, EW, LH), toQString(formatText("%3.2f", e.min / 100.0)), Qt::AlignLeft);
            cellText(p, QRect(cx + EW, y, EW, LH), toQString(formatText("%3.2f", e.max / 100.0)), Qt::AlignLeft);
        }
        if (extra) {
            const std::uint8_t sources = super ? library.GetSuperAlloy(a).sources : alloy.sources;
            if (!super)
                cellText(p, QRect(cx, y, EW, LH), QString::number(alloy.reserved), Qt::AlignLeft);
            cellText(p, QRect(cx + EW, y, groupWidth - EW, LH), toQString(CVDTlAlloyLibrary::SourcesToText(sources)),
                     Qt::AlignLeft);
        }
    }

    p.setPen(gridPen);
    for (const GridLine &line : pageGridLines(page, g))
        p.drawLine(line.x1, line.y1, line.x2, line.y2);

    // The rules under the title and over the footer are drawn once the grid's pen has
    // been set, so that the black pen is handed on on every page: the painter passes over
    // a pen equal to the one it holds, and on the first page the title's rule then came
    // out as the engine's own faint hairline.
    p.setPen(defaultPen);
    p.drawLine(0, 3 * ch, PW - 4 * cw, 3 * ch);
    p.drawLine(4 * cw, PH - 2 * ch, PW - 4 * cw, PH - 2 * ch);
    const QRect footer(4 * cw, PH - 2 * ch, PW - 12 * cw, 2 * ch);
    p.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, toQString(formatText("Page %d of %d", page.page, pageCount)));
    p.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
               QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd MMM d HH:mm:ss yyyy")));
}

// The page is laid out in layout units, whatever the printer's resolution; the font is
// sized in pixels so that it keeps its size in them.
QFont printFont()
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(50);
    font.setWeight(QFont::Normal);
    return font;
}

// The geometry of the printer's page; says so when not one row or element fits on it.
bool layoutPage(QPrinter &printer, PrintGeometry &g, Prompter &prompter)
{
    const QFontMetrics metrics(printFont(), &printer);
    const QString sample = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSATUVWXYZ").left(52);
    const QRect page = printer.pageLayout().paintRectPixels(kPrintLayoutDpi);
    if (computePrintGeometry(metrics.horizontalAdvance(sample) / 52, metrics.height(), page.width(), page.height(), g))
        return true;
    prompter.show(PromptIcon::Warning, msg::kPageTooSmall);
    return false;
}
} // namespace

bool libraryHasPages(const CVDTlAlloyLibrary &library, Prompter &prompter)
{
    if (!library.IsLibraryLoaded()) {
        prompter.show(PromptIcon::Warning, formatText(msg::kLibraryNotLoadedN, 12));
        return false;
    }
    if (library.GetAlloyCount() == 0) {
        prompter.show(PromptIcon::Information, formatText(msg::kNoAlloysToPrint, library.GetLibraryName().c_str()));
        return false;
    }
    return true;
}

bool libraryPrintable(QPrinter &printer, const CVDTlAlloyLibrary &library, Prompter &prompter)
{
    PrintGeometry g;
    return libraryHasPages(library, prompter) && layoutPage(printer, g, prompter);
}

bool printLibrary(QPrinter &printer, const CVDTlAlloyLibrary &library, const QString &title, Prompter &prompter)
{
    PrintGeometry g;
    if (!libraryHasPages(library, prompter) || !layoutPage(printer, g, prompter))
        return false;
    const auto pages = paginateLibrary(library.GetAlloyCount(), g.elementsPerPage, g.rowsPerPage);
    PrintJob job(printer, prompter, [](const std::string &file, const std::string &why) {
        return msg::kUnableToWriteFile + file + "\n" + why;
    }, PromptIcon::Warning);
    const double scale = static_cast<double>(printer.resolution()) / kPrintLayoutDpi;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        QPainter *p = job.nextPage();
        if (!p)
            return false;
        // The painter keeps its scale and font from page to page.
        if (i == 0) {
            p->scale(scale, scale);
            p->setFont(printFont());
        }
        printPage(*p, pages[i], static_cast<int>(pages.size()), g, library, title);
    }
    return job.finish();
}
