/*
 * Builds the search page, which finds alloys either by typed name text or by one element's
 * content, and lists what it finds. The page holds a criteria area that shows one panel at a time:
 * ShowSearchDialog deletes whichever panel exists and builds the chosen one, so after construction
 * exactly one of m_nameDialog and m_compositionDialog is set. The Search button, or Return in a
 * panel, calls RunSearch. RunSearch reads the criteria from the panel that exists, searches the
 * app's library, and fills the list with items that carry each alloy's index. Selecting or
 * double-clicking a result emits showAlloy and then locateAlloy with that index.
 */
#include "vdtl/ui/search_page.h"

#include "common/ui/qt_text.h"
#include "common/ui/tool_icons.h"
#include "vdtl/vdtl_app.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Caps each bound edit at five characters, so a value such as 12.55 fits but typing 123.456 stops
// at 123.4.
constexpr int kBoundLength = 5;
const QString kDarkRed = QStringLiteral("rgb(128, 0, 0)");

QLabel *darkRedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(kDarkRed));
    return label;
}

// Styles a flat button as a hyperlink: dark red marks the panel now shown and blue marks the other
// one, as ShowSearchDialog passes it.
void setVisited(QPushButton *link, bool visited)
{
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; text-decoration: underline; color: %1; }")
                            .arg(visited ? kDarkRed : QStringLiteral("blue")));
}
} // namespace

CVDTlSearchAlloyName::CVDTlSearchAlloyName(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchAlloyName"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(darkRedLabel(QStringLiteral("Search for Alloy Name or Partial Name"), this));
    m_edit = new QLineEdit(this);
    layout->addWidget(m_edit);
    layout->addStretch();
    // runSearch reaches the page because ShowSearchDialog connects it to
    // CVDTlSearchPage::RunSearch when it builds this panel.
    connect(m_edit, &QLineEdit::returnPressed, this, &CVDTlSearchAlloyName::runSearch);
}

std::string CVDTlSearchAlloyName::GetSearchText() const
{
    return fromQString(m_edit->text());
}

CVDTlSearchChemComp::CVDTlSearchChemComp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SearchChemComp"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(darkRedLabel(QStringLiteral("Search by Chemical Composition of the Alloy"), this), 0, 0, 1, 3);
    m_range = new QRadioButton(QStringLiteral("Range Search"), this);
    m_specific = new QRadioButton(QStringLiteral("Specific Search"), this);
    // Range is checked at start to match m_type's default SEARCH_RANGE; setSearchType is not
    // called, so the maximum edit and its label stay visible as built.
    m_range->setChecked(true);
    grid->addWidget(m_range, 1, 0);
    grid->addWidget(m_specific, 1, 1, 1, 2);
    grid->addWidget(darkRedLabel(QStringLiteral("Element"), this), 2, 0);
    m_minimumLabel = darkRedLabel(QStringLiteral("Minimum"), this);
    m_maximumLabel = darkRedLabel(QStringLiteral("Maximum"), this);
    grid->addWidget(m_minimumLabel, 2, 1);
    grid->addWidget(m_maximumLabel, 2, 2);
    m_element = new QComboBox(this);
    QStringList symbols{"Ti", "V",  "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Hf", "Zn", "Ta", "W",
                        "Se", "Pb", "Re", "Bi", "Zr", "Nb", "Mo", "Al", "Ag", "Pd", "Sn", "Sb"};
    // Sorted with case kept, so index 0 below selects "Ag", the first symbol in that order.
    symbols.sort();
    m_element->addItems(symbols);
    m_element->setCurrentIndex(0);
    m_minimum = new QLineEdit(QStringLiteral("0"), this);
    m_maximum = new QLineEdit(QStringLiteral("0"), this);
    m_minimum->setMaxLength(kBoundLength);
    m_maximum->setMaxLength(kBoundLength);
    grid->addWidget(m_element, 3, 0);
    grid->addWidget(m_minimum, 3, 1);
    grid->addWidget(m_maximum, 3, 2);
    // clicked fires only on a user click or click(), so a setChecked call from code changes the
    // button without changing m_type or the labels.
    connect(m_range, &QRadioButton::clicked, this, [this] { setSearchType(SEARCH_RANGE); });
    connect(m_specific, &QRadioButton::clicked, this, [this] { setSearchType(SEARCH_VALUE); });
    connect(m_minimum, &QLineEdit::returnPressed, this, &CVDTlSearchChemComp::runSearch);
    connect(m_maximum, &QLineEdit::returnPressed, this, &CVDTlSearchChemComp::runSearch);
}

// Value mode hides the maximum edit and relabels the minimum as "Value"; the hidden edit keeps its
// text, and GetCriteria still sends it.
void CVDTlSearchChemComp::setSearchType(int type)
{
    m_type = type;
    const bool range = type == SEARCH_RANGE;
    m_maximum->setVisible(range);
    m_maximumLabel->setVisible(range);
    m_minimumLabel->setText(range ? QStringLiteral("Minimum") : QStringLiteral("Value"));
}

// Hands over the type, the element symbol and both bound texts unparsed; any check of the numbers
// is left to the search.
SEARCH_CRITERIA CVDTlSearchChemComp::GetCriteria() const
{
    return {m_type, fromQString(m_element->currentText()), fromQString(m_minimum->text()),
            fromQString(m_maximum->text())};
}

// Return or Enter that reaches the panel itself, rather than being taken by a child, also starts
// the search; other keys go to QWidget's handler.
void CVDTlSearchChemComp::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit runSearch();
        return;
    }
    QWidget::keyPressEvent(event);
}

