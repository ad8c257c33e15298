#pragma once
// The three pages of the empirical window's sheet: Elements (the analyzer's tables read,
// the user mode, base mode and source chosen, elements picked on the periodic table and
// Compton lines listed), Regions (each entry's region of interest, edited in place) and
// Equations (an equation per entry, edited in place, and a source icon per entry). Each
// page maps its widgets onto the document through the page models of the calib folder.

#include "vdt/calib/emp_elements_model.h"

#include <QWidget>

#include <functional>
#include <memory>

class CEditListCtrl;
class CEmpiricalDoc;
class CPeriodicTableCtrl;
class CSerialPort;
class Prompter;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
struct INPLACE_EDIT_INFO;

// What the sheet does with each page when the user moves between them.
class CEmpPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void OnSetActive() = 0;
    virtual void OnKillActive() {}

    // Called after the page changed the document.
    std::function<void()> modified;

protected:
    void changed()
    {
        if (modified)
            modified();
    }
};

class CEmpElementsPage : public CEmpPage {
    Q_OBJECT
public:
    CEmpElementsPage(CEmpiricalDoc &document, CSerialPort &port, Prompter &prompter, QWidget *parent = nullptr);
    ~CEmpElementsPage() override;

    void OnInitDialog();
    void OnSetActive() override;
    void OnKillActive() override;
    void OnQueryCalfile();
    // The view's link buttons say whether the port is open.
    void setQueryEnabled(bool enabled);
    bool querying() const { return m_bQuerying; }

    CEmpElementsModel &model() { return *m_Model; }
    QPushButton *queryButton() const { return m_pQuery; }
    QComboBox *modeList() const { return m_pModes; }
    QComboBox *baseModeList() const { return m_pBaseModes; }
    QRadioButton *sourceButton(int choice) const;
    CPeriodicTableCtrl *periodicTable() const { return m_pTable; }
    QTableWidget *comptonList() const { return m_pComptons; }
    QCheckBox *showAllSources() const { return m_pShowAll; }
    QProgressBar *progressBar() const { return m_pProgress; }

    // New tables were read: the view repaints the serial number.
    std::function<void()> tablesRead;
    // A reading ended, read or not: the analyzer may have gone away meanwhile, and the
    // view's link buttons show the port as it now is.
    std::function<void()> queryEnded;

private:
    void refreshFromModel();
    // Query Calfile is offered while the port is open and no reading runs.
    void showQueryEnabled();

    CEmpiricalDoc &m_Document;
    CSerialPort &m_Port;
    Prompter &m_Prompter;
    CPeriodicTableCtrl *m_pTable = nullptr;
    std::unique_ptr<CEmpElementsModel> m_Model;
    QPushButton *m_pQuery = nullptr;
    QComboBox *m_pModes = nullptr;
    QComboBox *m_pBaseModes = nullptr;
    QButtonGroup *m_pSources = nullptr;
    QTableWidget *m_pComptons = nullptr;
    QCheckBox *m_pShowAll = nullptr;
    QProgressBar *m_pProgress = nullptr;
    bool m_bQuerying = false;
};

// The Regions and Equations pages share their list: one row per current entry, texts
// from the page model, Compton lines in blue, cells edited in place by double click.
class CEmpListPage : public CEmpPage {
    Q_OBJECT
public:
    CEmpListPage(CEmpiricalDoc &document, Prompter &prompter, const QStringList &columns,
                 const std::vector<int> &widths, QWidget *parent = nullptr);
    void OnSetActive() override;
    CEditListCtrl *list() const { return m_pList; }

protected:
    virtual std::string cellText(int row, int column) const = 0;
    virtual bool OnInPlaceEditEnd(int row, int column, const std::string &newText, const std::string &oldText) = 0;
    virtual void decorateRow(int row) { (void)row; }
    void refreshRow(int row);

    CEmpiricalDoc &m_Document;
    Prompter &m_Prompter;
    CEditListCtrl *m_pList;
};

class CEmpROIPage : public CEmpListPage {
    Q_OBJECT
public:
    CEmpROIPage(CEmpiricalDoc &document, Prompter &prompter, QWidget *parent = nullptr);

protected:
    std::string cellText(int row, int column) const override;
    bool OnInPlaceEditEnd(int row, int column, const std::string &newText, const std::string &oldText) override;
};

class CEmpEqnPage : public CEmpListPage {
    Q_OBJECT
public:
    CEmpEqnPage(CEmpiricalDoc &document, Prompter &prompter, QWidget *parent = nullptr);
    void OnSetActive() override;
    // The source icon of a row: 0 FE55, 1 CD109, 2 AM241.
    int iconOf(int row) const;
    QPushButton *uploadButton() const { return m_pUpload; }

protected:
    std::string cellText(int row, int column) const override;
    bool OnInPlaceEditEnd(int row, int column, const std::string &newText, const std::string &oldText) override;
    void decorateRow(int row) override;

private:
    void OnClick(int row, int column);

    std::vector<int> m_Icons;
    QPushButton *m_pUpload = nullptr;
};
