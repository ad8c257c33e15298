/*
 * Implements the editor's main window: a horizontal splitter holding the library pane and the
 * element view, menus and a tool bar, and the callbacks the application model uses to call back
 * into the window. Every menu entry, shortcut and tool button ends in runCommand, keyed by a
 * Command whose QAction is kept in m_actions. runCommand refreshes the enabled states first, runs
 * the command only if its action is enabled, and refreshes them again afterwards. Printing, print
 * preview and Print Setup all share one static printer, so a page chosen in one is used by the
 * others. The destructor removes the model's callbacks so the model cannot call back into a window
 * that no longer exists.
 */
#include "vdtl/ui/main_frame.h"

#include "common/help_book.h"
#include "common/paths.h"
#include "common/prompter.h"
#include "common/text.h"
#include "common/ui/file_chooser.h"
#include "common/ui/qt_text.h"
#include "common/ui/tool_icons.h"
#include "common/ui/window_caption.h"
#include "link/ui/tv_mode_dlg.h"
#include "vdtl/comm_mgr.h"
#include "vdtl/messages.h"
#include "vdtl/ui/alloy_page.h"
#include "vdtl/ui/element_view.h"
#include "vdtl/ui/left_main_view.h"
#include "vdtl/ui/library_dialogs.h"
#include "vdtl/ui/library_printer.h"
#include "vdtl/ui/progress_dlg.h"
#include "vdtl/ui/search_page.h"
#include "vdtl/vdtl_app.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

#include <filesystem>

namespace {
// The app's chooseSavePath callback offers these filters. The open dialog's first filter below
// matches all three library extensions at once.
const QStringList kSaveFilters{QStringLiteral("Alloy Library(*.alb)"), QStringLiteral("Additional Library(*.clb)"),
                               QStringLiteral("DerorOviz Library(*.slb)")};
const QStringList kOpenFilters{QStringLiteral("All Libraries (*.slb *.clb *.alb)"),
                               QStringLiteral("Alloy Library(*.alb)"), QStringLiteral("Additional Library(*.clb)"),
                               QStringLiteral("DerorOviz Library(*.slb)"), QStringLiteral("All Files (*)")};

// A function-local static is built on first use and lives until the program exits. The page size
// and orientation set in Print Setup therefore carry over to later prints and previews in the same
// run.
QPrinter &sharedPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}
} // namespace

CMainFrame::CMainFrame(CVDTlApp &app, Prompter &prompter, FileChooser &files, QWidget *parent)
    : QMainWindow(parent), m_app(app), m_prompter(prompter), m_files(files)
{
    setObjectName(QStringLiteral("VdtlMainFrame"));
    resize(1100, 600);
    // Both panes are created with the splitter as parent. The minimum width of 20, together with
    // non-collapsible children, keeps the left pane from being dragged away entirely.
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_left = new CVDTlLeftMainView(app, prompter, m_splitter);
    m_elements = new CVDTlElementView(app, prompter, m_splitter);
    m_splitter->addWidget(m_left);
    m_splitter->addWidget(m_elements);
    m_splitter->setSizes({350, 750});
    m_left->setMinimumWidth(20);
    m_splitter->setChildrenCollapsible(false);
    setCentralWidget(m_splitter);
    // An empty name makes the window caption just the program name.
    SetLibraryTitle(std::string());

    buildMenus();
    // buildToolBar reads each button's action from m_actions, so buildMenus must run first; a
    // missing key would insert a null action and crash.
    buildToolBar();
    // The idle text comes back whenever a message or a menu entry's (empty) tip is gone.
    statusBar()->showMessage(QStringLiteral("Ready"));
    // A temporary message, or an empty status tip from a hovered menu entry, clears the status
    // bar; this puts "Ready" back.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString &message) {
        if (message.isEmpty())
            statusBar()->showMessage(QStringLiteral("Ready"));
    });

    CVDTlAlloyPage *page = m_left->alloyPage();
    connect(page, &CVDTlAlloyPage::showAlloy, m_elements, &CVDTlElementView::OnShowAlloy);
    connect(page, &CVDTlAlloyPage::alloyDeleted, m_elements, &CVDTlElementView::OnAlloyDeleted);
    connect(page, &CVDTlAlloyPage::titleChanged, this, [this](const QString &name) { SetLibraryTitle(fromQString(name)); });
    connect(page, &CVDTlAlloyPage::addLibraryRequested, this, &CMainFrame::onNewLibrary);
    // The close request from the alloy page goes through runCommand, so it is ignored while
    // CloseLibrary is disabled.
    connect(page, &CVDTlAlloyPage::closeLibraryRequested, this, [this] { runCommand(CloseLibrary); });
    connect(m_left->searchPage(), &CVDTlSearchPage::showAlloy, m_elements, &CVDTlElementView::OnShowAlloy);
    // Changing the search selection or the left tab can change whether Locate is possible, so both
    // refresh the command states.
    connect(m_left->searchPage()->results(), &QListWidget::itemSelectionChanged, this, &CMainFrame::updateCommandStates);
    connect(m_left, &QTabWidget::currentChanged, this, &CMainFrame::updateCommandStates);

    // These callbacks capture this. The destructor resets them, so the model must not outlive them
    // uncleared.
    app.onLibrariesChanged = [this] { librariesChanged(); };
    app.onTitleChanged = [this](const std::string &name) { SetLibraryTitle(name); };
    app.chooseSavePath = [this](const SaveAsRequest &request) {
        FileDialogRequest dialog;
        dialog.folder = request.folder;
        // The suggested name is the request's name plus its default extension, e.g. "steel" and
        // "alb" give "steel.alb".
        dialog.fileName = request.fileName + "." + request.defaultExtension;
        dialog.filters = kSaveFilters;
        return m_files.saveFile(this, dialog);
    };
    // Default hooks for the help book; they stay replaceable after construction.
    helpFolder = [] { return currentFolder(); };
    openHelpFile = [](const std::string &path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
    };
    updateRecentFiles();
    // Run last because it needs every action, the left view and the tool bar to exist.
    updateCommandStates();
}

