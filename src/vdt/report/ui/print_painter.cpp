/*
 * Turns pages that were laid out elsewhere into Qt painting. qtFontOf makes the Qt font for a
 * printout font, and both text measuring and painting use it, so widths measured on the printer
 * match what is drawn. QtPrintDevice measures text on the paint device it wraps and holds the
 * loaded logo in m_logo. A PrintPagePainter built afterwards keeps references to that logo and to
 * the fonts, so both must outlive it. Each paint call maps page units onto the device and draws in
 * this order: fills, then the logo, then lines, then texts.
 */
#include "vdt/report/ui/print_painter.h"

#include "common/atomic_file.h"
#include "common/ui/color_ref.h"
#include "common/ui/qt_text.h"
#include "vdt/report/ui/builtin_logo.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QWidget>

#include <cmath>

namespace {
int qtAlignmentOf(std::uint8_t align)
{
    // TextSingleLine keeps a text on one line even when it holds line breaks. Right alignment wins
    // when both right and horizontal centre are set.
    int flags = Qt::TextSingleLine;
    if (align & kAlignRight)
        flags |= Qt::AlignRight;
    else if (align & kAlignHCenter)
        flags |= Qt::AlignHCenter;
    else
        flags |= Qt::AlignLeft;
    // Vertically a text is either centred or set at the top; nothing sets bottom alignment.
    flags |= (align & kAlignVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
    return flags;
}
} // namespace

QFont qtFontOf(const PrintFont &font)
{
    QFont qt(QString::fromStdString(font.family));
    // The numeric weight falls into three bands: 700 or more is Bold, 600 to 699 is DemiBold (650,
    // for example), and anything lower is Normal.
    qt.setWeight(font.weight >= 700 ? QFont::Bold : font.weight >= 600 ? QFont::DemiBold : QFont::Normal);
    qt.setKerning(false);
    // Without a cell height, the font's height is taken as the pixel size itself, raised to at
    // least 1.
    if (!font.cellHeight) {
        qt.setPixelSize(std::max(1, font.height));
        return qt;
    }
    // The font is measured at 100 px to find its cell (ascent plus descent), and the size is
    // scaled from that. For a height of 30 and a 120 px cell: lround(30 * 100 / 120) = 25 px. A
    // zero cell counts as 100, so the pixel size is then the height itself.
    QFont probe(qt);
    probe.setPixelSize(100);
    const QFontMetricsF metrics(probe);
    const double cell = metrics.ascent() + metrics.descent();
    qt.setPixelSize(std::max(1, static_cast<int>(std::lround(font.height * 100.0 / (cell > 0 ? cell : 100.0)))));
    return qt;
}

PrintExtent QtPrintDevice::textExtent(const PrintFont &font, std::string_view text)
{
    // Metrics are taken on the wrapped device, so they are in its resolution. Both the advance
    // width and the line height are rounded to whole units.
    const QFontMetricsF metrics(qtFontOf(font), &m_device);
    return {static_cast<int>(std::lround(metrics.horizontalAdvance(toQString(text)))),
            static_cast<int>(std::lround(metrics.height()))};
}

std::optional<PrintExtent> QtPrintDevice::loadLogo(const std::string &path)
{
    // The user names the logo: it is read as a regular file (a FIFO or a device is refused
    // at once, where QImage would wait on it for good) and the image made from its bytes.
    std::string bytes;
    std::string error;
    // An empty path selects the built-in logo. A file that cannot be read, or bytes that are not
    // an image, leave m_logo null, and the result is then nullopt.
    if (path.empty())
        m_logo = builtinLogo();
    else if (readWholeFile(path, bytes, error))
        m_logo = QImage::fromData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    else
        m_logo = QImage();
    if (m_logo.isNull())
        return std::nullopt;
    // The extent is the image's own size in pixels, which paint also uses as the logo's size in
    // page units.
    return PrintExtent{m_logo.width(), m_logo.height()};
}

PrinterMetrics printerMetricsOf(QPrinter &printer, const QWidget *window)
{
    // Without a window, the screen's resolution is taken as 96 dpi.
    return {printer.width(), printer.height(), printer.logicalDpiX(), window ? window->logicalDpiX() : 96};
}

// The fonts and the logo are held by reference, so the layout's fonts and the device's logo must
// outlive this painter. The geometry is copied when the painter is built.
PrintPagePainter::PrintPagePainter(const PrintFonts &fonts, const PageGeometry &geometry, const QImage &logo)
    : m_fonts(fonts), m_geometry(geometry), m_logo(logo)
{
}

const QFont &PrintPagePainter::fontFor(PrintFontRole role)
{
    // Each role's font is built on its first use. The reference returned stays valid because
    // std::map never moves its nodes.
    auto it = m_qtFonts.find(role);
    if (it == m_qtFonts.end())
        it = m_qtFonts.emplace(role, qtFontOf(fontOf(m_fonts, role))).first;
    return it->second;
}

void PrintPagePainter::paint(QPainter &painter, const PrintPage &page)
{
    // The window, viewport, pen and font set below are undone at the end by the matching restore.
    painter.save();
    const QPaintDevice *device = painter.device();
    // Page units are stretched over the whole device. With a geometry width of 2000 and a device
    // 4000 px wide, each unit covers 2 device pixels.
    painter.setWindow(0, 0, m_geometry.width, m_geometry.height);
    painter.setViewport(0, 0, device->width(), device->height());

    // A fill's right and bottom edges are exclusive, while QRect's corner points are inclusive,
    // hence the minus 1. For example, left 10 and right 20 fill 10 pixels.
    for (const PrintFill &fill : page.fills)
        painter.fillRect(QRect(QPoint(fill.left, fill.top), QPoint(fill.right - 1, fill.bottom - 1)),
                         colorFromRef(fill.color));
    // The logo is drawn only when the page places it and an image was loaded.
    if (page.logo && !m_logo.isNull())
        painter.drawImage(QRect(page.logo->x, page.logo->y, m_logo.width(), m_logo.height()), m_logo);

    QPen pen;
    // Flat caps end each line exactly at its endpoints instead of running on by half its width.
    pen.setCapStyle(Qt::FlatCap);
    for (const PrintLine &line : page.lines) {
        pen.setColor(colorFromRef(line.color));
        pen.setWidth(line.width);
        // A width of 0 gives a cosmetic pen: one device pixel, whatever the window mapping.
        pen.setCosmetic(line.width == 0);
        painter.setPen(pen);
        painter.drawLine(line.x1, line.y1, line.x2, line.y2);
    }

    // These values match no font role and no expected colour, so the first text always sets both.
    // After that, font and pen are changed only when a text's differs from the previous one.
    int currentFont = -1;
    std::uint32_t currentColor = ~0u;
    for (const PrintText &text : page.texts) {
        // An empty text is skipped before it can change the current font or colour.
        if (text.text.empty())
            continue;
        if (static_cast<int>(text.font) != currentFont) {
            painter.setFont(fontFor(text.font));
            currentFont = static_cast<int>(text.font);
        }
        if (text.color != currentColor) {
            painter.setPen(colorFromRef(text.color));
            currentColor = text.color;
        }
        int flags = qtAlignmentOf(text.align);
        // An unclipped text may run outside its box.
        if (!text.clip)
            flags |= Qt::TextDontClip;
        // The box's right and bottom edges are exclusive: its size is right minus left and bottom
        // minus top.
        const QRect box(QPoint(text.left, text.top), QSize(text.right - text.left, text.bottom - text.top));
        painter.drawText(box, flags, toQString(text.text));
    }
    painter.restore();
}