CVDTlSearchPage::CVDTlSearchPage(CVDTlApp &app, QWidget *parent) : QWidget(parent), m_app(app)
{
    setObjectName(QStringLiteral("SearchPage"));
    auto *layout = new QVBoxLayout(this);
    m_criteriaArea = new QWidget(this);
    m_criteriaArea->setMinimumHeight(120);
    auto *criteriaLayout = new QVBoxLayout(m_criteriaArea);
    // Zero margins line the panel up with the rest of the page.
    criteriaLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_criteriaArea);

    layout->addWidget(darkRedLabel(QStringLiteral("Search Options"), this));
    auto *links = new QHBoxLayout;
    m_nameLink = new QPushButton(QStringLiteral("Alloy Name"), this);
    m_nameLink->setObjectName(QStringLiteral("AlloyNameLink"));
    m_compositionLink = new QPushButton(QStringLiteral("Chemical Composition"), this);
    m_compositionLink->setObjectName(QStringLiteral("ChemicalCompositionLink"));
    for (QPushButton *link : {m_nameLink, m_compositionLink}) {
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        links->addWidget(link);
    }
    links->addStretch();
    layout->addLayout(links);

    m_search = new QPushButton(toolIcon(QStringLiteral("search")), QStringLiteral("Search"), this);
    m_search->setObjectName(QStringLiteral("SearchButton"));
    m_search->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 4px 24px; }"
                                           "QPushButton:hover { background: rgb(158, 30, 30); }")
                                .arg(kDarkRed));
    layout->addWidget(m_search, 0, Qt::AlignHCenter);
    layout->addWidget(darkRedLabel(QStringLiteral("------------Search Results------------"), this), 0,
                      Qt::AlignHCenter);
    auto *found = new QHBoxLayout;
    found->addWidget(darkRedLabel(QStringLiteral("Alloys Found :"), this));
    m_count = darkRedLabel(QStringLiteral("0"), this);
    m_count->setObjectName(QStringLiteral("CountText"));
    found->addWidget(m_count);
    found->addStretch();
    layout->addLayout(found);
    m_results = new QListWidget(this);
    m_results->setObjectName(QStringLiteral("SearchResults"));
    m_results->setToolTip(QStringLiteral("Double click Alloy name and click \"Locate\" from Menu to locate"));
    // Stretch factor 1 gives the results list all spare height.
    layout->addWidget(m_results, 1);

    connect(m_search, &QPushButton::clicked, this, &CVDTlSearchPage::RunSearch);
    connect(m_nameLink, &QPushButton::clicked, this, [this] { ShowSearchDialog(false); });
    connect(m_compositionLink, &QPushButton::clicked, this, [this] { ShowSearchDialog(true); });
    connect(m_results, &QListWidget::itemSelectionChanged, this, &CVDTlSearchPage::onResultSelected);
    // A double click on an item that is already selected emits no selection change, so this
    // connection shows and locates it again.
    connect(m_results, &QListWidget::itemDoubleClicked, this, &CVDTlSearchPage::onResultSelected);
    // Starts on the name panel, so RunSearch always finds a panel to read.
    ShowSearchDialog(false);
}

void CVDTlSearchPage::ShowSearchDialog(bool composition)
{
    // Deleting a null pointer does nothing. Deleting a panel takes it out of the layout and ends
    // its connection to RunSearch.
    delete m_nameDialog;
    delete m_compositionDialog;
    m_nameDialog = nullptr;
    m_compositionDialog = nullptr;
    QWidget *child;
    if (composition) {
        m_compositionDialog = new CVDTlSearchChemComp(m_criteriaArea);
        connect(m_compositionDialog, &CVDTlSearchChemComp::runSearch, this, &CVDTlSearchPage::RunSearch);
        child = m_compositionDialog;
    } else {
        m_nameDialog = new CVDTlSearchAlloyName(m_criteriaArea);
        connect(m_nameDialog, &CVDTlSearchAlloyName::runSearch, this, &CVDTlSearchPage::RunSearch);
        child = m_nameDialog;
    }
    m_criteriaArea->layout()->addWidget(child);
    // A child added after its parent is shown stays hidden until it is shown explicitly.
    child->show();
    setVisited(m_nameLink, !composition);
    setVisited(m_compositionLink, composition);
}

void CVDTlSearchPage::RunSearch()
{
    if (!m_nameDialog && !m_compositionDialog)
        return;
    // Clears the list, the choice and the count first, so an empty search leaves 0 and no chosen
    // alloy.
    m_results->clear();
    m_chosen = -1;
    m_count->setText(QStringLiteral("0"));
    const SearchResult result = m_nameDialog ? searchByName(m_app.library(), m_nameDialog->GetSearchText())
                                             : searchByComposition(m_app.library(), m_compositionDialog->GetCriteria());
    // While the list is filled, no selection signal reaches onResultSelected, so nothing is shown
    // or located until the user picks an item.
    const QSignalBlocker blocker(m_results);
    for (const auto &entry : result.entries) {
        auto *item = new QListWidgetItem(toQString(entry.text), m_results);
        // The alloy index goes into UserRole; onResultSelected reads it back with toInt.
        item->setData(Qt::UserRole, entry.alloy);
    }
    // The count shown is result.count as the search reports it, not the number of rows added.
    m_count->setText(QString::number(result.count));
}

void CVDTlSearchPage::onResultSelected()
{
    QListWidgetItem *item = m_results->currentItem();
    if (!item)
        return;
    m_chosen = item->data(Qt::UserRole).toInt();
    // An entry stored with alloy -1 leaves m_chosen at -1 and emits nothing.
    if (m_chosen == -1)
        return;
    emit showAlloy(m_chosen);
    emit locateAlloy(m_chosen);
}
