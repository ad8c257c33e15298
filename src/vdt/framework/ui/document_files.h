#pragma once
// The choice of a name for Save As, as the document windows share it.

#include <optional>
#include <string>

class CDocument;
class QString;
class QWidget;
class ShellServices;

// Save As and its like refuse a target that another window shows ("%s is open in another
// window; close it first."): two windows of one file would each save over the other.
// True (and the user told) when the target is refused; the document's own file is not.
bool RefuseFileOfAnotherWindow(ShellServices &shell, const CDocument &document, const std::string &target);

// The save dialog for the document, starting at its file (or its title in the File > Open
// folder). A name typed without an extension gets `extension` (".vdf"); when that makes
// it another file that exists already, the user is asked before it is replaced. Nothing
// on Cancel, and nothing for a file that another window shows (the user told).
std::optional<std::string> ChooseSaveTarget(ShellServices &shell, QWidget *parent, const CDocument &document,
                                            const QString &filter, const std::string &extension);
