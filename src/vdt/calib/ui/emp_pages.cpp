/*
 * Pages of the empirical calibration dialog. The Elements page wraps a CEmpElementsModel: each
 * widget signal calls a model handler, refreshFromModel copies the model's mode lists, source
 * choice and enablement and Compton names back into the widgets, and changed() reports an edit.
 * Querying the calfile reads over the serial port with a progress bar and event pumping.
 * CEmpListPage, the base of the ROI and Equations pages, shows one row per entry of the document's
 * current element list. It asks the subclass for each cell's text and for the verdict on an edit,
 * and redraws the row after every edit. The Equations page adds a source icon per row that changes
 * on clicks in column 0.
 */
#include "vdt/calib/ui/emp_pages.h"

#include "common/ui/periodic_table_ctrl.h"
#include "common/ui/qt_text.h"
#include "link/serial_port.h"
#include "vdt/calib/emp_list_edits.h"
#include "vdt/calib/empirical_doc.h"
#include "vdt/calib/ui/choice_combo.h"
#include "vdt/report/ui/list_helpers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Compton lines are listed in this colour (red 0x28, green 0x28, blue 0xC2).
const QColor kComptonColour(0x28, 0x28, 0xC2);
constexpr int kComptonColumnWidth = 100;
constexpr int kIconWidth = 24;
// Indexed by source choice, so kSourceCd to kSourceAm must run over 0, 1 and 2 in this order for
// the loops below.
constexpr const char *kSourceLabels[] = {"Cd", "Fe", "Am"};

// The three source icons of the Equations page, in the order FE55, CD109, AM241.
QIcon sourceIcon(int index)
{
    // index must be below kEquationSourceIcons; the colour and the text pair up by index.
    static const QColor colours[kEquationSourceIcons] = {QColor(163, 159, 217), QColor(165, 221, 155),
                                                         QColor(255, 128, 64)};
    static const char *const texts[kEquationSourceIcons] = {"Fe", "Cd", "Am"};
    QPixmap pixmap(kIconWidth, 16);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setBrush(colours[index]);
    p.setPen(Qt::black);
    // Drawn half a pixel in from the edges, so the one-pixel outline falls on whole pixels inside
    // the 24 × 16 icon.
    p.drawRoundedRect(QRectF(0.5, 0.5, kIconWidth - 1, 15), 3, 3);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromLatin1(texts[index]));
    p.end();
    return QIcon(pixmap);
}

// An out-of-range row, or any flag value other than 1, counts as not Compton.
bool isCompton(const CEmpiricalDoc &document, int row)
{
    const auto &entries = document.m_ElementList.current();
    return row >= 0 && row < static_cast<int>(entries.size()) && entries[std::size_t(row)].compton == 1;
}

} // namespace

// --- Elements ---

