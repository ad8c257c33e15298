/*
 * Hands the remote control's own file name and texts to the shared help-book opener, which looks
 * up the file, shows the messages and calls open.
 */
#include "vdtr/help_file.h"

#include "common/help_book.h"
#include "vdtr/messages.h"

void OpenRemoteHelp(const std::string &folder, const std::function<bool(const std::string &)> &open,
                    Prompter &prompter)
{
    const HelpBookTexts texts{msg::kHelpFileName, msg::kHelpFilePathNotFound, msg::kHelpFileNotFound,
                              msg::kHelpFileHint, msg::kHelpFileFolderGone, msg::kHelpFileError};
    openHelpBook(folder, texts, open, prompter);
}
