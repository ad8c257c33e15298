#pragma once
// The Qt side of the printouts: fonts measured on the printer, the logo loaded, and the
// pages that the printers laid out painted with QPainter, page units mapped onto the
// printer's printable area.

#include "vdt/report/print_page.h"

#include <QFont>
#include <QImage>
#include <map>

class QPainter;
class QPaintDevice;
class QPrinter;
class QWidget;

// The Qt font for a printout font. A cell height (ascent plus descent, as the system
// sizes its company, header and certificate fonts) is turned into the pixel size that
// gives that cell.
QFont qtFontOf(const PrintFont &font);

class QtPrintDevice : public PrintDevice {
public:
    explicit QtPrintDevice(QPaintDevice &device) : m_device(device) {}

    PrintExtent textExtent(const PrintFont &font, std::string_view text) override;
    std::optional<PrintExtent> loadLogo(const std::string &path) override;
    const QImage &logo() const { return m_logo; }

private:
    QPaintDevice &m_device;
    QImage m_logo;
};

// The printer's printable area and resolution beside the screen's of the window that
// prints.
PrinterMetrics printerMetricsOf(QPrinter &printer, const QWidget *window);

// Paints one page; the painter is active on the printer. Fonts are made once per role.
class PrintPagePainter {
public:
    PrintPagePainter(const PrintFonts &fonts, const PageGeometry &geometry, const QImage &logo);
    void paint(QPainter &painter, const PrintPage &page);

private:
    const QFont &fontFor(PrintFontRole role);

    const PrintFonts &m_fonts;
    PageGeometry m_geometry;
    const QImage &m_logo;
    std::map<PrintFontRole, QFont> m_qtFonts;
};
