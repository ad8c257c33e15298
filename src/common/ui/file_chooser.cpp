#include "common/ui/file_chooser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>

#include <algorithm>

namespace {
QString startPath(const FileDialogRequest &request)
{
    const QString folder = QFile::decodeName(request.folder.c_str());
    const QString name = QFile::decodeName(request.fileName.c_str());
    if (name.isEmpty())
        return folder;
    if (folder.isEmpty() || QDir::isAbsolutePath(name))
        return name;
    return QDir(folder).filePath(name);
}

std::optional<std::string> result(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return std::string(QFile::encodeName(path).constData());
}

// Room in the list for a name of this many characters, with its size, type and date
// beside it; at Qt's own size a dialog cuts the date and most of the size off.
constexpr int kNameColumnChars = 60;
constexpr int kNameColumnMinChars = 20;
constexpr int kDialogChars = 140;
constexpr int kDialogLines = 30;

void sizeFileDialog(QFileDialog &dialog)
{
    const QFontMetrics metrics(dialog.font());
    QSize size(metrics.averageCharWidth() * kDialogChars, metrics.height() * kDialogLines);
    if (const QScreen *screen = dialog.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog.resize(size.expandedTo(dialog.sizeHint()));
    // The detail list of Qt's own dialog.
    auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!list)
        return;
    QHeaderView *header = list->header();
    header->resizeSection(0, metrics.averageCharWidth() * kNameColumnChars);
    // Once a folder is read, the size, type and date take the room their texts need (Qt's
    // own widths cut "195.50 KiB" and the date's time) and the name takes the rest.
    if (auto *files = dialog.findChild<QFileSystemModel *>()) {
        QObject::connect(files, &QFileSystemModel::directoryLoaded, list, [list, header, metrics] {
            int details = 0;
            for (int column = 1; column < header->count(); ++column) {
                list->resizeColumnToContents(column);
                details += header->sectionSize(column);
            }
            const int rest = list->viewport()->width() - details;
            header->resizeSection(0, std::max(rest, metrics.averageCharWidth() * kNameColumnMinChars));
        });
    }
}

std::optional<std::string> runFileDialog(QFileDialog &dialog)
{
    sizeFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return result(dialog.selectedFiles().constFirst());
}
} // namespace

std::optional<std::string> QtFileChooser::openFile(QWidget *parent, const FileDialogRequest &request)
{
    QFileDialog dialog(parent, request.title, startPath(request), request.filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    return runFileDialog(dialog);
}

std::optional<std::string> QtFileChooser::saveFile(QWidget *parent, const FileDialogRequest &request)
{
    QFileDialog dialog(parent, request.title, startPath(request), request.filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    return runFileDialog(dialog);
}
