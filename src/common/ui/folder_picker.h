#pragma once
// The folder picker of every dialog that asks for a folder (downloads, export, the
// calibration and data-field dialogs), always titled "Select the folder.".

#include <QString>
#include <functional>
#include <optional>

class QWidget;

// 1 when a folder was chosen (result holds its path), 0 otherwise; a cancelled dialog
// empties result. The dialog starts in initialFolder when one is given, else in root.
int BrowseForFolder(QString &result, const QString &title, QWidget *owner, const QString *root = nullptr,
                    const QString *initialFolder = nullptr);

// The dialog itself: the folder chosen, or nothing on Cancel. Tests replace it.
using FolderDialog = std::function<std::optional<QString>(QWidget *owner, const QString &title, const QString &start)>;
void setFolderDialog(FolderDialog dialog);
