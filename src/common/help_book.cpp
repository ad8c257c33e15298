/*
 * Checks the folder, then the file, before calling the viewer, so each message names the first
 * missing piece and the folder the user should look in.
 */
#include "common/help_book.h"

#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"

#include <filesystem>

void openHelpBook(const std::string &folder, const HelpBookTexts &texts,
                  const std::function<bool(const std::string &)> &open, Prompter &prompter)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = fs::path(folder) / texts.fileName;
    const std::string shownFolder = pathForMessage(folder);
    const std::string hint = formatText(texts.hint, texts.fileName, shownFolder.c_str());
    // A folder that is not found gets the folder-gone text after pathNotFound; one that exists but
    // is no directory gets the ordinary hint.
    if (fs::status(folder, ec).type() == fs::file_type::not_found)
        prompter.show(PromptIcon::None,
                      texts.pathNotFound + formatText(texts.folderGone, texts.fileName, shownFolder.c_str()));
    else if (!fs::is_directory(folder, ec))
        prompter.show(PromptIcon::None, texts.pathNotFound + hint);
    else if (!fs::is_regular_file(path, ec))
        prompter.show(PromptIcon::None, texts.notFound + hint);
    else if (!open(path.string()))
        prompter.show(PromptIcon::None, texts.error);
}
