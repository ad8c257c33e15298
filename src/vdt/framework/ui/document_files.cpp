/*
 * Picks the target of Save As for the document windows. ChooseSaveTarget runs the shell's save
 * dialog and adds the extension when it is missing. It then calls RefuseFileOfAnotherWindow, which
 * looks through the workspace's frames with DocumentFrame::framesShowing and warns through the
 * shell's prompter. A refusal and a cancel both give nothing back, so a caller only sees whether
 * it got a target.
 */
#include "vdt/framework/ui/document_files.h"

#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/file_chooser.h"
#include "vdt/framework/document.h"
#include "vdt/framework/messages.h"
#include "vdt/framework/ui/document_frame.h"
#include "vdt/framework/ui/shell_services.h"

#include <filesystem>

bool RefuseFileOfAnotherWindow(ShellServices &shell, const CDocument &document, const std::string &target)
{
    // The document's own file passes, even though its own frame shows it.
    if (document.ShowsFile(target))
        return false;
    if (DocumentFrame::framesShowing(shell.workspace(), target).empty())
        return false;
    shell.prompter().show(PromptIcon::Warning, formatText(msg::kOpenInAnotherWindow, pathForMessage(target).c_str()));
    return true;
}

std::optional<std::string> ChooseSaveTarget(ShellServices &shell, QWidget *parent, const CDocument &document,
                                            const QString &filter, const std::string &extension)
{
    FileDialogRequest request;
    request.fileName = document.GetPathName().empty() ? document.GetTitle() : document.GetPathName();
    request.folder = shell.fileOpenFolder();
    request.filters = {filter, QStringLiteral("All Files (*)")};
    const auto chosen = shell.files().saveFile(parent, request);
    if (!chosen)
        return std::nullopt;
    // With ".vdf" as the extension, "run" becomes "run.vdf", while "run.txt" stays as it was
    // typed.
    const std::string target = std::filesystem::path(*chosen).has_extension() ? *chosen : *chosen + extension;
    if (RefuseFileOfAnotherWindow(shell, document, target))
        return std::nullopt;
    std::error_code error;
    // Asks only when the extension was added, because then the target names a different file from
    // the one the dialog was shown.
    if (target != *chosen && std::filesystem::exists(target, error) &&
        shell.prompter().ask(PromptIcon::Warning, PromptButtons::YesNo,
                             formatText(msg::kReplaceExisting, pathForMessage(target).c_str())) != PromptAnswer::Yes)
        return std::nullopt;
    return target;
}
