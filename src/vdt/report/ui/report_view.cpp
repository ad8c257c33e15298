#include "vdt/report/ui/report_view.h"

#include "common/profile.h"
#include "common/ui/qt_text.h"
#include "vdt/framework/command_ids.h"
#include "vdt/report/ui/list_helpers.h"
#include "vdt/report/ui/report_cell_delegate.h"
#include "vdt/report/ui/report_table_model.h"

#include "vdt/report/report_commands.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>
#include <string>
#include <vector>

namespace {
// Events are let through at most this often while a file loads or saves.
qint64 g_pumpIntervalMs = 50;
} // namespace

CReportView::CReportView(CReportDoc &document, Profile &profile, QWidget *parent)
    : QTableView(parent), m_document(document), m_profile(profile), m_model(new ReportTableModel(m_list, this))
{
    setHorizontalHeader(new CReportHeaderCtrl(this));
    setItemDelegate(new ReportCellDelegate(this));
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView *header = horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setDefaultSectionSize(50);
    connect(header, &QHeaderView::sectionClicked, this, &CReportView::OnColumnClick);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this, header](const QPoint &pos) {
        const int column = header->logicalIndexAt(pos);
        if (column < 0)
            return;
        m_headerColumn = column;
        emit headerContextMenuRequested(column, header->mapToGlobal(pos));
    });

    // The editor of user-field cells: hidden until a double click opens it over a cell.
    m_edit = new CInPlaceEdit(viewport());
    m_edit->setObjectName(QStringLiteral("cellEditor"));
    m_edit->setFont(font());
    connect(m_edit, &CInPlaceEdit::editEnded, this, &CReportView::OnInplaceEditEnd);
    // Scrolling takes the focus back to the list, which ends an open edit first.
    for (QScrollBar *bar : {horizontalScrollBar(), verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (m_edit->isVisible() && !hasFocus())
                setFocus();
        });

    connect(m_model, &ReportTableModel::rowsLost, this, [this] { m_document.ReportFileChanged(); });

    // The rows dropped before a reload take the model through a reset, which would give
    // every column its default width and place again.
    connect(m_model, &ReportTableModel::rowsAboutToBeDropped, this,
            [this] { m_headerState = horizontalHeader()->saveState(); });
    connect(m_model, &ReportTableModel::rowsDropped, this, [this] {
        horizontalHeader()->restoreState(m_headerState);
        m_headerState.clear();
    });
    m_list.setObserver(m_model);
    m_document.SetReportList(&m_list);
    m_sincePump.start();
}

CReportView::~CReportView()
{
    m_list.setObserver(nullptr);
    m_document.SetReportList(nullptr);
}

void CReportView::OnInitialUpdate(const FileWorkHooks &hooks)
{
    m_list.InsertColumns(m_document.GetResultNames());
    ApplyColumnOrder();

    FileWorkHooks load = hooks;
    load.pump = [this, hooks] {
        if (hooks.pump)
            hooks.pump();
        else
            PumpMessages();
    };
    m_document.LoadReadings(load, rowsShownAtOnce());
    if (hooks.cancelled && hooks.cancelled())
        return;
    m_model->syncAppendedRows();
    AutoSizeColumns();
    LoadPaintColors();
}

int CReportView::rowsShownAtOnce() const
{
    const int rowHeight = std::max(verticalHeader()->defaultSectionSize(), 1);
    return viewport()->height() / rowHeight + 1;
}

void CReportView::PumpMessages()
{
    if (m_sincePump.elapsed() < g_pumpIntervalMs)
        return;
    m_model->syncAppendedRows();
    QCoreApplication::processEvents();
    m_sincePump.start();
}

void CReportView::setPumpInterval(int ms)
{
    g_pumpIntervalMs = ms;
}

void CReportView::AutoSizeColumns()
{
    // Each column fits the widest text of all its rows and its header; the last one does
    // not fill the window (the list control's fill was undone at once anyway). Measuring
    // every cell would lay out a quarter of a million texts for a large file: the few
    // longest texts of a column are measured instead, which in this font is the widest.
    const QFontMetrics metrics(font());
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
    QHeaderView *header = horizontalHeader();
    const auto longest = m_list.LongestCellTexts();
    for (std::size_t c = 0; c < longest.size(); ++c) {
        const int section = static_cast<int>(c);
        int width = header->sectionSizeHint(section);
        const auto &texts = longest[c];
        for (auto text = texts.begin(); text != texts.end(); ++text) {
            // A column's longest texts are often one text several times over.
            if (std::any_of(texts.begin(), text, [&](const std::string *earlier) { return *earlier == **text; }))
                continue;
            width = std::max(width, metrics.horizontalAdvance(toQString(**text)) + margin);
        }
        header->resizeSection(section, width);
    }
    LayOutScrollBarsNow();
}

