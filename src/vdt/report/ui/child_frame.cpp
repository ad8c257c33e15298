/*
 * Hosts one report document and its view in a workspace sub-window, and routes file, export, plot
 * and print commands to them. Long work (the first load, saves, plot requests) runs through
 * runBusy, which counts nesting in m_busy. While that count is above zero, a close only hides the
 * window and sets m_closeRequested. The work polls that flag through workHooks().cancelled, and
 * the window really closes after the outermost work ends. Closing a window whose file other report
 * windows also show asks once about all of them, and m_skipSiblingQuestion keeps the closes that
 * follow from asking again.
 */
#include "vdt/report/ui/child_frame.h"

#include "common/coarse_timer.h"
#include "common/profile.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/file_chooser.h"
#include "common/ui/mdi_placement.h"
#include "common/ui/qt_text.h"
#include "vdt/framework/command_ids.h"
#include "vdt/framework/messages.h"
#include "vdt/framework/plot_request.h"
#include "vdt/framework/ui/document_files.h"
#include "vdt/framework/ui/shell_services.h"
#include "vdt/report/messages.h"
#include "vdt/report/ui/report_printing.h"
#include "vdt/report/ui/export_dlg.h"
#include "vdt/report/ui/report_view.h"
#include "vdt/report/ui/report_view_commands.h"
#include "vdt/report/ui/wait_cursor.h"

#include <filesystem>
#include <memory>
#include <QFile>
#include <QMdiArea>
#include <QTimer>

CChildFrame *CChildFrame::openReport(ShellServices &shell, const REPORT_OPEN_REQUEST &request)
{
    auto document = std::make_unique<CReportDoc>(shell.profile(), shell.prompter());
    // The lambda holds the shell by reference, so the shell has to outlive the document.
    document->openFile = [&shell](const std::string &path) { return shell.openFileByType(path); };
    auto *frame = new CChildFrame(shell, std::move(document));
    // When the document does not open, the frame is deleted before it is ever added or shown, and
    // the caller gets null.
    if (!frame->m_document->OnOpenDocument(request)) {
        delete frame;
        return nullptr;
    }
    addDocumentWindow(shell.workspace(), frame);
    frame->show();
    // The title once the window is in place: a sub-window fits its title to its title bar
    // again on every event of its adding and showing, which for a long path costs more
    // than the rest of them.
    frame->updateTitle();
    // The first load runs under runBusy, so a close asked for meanwhile waits until the load
    // stops.
    frame->runBusy([frame] { frame->m_view->OnInitialUpdate(frame->workHooks()); });
    shell.updateCommandStates();
    return frame;
}

CChildFrame::CChildFrame(ShellServices &shell, std::unique_ptr<CReportDoc> document)
    : DocumentFrame(shell, *document), m_document(std::move(document))
{
    m_view = new CReportView(*m_document, shell.profile(), this);
    setWidget(m_view);
    m_view->addCommand(cmd::ID_VIEW_SPECTRA, [this] { OnViewSpectra(); });
    // Both export commands share one handler, differ only by the export type passed in, and are
    // disabled while any work runs.
    for (const auto &[id, type] : {std::pair{cmd::ID_EXPORT_SPECTRA, CExportDlg::kSpectra},
                                   std::pair{cmd::ID_EXPORT_DATA, CExportDlg::kData}})
        m_view->addCommand(
            id, [this, type] { RunExportCommand(type, *m_view, m_shell.profile(), m_shell.prompter(), this); },
            [this](CommandState &state) { state.enabled = m_busy == 0; });
    addPrintCommands();
    connect(m_view, &CReportView::doubleClickedAt, this, &CChildFrame::OnDoubleClick);
    m_commands = new CReportCommands(shell, *this);
    // The mark lets confirmClose pass without the save question, and makes runBusy close the
    // window once the current work ends.
    m_document->closeWindow = [this] {
        hide();
        m_closeRequested = true;
    };
}

std::vector<CChildFrame *> CChildFrame::reportFrames(QMdiArea &workspace)
{
    std::vector<CChildFrame *> frames;
    // qobject_cast skips sub-windows of other kinds; the list keeps creation order.
    for (QMdiSubWindow *sub : workspace.subWindowList(QMdiArea::CreationOrder))
        if (auto *frame = qobject_cast<CChildFrame *>(sub))
            frames.push_back(frame);
    return frames;
}

CChildFrame::~CChildFrame()
{
    m_printing.reset();
    // The view goes first: it holds the rows the document points at.
    delete m_view;
    m_view = nullptr;
}

void CChildFrame::updateTitle()
{
    // decodeName reads the title's bytes in the local file-name encoding.
    setWindowTitle(QFile::decodeName(m_document->GetReportTitle().c_str()));
}

namespace {
constexpr qint64 kProgressIntervalMs = 20;
} // namespace

