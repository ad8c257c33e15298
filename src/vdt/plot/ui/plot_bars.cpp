/*
 * Builds the contents of the four plot docking bars and the CPlotBars object that joins plot
 * windows to them. CPlotBars creates each content widget and, in attach, hands each one to the
 * frame's dock in a fixed order; other members reach a dock through that order (index 1 Cursor
 * Information, 2 X-ray lines, 3 tabular spectra). Plot windows report through the PlotReadout
 * overrides. Pane texts and show requests are stored even when no label or dock is attached. Row
 * selections in the X-ray list travel by the lineSelected signal to routeXrayLine, which hands the
 * record to a plot window of the workspace. Between beginPointerGesture and endPointerGesture, a
 * request to show the docked Cursor Information bar is held back.
 */
#include "vdt/plot/ui/plot_bars.h"

#include "common/text.h"
#include "common/ui/qt_text.h"
#include "vdt/plot/ui/plot_view.h"

#include <QDockWidget>
#include <QFrame>
#include <QHeaderView>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// --- Cursor Information ---

namespace {
// The bar's sizes and rows as they were drawn for 96 dots per inch and a 10-point Arial
// font, whose line is about 15 pixels high there; a taller font scales them all.
constexpr int kDesignWidth = 128;
// The first three lines end at 60 (top 40, row height 20), and the separator sits at 62, so 70
// shows the cursor lines only.
constexpr int kCursorLinesHeight = 70;
// The last line starts at 130 and is 20 high, so 155 holds every line with a small margin below.
constexpr int kAllLinesHeight = 155;
constexpr int kDesignRowWidth = 200;
constexpr int kDesignRowHeight = 20;
constexpr double kDesignFontHeight = 15.0;
} // namespace

