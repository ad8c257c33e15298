#pragma once
// The tree pane of a data-field window, the master of the window: one root item named
// after the document, the modes below it, their fields (with a check box showing
// Required) and the fields' entries. Its selection decides what the other panes show;
// it renames fields and entries in place, moves them by drag and drop, deletes, copies
// and flags items from its pop-up menus.

#include "vdt/config/ui/vdf_ui_support.h"

#include <QTreeWidget>

class CVDFChildFrame;
class CVDFItem;
class QMenu;
struct VDF_FIELD;
struct VDF_RECORD;

class CVDFTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit CVDFTreeView(CVDFChildFrame &frame);

    // Fills the tree from the document and announces the root.
    void OnInitialUpdate();

    QTreeWidgetItem *rootItem() const { return topLevelItem(0); }
    // The tree item of a record (the root for none); null when the tree has none.
    QTreeWidgetItem *itemOf(const VDF_RECORD *record) const;
    static CVDFItem *vdfItem(const QTreeWidgetItem *item);
    CVDFItem *selectedVdfItem() const;

    // Appends an item (with the items of its fields or entries) for a record added to
    // the model below `parent`, and expands the parent.
    QTreeWidgetItem *AddChildItem(QTreeWidgetItem *parent, VDF_RECORD *record);
    // Puts the parent's items in the model's order again (after a sort).
    void ReorderChildren(QTreeWidgetItem *parent);
    // Sets a field's check box from its Required flag.
    void ShowRequired(const VDF_FIELD *field);
    // The root's text follows the document's title (after a save).
    void UpdateRootText();
    // Items' texts changed (renamed here or in the list): the tree is drawn again and its
    // column takes the width of the widest text.
    void OnTextsChanged();

    // The pop-up menu for an item (null: empty space), with its commands' states.
    QMenu *BuildMenu(QTreeWidgetItem *item, QWidget *parent);
    void RunCommand(VdfCommand command);
    bool CommandEnabled(VdfCommand command) const;

    // Drop of one item on another, as a drag ends.
    void DropItem(QTreeWidgetItem *dragged, QTreeWidgetItem *target);

    // Called by the items.
    void OnEndLabelEdit(QTreeWidgetItem *item, const QString &text);
    void OnCheckChanged(QTreeWidgetItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QTreeWidgetItem *makeItem(VDF_RECORD *record, int position);
    void fillBelow(QTreeWidgetItem *item, VDF_RECORD *record);
    void announce(int hint, QTreeWidgetItem *item);
    void onCurrentChanged(QTreeWidgetItem *current);
    void setDropTarget(QTreeWidgetItem *target);
    void deleteSelected();
    void toggleFlag(VdfCommand command);
    void copySelected();

    CVDFChildFrame &m_frame;
    bool m_bFilling = false;
    QTreeWidgetItem *m_pDragCandidate = nullptr;
    QTreeWidgetItem *m_pDragItem = nullptr;
    QTreeWidgetItem *m_pDropTarget = nullptr;
    bool m_bDragging = false;
    QPoint m_pressPos;
};
