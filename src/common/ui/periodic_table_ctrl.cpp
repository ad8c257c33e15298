/*
 * A widget that draws CPeriodicTable's grid and passes clicks to the table's rules. State changes
 * made through it repaint the widget. In the alloy-library variant, left clicks edit a list and
 * signal the new list. In the other variants, left and right clicks toggle elements, and the
 * widget signals when the table asks it to.
 */
#include "common/ui/periodic_table_ctrl.h"

#include "common/text.h"
#include "common/ui/qt_text.h"

#include <QMouseEvent>
#include <QPainter>

CPeriodicTableCtrl::CPeriodicTableCtrl(PeriodicVariant variant, QWidget *parent) : QWidget(parent), m_table(variant)
{
    // At least 22 pixels for each column and 20 for each row.
    setMinimumSize(m_table.columns() * 22, CPeriodicTable::kRows * 20);
    // paintEvent fills the whole rectangle first, so Qt need not clear it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor CPeriodicTableCtrl::colorOf(CellFill fill, const QColor &background)
{
    switch (fill) {
    case CellFill::Class1:
        return QColor(163, 159, 217);
    case CellFill::Class2:
        return QColor(165, 221, 155);
    case CellFill::Class4:
        return QColor(255, 128, 64);
    case CellFill::Selection:
        return QColor(119, 155, 208);
    case CellFill::Background:
        break;
    }
    // Background, and any value not listed, takes the palette colour the caller passes in.
    return background;
}

QRect CPeriodicTableCtrl::cellRect(int row, int column) const
{
    // Integer division: for example, a width of 400 over 18 columns gives 22-pixel cells, and the
    // 4 pixels left on the right stay unused.
    const int w = width() / m_table.columns();
    const int h = height() / CPeriodicTable::kRows;
    return QRect(column * w, row * h, w, h);
}

void CPeriodicTableCtrl::SetElementState(int atomicNumber, int state)
{
    m_table.SetElementState(atomicNumber, state);
    update();
}

void CPeriodicTableCtrl::ClearStates()
{
    m_table.ClearStates();
    update();
}

int CPeriodicTableCtrl::SetElementList(const std::vector<std::string> &names)
{
    const int n = m_table.SetElementList(names);
    update();
    return n;
}

void CPeriodicTableCtrl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor background = palette().color(QPalette::Button);
    p.fillRect(rect(), background);
    QFont font(QStringLiteral("Arial"));
    // Seven tenths of the row height, at least 8 pixels; a 30-pixel row gives 21.
    font.setPixelSize(std::max(8, height() / CPeriodicTable::kRows * 7 / 10));
    p.setFont(font);
    p.setPen(Qt::black);
    for (int r = 0; r < CPeriodicTable::kRows; ++r) {
        for (int c = 0; c < m_table.columns(); ++c) {
            const PeriodicCell &cell = m_table.cell(r, c);
            // Cells without a symbol are the gaps in the table and keep the background.
            if (cell.symbol.empty())
                continue;
            const QRect box = cellRect(r, c);
            p.fillRect(box, colorOf(m_table.FillOf(cell), background));
            // Display mode 1 shows atomic numbers; any other mode shows symbols.
            const QString text = m_table.displayMode() == 1 ? QString::number(cell.atomicNumber) : toQString(cell.symbol);
            p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
            p.drawRect(box);
        }
    }
}

void CPeriodicTableCtrl::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    const auto hit = m_table.HitTest(width(), height(), at.x(), at.y());
    if (!hit)
        return;
    if (m_table.variant() == PeriodicVariant::AlloyLibrary) {
        // Here only the left button counts.
        if (event->button() != Qt::LeftButton)
            return;
        const auto outcome = m_table.ClickListCell(hit->row, hit->column);
        if (outcome == CPeriodicTable::ListClick::Ignored)
            return;
        if (outcome == CPeriodicTable::ListClick::TooMany)
            emit listMessage(QString::fromLatin1(
                formatText(kPeriodicTooManyElements, CPeriodicTable::kMaxListElements).c_str()));
        else if (outcome == CPeriodicTable::ListClick::ListEmpty)
            emit listMessage(QString::fromLatin1(kPeriodicNoElementsInList));
        // Sent after a refused click too, with the list as the table now holds it.
        emit elementListChanged(m_table.GetElementList());
        // Widened by one pixel because drawRect's outline reaches one pixel past the cell's right
        // and bottom edges.
        update(cellRect(hit->row, hit->column).adjusted(0, 0, 1, 1));
        return;
    }
    // Stays empty for any other button; the signal goes out only when the table marks the toggle
    // for notice.
    std::optional<CPeriodicTable::Toggle> toggle;
    if (event->button() == Qt::LeftButton)
        toggle = m_table.LeftClick(hit->row, hit->column);
    else if (event->button() == Qt::RightButton)
        toggle = m_table.RightClick(hit->row, hit->column);
    update();
    if (toggle && toggle->notify)
        emit elementToggled(toggle->atomicNumber, toQString(toggle->symbol), toggle->state);
}
