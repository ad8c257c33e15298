#include "vdt/report/ui/report_cell_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QWidget>

#include <array>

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

// What initStyleOption takes from the model, for a cell that gives nothing but a text,
// its alignment, and perhaps a text colour and a background: false for any other cell.
// The text colour is handed back instead of being set in the option's palette, where it
// would copy the whole palette for every cell painted.
bool ReportCellDelegate::initPlainOption(QStyleOptionViewItem &option, const QModelIndex &index,
                                         std::optional<QBrush> &foreground) const
{
    // The roles initStyleOption asks for, in this order.
    enum Role { Font, Alignment, Foreground, CheckState, Decoration, Display, Background, RoleCount };
    std::array<QModelRoleData, RoleCount> roles = {
        QModelRoleData(Qt::FontRole),       QModelRoleData(Qt::TextAlignmentRole), QModelRoleData(Qt::ForegroundRole),
        QModelRoleData(Qt::CheckStateRole), QModelRoleData(Qt::DecorationRole),    QModelRoleData(Qt::DisplayRole),
        QModelRoleData(Qt::BackgroundRole)};
    index.multiData(roles);
    const auto given = [&roles](Role role) {
        const QVariant &value = roles[role].data();
        return value.isValid() && !value.isNull();
    };
    if (given(Font) || given(CheckState) || given(Decoration))
        return false;
    option.index = index;
    if (given(Alignment))
        option.displayAlignment = Qt::Alignment(roles[Alignment].data().toInt());
    if (roles[Foreground].data().canConvert<QBrush>())
        foreground = qvariant_cast<QBrush>(roles[Foreground].data());
    if (given(Display)) {
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = displayText(roles[Display].data(), option.locale);
    }
    option.backgroundBrush = qvariant_cast<QBrush>(roles[Background].data());
    option.styleObject = nullptr;
    return true;
}

void ReportCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const auto paintTheStyleWay = [&] {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    };
    QStyleOptionViewItem opt = option;
    std::optional<QBrush> foreground;
    if (!isFusionStyle(*style) || !initPlainOption(opt, index, foreground) || !isPlainTextCell(opt)) {
        paintTheStyleWay();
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
        paintTheStyleWay();
        return;
    }

    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
        group = QPalette::Inactive;
    // The model's text colour stands for the palette's in every colour group, as the
    // style's painting has it.
    if (opt.state & QStyle::State_Selected)
        painter->setPen(opt.palette.color(group, QPalette::HighlightedText));
    else
        painter->setPen(foreground ? foreground->color() : opt.palette.color(group, QPalette::Text));
    const QRect layoutRect = QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                                 QSize(int(line.width()), int(line.height())), textRect);
    line.draw(painter, layoutRect.topLeft());
    painter->restore();
}
