#pragma once
// "Customize Report": a check list of the columns a report can show (the fixed ones, the
// file's data fields and results), checked where the report shows them, in the order the
// report will show them. Items are dragged to another place; the "Selection" boxes check
// or uncheck a whole group; "Index" and "Time" cannot be unchecked; "Apply Global" makes
// the unchecked names the hidden columns of every report.

#include "common/string_arrays.h"
#include "vdt/report/column_select.h"

#include <QDialog>
#include <QPoint>
#include <string>
#include <vector>

class CReportDoc;
class Profile;
class Prompter;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

class CColumnSelectDlg : public QDialog {
    Q_OBJECT
public:
    // reportColumns: the report's column names, in the order of its header. Without a
    // document only the fixed items are offered.
    CColumnSelectDlg(const std::vector<std::string> &reportColumns, const CReportDoc *document, Profile &profile,
                     Prompter &prompter, QWidget *parent = nullptr);
    ~CColumnSelectDlg() override;

    // The names checked and the names not checked at OK, in list order.
    const CStringArrayEx &shownNames() const { return m_shown; }
    const CStringArrayEx &hiddenNames() const { return m_hidden; }

    QListWidget *list() const { return m_list; }
    QCheckBox *groupBox(int group) const;
    QCheckBox *applyGlobalBox() const { return m_applyGlobal; }

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::vector<ColumnSelectItem> currentItems() const;
    void setChecks(const std::vector<ColumnSelectItem> &items);
    void onItemChanged(QListWidgetItem *item);
    void onGroupClicked(int group, bool checked);
    void setDropTarget(int row);
    void endDrag();

    Profile &m_profile;
    Prompter &m_prompter;
    QListWidget *m_list;
    QCheckBox *m_reading;
    QCheckBox *m_userfield;
    QCheckBox *m_resultData;
    QCheckBox *m_applyGlobal;
    CStringArrayEx m_shown;
    CStringArrayEx m_hidden;

    // A drag of one item to another place in the list.
    int m_dragIndex = -1;
    int m_dropIndex = -1;
    bool m_dragging = false;
    QPoint m_pressPos;
    QLabel *m_dragImage = nullptr;
};