CEmpElementsPage::CEmpElementsPage(CEmpiricalDoc &document, CSerialPort &port, Prompter &prompter, QWidget *parent)
    : CEmpPage(parent), m_Document(document), m_Port(port), m_Prompter(prompter)
{
    setObjectName(QStringLiteral("CEmpElementsPage"));
    m_pTable = new CPeriodicTableCtrl(PeriodicVariant::Empirical, this);
    m_pTable->setObjectName(QStringLiteral("periodicTable"));
    // Cells about as high as the symbols need: the control sizes its font by the cell height.
    m_pTable->setMinimumWidth(500);
    m_pTable->setFixedHeight(207);
    // The model works on the table control's own data, so it is created after the control.
    m_Model = std::make_unique<CEmpElementsModel>(document, m_pTable->table(), prompter);

    m_pQuery = new QPushButton(QStringLiteral("Query Calfile"), this);
    m_pQuery->setObjectName(QStringLiteral("queryCalfile"));
    m_pModes = new QComboBox(this);
    m_pModes->setObjectName(QStringLiteral("mode"));
    m_pBaseModes = new QComboBox(this);
    m_pBaseModes->setObjectName(QStringLiteral("baseMode"));
    m_pBaseModes->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto *sources = new QGroupBox(QStringLiteral("Sources"), this);
    auto *sourceLayout = new QHBoxLayout(sources);
    m_pSources = new QButtonGroup(this);
    // Each button's id is its choice, which refreshFromModel and sourceButton use to find it.
    for (int choice = kSourceCd; choice <= kSourceAm; ++choice) {
        auto *button = new QRadioButton(QString::fromLatin1(kSourceLabels[choice]), sources);
        button->setObjectName(QStringLiteral("source%1").arg(QString::fromLatin1(kSourceLabels[choice])));
        m_pSources->addButton(button, choice);
        sourceLayout->addWidget(button);
    }

    // Starts with no rows and one column. The fixed width leaves 24 pixels beyond the column.
    m_pComptons = new QTableWidget(0, 1, this);
    m_pComptons->setObjectName(QStringLiteral("comptons"));
    m_pComptons->setHorizontalHeaderLabels({QStringLiteral("Comptons")});
    m_pComptons->setColumnWidth(0, kComptonColumnWidth);
    m_pComptons->verticalHeader()->hide();
    m_pComptons->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pComptons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pComptons->setFixedWidth(kComptonColumnWidth + 24);

    m_pShowAll = new QCheckBox(QStringLiteral("Show All Sources"), this);
    m_pShowAll->setObjectName(QStringLiteral("showAllSources"));
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QStringLiteral("progress"));
    m_pProgress->setTextVisible(true);
    m_pProgress->setValue(0);

    auto *choices = new QGridLayout;
    choices->addWidget(m_pQuery, 0, 0);
    choices->addWidget(new QLabel(QStringLiteral("Mode"), this), 0, 1);
    choices->addWidget(m_pModes, 0, 2);
    choices->addWidget(new QLabel(QStringLiteral("Base Mode"), this), 1, 1);
    choices->addWidget(m_pBaseModes, 1, 2);
    choices->addWidget(sources, 0, 3, 2, 1);
    choices->setColumnStretch(4, 1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_pTable, 1, Qt::AlignTop);
    middle->addWidget(m_pComptons);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_pShowAll);
    bottom->addWidget(m_pProgress, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);

    connect(m_pQuery, &QPushButton::clicked, this, &CEmpElementsPage::OnQueryCalfile);
    // activated fires only on a user's choice, not on fillCombo's setCurrentIndex. A base-mode or
    // source change refreshes every widget from the model; a mode change only informs the model.
    connect(m_pBaseModes, &QComboBox::activated, this, [this](int index) {
        m_Model->OnBaseModeChange(index);
        refreshFromModel();
        changed();
    });
    connect(m_pModes, &QComboBox::activated, this, [this](int index) {
        m_Model->OnModeChange(index);
        changed();
    });
    connect(m_pSources, &QButtonGroup::idClicked, this, [this](int choice) {
        m_Model->OnSourceChange(choice);
        refreshFromModel();
        changed();
    });
    connect(m_pTable, &CPeriodicTableCtrl::elementToggled, this, [this](int atomicNumber, const QString &, int state) {
        m_Model->OnElementToggled(atomicNumber, state);
        changed();
    });
    // Showing all sources only repaints the table and is not reported as a change.
    connect(m_pShowAll, &QCheckBox::clicked, this, [this](bool checked) {
        m_Model->OnShowAllSources(checked);
        m_pTable->update();
    });
}

CEmpElementsPage::~CEmpElementsPage() = default;

QRadioButton *CEmpElementsPage::sourceButton(int choice) const
{
    return qobject_cast<QRadioButton *>(m_pSources->button(choice));
}

void CEmpElementsPage::OnInitDialog()
{
    // The model is told whether the port is already open.
    m_Model->OnInitDialog(m_Port.isOpen());
    refreshFromModel();
}

void CEmpElementsPage::OnSetActive()
{
    m_Model->OnSetActive();
    refreshFromModel();
}

void CEmpElementsPage::OnKillActive()
{
    m_Model->OnKillActive();
}

void CEmpElementsPage::setQueryEnabled(bool enabled)
{
    m_Model->m_bQueryEnabled = enabled;
    showQueryEnabled();
}

void CEmpElementsPage::showQueryEnabled()
{
    // The button stays disabled while a query runs, even when the model allows querying.
    m_pQuery->setEnabled(m_Model->m_bQueryEnabled && !m_bQuerying);
}