CMainFrame::~CMainFrame()
{
    m_app.onLibrariesChanged = nullptr;
    m_app.onTitleChanged = nullptr;
    m_app.chooseSavePath = nullptr;
    // Child widgets are deleted by the QObject base after this body has run. Cutting their
    // connections first stops their last signals, such as a selection change, from reaching slots
    // of a half-destroyed frame.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

// The action is owned by the frame and registered under its command. An empty key sequence leaves
// it without a shortcut. Triggering it always goes through runCommand's enabled check.
QAction *CMainFrame::makeAction(Command command, const QString &text, const QKeySequence &key)
{
    auto *action = new QAction(text, this);
    if (!key.isEmpty())
        action->setShortcut(key);
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    m_actions[command] = action;
    return action;
}

void CMainFrame::buildMenus()
{
    // Each menu refreshes the command states just before it opens, so its entries show what is
    // possible at that moment.
    auto addMenu = [this](const QString &title) {
        QMenu *m = menuBar()->addMenu(title);
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
        return m;
    };
    QMenu *library = addMenu(QStringLiteral("&Library"));
    library->addAction(makeAction(NewLibrary, QStringLiteral("&New Library")));
    library->addAction(makeAction(OpenLibrary, QStringLiteral("&Open Library"), QKeySequence(QStringLiteral("Ctrl+O"))));
    library->addAction(makeAction(ChangeElementList, QStringLiteral("Change Element List")));
    library->addAction(makeAction(CloseLibrary, QStringLiteral("Close")));
    library->addAction(makeAction(SaveLibrary, QStringLiteral("&Save Library"), QKeySequence(QStringLiteral("Ctrl+S"))));
    library->addAction(makeAction(SaveLibraryAs, QStringLiteral("Save &As...")));
    library->addSeparator();
    library->addAction(makeAction(PrintLibrary, QStringLiteral("&Print Library"), QKeySequence(QStringLiteral("Ctrl+P"))));
    library->addAction(makeAction(PrintPreview, QStringLiteral("Print Pre&view")));
    library->addAction(makeAction(PrintSetup, QStringLiteral("P&rint Setup...")));
    library->addSeparator();
    // Four placeholders; updateRecentFiles gives them their paths, visibility and enabled state.
    for (Command c : {RecentFile1, RecentFile2, RecentFile3, RecentFile4})
        library->addAction(makeAction(c, QStringLiteral("Recent File")));
    library->addSeparator();
    library->addAction(makeAction(Exit, QStringLiteral("E&xit")));

    QMenu *insert = addMenu(QStringLiteral("&Insert"));
    insert->addAction(makeAction(InsertNewAlloy, QStringLiteral("New Alloy")));

    QMenu *view = addMenu(QStringLiteral("&View"));
    view->addAction(makeAction(ViewToolbar, QStringLiteral("&Toolbar")));
    view->addAction(makeAction(ViewStatusBar, QStringLiteral("&Status Bar")));
    view->addSeparator();
    view->addAction(makeAction(Locate, QStringLiteral("Locate")));
    // Both start checked because the tool bar and status bar start visible. updateCommandStates
    // later sets the check from the real visibility.
    for (Command c : {ViewToolbar, ViewStatusBar}) {
        m_actions[c]->setCheckable(true);
        m_actions[c]->setChecked(true);
    }

    QMenu *serial = addMenu(QStringLiteral("&Serial"));
    serial->addAction(makeAction(UploadToInstrument, QStringLiteral("Upload To Instrument")));
    serial->addAction(makeAction(DownloadFromInstrument, QStringLiteral("Download From Instrument")));
    serial->addSeparator();
    serial->addAction(makeAction(TestConnection, QStringLiteral("Test Connection")));
    serial->addAction(makeAction(Connect, QStringLiteral("Connect")));
    serial->addAction(makeAction(Disconnect, QStringLiteral("Disconnect")));
    serial->addAction(makeAction(Settings, QStringLiteral("Settings")));

    QMenu *exportMenu = addMenu(QStringLiteral("&Export"));
    exportMenu->addAction(makeAction(ExportTextFile, QStringLiteral("Text File")));
    exportMenu->addAction(makeAction(ExportExcelFile, QStringLiteral("Excel File")));

    QMenu *help = addMenu(QStringLiteral("&Help"));
    help->addAction(makeAction(About, QStringLiteral("&About VDTl...")));
    // These two actions are in no menu, but the New and Help tool buttons use them. runCommand
    // looks up every command's action, so each must exist.
    makeAction(AddNewLibrary, QStringLiteral("Add New Library "));
    makeAction(Help, QStringLiteral("Help"));
}

void CMainFrame::buildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Tool Bar"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->setIconSize(QSize(kToolIconSize, kToolIconSize));
    // An entry with no caption is a separator; its command is never used.
    const struct {
        Command command;
        const char *caption;
    } buttons[] = {
        {AddNewLibrary, "New"}, {OpenLibrary, "Open"}, {SaveLibrary, "Save"}, {Exit, nullptr},
        {PrintLibrary, "Print"}, {PrintPreview, "Preview"}, {Exit, nullptr},
        {TestConnection, "Test"}, {Connect, "Connect"}, {Disconnect, "Disconnect"}, {Settings, "Settings"},
        {Exit, nullptr}, {UploadToInstrument, "Upload"}, {DownloadFromInstrument, "Download"}, {Exit, nullptr},
        {Locate, "Locate"}, {Exit, nullptr}, {Help, "Help"}, {About, "About"},
    };
    // Each button gets its own proxy action that forwards to runCommand. It follows its source
    // action's enabled state only through the source's changed signal.
    for (const auto &b : buttons) {
        if (!b.caption) {
            m_toolBar->addSeparator();
            continue;
        }
        // The button shares the command's action but shows a short caption.
        auto *proxy = new QAction(QString::fromLatin1(b.caption), m_toolBar);
        // The tooltip is the menu text without mnemonics or edge spaces, e.g. "&Print Library"
        // becomes "Print Library" and "Add New Library " becomes "Add New Library".
        proxy->setToolTip(m_actions[b.command]->text().remove(QLatin1Char('&')).trimmed());
        proxy->setObjectName(QStringLiteral("ToolBar") + QString::fromLatin1(b.caption));
        // Each button's image is named after its caption.
        proxy->setIcon(toolIcon(QString::fromLatin1(b.caption).toLower()));
        const Command command = b.command;
        connect(proxy, &QAction::triggered, this, [this, command] { runCommand(command); });
        connect(m_actions[command], &QAction::changed, proxy,
                [proxy, source = m_actions[command]] { proxy->setEnabled(source->isEnabled()); });
        m_toolBar->addAction(proxy);
    }
}