FileWorkHooks CChildFrame::workHooks()
{
    FileWorkHooks hooks;
    ShellServices *shell = &m_shell;
    // A moved bar is painted at once: for a file read in a few milliseconds that would
    // cost more than the reading, so it moves at most every kProgressIntervalMs. It shows
    // at its first move: nothing paints it before, and work that ends sooner would only
    // lay the status bar out twice, for a bar shown and hidden unseen.
    struct Progress {
        int total = 0;
        bool shown = false;
        CoarseTimer sinceMoved;
    };
    // Shared ownership gives the three hooks one state that lives as long as any of them.
    auto progress = std::make_shared<Progress>();
    hooks.begin = [progress](int total) {
        progress->total = total;
        progress->sinceMoved.start();
    };
    hooks.step = [shell, progress](int position) {
        // Steps before begin() are ignored because the timer is not yet valid. Example: steps 5 ms
        // and 12 ms after the last move do nothing, while one at 21 ms restarts the timer, shows
        // the bar the first time and sets its position.
        if (!progress->sinceMoved.isValid() || progress->sinceMoved.elapsed() < kProgressIntervalMs)
            return;
        progress->sinceMoved.start();
        if (!progress->shown) {
            shell->beginProgress(QString::fromLatin1(msg::kLoading), progress->total);
            progress->shown = true;
        }
        shell->setProgress(position);
    };
    // Work that never showed the bar leaves alone a bar other work shows.
    hooks.end = [shell, progress] {
        if (progress->shown)
            shell->endProgress();
    };
    // Pumping events during work is what lets a close request arrive and set the flag that
    // cancelled reports.
    hooks.pump = [this] { m_view->PumpMessages(); };
    hooks.cancelled = [this] { return m_closeRequested; };
    return hooks;
}

void CChildFrame::runBusy(const std::function<void()> &work)
{
    // The counter allows nesting; only the outermost call sees it return to zero and acts on a
    // pending close.
    ++m_busy;
    work();
    --m_busy;
    if (m_busy == 0 && m_closeRequested) {
        m_shell.endProgress();
        // Deferred: this may run inside the close event of another window.
        QTimer::singleShot(0, this, [this] {
            // The close was already decided, so the sibling question is skipped, and confirmClose
            // passes on m_closeRequested without asking to save.
            m_skipSiblingQuestion = true;
            close();
            m_shell.windowClosedAfterWork();
        });
    }
}

std::vector<CChildFrame *> CChildFrame::siblingWindows() const
{
    std::vector<CChildFrame *> siblings;
    for (CChildFrame *other : reportFrames(m_shell.workspace())) {
        // Skips itself and windows that are already closing.
        if (other == this || other->m_closeRequested)
            continue;
        // Documents whose reading type is -1 never count as siblings.
        if (other->m_document->GetPathName() == m_document->GetPathName() &&
            other->m_document->GetReadingType() != -1)
            siblings.push_back(other);
    }
    return siblings;
}

bool CChildFrame::closeWithoutAskingSiblings()
{
    m_skipSiblingQuestion = true;
    const bool closed = close();
    // The flag is restored, so if this close is refused, a later one asks again.
    m_skipSiblingQuestion = false;
    return closed;
}

bool CChildFrame::closeDiscardingChanges()
{
    m_skipSiblingQuestion = true;
    const bool closed = DocumentFrame::closeDiscardingChanges();
    m_skipSiblingQuestion = false;
    return closed;
}

bool CChildFrame::confirmClose()
{
    if (m_busy > 0) {
        // The load or save in progress sees the request at its next step and stops.
        m_closeRequested = true;
        hide();
        return false;
    }
    // Without the flag, the question is asked only for documents with a known reading type.
    if (!m_skipSiblingQuestion && m_document->GetReadingType() != -1) {
        const auto siblings = siblingWindows();
        if (!siblings.empty()) {
            Prompt prompt;
            prompt.icon = PromptIcon::Warning;
            prompt.buttons = PromptButtons::YesNo;
            prompt.caption = msg::kProgramTitle;
            prompt.text = formatText(msg::kCloseSiblingWindows, pathForMessage(m_document->GetPathName()).c_str());
            const PromptAnswer answer = m_shell.prompter().ask(prompt);
            for (CChildFrame *sibling : siblings)
                sibling->show();
            if (answer != PromptAnswer::Yes)
                return false;
            for (CChildFrame *sibling : siblings)
                sibling->closeWithoutAskingSiblings();
        }
    }
    // A close asked for during a load or save, or by the document, goes without the question.
    return m_closeRequested || saveModified();
}

bool CChildFrame::updateCommand(int id, CommandState &state)
{
    // The view and the base frame get first claim on every id; only ids neither handles reach the
    // cases below.
    if (m_view->updateCommand(id, state) || DocumentFrame::updateCommand(id, state))
        return true;
    switch (id) {
    case cmd::ID_FILE_SAVE_SELECTED:
        state.enabled = fileCommandsEnabled();
        return true;
    case cmd::ID_FILE_CONVERT:
        // Conversion is offered only for files of version 1.0 or earlier.
        state.enabled = fileCommandsEnabled() && m_document->GetVersion() <= 1.0f;
        return true;
    default:
        return false;
    }
}