void CReportView::LayOutScrollBarsNow()
{
    // The view would take its new rows and column widths into its scroll bars only after
    // the next paint, and show or hide a bar yet a turn later: the window would first be
    // painted without the bar its rows need and the rows move under it a moment after.
    executeDelayedItemsLayout();
    QEvent layout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(this, &layout);
}

void CReportView::ApplyColumnOrder()
{
    const auto order = m_list.StoredColumnOrder(m_profile);
    if (!order)
        return;
    QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < static_cast<int>(order->size()); ++visual) {
        const int logical = (*order)[static_cast<std::size_t>(visual)];
        header->moveSection(header->visualIndex(logical), visual);
    }
}

void CReportView::LoadPaintColors()
{
    m_list.LoadPaintColors(m_profile);
    viewport()->update();
}

std::vector<std::int32_t> CReportView::columnOrder() const
{
    std::vector<std::int32_t> order;
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual)
        order.push_back(header->logicalIndex(visual));
    return order;
}

std::vector<int> CReportView::selectedPositions() const
{
    std::vector<int> positions;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        positions.push_back(index.row());
    std::sort(positions.begin(), positions.end());
    return positions;
}

void CReportView::OnColumnClick(int column)
{
    if (column < 0 || column >= static_cast<int>(m_list.columnCount()))
        return;
    // A row whose file changed has no text to sort by: the rows stay as they are.
    if (!m_list.BuildAllRows()) {
        m_document.ReportFileChanged();
        return;
    }
    bool ascending = true;
    m_model->reorderRows([&] { ascending = m_list.OnColumnClick(column); });
    static_cast<CReportHeaderCtrl *>(horizontalHeader())->SetSortImage(column, ascending);
}

FileWorkHooks CReportView::reloadHooks(const FileWorkHooks &hooks)
{
    // The command came from the event loop just now: the first pump can wait its turn.
    m_sincePump.start();
    FileWorkHooks load = hooks;
    if (!load.pump)
        load.pump = [this] { PumpMessages(); };
    return load;
}

void CReportView::ReloadRows(const FileWorkHooks &hooks)
{
    ::ReloadRows(m_list, m_document, reloadHooks(hooks));
    if (hooks.cancelled && hooks.cancelled())
        return;
    RowsReloaded();
}

void CReportView::CustomizeColumns(const CStringArrayEx &shown, const CStringArrayEx &hidden,
                                   const FileWorkHooks &hooks)
{
    CustomizeReport(m_list, m_document, shown, hidden, reloadHooks(hooks));
    if (hooks.cancelled && hooks.cancelled())
        return;
    RowsReloaded();
}

void CReportView::RowsReloaded()
{
    m_model->syncAppendedRows();
    AutoSizeColumns();
}

bool CReportView::IsEditableCell(const QPoint &point) const
{
    const QModelIndex index = indexAt(point);
    return index.isValid() && ::IsEditableCell(m_list, index.row(), index.column());
}

void CReportView::BeginCellEdit(const QPoint &point)
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return;
    m_edit->SetCell(index.row(), index.column());
    m_edit->setGeometry(visualRect(index));
    m_edit->show();
    m_edit->setText(toQString(m_list.cellText(index.row(), index.column())));
    m_edit->setFocus(Qt::OtherFocusReason);
}

void CReportView::OnInplaceEditEnd(const INPLACE_EDIT_INFO &info)
{
    if (!EndCellEdit(m_list, m_document, info.item, info.subItem, fromQString(info.newText), fromQString(info.oldText)))
        return;
    m_model->cellChanged(info.item, info.subItem);
    emit cellEdited();
}

void CReportView::contextMenuEvent(QContextMenuEvent *event)
{
    const bool overRow = indexAt(event->pos()).isValid();
    emit listContextMenuRequested(event->globalPos(), overRow);
}

void CReportView::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClickedAt(event->position().toPoint());
}

void CReportView::addCommand(int id, CommandRun run, CommandUpdate update)
{
    m_commands[id] = {std::move(run), std::move(update)};
}

bool CReportView::updateCommand(int id, CommandState &state)
{
    const auto it = m_commands.find(id);
    if (it == m_commands.end())
        return false;
    if (it->second.update)
        it->second.update(state);
    return true;
}

bool CReportView::runCommand(int id)
{
    const auto it = m_commands.find(id);
    if (it == m_commands.end())
        return false;
    if (it->second.run)
        it->second.run();
    return true;
}
