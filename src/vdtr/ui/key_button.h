#pragma once
// One of the analyzer's keys drawn on the skin: an image when up and one when pressed, the
// size of its images. It keeps the time of its last press and release, so a click can tell
// a long press from a short one. It never takes the keyboard focus: the PC's keys go to
// the analyzer, not to the buttons.

#include "vdtr/keyboard_map.h"
#include "vdtr/skin_layout.h"

#include <QAbstractButton>
#include <QPixmap>

class CKeyButton : public QAbstractButton {
    Q_OBJECT
public:
    CKeyButton(SkinKey key, const QPixmap &up, const QPixmap &down, QWidget *parent = nullptr);

    SkinKey key() const { return m_key; }
    // Held longer than the long-press time between the last press and release.
    bool IsLongPress() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    SkinKey m_key;
    QPixmap m_up;
    QPixmap m_down;
    CKeyboardMap::Clock::time_point m_pressed{};
    CKeyboardMap::Clock::time_point m_released{};
};