CCursorInfoBar::CCursorInfoBar(QWidget *parent) : QWidget(parent)
{
    // The first three lines are cursor read-outs. The separator goes at 62, and the four X-ray
    // lines start at 70.
    static constexpr const char *kInitial[7] = {"Left   = ", "Right = ", "Peak = ", "Ka = ", "Kb = ", "La = ", "Lb = "};
    static constexpr int kTop[7] = {0, 20, 40, 70, 90, 110, 130};
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    m_scale = std::max(1.0, QFontMetricsF(font, this).height() / kDesignFontHeight);
    for (int i = 0; i < 7; ++i) {
        m_lines[i] = new QLabel(QString::fromLatin1(kInitial[i]), this);
        m_lines[i]->setFont(font);
        m_lines[i]->setGeometry(0, scaled(kTop[i]), scaled(kDesignRowWidth), scaled(kDesignRowHeight));
        m_lines[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    // The separator is 1100 pixels wide and 2 high, and neither is scaled; only its top follows
    // the font.
    separator->setGeometry(0, scaled(62), 1100, 2);
    // The bar can shrink to the three cursor lines but no further.
    setMinimumSize(scaled(kDesignWidth), scaled(kCursorLinesHeight));
}

int CCursorInfoBar::scaled(int designPixels) const
{
    // Rounding up keeps a scaled size from falling below design size times scale.
    return static_cast<int>(std::ceil(designPixels * m_scale));
}

QSize CCursorInfoBar::sizeHint() const
{
    // The preferred size holds all seven lines. fitFloating subtracts it from the dock's hint to
    // find the frame.
    return {scaled(kDesignWidth), scaled(kAllLinesHeight)};
}

void CCursorInfoBar::setLine(int line, const QString &text)
{
    // Line numbers outside 0 to 6 are ignored.
    if (line >= 0 && line < 7)
        m_lines[line]->setText(text);
}

void CCursorInfoBar::fitFloating(int designHeight)
{
    // Fitting applies only while the bar's parent is a floating dock; a docked bar is sized by the
    // frame.
    auto *dock = qobject_cast<QDockWidget *>(parentWidget());
    if (!dock || !dock->isFloating())
        return;
    // The floating window is the bar plus whatever frame the dock adds around it.
    const QSize frame = dock->sizeHint() - sizeHint();
    // For example, if the dock hints 140 × 190 and the bar 128 × 155, the frame is 12 × 35, and
    // Fit to Cursor Information gives 128 × 70 + 12 × 35 = 140 × 105.
    const QSize wanted(scaled(kDesignWidth), scaled(designHeight));
    // The window keeps its top-left corner. A negative frame difference is taken as zero, so the
    // window is never smaller than the bar it is to hold.
    dock->setGeometry(QRect(dock->geometry().topLeft(), wanted + frame.expandedTo(QSize(0, 0))));
}

void CCursorInfoBar::OnFitCursor()
{
    fitFloating(kCursorLinesHeight);
}

void CCursorInfoBar::OnFitAll()
{
    fitFloating(kAllLinesHeight);
}

void CCursorInfoBar::contextMenuEvent(QContextMenuEvent *event)
{
    auto *dock = qobject_cast<QDockWidget *>(parentWidget());
    // A docked bar shows no menu.
    if (!dock || !dock->isFloating())
        return;
    QMenu menu(QStringLiteral("DisplayBar"), this);
    menu.addAction(QStringLiteral("Fit to Cursor Information"), this, &CCursorInfoBar::OnFitCursor);
    menu.addAction(QStringLiteral("Fit to All Information"), this, &CCursorInfoBar::OnFitAll);
    // exec blocks until the user picks an entry or closes the menu.
    menu.exec(event->globalPos());
}

QString CCursorInfoBar::line(int line) const
{
    // An out-of-range line reads as an empty string.
    return line >= 0 && line < 7 ? m_lines[line]->text() : QString();
}

// --- Elements Composition ---

CResultBar::CResultBar(QWidget *parent) : QWidget(parent), m_list(new QTreeWidget(this))
{
    // The list fills the bar edge to edge with a plain, unindented row list.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QStringLiteral("Element"), QStringLiteral("Result"), QStringLiteral("Error")});
    m_list->setColumnWidth(0, 60);
    m_list->setColumnWidth(1, 70);
    m_list->setColumnWidth(2, 60);
}

// --- Tabular Spectra View ---

void CSpectrumDataModel::setSpectrum(std::shared_ptr<const PLOT_SPECTRUM> spectrum)
{
    // A full reset makes attached views drop every row and re-read rowCount. The shared pointer
    // keeps the spectrum alive for as long as the table shows it.
    beginResetModel();
    m_spectrum = std::move(spectrum);
    endResetModel();
}

int CSpectrumDataModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_spectrum)
        return 0;
    // The row count follows the spectrum's channel count, not its stored values, and a negative
    // count gives no rows. data covers rows that have no stored value.
    return std::max(0, m_spectrum->m_nChannels);
}

int CSpectrumDataModel::columnCount(const QModelIndex &parent) const
{
    // The model is flat: no index has children.
    return parent.isValid() ? 0 : 2;
}

QVariant CSpectrumDataModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !m_spectrum || !index.isValid())
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    if (index.column() == 0)
        return QString::number(index.row());
    // A channel beyond the stored values reads -1111.0, as the list has always shown it.
    const double v = row < m_spectrum->values.size() ? m_spectrum->values[row] : -1111.0;
    // "%f" prints six decimals.
    return QString::fromStdString(formatText("%f", v));
}

QVariant CSpectrumDataModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    // Every horizontal section other than 0 is labelled "Counts".
    return section == 0 ? QStringLiteral("Channel") : QStringLiteral("Counts");
}

CSpectrumDataBar::CSpectrumDataBar(QWidget *parent)
    : QWidget(parent), m_model(new CSpectrumDataModel(this)), m_table(new QTableView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    m_table->setModel(m_model);
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setColumnWidth(0, 60);
    m_table->setColumnWidth(1, 60);
    // A fixed row height of 18 keeps long spectra compact.
    m_table->verticalHeader()->setDefaultSectionSize(18);
}