// States are refreshed first, so a shortcut pressed while no menu has refreshed them cannot run a
// command that is now impossible. The return value is false only when the command's action is
// disabled.
bool CMainFrame::runCommand(Command command)
{
    updateCommandStates();
    if (!m_actions[command]->isEnabled())
        return false;
    switch (command) {
    case NewLibrary:
    case AddNewLibrary:
        onNewLibrary();
        break;
    case OpenLibrary:
        onOpenLibrary();
        break;
    case RecentFile1:
    case RecentFile2:
    case RecentFile3:
    case RecentFile4:
        // The offset from RecentFile1 is the list index, e.g. RecentFile3 opens entry 2.
        afterOpen(m_app.OpenRecentLibrary(command - RecentFile1));
        break;
    case ChangeElementList:
        onChangeElementList();
        break;
    case CloseLibrary:
        m_app.CloseLibrary();
        m_elements->OnShowAlloy(-1);
        break;
    case SaveLibrary:
        m_app.SaveLibrary();
        break;
    case SaveLibraryAs:
        m_app.SaveLibraryAs();
        break;
    case PrintLibrary:
        onPrint(false);
        break;
    case PrintPreview:
        onPrint(true);
        break;
    case PrintSetup: {
        // The dialog edits the shared printer in place, so the result is kept even without
        // printing.
        QPageSetupDialog dialog(&sharedPrinter(), this);
        dialog.exec();
        break;
    }
    case Exit:
        close();
        break;
    case InsertNewAlloy:
        m_left->InsertNewAlloy();
        break;
    case ViewToolbar:
        m_toolBar->setVisible(!m_toolBar->isVisible());
        break;
    case ViewStatusBar:
        statusBar()->setVisible(!statusBar()->isVisible());
        break;
    case Locate:
        m_left->Locate();
        break;
    case ExportTextFile:
    case ExportExcelFile:
        onExport(command == ExportTextFile);
        break;
    case Help:
        onHelp();
        break;
    case About:
        onAbout();
        break;
    case UploadToInstrument:
        onUpload();
        break;
    case DownloadFromInstrument:
        onDownload();
        break;
    case TestConnection:
        m_app.commMgr().TestConnection();
        break;
    case Connect:
        m_app.commMgr().Connect();
        break;
    case Disconnect:
        m_app.commMgr().Disconnect();
        break;
    case Settings:
        onSettings();
        break;
    }
    updateCommandStates();
    return true;
}

