/*
 * A skin key that draws its up or down pixmap according to isDown and records the clock time of
 * each left-button press and release. The times are stored before the base class handles the
 * event. Because the base class emits clicked on release, a clicked handler can already call
 * IsLongPress for this press.
 */
#include "vdtr/ui/key_button.h"

#include <QMouseEvent>
#include <QPainter>

CKeyButton::CKeyButton(SkinKey key, const QPixmap &up, const QPixmap &down, QWidget *parent)
    : QAbstractButton(parent), m_key(key), m_up(up), m_down(down)
{
    setFocusPolicy(Qt::NoFocus);
    // The widget is fixed to the up image's size, the same size sizeHint reports.
    setFixedSize(m_up.deviceIndependentSize().toSize());
}

QSize CKeyButton::sizeHint() const
{
    return m_up.deviceIndependentSize().toSize();
}

bool CKeyButton::IsLongPress() const
{
    return ::IsLongPress(m_pressed, m_released);
}

void CKeyButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, isDown() ? m_down : m_up);
}

void CKeyButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = CKeyboardMap::Clock::now();
    QAbstractButton::mousePressEvent(event);
}

void CKeyButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Recorded before the click is reported, so its handler sees this press's times.
    if (event->button() == Qt::LeftButton)
        m_released = CKeyboardMap::Clock::now();
    QAbstractButton::mouseReleaseEvent(event);
}
