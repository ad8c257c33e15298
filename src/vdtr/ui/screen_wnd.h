#pragma once
// A window showing the analyzer's screen: the display image stretched over the window and
// turned by 180 degrees, as the analyzer's panel lies. A left click is a touch on the
// analyzer's screen, once the analyzer has accepted remote operation; the caret then marks
// the spot while the window has the focus.
//
// The image reaches the window by value on the GUI thread (the receiver hands it over with
// a queued call), so painting never reads an image being written.

#include "vdtr/screen_geometry.h"
#include "vdtr/screen_image.h"

#include <QImage>
#include <QWidget>

#include <functional>

class CScreenWnd : public QWidget {
    Q_OBJECT
public:
    enum class Kind { First, Second };

    explicit CScreenWnd(Kind kind, QWidget *parent = nullptr);

    // A new image in portrait or landscape mode; an image in any other mode leaves the
    // window showing what it showed.
    void SetImage(const DisplayImage &image, std::uint16_t displayMode);
    std::uint16_t displayMode() const { return m_displayMode; }
    bool hasImage() const { return !m_picture.isNull(); }
    ScreenPoint lastTouch() const { return m_touch; }
    QPoint caret() const { return m_caret; }

    // Asked before a click counts as a touch (the analyzer accepted remote operation).
    std::function<bool()> touchAllowed;
    // A touch on the analyzer's panel, in its pixels.
    std::function<void(ScreenPoint)> touched;

    // The display image as a picture, upright as the user sees it: 240 x 320 in portrait,
    // 320 x 240 in landscape; a set bit of the analyzer's image dark.
    static QImage pictureOf(const DisplayImage &image, std::uint16_t displayMode);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Kind m_kind;
    QImage m_picture;
    std::uint16_t m_displayMode = kDisplayPortrait;
    ScreenPoint m_touch;
    QPoint m_caret;
};
