/*
 * Draws a fixed-size, bold italic 24-pixel Arial text with a light copy one pixel down and right
 * under a dark copy, and repaints only when setText receives a different text.
 */
#include "vdt/calib/ui/serial_number_label.h"

#include <QPainter>

namespace {
constexpr int kSerialWidth = 275;
constexpr int kSerialHeight = 45;
} // namespace

CSerialNumberLabel::CSerialNumberLabel(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kSerialWidth, kSerialHeight);
    setObjectName(QStringLiteral("serialNumber"));
}

void CSerialNumberLabel::setText(const QString &text)
{
    // An unchanged text returns early, so repeated identical calls schedule no repaint.
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void CSerialNumberLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QFont font(QStringLiteral("Arial"));
    // A pixel size, not a point size, keeps the 24-pixel text inside the fixed 45-pixel height on
    // any screen resolution.
    font.setPixelSize(24);
    font.setBold(true);
    font.setItalic(true);
    p.setFont(font);
    const QRect area = rect();
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // Highlight one pixel right and down, shadow in place: the text looks engraved.
    p.setPen(palette().color(QPalette::Light));
    p.drawText(area.translated(1, 1), flags, m_text);
    p.setPen(palette().color(QPalette::Dark));
    p.drawText(area, flags, m_text);
}
