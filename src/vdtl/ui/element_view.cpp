/*
 * The element pane: a blue band showing library version, chosen alloy, alloy count and sources,
 * above a table of one alloy's element rows. OnLibraryOpened, OnShowAlloy, FollowLibrarySet and
 * OnAlloyDeleted decide which alloy is shown and remember the library id shown. ShowAlloy then
 * fills the table from the current library. Edits go through three in-place editors: the cell
 * delegate, a line edit over the version text and a multi-selection list over the sources text.
 * Each editor writes to the library only when it is loaded, otherwise it raises a warning through
 * the prompter, and then shows the resulting text in the cell or band.
 */
#include "vdtl/ui/element_view.h"

#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/qt_text.h"
#include "vdtl/element_edit.h"
#include "vdtl/messages.h"
#include "vdtl/ui/color_static.h"
#include "vdtl/vdtl_app.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int kBandHeight = 80;
// Limits on typed characters: 7 for an element value cell, 4 for the library version.
constexpr int kValueEditLength = 7;
constexpr int kVersionEditLength = 4;

// The in-place edit of an element cell: it hands the typed text to the view, which decides
// what is stored and what the cell shows. Esc ends it without storing anything.
class ElementEditDelegate : public QStyledItemDelegate {
public:
    // The view is the delegate's Qt parent, so the delegate is deleted with the view.
    explicit ElementEditDelegate(CVDTlElementView *view) : QStyledItemDelegate(view), m_view(view) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QLineEdit(parent);
        edit->setMaxLength(kValueEditLength);
        edit->setObjectName(QStringLiteral("InPlaceEdit"));
        return edit;
    }
    // The editor starts with the cell's current text fully selected, so typing replaces it rather
    // than appending.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *edit = static_cast<QLineEdit *>(editor);
        edit->setText(index.data().toString());
        edit->selectAll();
    }
    // The model is bypassed: the view writes to the library and sets the cell text itself.
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        m_view->applyElementText(index.row(), index.column(), static_cast<QLineEdit *>(editor)->text());
    }

private:
    CVDTlElementView *m_view;
};

QLabel *bandLabel(const char *text, QWidget *parent)
{
    // White text so the label reads on the band's blue background.
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setStyleSheet(QStringLiteral("color: white;"));
    return label;
}

// Values open their in-place edit only through a double click or the Element menu.
QTableWidgetItem *cellItem(const QString &text, bool value = true)
{
    auto *item = new QTableWidgetItem(text);
    // The name column is built with value false, so only the Minimum and Maximum (or single value)
    // cells carry the editable flag that editItem needs.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | (value ? Qt::ItemIsEditable : Qt::NoItemFlags));
    return item;
}
} // namespace

