#pragma once
// Paints the report list's cells as the style's own item painting does, at a fraction of
// its cost: the style lays every cell's text out four times (three of them to find a text
// rectangle that in a table is the whole cell), and a report window opening shows a few
// hundred cells at once. A cell the short way cannot paint exactly as the style does (one
// with the focus, an icon, a check box, more than one line, a text too wide for it) and
// every cell under another style are painted by the style itself.

#include <QBrush>
#include <QStyledItemDelegate>

#include <optional>

class ReportCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    bool initPlainOption(QStyleOptionViewItem &option, const QModelIndex &index,
                         std::optional<QBrush> &foreground) const;
};
