/*
 * Paints a push button by hand: a face in the palette's button colour, a pixmap near the right
 * edge and one line of text centred in the area left of it. paintEvent gets both areas from the
 * static imageRect and textRect, so the same layout can be worked out from a size alone. textRect
 * is derived from imageRect, so the text area always ends kEdge pixels before the image. When
 * pressed, both the image and the text are shifted one pixel right and down.
 */
#include "vdtr/ui/image_button.h"

#include <QIcon>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

constexpr int kEdge = 6;
constexpr int kMinTop = 4;

} // namespace

CImageButton::CImageButton(const QString &text, const QPixmap &image, QWidget *parent)
    : QPushButton(text, parent), m_image(image)
{
}

QRect CImageButton::imageRect(const QSize &size, const QSize &image)
{
    // The image's right edge sits kEdge pixels inside the button's right edge. It is centred
    // vertically but never starts above kMinTop. Example: a 100 x 30 button with a 24 x 24 image
    // gives x = 100 - 6 - 24 = 70 and y = max(3, 4) = 4.
    const int x = size.width() - kEdge - image.width();
    const int y = std::max((size.height() - image.height()) / 2, kMinTop);
    return {QPoint(x, y), image};
}

QRect CImageButton::textRect(const QSize &size, const QSize &image)
{
    const QRect picture = imageRect(size, image);
    // The text area runs from (kEdge, kEdge) to one pixel before the gap at the image's left. For
    // the 100 x 30 example that is (6,6) to (63,23). On a very narrow button it can be empty.
    return QRect(QPoint(kEdge, kEdge), QPoint(picture.left() - kEdge - 1, size.height() - kEdge - 1));
}

void CImageButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect all = rect();
    const bool pressed = isDown();
    painter.fillRect(all, palette().color(QPalette::Button));
    // A pressed button gets a plain black frame instead of the style's raised bevel. The flat
    // frame, together with the one-pixel shift, is what makes it look pushed in.
    if (pressed) {
        painter.setPen(Qt::black);
        painter.drawRect(all.adjusted(0, 0, -1, -1));
    } else {
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= QStyle::State_Raised;
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &option, &painter, this);
        // The black frame on a raised face marks the enabled button that has the keyboard focus.
        if (isEnabled() && hasFocus()) {
            painter.setPen(Qt::black);
            painter.drawRect(all.adjusted(0, 0, -1, -1));
        }
    }
    const QPoint shift = pressed ? QPoint(1, 1) : QPoint(0, 0);
    const QSize imageSize = m_image.deviceIndependentSize().toSize();
    const QRect picture = imageRect(size(), imageSize).translated(shift);
    if (isEnabled())
        painter.drawPixmap(picture.topLeft(), m_image);
    else
        painter.drawPixmap(picture.topLeft(), QIcon(m_image).pixmap(imageSize, QIcon::Disabled));

    const QRect textArea = textRect(size(), imageSize).translated(shift);
    if (isEnabled()) {
        painter.setPen(Qt::black);
        painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, text());
    } else {
        painter.setPen(Qt::white);
        // When disabled, the text is drawn white first and then grey one pixel up and left of it,
        // which gives it an embossed look.
        painter.drawText(textArea, Qt::AlignCenter | Qt::TextSingleLine, text());
        painter.setPen(Qt::gray);
        painter.drawText(textArea.translated(-1, -1), Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame is 2 pixels outside the text area and is built from the shifted text
        // area, so it moves with the text when the button is pressed.
        focus.rect = textArea.adjusted(-2, -2, 2, 2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
