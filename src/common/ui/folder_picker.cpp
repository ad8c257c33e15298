#include "common/ui/folder_picker.h"

#include <QFileDialog>

namespace {
std::optional<QString> showFolderDialog(QWidget *owner, const QString &title, const QString &start)
{
    const QString folder = QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

FolderDialog &folderDialog()
{
    static FolderDialog dialog = showFolderDialog;
    return dialog;
}
} // namespace

void setFolderDialog(FolderDialog dialog)
{
    folderDialog() = dialog ? std::move(dialog) : FolderDialog(showFolderDialog);
}

int BrowseForFolder(QString &result, const QString &title, QWidget *owner, const QString *root,
                    const QString *initialFolder)
{
    // The desktop's dialog cannot be kept inside a root folder; it starts there instead
    // when no initial folder is given.
    QString start;
    if (initialFolder)
        start = *initialFolder;
    else if (root)
        start = *root;
    const auto chosen = folderDialog()(owner, title, start);
    if (!chosen) {
        result.clear();
        return 0;
    }
    result = *chosen;
    return 1;
}
