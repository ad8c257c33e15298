/*
 * Runs the shared print dialog and draws a one-page printout through a PrintJob. Layout positions,
 * given in 600-dpi units, are scaled by the printer's resolution over 600. The font is resized so
 * one line of it is the requested height. An optional heading comes first, then the label/value
 * lines, one line apart.
 */
#include "vdt/calib/ui/calib_printing.h"

#include "common/ui/print_job.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace {
// Example: on a 300-dpi printer the scale is 0.5, so the left edge of 330 lands at 165 and a font
// height of 70 at 35 device pixels.
constexpr double kLayoutDpi = 600.0;
constexpr int kLeft = 330;
constexpr int kValueLeft = 750;
constexpr int kTop = 300;
constexpr int kHeadingGapLines = 3;
} // namespace

bool runCalibPrintDialog(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    // Empty options: no page range, selection, current page or print-to-file choices.
    dialog.setOptions(QAbstractPrintDialog::PrintDialogOptions());
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    return dialog.exec() == QDialog::Accepted;
}

bool printCalibPage(QPrinter &printer, const CalibPrintout &printout, Prompter &prompter)
{
    printer.setDocName(printout.jobName);
    printer.setPrintRange(QPrinter::AllPages);
    PrintJob job(printer, prompter);
    QPainter *page = job.nextPage();
    // When the job yields no page, nothing is drawn and false is returned.
    if (!page)
        return false;
    QPainter &painter = *page;
    const double scale = printer.resolution() / kLayoutDpi;
    const auto at = [scale](int units) { return static_cast<int>(units * scale); };
    // The height is the font's cell (ascent and descent), as the printouts always sized it:
    // the pixel size is scaled until a line of the font is that high.
    QFont font(QStringLiteral("Arial"));
    const int cell = std::max(1, at(printout.fontHeight));
    font.setPixelSize(cell);
    font.setWeight(QFont::Normal);
    // The line height the pixel size produces is measured, then the size is corrected in
    // proportion. With cell 35 and measured 40, the new size is 35 × 35 / 40 = 30 in integer
    // division.
    const int measured = QFontMetrics(font, &printer).height();
    if (measured > 0)
        font.setPixelSize(std::max(1, cell * cell / measured));
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int lineHeight = QFontMetrics(font, &printer).height();
    // Each text rectangle is the full printer width wide and one line high. Text is neither
    // wrapped nor clipped.
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
    const int width = printer.width();
    int y = at(kTop);
    if (!printout.heading.isEmpty()) {
        painter.drawText(QRect(at(kLeft), y, width, lineHeight), flags, printout.heading);
        y += kHeadingGapLines * lineHeight;
    }
    for (const auto &[label, value] : printout.lines) {
        painter.drawText(QRect(at(kLeft), y, width, lineHeight), flags, label);
        painter.drawText(QRect(at(kValueLeft), y, width, lineHeight), flags, value);
        y += lineHeight;
    }
    // The result reflects whether the job could be finished.
    return job.finish();
}
