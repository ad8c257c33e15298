/*
 * Builds and runs the window of one data-field document. open reads or creates the document first,
 * then wraps it in a frame whose tree, list and properties panes sit in two splitters, and fills
 * the tree only after the window is in the workspace. The panes reach the document through the
 * frame: UpdateAllViews and DeleteRecords carry the tree's changes to the list and properties
 * panes. Commands go to DocumentFrame first, and only those it declines are handled here. Pane
 * sizes are read from the profile when the panes are built and written back when a close is
 * confirmed.
 */
#include "vdt/config/ui/vdf_child_frame.h"

#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/paths.h"
#include "common/ui/file_chooser.h"
#include "common/ui/mdi_placement.h"
#include "common/ui/qt_text.h"
#include "vdt/config/messages.h"
#include "vdt/config/ui/vdf_info_view.h"
#include "vdt/config/ui/vdf_list_view.h"
#include "vdt/config/ui/vdf_tree_view.h"
#include "vdt/config/ui/vdf_ui_support.h"
#include "vdt/config/vdf_doc.h"
#include "vdt/config/vdf_items.h"
#include "vdt/framework/command_ids.h"
#include "vdt/framework/ui/document_files.h"
#include "vdt/framework/ui/shell_services.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QSplitter>

#include <algorithm>
#include <filesystem>

namespace {

constexpr const char *kPaneSection = "Application";
// The tree pane's width is stored under this key; renaming it would leave sizes already saved
// unread.
constexpr const char *kTreeWidthValue = "VDFTreePaneHeight";
constexpr const char *kInfoHeightValue = "VDFInfoPaneHeight";
constexpr int kDefaultTreeWidth = 200;
constexpr int kDefaultInfoHeight = 120;
// Floor for the pane that gets the remainder in either splitter, so a large stored size never
// leaves it zero or negative space.
constexpr int kMinListHeight = 20;


} // namespace

CVDFChildFrame *CVDFChildFrame::open(ShellServices &shell, const std::string &path)
{
    // The document is read before any window exists, so a failed read returns null with nothing to
    // undo; the unique_ptr frees the document.
    auto document = std::make_unique<CVDFDoc>(shell.prompter());
    if (path.empty())
        document->OnNewDocument();
    else if (!document->OnOpenDocument(path))
        return nullptr;
    auto *frame = new CVDFChildFrame(shell, std::move(document));
    frame->updateTitle();
    addDocumentWindow(shell.workspace(), frame);
    frame->show();
    // The tree is filled last, after the frame is in the workspace and shown; the shell's command
    // states are then refreshed to take in the new window.
    frame->m_tree->OnInitialUpdate();
    shell.updateCommandStates();
    return frame;
}

// The base class binds to *document before m_document takes the pointer; moving the unique_ptr
// moves only the pointer, so that reference stays valid.
CVDFChildFrame::CVDFChildFrame(ShellServices &shell, std::unique_ptr<CVDFDoc> document)
    : DocumentFrame(shell, *document), m_document(std::move(document))
{
    setObjectName(QStringLiteral("CVDFChildFrame"));
    buildPanes();
    // Paste has no entry in the main menu; its shortcut reaches the panes of this window.
    auto *paste = new QAction(this);
    paste->setShortcuts(QKeySequence::Paste);
    // The shortcut fires only while focus is inside this frame, so several open data-field windows
    // never compete for it.
    paste->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(paste, &QAction::triggered, this, [this] { runCommand(cmd::ID_EDIT_PASTE); });
    addAction(paste);
}

CVDFChildFrame::~CVDFChildFrame()
{
    // The panes hold items that point into the document; they go first.
    delete m_outer;
    // With m_outer null, a later storePaneSizes returns at its guard.
    m_outer = nullptr;
}

void CVDFChildFrame::buildPanes()
{
    const Profile &profile = m_shell.profile();
    // A negative stored value is clamped to 0.
    const int treeWidth = std::max(0, profile.getInt(kPaneSection, kTreeWidthValue, kDefaultTreeWidth));
    const int infoHeight = std::max(0, profile.getInt(kPaneSection, kInfoHeightValue, kDefaultInfoHeight));

    m_outer = new QSplitter(Qt::Horizontal, this);
    m_outer->setObjectName(QStringLiteral("outerSplitter"));
    m_tree = new CVDFTreeView(*this);
    m_inner = new QSplitter(Qt::Vertical, m_outer);
    m_inner->setObjectName(QStringLiteral("innerSplitter"));
    m_list = new CVDFListView(*this);
    m_info = new CVDFInfoView(*this);
    m_outer->addWidget(m_tree);
    m_outer->addWidget(m_inner);
    m_inner->addWidget(m_list);
    m_inner->addWidget(m_info);
    // When the window grows, the right side and the list take the extra space; the tree and the
    // properties pane keep their sizes.
    m_outer->setStretchFactor(1, 1);
    m_inner->setStretchFactor(0, 1);
    // 600 and 400 act as nominal totals: a tree width of 200 gives {200, 400}, a stored 590 gives
    // {590, 20}; an info height of 120 gives {280, 120}.
    m_outer->setSizes({treeWidth, std::max(kMinListHeight, 600 - treeWidth)});
    m_inner->setSizes({std::max(kMinListHeight, 400 - infoHeight), infoHeight});
    setWidget(m_outer);
}

