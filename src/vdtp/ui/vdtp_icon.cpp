/*
 * Paints the programmer's icon through the drawnIcon callback, in small fixed coordinates. Grey
 * pins go down first, then the blue rounded chip body is drawn over their inner ends, then a white
 * downward arrow is drawn on the body.
 */
#include "vdtp/ui/vdtp_icon.h"

#include "common/ui/drawn_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void drawIcon(QPainter &p)
{
    // Pins on both sides of the chip.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(160, 160, 160));
    // y takes the values 8, 15 and 22, giving three pin rows on each side. The left pins span x
    // 3..7 and the right pins x 25..29, so the body (x 6..26) covers one unit of each.
    for (int y = 8; y <= 22; y += 7) {
        p.drawRect(QRectF(3, y, 4, 2.5));
        p.drawRect(QRectF(25, y, 4, 2.5));
    }
    p.setBrush(QColor(50, 70, 190));
    p.drawRoundedRect(QRectF(6, 4, 20, 24), 2, 2);

    // The image going into it.
    QPainterPath arrow;
    // The outline starts with a shaft from x 13 to 19 and y 8 to 15. It widens to a head from x 9
    // to 23, whose tip at (16, 24) stays inside the body's bottom edge at 28.
    arrow.moveTo(13, 8);
    arrow.lineTo(19, 8);
    arrow.lineTo(19, 15);
    arrow.lineTo(23, 15);
    arrow.lineTo(16, 24);
    arrow.lineTo(9, 15);
    arrow.lineTo(13, 15);
    arrow.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

} // namespace

QIcon vdtpIcon()
{
    return drawnIcon(drawIcon);
}