CVDTlElementView::CVDTlElementView(CVDTlApp &app, Prompter &prompter, QWidget *parent)
    : QWidget(parent), m_app(app), m_prompter(prompter)
{
    setObjectName(QStringLiteral("ElementView"));
    m_band = new QWidget(this);
    m_band->setFixedHeight(kBandHeight);
    // Without auto-fill the palette's Window colour would not be painted, and the band would not
    // turn blue.
    m_band->setAutoFillBackground(true);
    QPalette pal = m_band->palette();
    pal.setColor(QPalette::Window, QColor(53, 53, 255));
    m_band->setPalette(pal);
    auto *grid = new QGridLayout(m_band);
    grid->setContentsMargins(10, 4, 10, 4);
    grid->setVerticalSpacing(2);
    m_version = new CTVColorStatic(m_band);
    m_version->setObjectName(QStringLiteral("VersionText"));
    m_version->setToolTip(QStringLiteral("Click version to edit"));
    m_alloyName = bandLabel(msg::kNone, m_band);
    m_alloyCount = bandLabel("", m_band);
    m_sources = new CTVColorStatic(m_band);
    m_sources->setObjectName(QStringLiteral("SourcesText"));
    m_sources->setToolTip(QStringLiteral("Click source name to edit"));
    m_sources->setText(QString::fromLatin1(msg::kNone));
    grid->addWidget(bandLabel("Library Version :", m_band), 0, 0);
    grid->addWidget(m_version, 0, 1);
    grid->addWidget(bandLabel("Alloy Selected  :", m_band), 1, 0);
    grid->addWidget(m_alloyName, 1, 1);
    grid->addWidget(bandLabel("Total Alloys      :", m_band), 2, 0);
    grid->addWidget(m_alloyCount, 2, 1);
    grid->addWidget(bandLabel("Sources           :", m_band), 3, 0);
    grid->addWidget(m_sources, 3, 1);
    grid->setColumnStretch(1, 1);

    // Hidden until the version text is clicked. The event filter catches Esc, and editingFinished
    // (Enter or loss of focus) stores the typed version.
    m_versionEdit = new QLineEdit(m_band);
    m_versionEdit->setObjectName(QStringLiteral("VersionEdit"));
    m_versionEdit->setMaxLength(kVersionEditLength);
    m_versionEdit->hide();
    m_versionEdit->installEventFilter(this);
    connect(m_versionEdit, &QLineEdit::editingFinished, this, &CVDTlElementView::finishVersionEdit);

    // Starts with three columns; setColumnsFor reshapes the table for each alloy shown.
    m_list = new QTableWidget(0, 3, this);
    m_list->setObjectName(QStringLiteral("ElementList"));
    m_list->setToolTip(QStringLiteral("Double click or right click element value(s) to edit them"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("Element Name"), QStringLiteral("Minimum"), QStringLiteral("Maximum")});
    m_list->setColumnWidth(0, 130);
    m_list->setColumnWidth(1, 100);
    m_list->setColumnWidth(2, 100);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // No click or key opens an editor by itself; edits start only through startElementEdit.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setItemDelegate(new ElementEditDelegate(this));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // With no library nothing happens; with a library that is not loaded, a warning is shown and
    // no editor opens.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (!library())
            return;
        if (!library()->IsLibraryLoaded()) {
            m_prompter.show(PromptIcon::Warning, formatText(msg::kLibraryNotLoadedN, 19));
            return;
        }
        startElementEdit(row, column);
    });
    connect(m_list, &QTableWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_list->indexAt(at);
        // Only the value columns 1 and 2 get the menu. exec blocks until the menu closes and
        // returns the chosen action, or null.
        if (!library() || !index.isValid() || (index.column() != 1 && index.column() != 2))
            return;
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("ElementMenu"));
        QAction *edit = menu.addAction(QStringLiteral("Edit"));
        if (menu.exec(m_list->viewport()->mapToGlobal(at)) == edit)
            startElementEdit(index.row(), index.column());
    });

    m_sourcesList = new QListWidget(this);
    m_sourcesList->setObjectName(QStringLiteral("SourcesList"));
    m_sourcesList->setToolTip(QStringLiteral("Click to select multiple sources"));
    // MultiSelection toggles an entry on each click, so several sources can be picked without
    // modifier keys.
    m_sourcesList->setSelectionMode(QAbstractItemView::MultiSelection);
    for (int i = 0; i < kSourceListEntries; ++i)
        m_sourcesList->addItem(QString::fromLatin1(sourceListName(i)));
    m_sourcesList->hide();
    // The filter sees the list's focus-out, which ends the sources edit.
    m_sourcesList->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_band);
    layout->addWidget(m_list, 1);

    connect(m_version, &CTVColorStatic::clicked, this, &CVDTlElementView::startVersionEdit);
    connect(m_sources, &CTVColorStatic::clicked, this, &CVDTlElementView::startSourcesEdit);
    // Called last, so the band and table start in the empty state RefreshContents sets.
    RefreshContents();
}

CVDTlAlloyLibrary *CVDTlElementView::library() const
{
    return m_app.library();
}

// Returns null silently when there is no library. It warns, passing callSite into the message, and
// returns null when a library exists but is not loaded. Otherwise it returns the library.
CVDTlAlloyLibrary *CVDTlElementView::loadedLibrary(int callSite) const
{
    CVDTlAlloyLibrary *lib = library();
    if (lib && !lib->IsLibraryLoaded()) {
        m_prompter.show(PromptIcon::Warning, formatText(msg::kLibraryNotLoadedN, callSite));
        return nullptr;
    }
    return lib;
}

// Super alloys have one value per element, so they get two columns; other alloys get a minimum and
// a maximum column.
void CVDTlElementView::setColumnsFor(bool super)
{
    if (super) {
        m_list->setColumnCount(2);
        m_list->setHorizontalHeaderLabels({QStringLiteral("Element Name"), QStringLiteral("Element Value")});
    } else {
        m_list->setColumnCount(3);
        m_list->setHorizontalHeaderLabels({QStringLiteral("Element Name"), QStringLiteral("Min"), QStringLiteral("Maximum")});
        m_list->setColumnWidth(2, 100);
    }
    m_list->setColumnWidth(0, 130);
    m_list->setColumnWidth(1, 100);
}

// Besides clearing the table and texts, this forgets the chosen alloy (-1), so later element and
// sources edits are dropped until an alloy is shown.
void CVDTlElementView::RefreshContents()
{
    ClearDisplay();
    m_version->clear();
    m_alloyCount->clear();
    m_sourcesList->clearSelection();
    m_selectedAlloy = -1;
}

