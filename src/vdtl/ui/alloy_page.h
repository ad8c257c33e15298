#pragma once
// The "Alloy" page of the left pane: every open library as a root with its alloys below
// it. Clicking makes a library current and shows an alloy; Ctrl and Shift gather alloys of
// one library; the two context menus carry the library and alloy commands.
//
// Each item carries the id of its library and, for an alloy, its record index, so the
// commands act on the record an item stands for even when names repeat in other cases.

#include <QWidget>

#include <string>
#include <vector>

class CVDTlApp;
class CVDTlAlloyLibrary;
class Prompter;
class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

class CVDTlAlloyPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLibraryIdRole = 0x0100;   // Qt::UserRole
    static constexpr int kAlloyIndexRole = 0x0101;
    static constexpr int kSortedRole = 0x0102;

    CVDTlAlloyPage(CVDTlApp &app, Prompter &prompter, QWidget *parent = nullptr);

    QTreeWidget *tree() const { return m_tree; }
    QMenu *rootMenu() const { return m_rootMenu; }
    QMenu *childMenu() const { return m_childMenu; }

    // Brings the roots in step with the library set (added, closed and renamed libraries)
    // and selects the current library's root without telling anyone.
    void syncWithLibrarySet();
    void ResetTree();
    QTreeWidgetItem *rootOf(int libraryId) const;
    QTreeWidgetItem *alloyItem(int libraryId, int index) const;

    // Insert > New Alloy.
    void InsertNewAlloy();
    // Selects alloy index of the current library in the tree.
    void LocateAlloy(int index);
    // The record indexes of the alloys gathered with Ctrl and Shift, in the order chosen.
    const std::vector<int> &selectedIndices() const { return m_selected; }

    // The context-menu commands, on the item they were opened on.
    void runRootCommand(QTreeWidgetItem *item, const QString &command);
    void runChildCommand(QTreeWidgetItem *item, const QString &command);
    // The end of a label edit (rename of an alloy or a library).
    void endLabelEdit(QTreeWidgetItem *item, const QString &text);

signals:
    void showAlloy(int index);
    void alloyDeleted(int index);
    void titleChanged(const QString &name);
    void addLibraryRequested();
    void closeLibraryRequested();

private:
    friend class CAlloyTree;
    CVDTlAlloyLibrary *library() const;
    bool isRoot(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *rootOfItem(QTreeWidgetItem *item) const;
    bool selectLibraryOfItem(QTreeWidgetItem *item);
    void fillRoot(QTreeWidgetItem *root);
    void refillCurrentRoot();
    void onCurrentItemChanged(QTreeWidgetItem *item);
    void onSelectionChanged();
    void onContextMenu(const QPoint &at);
    void addAlloys(bool paste, bool selectLast);
    void copySelection(QTreeWidgetItem *item);
    void deleteAlloys(QTreeWidgetItem *item);
    void updateMenus();

    CVDTlApp &m_app;
    Prompter &m_prompter;
    QTreeWidget *m_tree;
    QMenu *m_rootMenu;
    QMenu *m_childMenu;
    QAction *m_childRename = nullptr;
    std::vector<QTreeWidgetItem *> m_selectionOrder;
    std::vector<int> m_selected;
    bool m_syncing = false;
};
