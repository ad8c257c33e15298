#pragma once
// One equation row of the user-mode dialog: a one-line text whose characters the checks
// colour (dark blue where accepted, red where faulty). Enter does nothing here, and pasted
// line breaks become blanks, so a row always stays one line.

#include <QTextEdit>

class CColorRichEditCtrl : public QTextEdit {
    Q_OBJECT
public:
    explicit CColorRichEditCtrl(QWidget *parent = nullptr);

    // Both set only the colour of the characters and then put the cursor at the start.
    void SetTextColor(const QColor &colour);
    // Characters first up to, not including, end.
    void SetRangeColor(int first, int end, const QColor &colour);
    // Back to the normal colour, for the text and for what is typed next; the cursor stays.
    void ClearColors();
    // The colour the character at position is drawn in.
    QColor colorAt(int position) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
};
