#pragma once
// A data-field window: the sub-window of one data-field document, split into the tree
// (left), the list of the tree selection's children (right, above) and the properties of
// the selected field (right, below). It runs the document's file commands and its upload,
// passes the panes' hints on, and keeps the pane sizes in the settings.

#include "vdt/framework/ui/document_frame.h"

#include <memory>
#include <string>
#include <vector>

class CVDFDoc;
class CVDFInfoView;
class CVDFItem;
class CVDFListView;
class CVDFTreeView;
class QSplitter;
struct VDF_RECORD;

class CVDFChildFrame : public DocumentFrame {
    Q_OBJECT
public:
    // Opens a window for the file, or for a new untitled document when the path is empty;
    // null when the file could not be read.
    static CVDFChildFrame *open(ShellServices &shell, const std::string &path);
    ~CVDFChildFrame() override;

    CVDFDoc *document() const { return m_document.get(); }
    CVDFTreeView *tree() const { return m_tree; }
    CVDFListView *list() const { return m_list; }
    CVDFInfoView *info() const { return m_info; }
    QSplitter *outerSplitter() const { return m_outer; }
    QSplitter *innerSplitter() const { return m_inner; }

    // The document's update of all views: every pane but the sender hears the hint.
    void UpdateAllViews(QWidget *sender, int hint, CVDFItem *item);
    // Removes records with their tree items: the list and properties panes let go of
    // them first, the tree items go, then the records.
    void DeleteRecords(const std::vector<VDF_RECORD *> &records);
    void SetModified();

    bool updateCommand(int id, CommandState &state) override;
    bool runCommand(int id) override;

    bool OnFileSave() override;
    bool OnFileSaveAs() override;
    // Tools > Upload (and the tree's Upload File): the title check, then the upload dialog.
    void OnUpload();

protected:
    // The pane sizes are kept once the window may close.
    bool confirmClose() override;

private:
    CVDFChildFrame(ShellServices &shell, std::unique_ptr<CVDFDoc> document);
    void buildPanes();
    void storePaneSizes();
    void updateTitle();
    bool listHasFocus() const;

    std::unique_ptr<CVDFDoc> m_document;
    QSplitter *m_outer = nullptr;
    QSplitter *m_inner = nullptr;
    CVDFTreeView *m_tree = nullptr;
    CVDFListView *m_list = nullptr;
    CVDFInfoView *m_info = nullptr;
};