void CMainFrame::updateCommandStates()
{
    // A library counts only if the set exists and reports itself loaded. The actions in the list
    // below depend on that alone.
    const CVDTlAlloyLibrary *set = m_app.library();
    const bool loaded = set && set->IsLibraryLoaded();
    for (Command c : {CloseLibrary, SaveLibrary, SaveLibraryAs, InsertNewAlloy, PrintLibrary, PrintPreview,
                      PrintSetup, ExportTextFile, ExportExcelFile})
        m_actions[c]->setEnabled(loaded);
    m_actions[Locate]->setEnabled(m_left->canLocate());
    m_actions[UploadToInstrument]->setEnabled(loaded);
    const bool open = m_app.commMgr().IsOpen();
    // Connect and Settings are offered only while the port is closed, and Disconnect only while it
    // is open. TestConnection and DownloadFromInstrument are never disabled here.
    m_actions[Connect]->setEnabled(!open);
    m_actions[Settings]->setEnabled(!open);
    m_actions[Disconnect]->setEnabled(open);
    // The element list is changed only through libraries made from a custom list.
    m_actions[ChangeElementList]->setEnabled(false);
    // Before buildToolBar runs, the missing tool bar counts as shown. isHidden is used rather than
    // isVisible because isVisible is false while the main window itself is not shown yet.
    m_actions[ViewToolbar]->setChecked(!m_toolBar || !m_toolBar->isHidden());
    m_actions[ViewStatusBar]->setChecked(!statusBar()->isHidden());
}

void CMainFrame::updateRecentFiles()
{
    const auto &paths = m_app.recentLibraries().paths();
    // Slot i is used when the list has more than i paths. Only used slots and slot 0 are visible,
    // so an empty list shows one disabled "Recent File" entry. With two paths, slots 0 and 1 read
    // "&1 path" and "&2 path" and slots 2 and 3 are hidden.
    for (int i = 0; i < CVDTlApp::kRecentSize; ++i) {
        QAction *a = m_actions[static_cast<Command>(RecentFile1 + i)];
        const bool used = i < static_cast<int>(paths.size());
        a->setVisible(used || i == 0);
        a->setEnabled(used);
        a->setText(used ? QStringLiteral("&%1 %2").arg(i + 1).arg(QFile::decodeName(paths[static_cast<std::size_t>(i)].c_str()))
                        : QStringLiteral("Recent File"));
    }
}

// The name is stored and shown as "name - program". An empty name shows the program name alone.
void CMainFrame::SetLibraryTitle(const std::string &name)
{
    m_title = name;
    setWindowTitle(name.empty() ? QString::fromLatin1(msg::kProgramName)
                                : toQString(name) + QStringLiteral(" - ") + QString::fromLatin1(msg::kProgramName));
}

