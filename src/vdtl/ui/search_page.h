#pragma once
// The "Search" page: alloys of the current library by a part of their name, or by the
// content of one element in a range or at a value. A found alloy is shown in the element
// view and can be located in the tree.

#include "vdtl/alloy_search.h"

#include <QWidget>

class CVDTlApp;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class CVDTlSearchAlloyName : public QWidget {
    Q_OBJECT
public:
    explicit CVDTlSearchAlloyName(QWidget *parent = nullptr);
    std::string GetSearchText() const;
    QLineEdit *edit() const { return m_edit; }

signals:
    void runSearch();

private:
    QLineEdit *m_edit;
};

class CVDTlSearchChemComp : public QWidget {
    Q_OBJECT
public:
    explicit CVDTlSearchChemComp(QWidget *parent = nullptr);
    SEARCH_CRITERIA GetCriteria() const;
    QComboBox *elementList() const { return m_element; }
    QLineEdit *minimumEdit() const { return m_minimum; }
    QLineEdit *maximumEdit() const { return m_maximum; }
    QRadioButton *rangeButton() const { return m_range; }
    QRadioButton *specificButton() const { return m_specific; }
    QLabel *minimumLabel() const { return m_minimumLabel; }

signals:
    void runSearch();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setSearchType(int type);
    QRadioButton *m_range;
    QRadioButton *m_specific;
    QComboBox *m_element;
    QLabel *m_minimumLabel;
    QLabel *m_maximumLabel;
    QLineEdit *m_minimum;
    QLineEdit *m_maximum;
    int m_type = SEARCH_RANGE;
};

class CVDTlSearchPage : public QWidget {
    Q_OBJECT
public:
    CVDTlSearchPage(CVDTlApp &app, QWidget *parent = nullptr);

    void RunSearch();
    int GetChosenAlloy() const { return m_chosen; }
    // Shows the name criteria (false) or the composition criteria (true).
    void ShowSearchDialog(bool composition);

    QPushButton *searchButton() const { return m_search; }
    QPushButton *nameLink() const { return m_nameLink; }
    QPushButton *compositionLink() const { return m_compositionLink; }
    QListWidget *results() const { return m_results; }
    QLabel *countText() const { return m_count; }
    CVDTlSearchAlloyName *nameDialog() const { return m_nameDialog; }
    CVDTlSearchChemComp *compositionDialog() const { return m_compositionDialog; }

signals:
    void showAlloy(int index);
    void locateAlloy(int index);

private:
    void onResultSelected();

    CVDTlApp &m_app;
    QPushButton *m_nameLink;
    QPushButton *m_compositionLink;
    QWidget *m_criteriaArea;
    CVDTlSearchAlloyName *m_nameDialog = nullptr;
    CVDTlSearchChemComp *m_compositionDialog = nullptr;
    QPushButton *m_search;
    QListWidget *m_results;
    QLabel *m_count;
    int m_chosen = -1;
};