void CVDTlElementView::ClearDisplay()
{
    m_list->setRowCount(0);
    m_alloyName->setText(QString::fromLatin1(msg::kNone));
    m_sources->setText(QString::fromLatin1(msg::kNone));
    // With no library the count reads 0.
    m_alloyCount->setText(QString::number(library() ? library()->GetAlloyCount() : 0));
}

void CVDTlElementView::OnLibraryOpened()
{
    CVDTlAlloyLibrary *lib = library();
    if (!lib)
        return;
    m_version->setText(toQString(lib->GetVersionText()));
    // Shows the first alloy when the library has any; otherwise it shows the empty state.
    OnShowAlloy(lib->GetAlloyCount() > 0 ? 0 : -1);
}

void CVDTlElementView::OnShowAlloy(int index)
{
    CVDTlAlloyLibrary *lib = library();
    if (lib && lib->IsLibraryLoaded()) {
        m_version->show();
        m_alloyCount->show();
        m_version->setText(toQString(lib->GetVersionText()));
    } else {
        // A library that is missing or not loaded shows version 0.00 and count 0 instead of its
        // own values.
        ClearDisplay();
        m_version->setText(QStringLiteral("0.00"));
        m_alloyCount->setText(QStringLiteral("0"));
    }
    if (index == -1)
        ClearDisplay();
    else
        ShowAlloy(index);
    m_selectedAlloy = index;
    // Records -1 when nothing loaded is shown, so FollowLibrarySet treats any loaded library as a
    // change.
    m_shownLibraryId = lib && lib->IsLibraryLoaded() ? lib->GetCurrentId() : -1;
}

void CVDTlElementView::FollowLibrarySet()
{
    const CVDTlAlloyLibrary *lib = library();
    // Example: shown id 3, current id becomes 5, so sameLibrary is false and the view resets. With
    // no library, or one not loaded, sameLibrary is always false, so every call resets.
    const bool sameLibrary = lib && lib->IsLibraryLoaded() && lib->GetCurrentId() == m_shownLibraryId;
    // The band tells the version and the number of alloys of the library shown: with no
    // alloy chosen it still follows the library that became current.
    if (!sameLibrary)
        OnShowAlloy(-1);
}

void CVDTlElementView::ShowAlloy(int index)
{
    // Loaded check first: an unloaded library gives a warning and leaves the table as it was.
    CVDTlAlloyLibrary *lib = loadedLibrary(16);
    if (!lib)
        return;
    m_list->setRowCount(0);
    const int n = lib->GetAlloyCount();
    m_alloyCount->setText(QString::number(n));
    // An out-of-range index still updates the count. For example, n = 4 and index 4 shows none for
    // name and sources.
    if (index < 0 || index >= n) {
        m_alloyName->setText(QString::fromLatin1(msg::kNone));
        m_sources->setText(QString::fromLatin1(msg::kNone));
        return;
    }
    const bool super = lib->IsSuperAlloy();
    setColumnsFor(super);
    m_alloyName->setText(toQString(lib->GetAlloyName(index)));
    // Only the record of the library's kind is read; the other stays default-constructed and
    // unused.
    const ALLOY_RECORD alloy = super ? ALLOY_RECORD{} : lib->GetAlloy(index);
    const SUPER_ALLOY_RECORD superAlloy = super ? lib->GetSuperAlloy(index) : SUPER_ALLOY_RECORD{};
    m_sources->setText(toQString(sourcesLineText(super ? superAlloy.sources : alloy.sources)));
    m_list->setRowCount(lib->GetElementCount());
    for (int slot = 0; slot < lib->GetElementCount(); ++slot) {
        const std::string symbol = lib->GetElementSymbol(slot);
        m_list->setItem(slot, 0, cellItem(toQString(symbol), false));
        // Value cells get text only for slots whose symbol starts with an uppercase letter; other
        // slots get empty cells, which are still editable.
        const bool named = !symbol.empty() && symbol[0] >= 'A' && symbol[0] <= 'Z';
        const auto s = static_cast<std::size_t>(slot);
        if (super) {
            m_list->setItem(slot, 1, cellItem(named ? toQString(cellTextOfValue(superAlloy.values[s])) : QString()));
        } else {
            m_list->setItem(slot, 1, cellItem(named ? toQString(cellTextOfHundredths(alloy.elements[s].min)) : QString()));
            m_list->setItem(slot, 2, cellItem(named ? toQString(cellTextOfHundredths(alloy.elements[s].max)) : QString()));
        }
    }
}

void CVDTlElementView::OnAlloyDeleted(int index)
{
    // The deleted alloy's rows go; the view then shows nothing until another is chosen.
    if (index == m_selectedAlloy || m_selectedAlloy >= 0)
        OnShowAlloy(-1);
}

