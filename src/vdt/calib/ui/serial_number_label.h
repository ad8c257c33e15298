#pragma once
// The analyzer's serial number as the calibration windows show it at their top left:
// large, bold italic and engraved, in the rectangle from (25, 20) to (300, 65).

#include <QWidget>

class CSerialNumberLabel : public QWidget {
    Q_OBJECT
public:
    explicit CSerialNumberLabel(QWidget *parent = nullptr);
    void setText(const QString &text);
    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};
