#pragma once
// The sub-window of one document, as every document window has it: it goes when it
// closes, runs File > Close, Save and Save As, and asks to save changes before it closes.
// A window adds its own commands, its own reasons to stay open and its own way of saving;
// its texts stay its own.

#include "vdt/framework/command_target.h"

#include <QMdiSubWindow>

#include <string>
#include <vector>

class CDocument;
class QMdiArea;
class ShellServices;

class DocumentFrame : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT
public:
    ShellServices &shell() const { return m_shell; }
    // The document the window stands for, whatever its kind.
    CDocument &fileDocument() const { return m_fileDocument; }

    // File > Close, Save and Save As.
    bool updateCommand(int id, CommandState &state) override;
    bool runCommand(int id) override;

    // False when the document is still unsaved afterwards (cancelled or failed).
    virtual bool OnFileSave() = 0;
    virtual bool OnFileSaveAs() = 0;

    // Quitting asks every window about its changes before it closes any, so that a Cancel
    // at the last question still keeps every window. This asks this window's question and
    // keeps the window open: true when it may close (saved, nothing to save, or its
    // changes are to be dropped), which it then does without asking again; false for
    // Cancel or a save that failed.
    bool answerSaveQuestion();
    // The quit was cancelled at another window: a later close asks again.
    void forgetSaveAnswer() { m_saveAnswered = false; }
    // Closes without any question, the document's changes dropped: the file it shows is
    // being replaced and the user agreed. False while the window is busy with its file;
    // it then closes when that work stops, still without a question.
    virtual bool closeDiscardingChanges();

    // The document windows of the workspace that show the file, in the order they were
    // opened; a window that is closing (hidden after its work) no longer counts.
    static std::vector<DocumentFrame *> framesShowing(QMdiArea &workspace, const std::string &path);

protected:
    // Asks "Save changes to %s?" on close, or `saveChangesText` (with %s for the document's
    // title) for a window that has its own text.
    DocumentFrame(ShellServices &shell, CDocument &document);
    DocumentFrame(ShellServices &shell, CDocument &document, const char *saveChangesText);

    // Whether the file commands may run now; a window turns them off while its file loads
    // or saves.
    virtual bool fileCommandsEnabled() const { return true; }
    // Everything the window asks before it closes; false keeps it open. By default only
    // the question about changes not saved.
    virtual bool confirmClose() { return saveModified(); }
    // "Save changes to %s?" when the document holds changes: Yes saves (true when nothing
    // is left unsaved), No drops the changes, Cancel keeps the window open (false).
    bool saveModified();

    void closeEvent(QCloseEvent *event) override;

    ShellServices &m_shell;

private:
    CDocument &m_fileDocument;
    const char *m_saveChangesText;
    bool m_saveAnswered = false;
};
