#pragma once
// The second skin's Start, Stop and Batch buttons: a face in the button colour with a
// frame, the text on one line at the left and a 24 x 24 image 6 pixels from the right
// edge; pressed, both move one pixel right and down; disabled, the image is greyed and the
// text embossed.

#include <QPixmap>
#include <QPushButton>

class CImageButton : public QPushButton {
    Q_OBJECT
public:
    CImageButton(const QString &text, const QPixmap &image, QWidget *parent = nullptr);

    // Where the image and the text go in a button of `size` (also the focus frame's base).
    static QRect imageRect(const QSize &size, const QSize &image);
    static QRect textRect(const QSize &size, const QSize &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_image;
};
