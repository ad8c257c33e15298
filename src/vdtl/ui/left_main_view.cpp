/*
 * Builds the left pane's two tabs, the library tree page and the search page, and routes a search
 * result to the tree. A result reaches the tree page either through the locateAlloy signal, which
 * leaves the Search tab in front, or through Locate, which first turns the sheet to the Alloy tab.
 */
#include "vdtl/ui/left_main_view.h"

#include "common/ui/tool_icons.h"
#include "vdtl/ui/alloy_page.h"
#include "vdtl/ui/search_page.h"

CVDTlLeftMainView::CVDTlLeftMainView(CVDTlApp &app, Prompter &prompter, QWidget *parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("LeftMainView"));
    setStyleSheet(QStringLiteral("QTabWidget::pane { border: 1px solid rgb(128, 0, 0); }"
                                 "#AlloyPage, #SearchPage { background: rgb(211, 224, 245); }"));
    m_alloyPage = new CVDTlAlloyPage(app, prompter, this);
    m_searchPage = new CVDTlSearchPage(app, this);
    m_alloyPage->setAttribute(Qt::WA_StyledBackground);
    m_searchPage->setAttribute(Qt::WA_StyledBackground);
    addTab(m_alloyPage, toolIcon(QStringLiteral("alloy")), QStringLiteral("Alloy"));
    addTab(m_searchPage, toolIcon(QStringLiteral("search")), QStringLiteral("Search"));
    // A result chosen on the Search page is selected in the tree without turning the page.
    connect(m_searchPage, &CVDTlSearchPage::locateAlloy, m_alloyPage, &CVDTlAlloyPage::LocateAlloy);
}

bool CVDTlLeftMainView::canLocate() const
{
    // Both must hold: the Search tab in front and a chosen alloy, where a negative index means
    // none is chosen.
    return searchPageActive() && m_searchPage->GetChosenAlloy() >= 0;
}

void CVDTlLeftMainView::Locate()
{
    if (!canLocate())
        return;
    const int index = m_searchPage->GetChosenAlloy();
    setCurrentWidget(m_alloyPage);
    m_alloyPage->LocateAlloy(index);
}

void CVDTlLeftMainView::InsertNewAlloy()
{
    // The Alloy tab is brought to the front before the tree page is asked to insert.
    setCurrentWidget(m_alloyPage);
    m_alloyPage->InsertNewAlloy();
}