void CVDTlElementView::startElementEdit(int row, int column)
{
    if (!library() || (column != 1 && column != 2) || row < 0 || row >= m_list->rowCount())
        return;
    QTableWidgetItem *item = m_list->item(row, column);
    if (!item)
        return;
    // Making the cell current first selects its row (rows are selected whole) before the editor
    // opens on it.
    m_list->setCurrentCell(row, column);
    m_list->editItem(item);
}

void CVDTlElementView::applyElementText(int row, int column, const QString &text)
{
    CVDTlAlloyLibrary *lib = loadedLibrary(15);
    if (!lib)
        return;
    QTableWidgetItem *item = m_list->item(row, column);
    // Edits are dropped when no alloy is shown, since there is no record to write to.
    if (!item || m_selectedAlloy < 0)
        return;
    // The edit receives both the typed text and the cell's old text, and the cell then shows
    // whatever text the edit returns.
    const auto result = applyElementEdit(*lib, m_selectedAlloy, row, column, fromQString(text),
                                         fromQString(item->text()), m_prompter);
    item->setText(toQString(result.cellText));
}

void CVDTlElementView::startVersionEdit()
{
    if (!library())
        return;
    // The edit covers the version text grown by 2 pixels on each side and is at least 60 pixels
    // wide. Both rectangles are in band coordinates, since the edit and the text share m_band as
    // parent.
    m_versionEdit->setGeometry(m_version->geometry().adjusted(-2, -2, 2, 2).united(
        QRect(m_version->geometry().topLeft(), QSize(60, m_version->height()))));
    m_versionEdit->setText(m_version->text());
    m_version->hide();
    m_versionEdit->show();
    m_versionEdit->raise();
    m_versionEdit->setFocus();
    m_versionEdit->selectAll();
}

void CVDTlElementView::finishVersionEdit()
{
    // The visibility test makes a second finish return early: Esc calls this directly, and hiding
    // the focused edit can then raise editingFinished again.
    if (!m_versionEdit->isVisible())
        return;
    m_versionEdit->hide();
    // The text comes back even when the library is not loaded, keeping its previous value.
    m_version->show();
    CVDTlAlloyLibrary *lib = loadedLibrary(15);
    if (!lib)
        return;
    m_version->setText(toQString(applyVersionEdit(*lib, fromQString(m_versionEdit->text()))));
}

void CVDTlElementView::startSourcesEdit()
{
    m_sources->hide();
    // The list is a child of the view, not the band, so the text's position is mapped from band to
    // view coordinates.
    const QPoint at = m_band->mapTo(this, m_sources->geometry().topLeft());
    const int rowHeight = m_sourcesList->sizeHintForRow(0);
    // Tall enough for all kSourceListEntries rows plus 6 pixels, so no scrolling is needed.
    m_sourcesList->setGeometry(at.x(), at.y(), 140, rowHeight * kSourceListEntries + 6);
    // Earlier picks are not preselected; each edit starts from an empty choice.
    m_sourcesList->clearSelection();
    m_sourcesList->show();
    m_sourcesList->raise();
    // Focus is needed so that the later focus-out ends the edit.
    m_sourcesList->setFocus();
}

void CVDTlElementView::finishSourcesEdit()
{
    // Hiding the focused list raises a focus-out, which re-enters here through eventFilter; the
    // flag stops that nested call.
    if (m_finishingSources || !m_sourcesList->isVisible())
        return;
    m_finishingSources = true;
    m_sourcesList->hide();
    std::vector<int> chosen;
    for (int i = 0; i < m_sourcesList->count(); ++i)
        if (m_sourcesList->item(i)->isSelected())
            chosen.push_back(i);
    CVDTlAlloyLibrary *lib = library();
    // An empty choice leaves the alloy's sources untouched.
    if (lib && m_selectedAlloy >= 0 && !chosen.empty()) {
        if (!lib->IsLibraryLoaded()) {
            m_prompter.show(PromptIcon::Warning, formatText(msg::kLibraryNotLoadedN, 20));
        } else {
            const SourcesChoice choice = sourcesOfSelection(chosen);
            // The text changes only when the library accepts the new sources.
            if (lib->SetAlloySources(m_selectedAlloy, choice.sources))
                m_sources->setText(toQString(choice.text));
        }
    }
    m_sources->show();
    m_finishingSources = false;
}

bool CVDTlElementView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sourcesList && event->type() == QEvent::FocusOut)
        finishSourcesEdit();
    if (watched == m_versionEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Esc puts the version back as it was and ends the edit.
        m_versionEdit->setText(m_version->text());
        finishVersionEdit();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CVDTlElementView::mousePressEvent(QMouseEvent *event)
{
    if (m_sourcesList->isVisible()) {
        // A click elsewhere on the view ends an open sources edit. Taking focus here means the
        // list's later focus-out finds it hidden and returns.
        finishSourcesEdit();
        setFocus();
    }
    QWidget::mousePressEvent(event);
}
