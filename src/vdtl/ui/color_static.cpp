#include "vdtl/ui/color_static.h"

#include <QMouseEvent>

CTVColorStatic::CTVColorStatic(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setHover(false);
}

void CTVColorStatic::setHover(bool hover)
{
    m_hover = hover;
    setStyleSheet(hover ? QStringLiteral("color: rgb(255, 0, 0);") : QStringLiteral("color: white;"));
}

void CTVColorStatic::enterEvent(QEnterEvent *event)
{
    setHover(true);
    QLabel::enterEvent(event);
}

void CTVColorStatic::leaveEvent(QEvent *event)
{
    setHover(false);
    QLabel::leaveEvent(event);
}

void CTVColorStatic::mousePressEvent(QMouseEvent *event)
{
    // The click is the text's own; the view behind it must not see it as a click elsewhere.
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit clicked();
}