// --- XRay Lines ---

namespace {
constexpr int kRecordRole = Qt::UserRole + 1;

// Sorts energies as numbers (a missing line, -1.0, before every real one) and symbols as
// byte strings.
class XRayLineItem : public QTreeWidgetItem {
public:
    // An energy of exactly -1.0 leaves its cell empty, but the cell is still right-aligned, so a
    // value set later lines up.
    explicit XRayLineItem(const XRayLineRecord &r) : m_record(r)
    {
        setText(0, QString::fromStdString(r.symbol));
        for (int k = 0; k < 4; ++k) {
            if (r.energy[k] != -1.0f)
                setText(k + 1, QString::fromStdString(formatText("%.2f", static_cast<double>(r.energy[k]))));
            setTextAlignment(k + 1, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const auto *o = dynamic_cast<const XRayLineItem *>(&other);
        // An item of another type falls back to Qt's text comparison.
        if (!o)
            return QTreeWidgetItem::operator<(other);
        // An item not yet in a tree sorts by column 0.
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return xrayLineLess(m_record, o->m_record, column, true);
    }
    const XRayLineRecord &record() const { return m_record; }

private:
    XRayLineRecord m_record;
};
} // namespace

CXRayLineBar::CXRayLineBar(QWidget *parent) : QWidget(parent), m_list(new QTreeWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    m_list->setRootIsDecorated(false);
    // Only one row is selected at a time, so lineSelected always names a single line.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QStringLiteral("Element"), QStringLiteral("Ka"), QStringLiteral("Kb"),
                             QStringLiteral("La"), QStringLiteral("Lb")});
    m_list->setColumnWidth(0, 60);
    for (int c = 1; c <= 4; ++c) {
        m_list->setColumnWidth(c, 40);
        m_list->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    // One item per record, in the order buildXRayLineList returns them.
    for (const XRayLineRecord &r : buildXRayLineList())
        m_list->addTopLevelItem(new XRayLineItem(r));
    // Fitting to the contents, after filling, replaces the fixed widths set above.
    for (int c = 0; c <= 4; ++c)
        m_list->resizeColumnToContents(c);
    // A click on a header sorts by that column ascending; the same column again reverses.
    // The direction is the bar's own: the header turns its indicator round by itself
    // before it reports the click. The arrow shows once a column is sorted.
    m_list->header()->setSectionsClickable(true);
    // No arrow shows until the user has sorted once.
    m_list->header()->setSortIndicatorShown(false);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Trace: the column starts at -1 and ascending is false. A click on column 2 gives
        // ascending; a second click on 2 gives descending; a click on 3 gives ascending again.
        m_sortAscending = column != m_sortColumn || !m_sortAscending;
        m_sortColumn = column;
        const Qt::SortOrder order = m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
        // Sorting moves the items, so row numbers from here on are positions in the sorted list;
        // record reads the same positions.
        m_list->sortItems(column, order);
        m_list->header()->setSortIndicator(column, order);
        m_list->header()->setSortIndicatorShown(true);
    });
    // A null current item (after clearSelection) emits nothing. The row is the item's present
    // position.
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (current)
            emit lineSelected(m_list->indexOfTopLevelItem(current));
    });
}

void CXRayLineBar::SelectElement(const std::string &symbol)
{
    const QString wanted = QString::fromStdString(symbol);
    // Only the first row whose column 0 matches exactly is taken.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        if (item->text(0) != wanted)
            continue;
        // The selection reaches the active plot as one made in the list does: a click in
        // the plot labels the element nearest to it.
        // A row that was current already is selected anew all the same.
        const bool wasCurrent = m_list->currentItem() == item;
        // Clearing first leaves this row as the only selected one.
        m_list->clearSelection();
        m_list->setCurrentItem(item);
        item->setSelected(true);
        m_list->scrollToItem(item);
        if (wasCurrent)
            emit lineSelected(i);
        return;
    }
}

