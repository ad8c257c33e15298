#pragma once
// Folders and paths as the programs keep and show them.

#include <string>

// The user's home folder: where the folder settings that once defaulted to "c:\" start.
std::string homeFolder();
// The folder part of a path (the text before its last '/'), as the folder settings keep it.
std::string folderOfPath(const std::string &path);
// A path as a message shows it: message texts are 8-bit, file names are UTF-8.
std::string pathForMessage(const std::string &path);
// One spelling for every way of naming a file: made absolute, its folders and links resolved,
// so that "sub/../x.vdt" and a link to it read the same. The part of a path that is not there
// (yet or any more) keeps its spelling but for "." and "..".
std::string resolvedPath(const std::string &path);
// The process's current folder, also when it was removed while the process was in it: the
// system then keeps its last path. Empty only when the system tells neither.
std::string currentFolder();
// The system's temporary folder ($TMPDIR, else /tmp), where a file that has no place beside
// the one it stands for goes.
std::string temporaryFolder();