void CVDFChildFrame::storePaneSizes()
{
    if (!m_outer || !m_inner)
        return;
    Profile &profile = m_shell.profile();
    // value() falls back to the default when the splitter reports fewer sizes than expected.
    profile.setInt(kPaneSection, kTreeWidthValue, m_outer->sizes().value(0, kDefaultTreeWidth));
    profile.setInt(kPaneSection, kInfoHeightValue, m_inner->sizes().value(1, kDefaultInfoHeight));
}

void CVDFChildFrame::updateTitle()
{
    setWindowTitle(QFile::decodeName(m_document->GetTitle().c_str()));
}

void CVDFChildFrame::SetModified()
{
    m_document->SetModifiedFlag();
}

void CVDFChildFrame::UpdateAllViews(QWidget *sender, int hint, CVDFItem *item)
{
    m_tree->OnTextsChanged();
    // A hint from the list or the properties pane stops after the tree's text refresh; only a hint
    // sent by the tree refills the list, and the properties pane hears it only when an item is
    // named.
    if (sender != m_tree)
        return;
    m_list->OnUpdate(hint, item);
    if (item)
        m_info->OnUpdate(hint, item->GetRecord(), toQString(item->GetText()));
}

void CVDFChildFrame::DeleteRecords(const std::vector<VDF_RECORD *> &records)
{
    // The list rows and the properties pane let go of the records before any is freed, so neither
    // points at a deleted record.
    m_list->ClearRows();
    m_info->Forget();
    for (VDF_RECORD *record : records) {
        if (!record)
            continue;
        // The tree item goes before its record, and null entries are skipped; the document is
        // marked modified even when every entry was null.
        delete m_tree->itemOf(record);
        m_document->DeleteItem(record);
    }
    SetModified();
}

bool CVDFChildFrame::listHasFocus() const
{
    return m_list->hasFocus();
}

bool CVDFChildFrame::updateCommand(int id, CommandState &state)
{
    if (DocumentFrame::updateCommand(id, state))
        return true;
    switch (id) {
    case cmd::ID_TOOLS_UPLOAD:
    // Upload and Copy are claimed with their state left as given; Paste is enabled only while the
    // clipboard holds data-field data.
    case cmd::ID_EDIT_COPY:
        return true;
    case cmd::ID_EDIT_PASTE:
        state.enabled = clipboardHoldsVdf();
        return true;
    default:
        return false;
    }
}

bool CVDFChildFrame::runCommand(int id)
{
    if (DocumentFrame::runCommand(id))
        return true;
    switch (id) {
    case cmd::ID_TOOLS_UPLOAD:
        OnUpload();
        return true;
    case cmd::ID_EDIT_COPY:
        // Copy follows focus: the list when it has focus, otherwise the tree, including when the
        // properties pane has it. Paste always goes to the list, which pastes under the tree's
        // selection.
        if (listHasFocus())
            m_list->RunCommand(VdfCommand::Copy);
        else
            m_tree->RunCommand(VdfCommand::Copy);
        return true;
    case cmd::ID_EDIT_PASTE:
        m_list->RunCommand(VdfCommand::Paste);
        return true;
    default:
        return false;
    }
}

bool CVDFChildFrame::OnFileSave()
{
    // An untitled document goes through Save As.
    if (m_document->GetPathName().empty())
        return OnFileSaveAs();
    return m_document->OnSaveDocument(m_document->GetPathName());
}

bool CVDFChildFrame::OnFileSaveAs()
{
    const auto target = ChooseSaveTarget(m_shell, this, *m_document, QString::fromLatin1(msg::kVdfFilesFilter), ".vdf");
    if (!target)
        return false;
    if (!m_document->OnSaveDocument(*target))
        return false;
    // Only after a successful write are the recent files, window title and tree root text updated.
    m_shell.addRecentFile(*target);
    updateTitle();
    m_tree->UpdateRootText();
    // The properties pane names the root only while the root is the item selected.
    if (m_tree->currentItem() == m_tree->rootItem())
        m_info->OnUpdate(kHintTextChanged, nullptr, toQString(m_document->GetTitleText()));
    return true;
}

void CVDFChildFrame::OnUpload()
{
    // When the title check finds a problem, it is shown and no upload dialog opens.
    if (auto problem = m_document->UploadTitleProblem()) {
        m_shell.prompter().show(PromptIcon::None, *problem);
        return;
    }
    m_shell.runUpload(kUploadDataFields, *m_document);
}

bool CVDFChildFrame::confirmClose()
{
    if (!DocumentFrame::confirmClose())
        return false;
    // Sizes are stored only once the close is allowed; a cancelled close leaves the settings as
    // they were.
    storePaneSizes();
    return true;
}
