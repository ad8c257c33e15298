#pragma once
// The choice of a name for Save As, as the document windows share it.

#include <optional>
#include <string>

class CDocument;
class QString;
class QWidget;
class ShellServices;

// The save dialog for the document, starting at its file (or its title in the File > Open
// folder). A name typed without an extension gets `extension` (".vdf"); when that makes
// it another file that exists already, the user is asked before it is replaced. Nothing
// on Cancel.
std::optional<std::string> ChooseSaveTarget(ShellServices &shell, QWidget *parent, const CDocument &document,
                                            const QString &filter, const std::string &extension);
