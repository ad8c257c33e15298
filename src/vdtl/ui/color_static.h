#pragma once
// A text that reads as a link: white on the view's blue, red while the mouse is over it,
// and clicked() when pressed.

#include <QLabel>

class CTVColorStatic : public QLabel {
    Q_OBJECT
public:
    explicit CTVColorStatic(QWidget *parent = nullptr);
    bool isHovering() const { return m_hover; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void setHover(bool hover);
    bool m_hover = false;
};