bool CChildFrame::runCommand(int id)
{
    if (m_view->runCommand(id) || DocumentFrame::runCommand(id))
        return true;
    switch (id) {
    case cmd::ID_FILE_CONVERT:
        // Conversion is a Save As to the new format.
        OnFileSaveAs();
        return true;
    case cmd::ID_FILE_SAVE_SELECTED:
        OnFileSaveSelected();
        return true;
    default:
        return false;
    }
}

bool CChildFrame::confirmReplace(const std::string &chosen, const std::string &target)
{
    // The dialog asked about the name as typed; a file under the name the command
    // really writes is not replaced without asking either.
    std::error_code ec;
    // The error_code form of exists does not throw.
    if (chosen == target || !std::filesystem::exists(target, ec))
        return true;
    return m_shell.prompter().ask(PromptIcon::Warning, PromptButtons::YesNo,
                                formatText(msg::kReplaceExisting, pathForMessage(target).c_str())) ==
           PromptAnswer::Yes;
}

bool CChildFrame::OnFileSave()
{
    // The column order is read before the work starts and is then saved with the file.
    const auto order = m_view->columnOrder();
    SaveResult result = SaveResult::Failed;
    runBusy([&] { result = m_document->OnFileSave(workHooks(), order); });
    return result == SaveResult::Saved;
}

bool CChildFrame::OnFileSaveAs()
{
    m_document->TellIfFileGone();
    FileDialogRequest request;
    request.fileName = m_document->GetPathName();
    request.filters = {QStringLiteral("VDT Files (*.vdt)"), QStringLiteral("All Files (*)")};
    const auto path = m_shell.files().saveFile(this, request);
    // Both checks use SaveAsTarget, the name actually written, which can differ from the one
    // chosen.
    if (!path || RefuseFileOfAnotherWindow(m_shell, *m_document, CReportDoc::SaveAsTarget(*path)) ||
        !confirmReplace(*path, CReportDoc::SaveAsTarget(*path)))
        return false;
    const auto order = m_view->columnOrder();
    bool saved = false;
    runBusy([&] {
        saved = m_document->SaveAs(*path, workHooks(), order) == SaveResult::Saved;
        if (saved) {
            // The recent-file list and the title change only after a successful save.
            m_shell.addRecentFile(m_document->GetPathName());
            updateTitle();
        }
    });
    return saved;
}

void CChildFrame::OnFileSaveSelected()
{
    const auto positions = m_view->selectedPositions();
    if (positions.empty()) {
        m_shell.prompter().show(PromptIcon::None, msg::kPleaseSelectReadings);
        return;
    }
    std::vector<CReportDoc::ReadingKey> keys;
    keys.reserve(positions.size());
    for (const int position : positions) {
        const CReportRow &row = m_view->list().rowWithoutTexts(position);
        // The selected rows are identified by key (reading number as 16 bits, plus date and time)
        // rather than by position.
        keys.push_back({static_cast<std::uint16_t>(row.m_nReadingNo), row.m_DateTime});
    }
    FileDialogRequest request;
    request.folder = m_shell.fileOpenFolder();
    request.filters = {QStringLiteral("VDT Files (*.vdt)"), QStringLiteral("All Files (*)")};
    auto path = m_shell.files().saveFile(this, request);
    // A refused target clears the path, so nothing is written.
    if (path && (RefuseFileOfAnotherWindow(m_shell, *m_document, CReportDoc::SaveSelectedTarget(*path)) ||
                 !confirmReplace(*path, CReportDoc::SaveSelectedTarget(*path))))
        path.reset();
    const auto order = m_view->columnOrder();
    if (path)
        runBusy([&] { m_document->SaveSelectedReadings(*path, keys, workHooks()); });
    // The column order is saved even when the dialog was cancelled or the target refused.
    m_document->SaveColumnOrder(order);
}

void CChildFrame::OpenPlot(int position)
{
    // Positions outside the list are ignored.
    if (position < 0 || position >= m_view->list().itemCount())
        return;
    const CReportRow &row = m_view->list().rowWithoutTexts(position);
    PLOT_REQUEST request;
    request.path = m_document->GetPathName();
    request.id.number = static_cast<std::uint32_t>(row.m_nReadingNo);
    request.id.stamp = row.m_DateTime;
    m_shell.openPlot(request);
}

void CChildFrame::OnViewSpectra()
{
    // Each request lets events through; a close asked for meanwhile waits until the
    // last request is done.
    WaitCursor wait;
    runBusy([this] {
        for (int position : m_view->selectedPositions()) {
            OpenPlot(position);
            // Events are pumped after each request, so the window stays responsive through a long
            // selection.
            m_view->PumpMessages();
        }
    });
}

void CChildFrame::OnDoubleClick(const QPoint &point)
{
    // Files of version 1.0 cannot open plots, so the user is told instead.
    if (m_document->GetVersion() == 1.0f) {
        m_shell.prompter().show(PromptIcon::Warning, msg::kPreviousVersionViewSpectra);
        return;
    }
    const QModelIndex index = m_view->indexAt(point);
    if (!index.isValid())
        return;
    // An editable cell starts an edit; any other valid cell opens the plot of its row.
    if (m_view->IsEditableCell(point))
        m_view->BeginCellEdit(point);
    else
        OpenPlot(index.row());
}