void CEmpElementsPage::OnQueryCalfile()
{
    CalTableProgress progress;
    progress.begin = [this](int range, int position) {
        m_pProgress->setRange(0, range);
        m_pProgress->setValue(position);
    };
    progress.step = [this](int position) { m_pProgress->setValue(position); };
    // Events are pumped during the read so the bar repaints. The query button is disabled first,
    // so a click handled meanwhile cannot start a second query.
    progress.pump = [] { QCoreApplication::processEvents(); };
    m_bQuerying = true;
    showQueryEnabled();
    const bool read = m_Model->OnQueryCalfile(m_Port, progress);
    m_bQuerying = false;
    showQueryEnabled();
    // queryEnded is called whether or not the read succeeded; tablesRead and changed only after a
    // successful read.
    if (queryEnded)
        queryEnded();
    if (!read) {
        // Nothing of a reading that broke off was taken: the bar does not show a part of it.
        m_pProgress->setValue(m_pProgress->minimum());
        return;
    }
    refreshFromModel();
    if (tablesRead)
        tablesRead();
    changed();
}

void CEmpElementsPage::refreshFromModel()
{
    fillCombo(m_pModes, m_Model->m_Modes);
    fillCombo(m_pBaseModes, m_Model->m_BaseModes);
    // No button is checked while no source is chosen.
    m_pSources->setExclusive(false);
    for (int choice = kSourceCd; choice <= kSourceAm; ++choice) {
        QRadioButton *button = sourceButton(choice);
        button->setChecked(choice == m_Model->m_nSource);
        button->setEnabled(m_Model->m_SourceEnabled[std::size_t(choice)]);
    }
    m_pSources->setExclusive(true);
    // The Compton list is rebuilt completely from the model, every name in the Compton colour.
    m_pComptons->setRowCount(static_cast<int>(m_Model->m_Comptons.size()));
    for (int r = 0; r < m_pComptons->rowCount(); ++r) {
        auto *item = new QTableWidgetItem(toQString(m_Model->m_Comptons[std::size_t(r)]));
        item->setForeground(kComptonColour);
        m_pComptons->setItem(r, 0, item);
    }
    showQueryEnabled();
    m_pTable->update();
}

// --- the list pages ---