void CMainFrame::librariesChanged()
{
    // The left pane syncs before the element view follows the set. Recent files and command states
    // come last, as they depend on the new set.
    m_left->alloyPage()->syncWithLibrarySet();
    m_elements->FollowLibrarySet();
    updateRecentFiles();
    updateCommandStates();
}

// Only a successful open tells the element view. The states are refreshed either way.
void CMainFrame::afterOpen(bool opened)
{
    if (opened)
        m_elements->OnLibraryOpened();
    updateCommandStates();
}

void CMainFrame::onNewLibrary()
{
    // New-library mode is on only while the choice is asked and is cleared before the cancel
    // check, so a cancelled dialog does not leave it set.
    m_app.SetNewLibraryMode(true);
    NewLibraryChoice choice;
    if (askNewLibrary) {
        choice = askNewLibrary();
    } else {
        CSelectLibDlg dialog(true, this);
        dialog.exec();
        choice = {dialog.libraryType(), dialog.name()};
    }
    m_app.SetNewLibraryMode(false);
    // A cancelled dialog reports itself through the name, not through a separate flag.
    if (choice.name == msg::kCancelName)
        return;
    afterOpen(m_app.AddNewLibrary(choice.type, choice.name));
}

void CMainFrame::onOpenLibrary()
{
    FileDialogRequest request;
    // The dialog starts in the folder of the current library's path. A null result means the user
    // cancelled.
    request.folder = folderOfPath(m_app.GetLibraryPath());
    request.filters = kOpenFilters;
    const auto path = m_files.openFile(this, request);
    if (!path)
        return;
    afterOpen(m_app.OpenLibrary(*path));
}

void CMainFrame::onChangeElementList()
{
    if (!m_app.library()) {
        m_prompter.show(PromptIcon::None, msg::kNoLibraryAvailable);
        return;
    }
    // A dialog that is not accepted re-applies the current list unchanged. The element view then
    // redraws the selected alloy either way.
    CChangeElmListDlg dialog(m_prompter, this);
    dialog.SetElementList(m_app.CurrentElementList(), m_app.library()->GetLibraryName());
    const auto list = dialog.exec() == QDialog::Accepted ? dialog.GetElementList() : m_app.CurrentElementList();
    m_app.ChangeElementList(list);
    m_elements->OnShowAlloy(m_elements->selectedAlloy());
}

void CMainFrame::onUpload()
{
    const std::string name = m_app.GetLibraryPath();
    CVDTlAlloyLibrary *set = m_app.library();
    // An upload needs more than three alloys: three gives the warning, four goes ahead. No library
    // gives the same warning.
    if (!set || set->GetAlloyCount() <= 3) {
        m_prompter.show(PromptIcon::Warning, msg::kTooFewAlloysToUpload);
        return;
    }
    CCommMgr &link = m_app.commMgr();
    // The link must hold the library before the progress dialog starts the transfer, because the
    // transfer starts as soon as the dialog is shown.
    link.SetLibrary(set);
    CTVProgressDlg dialog(link, m_prompter, name, CTVProgressDlg::kUpload, this);
    dialog.exec();
    // The upload leaves the tag it sent and the counts in the library.
    m_elements->OnShowAlloy(m_elements->selectedAlloy());
}

void CMainFrame::onDownload()
{
    CCommMgr &link = m_app.commMgr();
    if (!link.IsOpen()) {
        m_prompter.show(PromptIcon::Warning, msg::kConnectSerialPort);
        return;
    }
    // PrepareLibrarySet is called, and the set it returns is held, before the kind dialog.
    // Cancelling that dialog returns with the set already prepared.
    CVDTlAlloyLibrary &set = m_app.PrepareLibrarySet();
    CSelectLibDlg choice(false, this);
    choice.exec();
    if (choice.name() == msg::kCancelName)
        return;
    // The old kind is saved because the chosen kind is applied before the transfer, and a failed
    // download must be able to undo it.
    const LibraryKind kindBefore = set.GetKind();
    m_app.SetLibraryKind(choice.libraryType());
    CTVProgressDlg dialog(link, m_prompter, msg::kDownloadLibraryName, CTVProgressDlg::kDownload, this);
    dialog.exec();
    if (dialog.transferResult() != CCommMgr::kTransferDone) {
        // A failed download leaves the set as it was, kind included.
        set.SetKind(set.Current() ? set.Current()->kind : kindBefore);
        return;
    }
    // Only a completed transfer reaches this point, so the element view is told that a library was
    // opened.
    m_app.LibraryDownloaded();
    afterOpen(true);
}

