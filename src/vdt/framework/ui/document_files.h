#pragma once
// The file steps every document window shares: the question before a window with changes
// closes, and the choice of a name for Save As.

#include <functional>
#include <optional>
#include <string>

class CDocument;
class QString;
class QWidget;
class ShellServices;

// "Save changes to %s?" when the document holds changes: Yes saves (true when nothing is
// left unsaved), No drops the changes, Cancel keeps the window open (false).
bool SaveModifiedDocument(ShellServices &shell, CDocument &document, const std::function<void()> &save);

// The save dialog for the document, starting at its file (or its title in the File > Open
// folder). A name typed without an extension gets `extension` (".vdf"); when that makes
// it another file that exists already, the user is asked before it is replaced. Nothing
// on Cancel.
std::optional<std::string> ChooseSaveTarget(ShellServices &shell, QWidget *parent, const CDocument &document,
                                            const QString &filter, const std::string &extension);
