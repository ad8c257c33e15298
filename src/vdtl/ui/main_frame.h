#pragma once
// The editor's main window: the Library, Insert, View, Serial, Export and Help menus, the
// tool bar, the status bar, and a splitter with the library tree and search on the left
// and the element view on the right. It carries out the commands through the application
// model and keeps the panes in step with the library set.

#include <QMainWindow>

#include <functional>
#include <map>
#include <optional>
#include <string>

class CVDTlApp;
class CVDTlElementView;
class CVDTlLeftMainView;
class FileChooser;
class Prompter;
class QAction;
class QPrinter;
class QSplitter;
class QToolBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    enum Command {
        NewLibrary, AddNewLibrary, OpenLibrary, ChangeElementList, CloseLibrary, SaveLibrary, SaveLibraryAs,
        PrintLibrary, PrintPreview, PrintSetup, Exit, InsertNewAlloy, ViewToolbar, ViewStatusBar, Locate,
        UploadToInstrument, DownloadFromInstrument, TestConnection, Connect, Disconnect, Settings,
        ExportTextFile, ExportExcelFile, Help, About, RecentFile1, RecentFile2, RecentFile3, RecentFile4,
    };

    CMainFrame(CVDTlApp &app, Prompter &prompter, FileChooser &files, QWidget *parent = nullptr);
    ~CMainFrame() override;

    CVDTlLeftMainView *GetLeftView() const { return m_left; }
    CVDTlElementView *GetElementView() const { return m_elements; }
    QSplitter *splitter() const { return m_splitter; }
    QToolBar *toolBar() const { return m_toolBar; }
    QAction *action(Command command) const { return m_actions.at(command); }

    // Runs a command as its menu entry does, only when it is enabled.
    bool runCommand(Command command);
    void updateCommandStates();
    void SetLibraryTitle(const std::string &name);
    // The panes follow the library set after a library was opened, created or closed.
    void librariesChanged();

    // Dialogs the commands show; tests answer them.
    struct NewLibraryChoice {
        int type;
        std::string name;   // "cancel" when cancelled
    };
    std::function<NewLibraryChoice()> askNewLibrary;
    std::function<std::optional<std::string>(const std::string &extension)> askExportPath;
    // The folder the help book is looked for in (the working folder), as the file system
    // spells it, and the desktop's viewer (false when it could not show the book).
    std::function<std::string()> helpFolder;
    std::function<bool(const std::string &)> openHelpFile;
    // Prints to the printer the user chose; tests print to a PDF file.
    std::function<QPrinter *()> printer;

    void updateRecentFiles();
    // Shows the current library of those the command line opened.
    void afterCommandLine() { afterOpen(true); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *makeAction(Command command, const QString &text, const QKeySequence &key = {});
    void buildMenus();
    void buildToolBar();
    void onNewLibrary();
    void onOpenLibrary();
    void onExport(bool text);
    void onPrint(bool preview);
    void onHelp();
    void onAbout();
    void onChangeElementList();
    void onUpload();
    void onDownload();
    void onSettings();
    void afterOpen(bool opened);

    CVDTlApp &m_app;
    Prompter &m_prompter;
    FileChooser &m_files;
    CVDTlLeftMainView *m_left;
    CVDTlElementView *m_elements;
    QSplitter *m_splitter;
    QToolBar *m_toolBar = nullptr;
    std::map<Command, QAction *> m_actions;
    std::string m_title;
};
