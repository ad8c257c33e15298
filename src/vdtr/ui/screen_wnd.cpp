/*
 * Shows the analyzer's monochrome display in a widget. SetImage turns the display image into a
 * QImage through pictureOf and schedules a repaint. paintEvent stretches that picture over the
 * whole widget. A left click counts as a touch only when touchAllowed is set and returns true;
 * TouchOfClick then converts it to the analyzer's pixels, it is reported through touched, and a
 * small caret marks the spot while the widget has focus. The last touch is kept across focus
 * changes so the caret can be put back there.
 */
#include "vdtr/ui/screen_wnd.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kCaretWidth = 2;
constexpr int kCaretHeight = 10;

} // namespace

CScreenWnd::CScreenWnd(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, kind == Kind::First);
    setCursor(Qt::ArrowCursor);
}

QImage CScreenWnd::pictureOf(const DisplayImage &image, std::uint16_t displayMode)
{
    const bool landscape = displayMode == kDisplayLandscape;
    const int width = landscape ? 320 : int(kPortraitWidth);
    const int height = landscape ? 240 : int(kPortraitHeight);
    // One bit per dot, so a 320-dot row takes 40 bytes and a 240-dot row takes 30.
    const int rowBytes = width / 8;
    QImage picture(width, height, QImage::Format_Mono);
    // The display image holds complemented bytes: a 0 bit is a dark dot.
    picture.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Rows are copied straight from the display image, which must hold at least height * rowBytes
    // bytes. Format_Mono reads the highest bit of each byte as the leftmost dot.
    for (int y = 0; y < height; ++y)
        std::copy_n(image.begin() + y * rowBytes, rowBytes, picture.scanLine(y));
    // The analyzer's panel lies turned: the picture is read from its far corner backwards.
    return picture.mirrored(true, true);
}

void CScreenWnd::SetImage(const DisplayImage &image, std::uint16_t displayMode)
{
    // An image in any other mode returns before anything is stored, so both the last picture and
    // the last mode stay.
    if (displayMode != kDisplayPortrait && displayMode != kDisplayLandscape)
        return;
    m_displayMode = displayMode;
    m_picture = pictureOf(image, displayMode);
    update();
}

void CScreenWnd::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_picture.isNull())
        painter.fillRect(rect(), m_kind == Kind::Second ? Qt::white : palette().color(QPalette::Window));
    else
        painter.drawImage(rect(), m_picture);
    if (hasFocus())
        painter.fillRect(QRect(m_caret, QSize(kCaretWidth, kCaretHeight)), Qt::black);
}

void CScreenWnd::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // The base handler runs first. After that, only a left click counts, and only when
    // touchAllowed is set and returns true; an empty function blocks touches.
    if (event->button() != Qt::LeftButton || !touchAllowed || !touchAllowed())
        return;
    setFocus(Qt::MouseFocusReason);
    const QPoint click = event->position().toPoint();
    // The touch is computed from the click in widget pixels, the widget's current size and the
    // display mode, so a stretched window still maps to the analyzer's pixels.
    m_touch = TouchOfClick(click.x(), click.y(), width(), height(), m_displayMode);
    m_caret = click;
    update();
    if (touched)
        touched(m_touch);
}

void CScreenWnd::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // A click has put the caret already; any other way in puts it at the last touch.
    if (event->reason() != Qt::MouseFocusReason) {
        // The caret is placed where the last touch falls at the widget's current size, so it
        // follows a window that was resized since that touch.
        const ScreenPoint at = CaretOfTouch(m_touch, width(), height());
        m_caret = QPoint(at.x, at.y);
    }
    update();
}

void CScreenWnd::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