void CXRayLineBar::clearSelection()
{
    // With no current item, a later SelectElement of the same row changes the current item and
    // emits through the signal.
    m_list->clearSelection();
    m_list->setCurrentItem(nullptr);
}

XRayLineRecord CXRayLineBar::record(int row) const
{
    // An out-of-range row gives a null item and so a default-constructed record.
    const auto *item = dynamic_cast<const XRayLineItem *>(m_list->topLevelItem(row));
    return item ? item->record() : XRayLineRecord{};
}

// --- the link between the plots and the frame ---

CPlotBars::CPlotBars(QObject *parent)
    : QObject(parent), m_cursorInfo(new CCursorInfoBar), m_result(new CResultBar),
      m_spectrumData(new CSpectrumDataBar), m_xrayLines(new CXRayLineBar)
{
    // Panes 1 to 4 start with the line names; pane 5 starts empty.
    static constexpr const char *kPaneNames[4] = {"Ka", "Kb", "La", "Lb"};
    for (int i = 0; i < 4; ++i)
        m_paneTexts[i] = QString::fromLatin1(kPaneNames[i]);
    connect(m_xrayLines.data(), &CXRayLineBar::lineSelected, this, &CPlotBars::routeXrayLine);
}

// A QPointer reads null once its dock has deleted the content, so nothing is deleted twice.
CPlotBars::~CPlotBars()
{
    // Contents not handed to a docking bar are still ours.
    for (QWidget *w : {static_cast<QWidget *>(m_cursorInfo.data()), static_cast<QWidget *>(m_result.data()),
                       static_cast<QWidget *>(m_spectrumData.data()), static_cast<QWidget *>(m_xrayLines.data())})
        if (w && !w->parent())
            delete w;
}

void CPlotBars::attach(QDockWidget *result, QDockWidget *cursorInfo, QDockWidget *xrayLines,
                       QDockWidget *spectrumData, const std::array<QLabel *, 5> &panes)
{
    // The order here matches the parameter order and fixes the m_docks indices that the other
    // members use.
    QWidget *contents[4] = {m_result.data(), m_cursorInfo.data(), m_xrayLines.data(), m_spectrumData.data()};
    QDockWidget *docks[4] = {result, cursorInfo, xrayLines, spectrumData};
    for (int i = 0; i < 4; ++i) {
        m_docks[i] = docks[i];
        // A content given no dock stays unparented, and the destructor deletes it.
        if (docks[i])
            docks[i]->setWidget(contents[i]);
    }
    for (int i = 0; i < 5; ++i) {
        m_panes[i] = panes[i];
        // Texts set before attach are shown at once, so no earlier setStatusPane is lost.
        if (panes[i])
            panes[i]->setText(m_paneTexts[i]);
    }
}

bool CPlotBars::dockVisible(const QDockWidget *dock, const QWidget *content)
{
    if (dock)
        return !dock->isHidden();
    return content && !content->isHidden() && content->parent();
}

QString CPlotBars::statusPaneText(int pane) const
{
    // Panes are numbered 1 to 5 but stored at 0 to 4.
    return pane >= 1 && pane <= 5 ? m_paneTexts[pane - 1] : QString();
}

void CPlotBars::setStatusPane(int pane, const std::string &text)
{
    if (pane < 1 || pane > 5)
        return;
    // The text is stored even when no label is attached, so statusPaneText still reads it.
    m_paneTexts[pane - 1] = toQString(text);
    if (m_panes[pane - 1])
        m_panes[pane - 1]->setText(m_paneTexts[pane - 1]);
}

void CPlotBars::setCursorInfo(int line, const std::string &text)
{
    // The bar's pointer reads null once its dock has deleted it.
    if (m_cursorInfo)
        m_cursorInfo->setLine(line, toQString(text));
}

bool CPlotBars::cursorInfoVisible() const
{
    // With a dock, a show waiting for the button's release already counts as visible. Without one,
    // the last request is reported.
    return m_docks[1] ? (!m_docks[1]->isHidden() || m_cursorShowPending) : m_cursorShown;
}

