/*
 * Paints with QPainter every picture the remote control uses, each into a new pixmap that starts
 * fully transparent. These are the two skin backgrounds, key faces with a text label or an arrow,
 * a glowing indicator, 24 x 24 tool images, 16 x 16 editor level icons, lettered editor buttons
 * and a 32 x 32 program icon. The skins use the shared drawBody helper and place their bezels
 * around the screen rectangles from the skin layout. Nothing is cached: each call paints again, so
 * callers keep the pixmaps they get.
 */
#include "vdtr/ui/skin_art.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <iterator>

namespace {

const QColor kBodyDark(58, 64, 72);
const QColor kBodyLight(96, 104, 116);
const QColor kBezel(24, 26, 30);
const QColor kKeyFace(200, 204, 210);
const QColor kKeyFacePressed(150, 154, 160);
const QColor kKeyMark(40, 44, 50);
const QColor kAccent(232, 120, 30);

QPixmap transparentPixmap(int width, int height)
{
    QPixmap pixmap(width, height);
    // Starting from transparent means every pixel left unpainted lets the window behind show
    // through.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void drawBody(QPainter &p, const QRectF &body, qreal radius)
{
    // The gradient runs across the width, light at both sides and dark in the middle, which shades
    // the body as if it were rounded. The 1.5 pixel black pen outlines it.
    QLinearGradient shade(body.topLeft(), body.topRight());
    shade.setColorAt(0, kBodyLight);
    shade.setColorAt(0.5, kBodyDark);
    shade.setColorAt(1, kBodyLight);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(shade);
    p.drawRoundedRect(body, radius, radius);
}

void drawArrow(QPainter &p, const QRectF &r, SkinKey key)
{
    const QPointF c = r.center();
    // The arrow's half-size is 28% of the key's shorter side. For a 40 x 30 key, s = 8.4, so an Up
    // arrow's tip is 8.4 above the centre and its base 5.04 below it.
    const qreal s = std::min(r.width(), r.height()) * 0.28;
    QPolygonF arrow;
    switch (key) {
    case SkinKey::Up:
        arrow << QPointF(c.x(), c.y() - s) << QPointF(c.x() - s, c.y() + s * 0.6) << QPointF(c.x() + s, c.y() + s * 0.6);
        break;
    case SkinKey::Down:
        arrow << QPointF(c.x(), c.y() + s) << QPointF(c.x() - s, c.y() - s * 0.6) << QPointF(c.x() + s, c.y() - s * 0.6);
        break;
    case SkinKey::Left:
        arrow << QPointF(c.x() - s, c.y()) << QPointF(c.x() + s * 0.6, c.y() - s) << QPointF(c.x() + s * 0.6, c.y() + s);
        break;
    case SkinKey::Right:
        arrow << QPointF(c.x() + s, c.y()) << QPointF(c.x() - s * 0.6, c.y() - s) << QPointF(c.x() - s * 0.6, c.y() + s);
        break;
    default:
        // A key without an arrow draws nothing here; keyPicture gives the label keys their text
        // instead.
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kKeyMark);
    p.drawPolygon(arrow);
}

} // namespace

QPixmap portraitSkinPicture()
{
    QPixmap pixmap = transparentPixmap(kPortraitSkinWidth, kPortraitSkinHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawBody(p, QRectF(88, 2, 294, 474), 28);
    // The screen's bezel around the screen window, the maker's name above it, the keypad's
    // well below it.
    const SkinRect s = kPortraitScreen;
    p.setPen(Qt::NoPen);
    p.setBrush(kBezel);
    // The bezel reaches 10 pixels past the screen rectangle on each side and 12 above and below.
    // The screen window placed at kPortraitScreen therefore sits inside it.
    p.drawRoundedRect(QRectF(s.x - 10, s.y - 12, s.width + 20, s.height + 24), 8, 8);
    p.setPen(kAccent);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(16);
    p.setFont(font);
    // The name is centred over the screen's width, in a band 18 to 42 pixels from the top of the
    // pixmap.
    p.drawText(QRectF(s.x, 18, s.width, 24), Qt::AlignCenter, QStringLiteral("VORNA"));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(44, 48, 54));
    p.drawRoundedRect(QRectF(132, 388, 206, 86), 14, 14);
    return pixmap;
}

QPixmap secondSkinPicture()
{
    QPixmap pixmap = transparentPixmap(kSecondSkinWidth, kSecondSkinHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The analyzer seen whole: the measuring nose at the top, the body with the screen and
    // the keys below it.
    drawBody(p, QRectF(54, 4, 70, 150), 14);
    // The nose body ends at 154 and the main body starts at 140. They overlap, so the two read as
    // one outline, and the main body, drawn second, covers the nose's lower end.
    drawBody(p, QRectF(12, 140, 153, 298), 18);
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawRoundedRect(QRectF(70, 6, 38, 10), 4, 4);
    const SkinRect s = kThumbnailScreen;
    p.setBrush(kBezel);
    // The bezel reaches 6 pixels past the thumbnail screen rectangle on every side.
    p.drawRoundedRect(QRectF(s.x - 6, s.y - 6, s.width + 12, s.height + 12), 5, 5);
    p.setBrush(QColor(44, 48, 54));
    p.drawRoundedRect(QRectF(36, 375, 106, 56), 10, 10);
    return pixmap;
}

QPixmap keyPicture(SkinKey key, const SkinRect &rect, bool pressed)
{
    QPixmap pixmap = transparentPixmap(rect.width, rect.height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel antialiased outline on whole pixels and keeps it
    // inside the pixmap.
    const QRectF r(0.5, 0.5, rect.width - 1.0, rect.height - 1.0);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(pressed ? kKeyFacePressed : kKeyFace);
    // The corner radius is a quarter of the shorter side; a 40 x 30 key gets 7.5.
    const qreal radius = std::min(rect.width, rect.height) / 4.0;
    p.drawRoundedRect(r, radius, radius);
    if (key == SkinKey::Escape || key == SkinKey::Enter) {
        const QString label = key == SkinKey::Escape ? QStringLiteral("ESC") : QStringLiteral("ENTER");
        QFont font = p.font();
        font.setBold(true);
        // As large as a third of the key's height, smaller where the label would not fit.
        for (int size = std::max(6, rect.height / 3); size >= 5; --size) {
            font.setPixelSize(size);
            // The loop stops at the first size whose label leaves 2 pixels spare at each side. If
            // no size fits, the font keeps the last size tried, 5. Example: a key 30 high starts
            // trying at 10.
            if (QFontMetrics(font).horizontalAdvance(label) <= rect.width - 4)
                break;
        }
        p.setFont(font);
        p.setPen(kKeyMark);
        // On the pressed picture the label, like the arrow, moves one pixel right and down, along
        // with the darker face.
        p.drawText(r.translated(pressed ? 1 : 0, pressed ? 1 : 0), Qt::AlignCenter, label);
    } else {
        drawArrow(p, r.translated(pressed ? 1 : 0, pressed ? 1 : 0), key);
    }
    return pixmap;
}

QPixmap indicatorPicture(const SkinRect &rect)
{
    QPixmap pixmap = transparentPixmap(rect.width, rect.height);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The glow's radius is the longer side divided by 1.5. For a 12 x 6 indicator that is 8, more
    // than the 6 pixels from the centre to either end, so the ends never reach the full red.
    QRadialGradient glow(QPointF(rect.width / 2.0, rect.height / 2.0), std::max(rect.width, rect.height) / 1.5);
    glow.setColorAt(0, QColor(255, 230, 120));
    glow.setColorAt(1, QColor(230, 60, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRoundedRect(QRectF(0, 0, rect.width, rect.height), 3, 3);
    return pixmap;
}

QPixmap toolPicture(ToolImage image)
{
    QPixmap pixmap = transparentPixmap(24, 24);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    switch (image) {
    case ToolImage::Start:
        p.setBrush(QColor(40, 160, 60));
        p.drawPolygon(QPolygonF({QPointF(6, 3), QPointF(21, 12), QPointF(6, 21)}));
        break;
    case ToolImage::Stop:
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(QRectF(5, 5, 14, 14));
        break;
    case ToolImage::Batch:
        p.setBrush(QColor(40, 160, 60));
        p.drawPolygon(QPolygonF({QPointF(2, 4), QPointF(12, 12), QPointF(2, 20)}));
        // Batch is two overlapping play triangles in the Start colour.
        p.drawPolygon(QPolygonF({QPointF(11, 4), QPointF(21, 12), QPointF(11, 20)}));
        break;
    case ToolImage::Connect:
    case ToolImage::Disconnect: {
        const bool connect = image == ToolImage::Connect;
        p.setBrush(connect ? QColor(60, 120, 200) : QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(2, 8, 8, 8), 2, 2);
        p.drawRoundedRect(QRectF(14, 8, 8, 8), 2, 2);
        p.setPen(QPen(Qt::black, 2));
        // Connected joins the two plugs with a bar across the gap; Disconnect draws a slanted
        // stroke through the gap instead.
        if (connect)
            p.drawLine(QPointF(10, 12), QPointF(14, 12));
        else
            p.drawLine(QPointF(9, 19), QPointF(15, 5));
        break;
    }
    case ToolImage::Download:
        p.setBrush(QColor(60, 120, 200));
        p.drawPolygon(QPolygonF({QPointF(9, 2), QPointF(15, 2), QPointF(15, 11), QPointF(20, 11), QPointF(12, 20),
                                 QPointF(4, 11), QPointF(9, 11)}));
        p.drawLine(QPointF(3, 22), QPointF(21, 22));
        break;
    case ToolImage::Settings:
        p.setBrush(QColor(120, 120, 120));
        // Each of the 8 teeth, at 45-degree steps, is drawn in a frame moved to the centre and
        // rotated. restore brings back the unrotated frame before the next tooth is drawn.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(12, 12);
            p.rotate(45.0 * i);
            p.drawRect(QRectF(-2, -11, 4, 5));
            p.restore();
        }
        p.drawEllipse(QPointF(12, 12), 7, 7);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    case ToolImage::Barcode: {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        const int widths[] = {2, 1, 3, 1, 2, 1, 1, 3, 1, 2};
        double x = 2;
        // Even entries are bars and odd entries are gaps. The widths add up to 17, so the pattern
        // runs from x = 2 to 19.
        for (std::size_t i = 0; i < std::size(widths); ++i) {
            if (i % 2 == 0)
                p.drawRect(QRectF(x, 4, widths[i], 16));
            x += widths[i];
        }
        break;
    }
    }
    return pixmap;
}

QPixmap editorLevelIcon(int level)
{
    static const QColor colours[] = {QColor(200, 120, 40), QColor(60, 120, 200), QColor(40, 160, 60)};
    QPixmap pixmap = transparentPixmap(16, 16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    // The colour index is clamped to 0..2, and the switch gives the dot to every level except 0
    // and 1, so a negative or larger level still draws a dot.
    p.setBrush(colours[std::clamp(level, 0, 2)]);
    // A mode is a folder, a field a card, an entry a dot.
    switch (level) {
    case 0:
        p.drawPolygon(QPolygonF({QPointF(1.5, 4.5), QPointF(6.5, 4.5), QPointF(8, 6.5), QPointF(14.5, 6.5),
                                 QPointF(14.5, 13.5), QPointF(1.5, 13.5)}));
        break;
    case 1:
        p.drawRect(QRectF(2.5, 3.5, 11, 9));
        break;
    default:
        p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
        break;
    }
    return pixmap;
}

QPixmap editorButtonPicture(char letter)
{
    QPixmap pixmap = transparentPixmap(24, 24);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(64, 64, 32), 1));
    p.setBrush(QColor(230, 230, 200));
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 3, 3);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(QColor(128, 0, 0));
    // The char is read as Latin-1 and drawn as one bold character centred on the key.
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QString(QChar::fromLatin1(letter)));
    return pixmap;
}

QPixmap programIcon()
{
    QPixmap pixmap = transparentPixmap(32, 32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon reuses the skin's body shading at 32 x 32, with a light screen and an
    // accent-coloured dot below it.
    drawBody(p, QRectF(6, 1, 20, 30), 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 220, 190));
    p.drawRect(QRectF(9, 5, 14, 16));
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(16, 26), 2.5, 2.5);
    return pixmap;
}
