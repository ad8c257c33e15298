#include "common/ui/window_caption.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>

namespace {
// The window's icon and the buttons a title bar may carry (minimize, maximize, close),
// each about a title bar's height wide.
constexpr int kTitleBarButtons = 4;
} // namespace

int captionWidth(const QString &caption)
{
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int button = std::max(metrics.height(), QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
    return metrics.horizontalAdvance(caption) + kTitleBarButtons * button + 2 * metrics.averageCharWidth();
}

int fittedCaptionWidth(const QWidget &window)
{
    int width = captionWidth(window.windowTitle());
    if (const QScreen *screen = window.screen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    return width;
}

void fitCaption(QDialog &dialog)
{
    const int width = fittedCaptionWidth(dialog);
    QLayout *layout = dialog.layout();
    if (layout && layout->sizeConstraint() == QLayout::SetFixedSize) {
        // A fixed-size layout would set the dialog to its own width each time it shows.
        dialog.ensurePolished();
        layout->activate();
        const QSize hint = layout->totalSizeHint();
        layout->setSizeConstraint(QLayout::SetDefaultConstraint);
        dialog.setFixedSize(std::max(hint.width(), width), hint.height());
        return;
    }
    dialog.setMinimumWidth(std::max(dialog.minimumWidth(), width));
}

void fitCaption(QMessageBox &box)
{
    // The box takes the width of its layout: a strut across the layout's columns below
    // everything else widens it.
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const QMargins margins = grid->contentsMargins();
    const int width = fittedCaptionWidth(box) - margins.left() - margins.right();
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}
