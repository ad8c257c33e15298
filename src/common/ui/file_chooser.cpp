#include "common/ui/file_chooser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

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
} // namespace

std::optional<std::string> QtFileChooser::openFile(QWidget *parent, const FileDialogRequest &request)
{
    const QString filters = request.filters.join(QStringLiteral(";;"));
    if (request.mustExist)
        return result(QFileDialog::getOpenFileName(parent, request.title, startPath(request), filters));
    QFileDialog dialog(parent, request.title, startPath(request), filters);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return result(dialog.selectedFiles().constFirst());
}

std::optional<std::string> QtFileChooser::saveFile(QWidget *parent, const FileDialogRequest &request)
{
    QFileDialog::Options options;
    if (!request.confirmOverwrite)
        options |= QFileDialog::DontConfirmOverwrite;
    return result(QFileDialog::getSaveFileName(parent, request.title, startPath(request),
                                               request.filters.join(QStringLiteral(";;")), nullptr, options));
}