void CMainFrame::onSettings()
{
    CCommMgr &link = m_app.commMgr();
    // The dialog is given the current port and baud rate. Only an accepted dialog changes the
    // link's choice.
    const ComPortChoice owner{link.GetPortName(), link.GetBaudRate()};
    CTVModeDlg dialog(CSerial::Variant::Library, m_app.profile(), m_prompter, &owner, this);
    if (dialog.exec() == QDialog::Accepted)
        link.SetPortChoice(dialog.GetPortName(), dialog.GetBaudRate());
}

void CMainFrame::onExport(bool text)
{
    CVDTlAlloyLibrary *set = m_app.library();
    // With no library the export ends silently; a library that exists but is not loaded gets a
    // warning instead.
    if (!set)
        return;
    if (!set->IsLibraryLoaded()) {
        m_prompter.show(PromptIcon::Warning, formatText(msg::kLibraryNotLoadedN, text ? 13 : 14));
        return;
    }
    // The Excel export writes a .csv file.
    const std::string extension = text ? ".txt" : ".csv";
    std::optional<std::string> path;
    if (askExportPath) {
        path = askExportPath(extension);
    } else {
        CTVExportDlg dialog(extension, this);
        if (dialog.exec() == QDialog::Accepted)
            path = dialog.fullPath();
    }
    if (!path)
        return;
    std::error_code ec;
    // The error_code overload does not throw; on an error it returns false and the export goes
    // ahead without asking.
    if (std::filesystem::exists(*path, ec)) {
        const std::string shown = pathForMessage(*path);
        const auto answer = m_prompter.ask(
            {PromptIcon::Information, PromptButtons::YesNo, formatText(msg::kExportOverwrite, shown.c_str()), shown});
        // Any answer but Yes, including closing the box, cancels the export and says so.
        if (answer != PromptAnswer::Yes) {
            m_prompter.show(PromptIcon::None, msg::kExportCancelled);
            return;
        }
    }
    if (text)
        set->ExportTextFile(*path);
    else
        set->ExportExcelFile(*path);
}

void CMainFrame::onPrint(bool preview)
{
    CVDTlAlloyLibrary *set = m_app.library();
    if (!set)
        return;
    const QString title = QFile::decodeName(m_app.GetLibraryPath().c_str());
    // A set printer hook skips every dialog and check. A null printer from the hook prints
    // nothing.
    if (printer) {
        if (QPrinter *target = printer())
            printLibrary(*target, *set, title, m_prompter);
        return;
    }
    // Asked before a dialog opens: a preview that paints nothing would still show the pages
    // of the library previewed before. The print dialog can still choose a larger page.
    QPrinter &target = sharedPrinter();
    // The preview requires a page with room for at least one row and one column. The print dialog
    // only requires pages.
    if (preview ? !libraryPrintable(target, *set, m_prompter) : !libraryHasPages(*set, m_prompter))
        return;
    if (preview) {
        QPrintPreviewDialog dialog(&target, this);
        // The lambda holds the dialog by reference, which is valid only while exec runs below.
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this, set, title, &dialog](QPrinter *p) {
            // A page made too small in the preview's own page setup: its box, then no preview.
            if (!printLibrary(*p, *set, title, m_prompter))
                QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
        });
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&target, this);
    if (dialog.exec() == QDialog::Accepted)
        printLibrary(target, *set, title, m_prompter);
}

void CMainFrame::onHelp()
{
    // A missing book gets the one message the program has; a folder removed since says so.
    const HelpBookTexts texts{msg::kHelpFileName, "", "", msg::kHelpNotFound, msg::kHelpFolderGone, msg::kHelpError};
    openHelpBook(helpFolder(), texts, openHelpFile, m_prompter);
}

void CMainFrame::onAbout()
{
    QMessageBox about(QMessageBox::Information, QStringLiteral("About VDTl"), QString::fromLatin1(msg::kAboutText),
                      QMessageBox::Ok, this);
    // The box is resized so that its caption fits before it is shown.
    fitCaption(about);
    about.exec();
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    // On Cancel the window stays open, and the panes resync with whatever the library set holds
    // after the attempt.
    if (m_app.CloseAllLibraries() == PromptAnswer::Cancel) {
        event->ignore();
        librariesChanged();
        return;
    }
    // The recent-library list was stored at each change; writing this instance's copy now
    // would drop what another instance stored since.
    event->accept();
}