void CPlotBars::showCursorInfo(bool show)
{
    // Every call cancels a waiting show, so a hide during a gesture wins over an earlier show.
    m_cursorShown = show;
    m_cursorShowPending = false;
    if (!m_docks[1])
        return;
    // A docked bar takes its room from the workspace when it shows. While a button is
    // held over a plot that would move the plot under the pointer and spoil a drag, so
    // the bar shows when the button is released.
    if (show && m_pointerHeld && !m_docks[1]->isFloating() && m_docks[1]->isHidden()) {
        m_cursorShowPending = true;
        return;
    }
    // A request while no button is held, or to hide, applies at once.
    m_docks[1]->setVisible(show);
}

void CPlotBars::beginPointerGesture()
{
    m_pointerHeld = true;
}

void CPlotBars::endPointerGesture(bool showPending)
{
    m_pointerHeld = false;
    // showPending false (focus lost) drops the waiting show, and the bar stays hidden.
    const bool show = m_cursorShowPending && showPending;
    m_cursorShowPending = false;
    if (show && m_docks[1])
        m_docks[1]->show();
}

bool CPlotBars::isCursorInfoWindow(const QWidget *window) const
{
    // A docked bar is never a window of its own, so only the floating dock's top-level window
    // matches.
    return window && m_docks[1] && m_docks[1]->isFloating() && m_docks[1]->window() == window;
}

void CPlotBars::selectElement(const std::string &symbol)
{
    if (m_xrayLines)
        m_xrayLines->SelectElement(symbol);
}

bool CPlotBars::xrayBarVisible() const
{
    // Without a dock the X-ray bar counts as hidden.
    return m_docks[2] && !m_docks[2]->isHidden();
}

void CPlotBars::FillSpectrumDataBar(std::shared_ptr<const PLOT_SPECTRUM> first)
{
    if (!m_spectrumData)
        return;
    // Updates are held off during the reset and turned back on afterwards, so the table repaints
    // from the new model.
    m_spectrumData->table()->setUpdatesEnabled(false);
    m_spectrumData->model()->setSpectrum(std::move(first));
    m_spectrumData->table()->setUpdatesEnabled(true);
}

bool CPlotBars::spectrumDataBarVisible() const
{
    // Without a dock, the last requested state is reported, as for the cursor bar.
    return m_docks[3] ? !m_docks[3]->isHidden() : m_dataShown;
}

void CPlotBars::showSpectrumDataBar(bool show)
{
    m_dataShown = show;
    if (m_docks[3])
        m_docks[3]->setVisible(show);
}

void CPlotBars::routeXrayLine(int row)
{
    // Without a workspace, or once the list is gone, the selection goes nowhere.
    if (!m_workspace || !m_xrayLines)
        return;
    const XRayLineRecord record = m_xrayLines->record(row);
    // The active window must hold a plot; any other widget in it passes the line on to the loop
    // below.
    if (QMdiSubWindow *active = m_workspace->activeSubWindow())
        if (auto *plot = qobject_cast<CPlotView *>(active->widget())) {
            plot->OnXrayLineSelected(record);
            return;
        }
    // The first plot in subWindowList order is activated and takes the line; the loop stops there.
    for (QMdiSubWindow *sub : m_workspace->subWindowList())
        if (auto *plot = qobject_cast<CPlotView *>(sub->widget())) {
            m_workspace->setActiveSubWindow(sub);
            plot->OnXrayLineSelected(record);
            return;
        }
}

void CPlotBars::spectraChoiceChanged(int choice)
{
    // The choice is stored before anything else, so plots created later take it even when there is
    // no workspace.
    m_activeSpectra = choice;
    if (!m_workspace)
        return;
    for (QMdiSubWindow *sub : m_workspace->subWindowList())
        if (auto *plot = qobject_cast<CPlotView *>(sub->widget())) {
            plot->OnActiveSpectraChanged(choice);
            return;
        }
}
