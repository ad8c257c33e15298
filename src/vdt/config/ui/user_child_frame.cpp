/*
 * Opens, saves and runs commands for the sub-window of one users document. open() makes the
 * document, either new after the file-key question or loaded from a path, then wraps it in a frame
 * that owns it and shows its CUserView in the workspace. Commands the DocumentFrame base does not
 * take are handled here. Saving falls back to Save As while the document has no path.
 */
#include "vdt/config/ui/user_child_frame.h"

#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/file_chooser.h"
#include "common/ui/mdi_placement.h"
#include "vdt/config/messages.h"
#include "vdt/config/ui/key_dialogs.h"
#include "vdt/config/ui/user_view.h"
#include "vdt/config/ui/vdu_prop_gen_page.h"
#include "vdt/config/user_doc.h"
#include "vdt/config/user_validation.h"
#include "vdt/framework/command_ids.h"
#include "vdt/framework/ui/document_files.h"
#include "vdt/framework/ui/shell_services.h"

#include <QFile>
#include <QMdiArea>
#include <QTimer>

#include <filesystem>

CUserChildFrame *CUserChildFrame::open(ShellServices &shell, const std::string &path, const KeyQuestion &askKey)
{
    auto document = std::make_unique<CUserDoc>(shell.prompter());
    // An empty path means a new document. The key choice comes from askKey when one is given, else
    // from the create-mode key dialog; Cancel in either leaves choice empty.
    if (path.empty()) {
        std::optional<FileKeyChoice> choice;
        if (askKey) {
            choice = askKey();
        } else {
            CFileKeyDlg dialog(kFileKeyCreate, shell.prompter(), &shell.workspace());
            if (dialog.exec() == QDialog::Accepted)
                choice = FileKeyChoice{dialog.m_strKey, dialog.m_bDisabled};
        }
        // Returning here frees the unused document through its unique_ptr.
        if (!choice)
            return nullptr;
        document->OnNewDocument(*choice);
    } else if (!document->OnOpenDocument(path)) {
        return nullptr;
    }
    // From here on the frame owns the document.
    auto *frame = new CUserChildFrame(shell, std::move(document));
    frame->updateTitle();
    frame->m_view->OnInitialUpdate();
    addDocumentWindow(shell.workspace(), frame);
    frame->show();
    // Sized only after OnInitialUpdate(), because preferredWidth() adds up the column widths that
    // OnInitialUpdate() sets.
    frame->fitWidthToColumns();
    // A window opened before the workspace shows is placed once it does; it takes its
    // width again then.
    if (!shell.workspace().isVisible())
        QTimer::singleShot(0, frame, [frame] { frame->fitWidthToColumns(); });
    shell.updateCommandStates();
    return frame;
}

void CUserChildFrame::fitWidthToColumns()
{
    const QMargins border = contentsMargins();
    resize(m_view->preferredWidth() + border.left() + border.right(), height());
}

CUserChildFrame::CUserChildFrame(ShellServices &shell, std::unique_ptr<CUserDoc> document)
    : DocumentFrame(shell, *document), m_document(std::move(document))
{
    setObjectName(QStringLiteral("CUserChildFrame"));
    m_view = new CUserView(*m_document, shell.prompter(), this);
    setWidget(m_view);
}

// The view holds a reference to the document. Deleting it here makes it go before m_document is
// destroyed, which happens before the base class's destructor runs.
CUserChildFrame::~CUserChildFrame()
{
    delete m_view;
    m_view = nullptr;
}

void CUserChildFrame::updateTitle()
{
    setWindowTitle(QFile::decodeName(m_document->GetTitle().c_str()));
}

bool CUserChildFrame::updateCommand(int id, CommandState &state)
{
    // The base class's commands are tried first; upload and properties are then claimed as
    // handled, leaving state untouched.
    if (DocumentFrame::updateCommand(id, state))
        return true;
    switch (id) {
    case cmd::ID_TOOLS_UPLOAD:
    case cmd::ID_VIEW_PROPERTIES:
        return true;
    default:
        return false;
    }
}

bool CUserChildFrame::runCommand(int id)
{
    if (DocumentFrame::runCommand(id))
        return true;
    switch (id) {
    case cmd::ID_TOOLS_UPLOAD:
        m_shell.runUpload(kUploadUsers, *m_document);
        return true;
    case cmd::ID_VIEW_PROPERTIES:
        OnViewProperties();
        return true;
    default:
        return false;
    }
}

bool CUserChildFrame::OnFileSave()
{
    // A document with no path yet goes through Save As, so that a file name is chosen first.
    if (m_document->GetPathName().empty())
        return OnFileSaveAs();
    return m_document->OnSaveDocument(m_document->GetPathName());
}

bool CUserChildFrame::OnFileSaveAs()
{
    const auto target = ChooseSaveTarget(m_shell, this, *m_document, QString::fromLatin1(msg::kVduFilesFilter), ".vdu");
    if (!target)
        return false;
    if (!m_document->OnSaveDocument(*target))
        return false;
    // Only a successful save adds the file to the recent files and retitles the window.
    m_shell.addRecentFile(*target);
    updateTitle();
    return true;
}

void CUserChildFrame::OnViewProperties()
{
    CVDUPropertySheet sheet(*m_document, m_shell.prompter(), this);
    // The properties page saves through this frame, so an untitled document still gets the Save As
    // dialog.
    sheet.page()->save = [this] { return OnFileSave(); };
    sheet.exec();
}

