#pragma once
// The list pane of a data-field window: the children of the tree's selection (the root's
// modes, a mode's fields, a field's entries), with the pane's own commands: new, delete,
// edit, sort, copy and paste. Field and entry rows are renamed in place; a name another
// row bears is refused.

#include "vdt/config/ui/vdf_ui_support.h"

#include <QListWidget>

class CVDFChildFrame;
class CVDFItem;
class QMenu;

class CVDFListView : public QListWidget {
    Q_OBJECT
public:
    explicit CVDFListView(CVDFChildFrame &frame);

    // A hint from the tree: the pane refills from the tree's selection.
    void OnUpdate(int hint, CVDFItem *item);
    // Empties the pane (its rows' records are about to go).
    void ClearRows();
    static CVDFItem *vdfItem(const QListWidgetItem *row);

    void OnNewMode();
    void OnNewField();
    void OnNewEntry();
    void OnDelete();
    void OnEdit();
    void OnSort();
    void OnCopy();
    void OnPaste();

    QMenu *BuildMenu(QListWidgetItem *row, QWidget *parent);
    void RunCommand(VdfCommand command);
    bool CommandEnabled(VdfCommand command) const;

    // Called by the rows.
    void OnEndLabelEdit(QListWidgetItem *row, const QString &text);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Refill();
    CVDFItem *parentItem() const;
    void addNew();

    CVDFChildFrame &m_frame;
};
