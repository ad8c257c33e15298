#include "vdtr/help_file.h"

#include "common/prompter.h"
#include "common/text.h"
#include "vdtr/messages.h"

#include <filesystem>

void OpenRemoteHelp(const std::string &folder, const std::function<bool(const std::string &)> &open,
                    Prompter &prompter)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = fs::path(folder) / msg::kHelpFileName;
    const std::string hint = formatText(msg::kHelpFileHint, msg::kHelpFileName);
    if (!fs::is_directory(folder, ec))
        prompter.show(PromptIcon::None, msg::kHelpFilePathNotFound + hint);
    else if (!fs::is_regular_file(path, ec))
        prompter.show(PromptIcon::None, msg::kHelpFileNotFound + hint);
    else if (!open(path.string()))
        prompter.show(PromptIcon::None, msg::kHelpFileError);
}
