/*
 * Draws the built-in report logo with QPainter once, into a white image, and hands out that same
 * image afterwards.
 */
#include "vdt/report/ui/builtin_logo.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kLogoWidth = 181;
constexpr int kLogoHeight = 48;

QImage drawLogo()
{
    // Format_RGB888 gives the 24 bits per pixel the header promises. The white fill matters
    // because the format has no transparency.
    QImage image(kLogoWidth, kLogoHeight, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // A beam striking a sample and the fluorescence it sends back, beside the name.
    const QColor teal(0, 101, 123);
    p.setPen(QPen(teal, 3));
    p.drawEllipse(QPointF(24, 24), 18, 18);
    p.setPen(QPen(teal, 2));
    p.drawLine(QPointF(10, 10), QPointF(24, 24));
    QPainterPath wave;
    wave.moveTo(24, 24);
    // Four quadratic segments, each 4 pixels wide, bend alternately 5 pixels up and down. For
    // example, i = 1 curves through control point (26, 19) to (28, 24), and the wave ends at x =
    // 40.
    for (int i = 1; i <= 4; ++i)
        wave.quadTo(24 + i * 4.0 - 2, 24 + ((i % 2) ? -5 : 5), 24 + i * 4.0, 24);
    p.drawPath(wave);

    QLinearGradient bar(48, 0, kLogoWidth, 0);
    bar.setColorAt(0, teal);
    bar.setColorAt(1, QColor(120, 180, 190));
    p.fillRect(QRectF(48, 38, kLogoWidth - 52, 4), bar);

    QFont name(QStringLiteral("Liberation Sans"));
    name.setPixelSize(28);
    name.setBold(true);
    p.setFont(name);
    p.setPen(teal);
    p.drawText(QRectF(50, 2, kLogoWidth - 52, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VORNA"));
    p.end();
    return image;
}
} // namespace

QImage builtinLogo()
{
    // A function-local static is initialised once, on the first call. Callers get QImage copies
    // that share its pixel data.
    static const QImage logo = drawLogo();
    return logo;
}
