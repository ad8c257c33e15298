#pragma once
// The list of a users window: one row per user, the name and one check-box cell per
// privilege. A click on a privilege cell toggles it; the pop-up menu adds, edits, deletes
// and clones users through "User Configuration".

#include <QTableView>

class CUserDoc;
class Prompter;
class QMenu;
class UsersTableModel;

class CUserView : public QTableView {
    Q_OBJECT
public:
    CUserView(CUserDoc &document, Prompter &prompter, QWidget *parent = nullptr);

    // The columns and one row per user, in the document's order.
    void OnInitialUpdate();
    // The width the list needs to show every column whole: the columns, its frame and
    // the vertical scroll bar.
    int preferredWidth() const;
    int selectedRow() const;

    void OnNewUser();
    void OnEditUser();
    void OnDeleteUser();
    void OnCloneUser();

    // The pop-up menu for a click on a row or on empty space.
    QMenu *BuildMenu(bool onRow, QWidget *parent);
    // The model reads the document again (after a change made elsewhere).
    void reload();

signals:
    void modified();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void addThroughDialog(const struct USER_INFO &start);

    CUserDoc &m_document;
    Prompter &m_prompter;
    UsersTableModel *m_model = nullptr;
};
