#include "vdt/report/ui/report_cell_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

namespace {

// The style whose item painting the short way repeats, by its class (a style sheet or a
// proxy style is another class and paints its own way).
bool isFusionStyle(const QStyle &style)
{
    return qstrcmp(style.metaObject()->className(), "QFusionStyle") == 0;
}

// A cell the style paints as background, then one line of text in the whole cell less the
// text margins, and nothing else.
bool isPlainTextCell(const QStyleOptionViewItem &option)
{
    constexpr auto kOtherParts = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration
        | QStyleOptionViewItem::WrapText;
    return (option.features & QStyleOptionViewItem::HasDisplay) && !(option.features & kOtherParts)
        && !(option.state & (QStyle::State_HasFocus | QStyle::State_Editing)) && option.showDecorationSelected
        && option.direction == Qt::LeftToRight && !option.text.contains(QLatin1Char('\n'))
        && !option.text.contains(QChar::LineSeparator);
}

} // namespace

void ReportCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    if (!isFusionStyle(*style) || !isPlainTextCell(opt)) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }

    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(textMargin, 0, -textMargin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(opt.text, opt.font);
    layout.setTextOption(textOption);
    // Kept past endLayout(): otherwise drawing the line shapes its text a second time.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(textRect.width());
        line.setPosition(QPointF(0, 0));
    }
    const bool oneLine = line.isValid() && !layout.createLine().isValid();
    layout.endLayout();
    // A text cut short with "..." is the style's to paint.
    if (!oneLine || line.naturalTextWidth() > textRect.width()) {
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        return;
    }

    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
    const QRect layoutRect = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                                 QSize(int(line.width()), int(line.height())), textRect);
    line.draw(painter, layoutRect.topLeft());
    painter->restore();
}