CEmpListPage::CEmpListPage(CEmpiricalDoc &document, Prompter &prompter, const QStringList &columns,
                           const std::vector<int> &widths, QWidget *parent)
    : CEmpPage(parent), m_Document(document), m_Prompter(prompter), m_pList(new CEditListCtrl(this))
{
    m_pList->setObjectName(QStringLiteral("list"));
    m_pList->setColumnCount(static_cast<int>(columns.size()));
    m_pList->setHorizontalHeaderLabels(columns);
    // A column is never narrower than its title: the header draws the titles of a selected
    // row's columns in bold, and its size hint measures them so.
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        m_pList->setColumnWidth(c, std::max(widths[std::size_t(c)], m_pList->horizontalHeader()->sectionSizeHint(c)));
    m_pList->verticalHeader()->hide();
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setShowGrid(true);
    // Columns can be reordered by dragging their titles.
    m_pList->horizontalHeader()->setSectionsMovable(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    // The subclass judges the edit, and changed() is reported only when it accepts. The row is
    // redrawn either way, so a rejected edit shows the document's text again.
    connect(m_pList, &CEditListCtrl::editEnded, this, [this](const INPLACE_EDIT_INFO &info) {
        if (OnInPlaceEditEnd(info.item, info.subItem, fromQString(info.newText), fromQString(info.oldText)))
            changed();
        refreshRow(info.item);
    });
}

void CEmpListPage::OnSetActive()
{
    // The list is resized to the element list and every row rebuilt from the document.
    const int rows = static_cast<int>(m_Document.m_ElementList.current().size());
    m_pList->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        refreshRow(r);
}

void CEmpListPage::refreshRow(int row)
{
    // Rows outside the list are ignored.
    if (row < 0 || row >= m_pList->rowCount())
        return;
    const bool compton = isCompton(m_Document, row);
    for (int c = 0; c < m_pList->columnCount(); ++c) {
        auto *item = new QTableWidgetItem(toQString(cellText(row, c)));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        if (compton)
            item->setForeground(kComptonColour);
        // Each cell copies its horizontal alignment from its column's title item, so subclasses
        // set alignment on the titles only. Every column has a title item from the constructor's
        // labels.
        const bool right = m_pList->horizontalHeaderItem(c)->textAlignment() & Qt::AlignRight;
        item->setTextAlignment(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
        m_pList->setItem(row, c, item);
    }
    // decorateRow runs after the cells are rebuilt, letting a subclass add to the fresh items.
    decorateRow(row);
}

CEmpROIPage::CEmpROIPage(CEmpiricalDoc &document, Prompter &prompter, QWidget *parent)
    : CEmpListPage(document, prompter,
                   {QStringLiteral("Element"), QStringLiteral("Min ROI"), QStringLiteral("Max ROI")}, {50, 70, 70},
                   parent)
{
    setObjectName(QStringLiteral("CEmpROIPage"));
    // Min and Max ROI are right-aligned, which refreshRow copies to their cells.
    for (int c : {1, 2})
        m_pList->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

std::string CEmpROIPage::cellText(int row, int column) const
{
    return roiCellText(m_Document, row, column);
}

bool CEmpROIPage::OnInPlaceEditEnd(int row, int column, const std::string &newText, const std::string &oldText)
{
    return OnRoiEditEnd(m_Document, row, column, newText, oldText, m_Prompter);
}

CEmpEqnPage::CEmpEqnPage(CEmpiricalDoc &document, Prompter &prompter, QWidget *parent)
    : CEmpListPage(document, prompter,
                   {QStringLiteral("Source"), QStringLiteral("Element"), QStringLiteral("="),
                    QStringLiteral("Equation")},
                   {50, 55, 25, 200}, parent)
{
    setObjectName(QStringLiteral("CEmpEqnPage"));
    // Matches the 24 × 16 pixmaps sourceIcon draws.
    m_pList->setIconSize(QSize(kIconWidth, 16));
    m_pList->horizontalHeader()->setStretchLastSection(true);
    // What the button should do was never settled; it is shown, and does nothing.
    m_pUpload = new QPushButton(QStringLiteral("Upload/Verify"), this);
    m_pUpload->setObjectName(QStringLiteral("uploadVerify"));
    m_pUpload->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pUpload);
    // The base constructor set a QVBoxLayout, so the cast holds; the button row goes below the
    // list.
    static_cast<QVBoxLayout *>(layout())->addLayout(buttons);
    connect(m_pList, &QTableWidget::cellClicked, this, &CEmpEqnPage::OnClick);
}

void CEmpEqnPage::OnSetActive()
{
    // The source chosen with the icons is not kept: every showing starts at CD109.
    m_Icons.assign(m_Document.m_ElementList.current().size(), kDefaultEquationIcon);
    CEmpListPage::OnSetActive();
}

int CEmpEqnPage::iconOf(int row) const
{
    // −1 for a row with no icon.
    return row >= 0 && row < static_cast<int>(m_Icons.size()) ? m_Icons[std::size_t(row)] : -1;
}

std::string CEmpEqnPage::cellText(int row, int column) const
{
    return equationCellText(m_Document, row, column);
}

bool CEmpEqnPage::OnInPlaceEditEnd(int row, int column, const std::string &newText, const std::string &oldText)
{
    return OnEquationEditEnd(m_Document, row, column, newText, oldText, m_Prompter);
}

void CEmpEqnPage::decorateRow(int row)
{
    // A row without an item in column 0, or beyond the icon list, gets no icon.
    if (QTableWidgetItem *item = m_pList->item(row, 0); item && row < static_cast<int>(m_Icons.size()))
        item->setIcon(sourceIcon(m_Icons[std::size_t(row)]));
}

void CEmpEqnPage::OnClick(int row, int column)
{
    // Only clicks on the Source column of a row with an icon count. The row's new icon comes from
    // OnEquationIconClick, and only the icon is redrawn.
    if (column != 0 || row < 0 || row >= static_cast<int>(m_Icons.size()))
        return;
    m_Icons[std::size_t(row)] = OnEquationIconClick(m_Document, row, m_Icons[std::size_t(row)]);
    decorateRow(row);
}
