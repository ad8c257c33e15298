#pragma once
// The remote control's help: VDTBook.pdf in the current folder, shown by the desktop.

#include <functional>
#include <string>

class Prompter;

// `open` shows the file and returns false when the desktop could not; it is not called
// when the folder or the file is missing (each gets its message).
void OpenRemoteHelp(const std::string &folder, const std::function<bool(const std::string &)> &open,
                    Prompter &prompter);
