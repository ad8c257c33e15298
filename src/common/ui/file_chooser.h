#pragma once
// The file dialogs a program shows to pick a file to open or a name to save under. The
// programs use QtFileChooser; tests replace it with answers of their own. Paths are the
// file system's bytes (UTF-8 on Linux).

#include <QString>
#include <QStringList>
#include <optional>
#include <string>

class QWidget;

struct FileDialogRequest {
    QString title;                 // empty: the dialog's own title
    std::string folder;            // where the dialog starts
    std::string fileName;          // the name it starts with (may hold a folder)
    QStringList filters;           // "VDT Files (*.vdt)" ...
    bool confirmOverwrite = true;  // save dialogs: ask before replacing a file
    bool mustExist = true;         // open dialogs: false also takes a name not yet on disk
};

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> openFile(QWidget *parent, const FileDialogRequest &request) = 0;
    virtual std::optional<std::string> saveFile(QWidget *parent, const FileDialogRequest &request) = 0;
};

class QtFileChooser : public FileChooser {
public:
    std::optional<std::string> openFile(QWidget *parent, const FileDialogRequest &request) override;
    std::optional<std::string> saveFile(QWidget *parent, const FileDialogRequest &request) override;
};
