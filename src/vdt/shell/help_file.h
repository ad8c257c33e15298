#pragma once
// Opening VDT's help book, VDTBook.pdf, from a folder with the desktop's viewer, and the
// messages when it cannot be shown.

#include <functional>
#include <string>

class Prompter;

// open shows the file and returns false when the desktop could not; it is not called
// when the folder or the file is missing.
void openHelpFile(const std::string &folder, const std::function<bool(const std::string &)> &open,
                  Prompter &prompter);
