#pragma once
// A users window: the sub-window of one users document with its list. It runs the
// document's file commands, its upload and View > Properties, and asks to save changes.

#include "vdt/framework/ui/document_frame.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CUserDoc;
class CUserView;
struct FileKeyChoice;

class CUserChildFrame : public DocumentFrame {
    Q_OBJECT
public:
    // Opens a window for the file (its key, if any, checked by the caller), or for a new
    // document when the path is empty: the file-key dialog is asked first (`askKey`, by
    // default CFileKeyDlg in its create mode) and its Cancel opens nothing.
    using KeyQuestion = std::function<std::optional<FileKeyChoice>()>;
    static CUserChildFrame *open(ShellServices &shell, const std::string &path, const KeyQuestion &askKey = {});
    ~CUserChildFrame() override;

    CUserDoc *document() const { return m_document.get(); }
    CUserView *view() const { return m_view; }

    bool updateCommand(int id, CommandState &state) override;
    bool runCommand(int id) override;

    bool OnFileSave() override;
    bool OnFileSaveAs() override;
    void OnViewProperties();
    // The window becomes as wide as its list's columns with their frame and scroll bar;
    // its place and height stay.
    void fitWidthToColumns();

private:
    CUserChildFrame(ShellServices &shell, std::unique_ptr<CUserDoc> document);
    void updateTitle();

    std::unique_ptr<CUserDoc> m_document;
    CUserView *m_view = nullptr;
};
