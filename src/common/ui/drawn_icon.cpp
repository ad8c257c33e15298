/*
 * Paints the caller's 32-unit drawing onto transparent 16, 32 and 48 pixel pixmaps, scaled by
 * size/32 (0.5 at 16, 1.5 at 48), and collects them into one icon.
 */
#include "common/ui/drawn_icon.h"

#include <QPainter>
#include <QPixmap>

QIcon drawnIcon(const std::function<void(QPainter &)> &drawOn32Grid)
{
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        drawOn32Grid(p);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
