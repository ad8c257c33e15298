/*
 * A QTextEdit kept to one line of plain text with no scroll bars, sized to a single line of its
 * font. Colours are applied as character foregrounds over clamped ranges through text cursors,
 * reset by clearing the formats, and read back per position.
 */
#include "vdt/calib/ui/color_rich_edit_ctrl.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>

namespace {
constexpr int kDocumentMargin = 2;
}

CColorRichEditCtrl::CColorRichEditCtrl(QWidget *parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    document()->setDocumentMargin(kDocumentMargin);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CColorRichEditCtrl::sizeHint() const
{
    // With a font height of 14 and a frame width of 1, the hint is 14 + 2 × (2 + 1) + 2 = 22
    // pixels high.
    const int height = fontMetrics().height() + 2 * (kDocumentMargin + frameWidth()) + 2;
    return {300, height};
}

QSize CColorRichEditCtrl::minimumSizeHint() const
{
    return {80, sizeHint().height()};
}

void CColorRichEditCtrl::SetTextColor(const QColor &colour)
{
    SetRangeColor(0, static_cast<int>(toPlainText().size()), colour);
}

void CColorRichEditCtrl::SetRangeColor(int first, int end, const QColor &colour)
{
    const int length = static_cast<int>(toPlainText().size());
    // Both ends are clamped into the text. With length 5, first −3 and end 10 become 0 and 5. An
    // end before first yields an empty range, so only the cursor moves.
    first = std::clamp(first, 0, length);
    end = std::clamp(end, first, length);
    if (first < end) {
        QTextCursor range(document());
        range.setPosition(first);
        range.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(colour);
        range.mergeCharFormat(format);
    }
    // The cursor goes to the start even when no character was coloured.
    QTextCursor start = textCursor();
    start.setPosition(0);
    setTextCursor(start);
}

void CColorRichEditCtrl::ClearColors()
{
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    // Both the block and the character formats of the whole text are reset.
    all.setBlockCharFormat(QTextCharFormat());
    all.setCharFormat(QTextCharFormat());
    // The format the next typed character takes is the cursor's, not the document's.
    QTextCharFormat typing = currentCharFormat();
    // Only the foreground is cleared from the typing format; its other properties stay.
    typing.clearForeground();
    setCurrentCharFormat(typing);
}

QColor CColorRichEditCtrl::colorAt(int position) const
{
    QTextCursor cursor(document());
    // The format of a position is the one of the character before it.
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
}

void CColorRichEditCtrl::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter are consumed, so no line break can be typed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void CColorRichEditCtrl::insertFromMimeData(const QMimeData *source)
{
    // Pastes without text are ignored. Text is inserted plain, whatever formatting the source
    // carried.
    if (!source->hasText())
        return;
    QString text = source->text();
    // CR LF pairs are replaced first, so a pair becomes one blank rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    textCursor().insertText(text);
}
