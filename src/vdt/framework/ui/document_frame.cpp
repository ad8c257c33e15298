/*
 * Gives every document sub-window the same behaviour. File commands come in through CommandTarget
 * and go to close() or to the subclass's save methods. Each close passes through closeEvent, which
 * calls confirmClose. The saved-answer flag ties answerSaveQuestion and closeDiscardingChanges to
 * that path: once it is set, saveModified returns true without asking, so the close that follows
 * runs without a question, until forgetSaveAnswer clears the flag.
 */
#include "vdt/framework/ui/document_frame.h"

#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "vdt/framework/command_ids.h"
#include "vdt/framework/document.h"
#include "vdt/framework/messages.h"
#include "vdt/framework/ui/shell_services.h"

#include <QCloseEvent>
#include <QMdiArea>

DocumentFrame::DocumentFrame(ShellServices &shell, CDocument &document)
    : DocumentFrame(shell, document, msg::kSaveChangesTo)
{
}

DocumentFrame::DocumentFrame(ShellServices &shell, CDocument &document, const char *saveChangesText)
    : m_shell(shell), m_fileDocument(document), m_saveChangesText(saveChangesText)
{
    // Qt deletes the frame once a close is accepted, so no pointer to it may be used after the
    // close.
    setAttribute(Qt::WA_DeleteOnClose);
}

bool DocumentFrame::updateCommand(int id, CommandState &state)
{
    switch (id) {
    case cmd::ID_FILE_CLOSE:
    case cmd::ID_FILE_SAVE:
    case cmd::ID_FILE_SAVE_AS:
        state.enabled = fileCommandsEnabled();
        return true;
    default:
        return false;
    }
}

bool DocumentFrame::runCommand(int id)
{
    switch (id) {
    case cmd::ID_FILE_CLOSE:
        close();
        return true;
    case cmd::ID_FILE_SAVE:
        OnFileSave();
        return true;
    case cmd::ID_FILE_SAVE_AS:
        OnFileSaveAs();
        return true;
    default:
        return false;
    }
}

bool DocumentFrame::answerSaveQuestion()
{
    // A window busy with its file asks nothing: it closes once the work has stopped.
    m_saveAnswered = !fileCommandsEnabled() || saveModified();
    return m_saveAnswered;
}

bool DocumentFrame::saveModified()
{
    if (m_saveAnswered || !m_fileDocument.IsModified())
        return true;
    Prompt prompt;
    prompt.icon = PromptIcon::Warning;
    prompt.buttons = PromptButtons::YesNoCancel;
    prompt.text = formatText(m_saveChangesText, pathForMessage(m_fileDocument.GetTitle()).c_str());
    switch (m_shell.prompter().ask(prompt)) {
    case PromptAnswer::Yes:
        OnFileSave();
        // True only when the save left nothing unsaved; a cancelled or failed save keeps the
        // window open.
        return !m_fileDocument.IsModified();
    case PromptAnswer::No:
        return true;
    default:
        return false;
    }
}

bool DocumentFrame::closeDiscardingChanges()
{
    // Set before close() so that saveModified, reached through confirmClose, returns without a
    // prompt.
    m_saveAnswered = true;
    return close();
}

std::vector<DocumentFrame *> DocumentFrame::framesShowing(QMdiArea &workspace, const std::string &path)
{
    std::vector<DocumentFrame *> frames;
    for (QMdiSubWindow *sub : workspace.subWindowList(QMdiArea::CreationOrder)) {
        auto *frame = qobject_cast<DocumentFrame *>(sub);
        // Hidden frames are skipped, so a window that is closing after its work no longer counts
        // for the path.
        if (frame && !frame->isHidden() && frame->fileDocument().ShowsFile(path))
            frames.push_back(frame);
    }
    return frames;
}

void DocumentFrame::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open.
    if (!confirmClose()) {
        event->ignore();
        return;
    }
    event->accept();
    QMdiSubWindow::closeEvent(event);
}
