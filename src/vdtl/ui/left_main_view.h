#pragma once
// The left pane: a sheet of two pages, "Alloy" (the library tree) and "Search".

#include <QTabWidget>

class CVDTlAlloyPage;
class CVDTlSearchPage;
class CVDTlApp;
class Prompter;

class CVDTlLeftMainView : public QTabWidget {
    Q_OBJECT
public:
    CVDTlLeftMainView(CVDTlApp &app, Prompter &prompter, QWidget *parent = nullptr);

    CVDTlAlloyPage *alloyPage() const { return m_alloyPage; }
    CVDTlSearchPage *searchPage() const { return m_searchPage; }
    bool searchPageActive() const { return currentWidget() == reinterpret_cast<const QWidget *>(m_searchPage); }

    // View > Locate: the Search page's chosen alloy, selected in the tree.
    bool canLocate() const;
    void Locate();
    void InsertNewAlloy();

private:
    CVDTlAlloyPage *m_alloyPage;
    CVDTlSearchPage *m_searchPage;
};
