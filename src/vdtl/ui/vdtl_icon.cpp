#include "vdtl/ui/vdtl_icon.h"

#include "common/ui/drawn_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

void drawIcon(QPainter &p)
{
    // The pages' edge below the cover, then the cover and its spine.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 235, 225));
    p.drawRect(QRectF(7, 25, 21, 3));
    p.setBrush(QColor(40, 60, 170));
    p.drawRoundedRect(QRectF(5, 3, 23, 23), 2, 2);
    p.setBrush(QColor(25, 35, 110));
    p.drawRect(QRectF(5, 3, 4, 25));

    // A bar of metal, as ingots are drawn: a trapezium lit from the top.
    QPainterPath bar;
    bar.moveTo(13, 19);
    bar.lineTo(15.5, 11);
    bar.lineTo(23.5, 11);
    bar.lineTo(26, 19);
    bar.closeSubpath();
    QLinearGradient metal(0, 11, 0, 19);
    metal.setColorAt(0, QColor(245, 245, 250));
    metal.setColorAt(1, QColor(150, 155, 170));
    p.setBrush(metal);
    p.setPen(QPen(QColor(90, 95, 110), 0.8));
    p.drawPath(bar);
}

} // namespace

QIcon vdtlIcon()
{
    return drawnIcon(drawIcon);
}
