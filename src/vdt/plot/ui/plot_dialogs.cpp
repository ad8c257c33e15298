/*
 * Holds the plot's two modal dialogs and the colour list they use. CColorListBox keeps each item's
 * colour as a number under its own role and shows it as a swatch icon. CResolutionDlg shows the
 * current maxima in keV and counts per second and gives both texts to
 * PlotViewState::ApplyResolution, closing only when that accepts them. CSpectrumPropertiesDlg
 * lists the view's spectra by reading number and colour; Color and Remove change the state by list
 * row, then refresh the plot.
 */
#include "vdt/plot/ui/plot_dialogs.h"

#include "common/text.h"
#include "common/ui/color_ref.h"
#include "common/ui/dialog_buttons.h"
#include "vdt/plot/messages.h"
#include "vdt/plot/plot_view_state.h"
#include "vdt/plot/ui/plot_view.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kColorRole = Qt::UserRole + 1;
} // namespace

QListWidgetItem *CColorListBox::insertColorItem(int row, const QString &text, PlotColor color)
{
    // The swatch follows the font height but is never under 12 pixels a side, plus 2.
    const int side = std::max(12, fontMetrics().height());
    QPixmap swatch(side + 2, side + 2);
    swatch.fill(colorFromRef(color));
    auto *item = new QListWidgetItem(QIcon(swatch), text);
    // The colour is kept as an unsigned number under kColorRole; itemColor reads it back.
    item->setData(kColorRole, static_cast<uint>(color));
    insertItem(row, item);
    return item;
}

PlotColor CColorListBox::itemColor(const QListWidgetItem *item)
{
    // A null item reads as colour 0.
    return item ? static_cast<PlotColor>(item->data(kColorRole).toUInt()) : 0;
}

// --- Resolution ---

CResolutionDlg::CResolutionDlg(PlotViewState &state, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_state(state), m_x(new QLineEdit(this)), m_y(new QLineEdit(this))
{
    (void)prompter;   // the state shows the refusals through the plot's prompter
    setWindowTitle(QStringLiteral("Resolution"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Max X Limit"), m_x);
    form->addRow(QStringLiteral("Max Y Limit"), m_y);
    auto *buttons = okCancelButtons(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The limits are shown in display units. For example, if UnitsPerKeV returned 1000, an m_nXMax
    // of 20000 would show as 20.00.
    m_x->setText(QString::fromStdString(
        formatText("%.2f", static_cast<double>(state.m_nXMax) / state.UnitsPerKeV())));
    m_y->setText(QString::fromStdString(
        formatText("%.2f", static_cast<double>(state.m_nYMax) / state.UnitsPerCps())));
}

void CResolutionDlg::accept()
{
    // Both texts go to the state unparsed; on refusal the dialog stays open with the user's text.
    if (m_state.ApplyResolution(m_x->text().toStdString(), m_y->text().toStdString()))
        QDialog::accept();
}

// --- Spectrum Properties ---

CSpectrumPropertiesDlg::CSpectrumPropertiesDlg(CPlotView &view, Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_view(view), m_prompter(prompter), m_list(new CColorListBox(this)),
      m_count(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Spectrum Properties"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *color = new QPushButton(QStringLiteral("Color"), this);
    auto *remove = new QPushButton(QStringLiteral("Remove"), this);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(color, &QPushButton::clicked, this, &CSpectrumPropertiesDlg::OnColor);
    connect(remove, &QPushButton::clicked, this, &CSpectrumPropertiesDlg::OnRemove);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("Spectra Count"), this));
    countRow->addWidget(m_count);
    countRow->addStretch();
    auto *side = new QVBoxLayout;
    side->addWidget(color);
    side->addWidget(remove);
    side->addStretch();
    side->addWidget(ok);
    auto *main = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Plot Color, Reading No"), this));
    left->addWidget(m_list);
    left->addLayout(countRow);
    main->addLayout(left);
    main->addLayout(side);
    setLayout(main);
    fill();
}

QString CSpectrumPropertiesDlg::countText() const
{
    return m_count->text();
}

void CSpectrumPropertiesDlg::fill()
{
    m_list->clear();
    const CPlotDoc *doc = m_view.GetDocument();
    int count = 0;
    if (doc) {
        // Null entries get no row.
        for (const auto &s : doc->m_spectra) {
            if (!s)
                continue;
            m_list->insertColorItem(m_list->count(),
                                    QString::fromStdString(formatText(msg::kPropertiesItem, static_cast<int>(s->m_nReading))),
                                    s->m_color);
        }
        count = static_cast<int>(doc->m_spectra.size());
    }
    m_count->setText(QString::fromStdString(formatText(msg::kSpectraCount, count)));
}

void CSpectrumPropertiesDlg::OnColor()
{
    if (!m_view.chooseColor)
        return;
    // The colour chooser opens at colour 0, since the selected rows may differ in colour.
    const auto chosen = m_view.chooseColor(0);
    if (!chosen)
        return;
    std::vector<int> rows;
    for (QListWidgetItem *item : m_list->selectedItems())
        rows.push_back(m_list->row(item));
    // The rows are handled from the highest down.
    std::sort(rows.rbegin(), rows.rend());
    for (int row : rows) {
        // Only the low 24 bits are kept; for example, 0x12FF8000 becomes 0xFF8000.
        m_view.state().SetSpectrumColor(static_cast<std::size_t>(row), *chosen & 0xFFFFFF);
        const QString text = m_list->item(row)->text();
        // The item is replaced in place: taken out, deleted, and reinserted at the same row with
        // its text and the new swatch.
        delete m_list->takeItem(row);
        m_list->insertColorItem(row, text, *chosen & 0xFFFFFF);
    }
    m_view.refresh();
}

void CSpectrumPropertiesDlg::OnRemove()
{
    std::vector<std::size_t> rows;
    for (QListWidgetItem *item : m_list->selectedItems())
        rows.push_back(static_cast<std::size_t>(m_list->row(item)));
    // The rows go to the state in selection order; the list is then rebuilt from the document, not
    // edited.
    m_view.state().RemoveSpectra(rows);
    fill();
    m_view.refresh();
}
