#pragma once
// A program's help book (a PDF in a folder the program names) shown with the desktop's
// viewer, and the program's messages when it cannot be shown: they name the folder the
// book was looked for in, so that the user knows where to put it, and say when that folder
// no longer exists (the folder the program was started in, removed since).

#include <functional>
#include <string>

class Prompter;

struct HelpBookTexts {
    const char *fileName;      // "VDTBook.pdf"
    const char *pathNotFound;  // the folder is missing (the hint follows)
    const char *notFound;      // the file is missing (the hint follows)
    const char *hint;          // with %s for the file name, then %s for the folder
    const char *folderGone;    // after pathNotFound when the folder no longer exists, as hint
    const char *error;         // the viewer could not show it
};

// `folder` is a path as the file system spells it. `open` shows the file and returns
// false when the desktop could not; it is not called when the folder or the file is
// missing.
void openHelpBook(const std::string &folder, const HelpBookTexts &texts,
                  const std::function<bool(const std::string &)> &open, Prompter &prompter);
