/*
 * The application's main window: a workspace of document sub-windows surrounded by the menus, a
 * text tool bar, five status panes and four docking bars. Each menu entry and tool-bar button
 * carries a command id and runs through runCommand, which asks the active document window first,
 * then the frame's own handlers, then the application target. updateCommandStates asks the same
 * chain to enable, check and retitle the actions before a menu opens and after each command. The
 * frame also saves and restores the bar layout, keeps its title in step with the active window and
 * steps past minimized windows the workspace would otherwise activate.
 */
#include "vdt/shell/ui/main_frame.h"

#include "vdt/plot/ui/plot_bars.h"

#include "common/paths.h"
#include "common/profile.h"
#include "common/ui/mdi_placement.h"
#include "common/ui/qt_text.h"
#include "vdt/framework/command_ids.h"
#include "vdt/framework/messages.h"
#include "vdt/shell/help_file.h"
#include "vdt/shell/messages.h"
#include "vdt/shell/ui/text_tool_bar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace {
// The layout's profile section. kBarStateVersion is handed to both saveState and restoreState, and
// Qt refuses a layout that was stored under another version.
constexpr const char *kBarStateSection = "theBarState";
constexpr int kBarStateVersion = 1;
// Least pane widths in pixels: one for the first four status panes and a wider one for the fifth,
// which holds the coordinate read-out.
constexpr int kPaneWidth = 75;
constexpr int kCoordinatePaneWidth = 110;
// The tool-bar button whose caption onSpectraNum replaces with the current spectra choice.
constexpr int kToolBarSpectraButton = 11;

// Choices 0 to 2 name a single spectrum; any other value, including the 1000 used for all spectra,
// reads All.
QString captionOfChoice(int choice)
{
    switch (choice) {
    case 0: return QStringLiteral("Spectra 1");
    case 1: return QStringLiteral("Spectra 2");
    case 2: return QStringLiteral("Spectra 3");
    default: return QStringLiteral("All");
    }
}
} // namespace

CMainFrame::CMainFrame(Profile &profile, Prompter &prompter, QWidget *parent)
    : QMainWindow(parent), m_profile(profile), m_prompter(prompter), m_workspace(new QMdiArea(this))
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QString::fromLatin1(msg::kProgramTitle));
    setCentralWidget(m_workspace);
    // The viewport's filter sees each sub-window as it is added (see eventFilter). History order
    // is what activateLastVisibleWindow walks to find the window to fall back on.
    m_workspace->viewport()->installEventFilter(this);
    m_workspace->setActivationOrder(QMdiArea::ActivationHistoryOrder);

    // Both hooks can be replaced. By default the book is looked for in the folder currentFolder
    // gives and is shown by the desktop's handler for the file, with the path's bytes decoded in
    // the local file-name encoding.
    helpFolder = [] { return currentFolder(); };
    openDocumentFile = [](const std::string &path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(path.c_str())));
    };

    // The order matters: the tool bar takes its drop-downs from the menus, the plot bars need the
    // status panes, and loadBarState accepts a layout only when all of its bars already exist.
    buildMenus();
    buildToolBar();
    buildStatusBar();
    buildDockingBars();
    registerFrameCommands();
    // A restored layout keeps the read-out where the user left it.
    m_cursorInfoBarPlaced = loadBarState();

    // On each activation, the check for a minimized window left active after a close runs first;
    // then the title and the command states follow the new window. A null sub means no window is
    // active.
    connect(m_workspace, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        passOverMinimizedAfterClose(sub);
        followSubWindow(sub);
        updateTitle();
        updateCommandStates();
    });
    updateCommandStates();
}

void CMainFrame::placeCursorInfoBar()
{
    // In the workspace's top right corner, where neither a document window's title bar
    // (they cascade from the top left) nor the frame's own bars lie.
    QDockWidget *bar = cursorInfoBar();
    const QWidget *area = m_workspace->viewport();
    const int margin = style()->pixelMetric(QStyle::PM_LayoutRightMargin);
    // x is clamped at 0 for a narrow workspace. With a viewport 800 wide, a bar 200 wide and a
    // margin of 11, x is 589. The point is mapped to screen coordinates because a floating bar is
    // a window of its own.
    const int x = std::max(0, area->width() - bar->frameGeometry().width() - margin);
    bar->move(area->mapToGlobal(QPoint(x, margin)));
}

// Watches two objects: the floating cursor read-out, for its first show, and the workspace
// viewport, for new sub-windows. For each new sub-window, the system-menu Close is narrowed to
// WidgetShortcut, so its Ctrl+F4 fires only while that menu has the focus.
bool CMainFrame::eventFilter(QObject *watched, QEvent *event)
{
    // The floating read-out takes its first place as it shows, once the workspace has its size.
    if (watched == cursorInfoBar() && event->type() == QEvent::Show && !m_cursorInfoBarPlaced &&
        cursorInfoBar()->isFloating() && m_workspace->isVisible()) {
        // Set first, so the placing happens only once; it is already true when a saved layout was
        // restored.
        m_cursorInfoBarPlaced = true;
        placeCursorInfoBar();
    }
    // Every window's system menu carries Close with Ctrl+F4; with two windows open the key
    // would be ambiguous and close none. The frame's own Ctrl+F4 closes the active one.
    if (event->type() == QEvent::ChildAdded && watched == m_workspace->viewport())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(static_cast<QChildEvent *>(event)->child()))
            if (QMenu *system = sub->systemMenu())
                for (QAction *a : system->actions())
                    if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
                        a->setShortcutContext(Qt::WidgetShortcut);
    return QMainWindow::eventFilter(watched, event);
}

// m_lastActive keeps the last non-null activation. previous is its value before this one, which is
// the window that was active when a close began.
void CMainFrame::passOverMinimizedAfterClose(QMdiSubWindow *activated)
{
    const QPointer<QMdiSubWindow> previous = m_lastActive;
    if (activated)
        m_lastActive = activated;
    if (!activated || !activated->isMinimized())
        return;
    // The workspace makes the window last active before a closing one active, minimized or
    // not; the commands would then act on a window nobody sees. Looked at once the close
    // is through: the closed window is hidden or gone by then, while a minimized window
    // the user clicked leaves the one before it open.
    QMetaObject::invokeMethod(
        this,
        [this, previous, activated = QPointer<QMdiSubWindow>(activated)] {
            // The pass-over runs only when previous is gone, hidden or no longer listed, and
            // activated is still current and still minimized. A window the user restored or left
            // in the meantime is left alone.
            const bool closed = !previous || previous->isHidden() || !m_workspace->subWindowList().contains(previous);
            if (!closed || !activated || m_workspace->currentSubWindow() != activated || !activated->isMinimized())
                return;
            activateLastVisibleWindow(activated);
        },
        Qt::QueuedConnection);
}

// Slot for windowStateChanged, with the sub-window as sender. It acts only when the current window
// goes from not minimized to minimized, and then hands activation to the last visible window.
void CMainFrame::passOverMinimized(Qt::WindowStates oldState, Qt::WindowStates newState)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(sender());
    if (!sub || (oldState & Qt::WindowMinimized) || !(newState & Qt::WindowMinimized) ||
        m_workspace->currentSubWindow() != sub)
        return;
    activateLastVisibleWindow(sub);
}

void CMainFrame::activateLastVisibleWindow(QMdiSubWindow *passed)
{
    // The history is walked from its back, so the most recently activated window that is not the
    // passed one, not hidden and not minimized wins.
    const auto history = m_workspace->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (*it != passed && !(*it)->isHidden() && !(*it)->isMinimized()) {
            m_workspace->setActiveSubWindow(*it);
            return;
        }
    // Only minimized windows are left: none is active until the user picks one.
    m_workspace->setActiveSubWindow(nullptr);
}

// UniqueConnection keeps repeated activations from stacking duplicate connections. The title also
// follows state changes, because a maximized window's title is shown in brackets.
void CMainFrame::followSubWindow(QMdiSubWindow *sub)
{
    if (!sub)
        return;
    connect(sub, &QWidget::windowTitleChanged, this, &CMainFrame::updateTitle, Qt::UniqueConnection);
    connect(sub, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::updateTitle, Qt::UniqueConnection);
    connect(sub, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::passOverMinimized, Qt::UniqueConnection);
}

// Example: for a window titled Report1, the frame shows the program title followed by - [Report1]
// when the window is maximized and - Report1 otherwise. With no window, or a window with an empty
// title, only the program title is shown.
QString CMainFrame::frameTitle() const
{
    const QString program = QString::fromLatin1(msg::kProgramTitle);
    const QMdiSubWindow *sub = m_workspace->currentSubWindow();
    if (!sub || sub->windowTitle().isEmpty())
        return program;
    if (sub->isMaximized())
        return program + QStringLiteral(" - [") + sub->windowTitle() + QLatin1Char(']');
    return program + QStringLiteral(" - ") + sub->windowTitle();
}

void CMainFrame::updateTitle()
{
    const QString title = frameTitle();
    if (windowTitle() == title)
        return;
    // The flag tells changeEvent that this title change is the frame's own, so no further update
    // is queued.
    m_settingTitle = true;
    setWindowTitle(title);
    m_settingTitle = false;
}

// Any title change made from elsewhere is followed by a queued updateTitle, which puts the frame's
// own form of the title back.
void CMainFrame::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Deferred: the sub-window that wrote the title may still be in the middle of it.
    if (event->type() == QEvent::WindowTitleChange && !m_settingTitle)
        QMetaObject::invokeMethod(this, &CMainFrame::updateTitle, Qt::QueuedConnection);
}

CMainFrame::~CMainFrame()
{
    // The bars, menus and workspace go after this part of the object: their last
    // signals must not reach it.
    m_workspace->viewport()->removeEventFilter(this);
    cursorInfoBar()->removeEventFilter(this);
    // Drops every connection from each child to this frame, including lambdas that have this as
    // their context.
    for (QObject *child : findChildren<QObject *>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

// Each action runs its id through runCommand rather than a slot of its own, so the routing picks
// the target. m_actions holds every action for each id, from both the menus and the tool bar.
QAction *CMainFrame::makeAction(int id, const QString &text, const QKeySequence &shortcut)
{
    auto *action = new QAction(text, this);
    action->setData(id);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    m_actions.emplace(id, action);
    m_menuActions.emplace(id, action); // keeps the first one made
    return action;
}

void CMainFrame::buildMenus()
{
    // Top-level menus are kept in creation order for menu(index): File 0, Edit 1, View 2, Tools 3,
    // Window 4, Help 5. Each refreshes the command states as it opens.
    auto addMenu = [this](const QString &title) {
        QMenu *m = menuBar()->addMenu(title);
        m_menus.push_back(m);
        connect(m, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
        return m;
    };
    auto add = [this](QMenu *m, int id, const char *text, const QKeySequence &key = {}) {
        QAction *a = makeAction(id, QString::fromLatin1(text), key);
        m->addAction(a);
        return a;
    };

    QMenu *file = addMenu(QStringLiteral("&File"));
    m_fileMenu = file;
    QMenu *fileNew = file->addMenu(QStringLiteral("&New"));
    add(fileNew, cmd::ID_FILE_NEW_VDF, "New VDF File");
    add(fileNew, cmd::ID_FILE_NEW_EMPIRICAL, "New Empirical File");
    add(fileNew, cmd::ID_FILE_NEW_PASSWORD, "New Password File");
    add(file, cmd::ID_FILE_OPEN, "&Open...", QKeySequence(QStringLiteral("Ctrl+O")));
    add(file, cmd::ID_FILE_CLOSE, "&Close");
    add(file, cmd::ID_FILE_SAVE, "&Save", QKeySequence(QStringLiteral("Ctrl+S")));
    add(file, cmd::ID_FILE_SAVE_AS, "Save &As...");
    QMenu *convert = file->addMenu(QStringLiteral("Convert File"));
    add(convert, cmd::ID_FILE_CONVERT, "To Current File Version");
    add(file, cmd::ID_FILE_SAVE_SELECTED, "Save Selected Readings As");
    file->addSeparator();
    add(file, cmd::ID_FILE_PRINT, "&Print...", QKeySequence(QStringLiteral("Ctrl+P")));
    add(file, cmd::ID_FILE_PRINT_PREVIEW, "Print Pre&view");
    add(file, cmd::ID_FILE_PRINT_SETUP, "P&rint Setup...");
    add(file, cmd::ID_FILE_PRINT_CERTIFICATE, "Print Certificate");
    m_recentSeparator = file->addSeparator();
    // Eight recent-file slots with consecutive ids from ID_FILE_MRU_FILE1. Only the first is
    // shown, as a placeholder, until setRecentFiles fills them.
    for (int i = 0; i < 8; ++i) {
        const int id = cmd::ID_FILE_MRU_FILE1 + i;
        QAction *a = add(file, id, "Recent File");
        a->setVisible(i == 0);
        m_recentActions.push_back(a);
    }
    file->addSeparator();
    add(file, cmd::ID_APP_EXIT, "E&xit");

    QMenu *edit = addMenu(QStringLiteral("&Edit"));
    QAction *copy = add(edit, cmd::ID_EDIT_COPY, "&Copy");
    copy->setShortcuts({QKeySequence(QStringLiteral("Ctrl+C")), QKeySequence(QStringLiteral("Ctrl+Ins"))});
    add(edit, cmd::ID_HIDE_READINGS, "Hide");
    add(edit, cmd::ID_UNHIDE_READINGS, "Unhide");
    edit->addSeparator();
    add(edit, cmd::ID_SELECT_ALL, "Select All");

    QMenu *view = addMenu(QStringLiteral("&View"));
    m_viewMenu = view;
    add(view, cmd::ID_VIEW_TOOLBAR, "&Toolbar")->setCheckable(true);
    add(view, cmd::ID_VIEW_STATUS_BAR, "&Status Bar")->setCheckable(true);
    view->addSeparator();
    add(view, cmd::ID_VIEW_SPECTRA, "Spectra");
    add(view, cmd::ID_VIEW_CUSTOMIZE_REPORT, "Customize Report...");
    add(view, cmd::ID_VIEW_CURSOR_INFO, "Cursor Information")->setCheckable(true);
    add(view, cmd::ID_VIEW_XRAY_LINES, "X-ray Line List")->setCheckable(true);
    add(view, cmd::ID_VIEW_SHOW_LEGEND, "Show Legend")->setCheckable(true);
    view->addSeparator();
    add(view, cmd::ID_VIEW_CALFACTORS, "Calfactors");
    add(view, cmd::ID_VIEW_HALBROOK_CALFACTORS, "Halbrook Calfactors");
    add(view, cmd::ID_VIEW_PAINT_CALIBRATION, "Paint Calibration");
    view->addSeparator();
    add(view, cmd::ID_VIEW_PROPERTIES, "Properties");

    QMenu *tools = addMenu(QStringLiteral("&Tools"));
    add(tools, cmd::ID_TOOLS_DOWNLOAD, "Download...");
    add(tools, cmd::ID_TOOLS_UPLOAD, "Upload");
    tools->addSeparator();
    add(tools, cmd::ID_TOOLS_CONFIGURE_USER_MODES, "Configure User Modes");
    add(tools, cmd::ID_TOOLS_OPTIONS, "Options...");
    add(tools, cmd::ID_TOOLS_CUSTOMIZE, "Customize...");
    QMenu *colors = tools->addMenu(QStringLiteral("Colors"));
    m_popups[QStringLiteral("Colors")] = colors;
    add(colors, cmd::ID_COLORS_PEN, "Set Pen Color...");
    add(colors, cmd::ID_COLORS_GRID, "Set Grid Color...");
    add(colors, cmd::ID_COLORS_BACKGROUND, "Set Background Color...");
    add(colors, cmd::ID_COLORS_TEXT, "Set Text Color...");
    add(colors, cmd::ID_COLORS_AXIS, "Set Axis Color...");
    add(colors, cmd::ID_COLORS_XRAY_LINE, "Set X-ray Line Color...");
    tools->addSeparator();
    add(tools, cmd::ID_TOOLS_TOGGLE_GRID, "Toggle Grid")->setCheckable(true);
    add(tools, cmd::ID_TOOLS_LOW_ENERGY, "Low Energy Spectra");
    add(tools, cmd::ID_TOOLS_HIGH_ENERGY, "High Energy Spectra");
    add(tools, cmd::ID_TOOLS_FULL_SPECTRA, "Full Spectra");
    add(tools, cmd::ID_TOOLS_BEST_FIT, "Best Fit");
    add(tools, cmd::ID_TOOLS_RESOLUTION, "Resolution");
    add(tools, cmd::ID_TOOLS_SPECTRAL_DIFFERENCE, "Spectral Difference");
    tools->addSeparator();
    add(tools, cmd::ID_EXPORT_SPECTRA, "Export Spectra...");
    add(tools, cmd::ID_EXPORT_DATA, "Export Data...");

    QMenu *window = addMenu(QStringLiteral("&Window"));
    add(window, cmd::ID_WINDOW_CASCADE, "&Cascade");
    add(window, cmd::ID_WINDOW_TILE_HORZ, "&Tile");
    add(window, cmd::ID_WINDOW_ARRANGE, "&Arrange Icons");
    // The separator marks where the window list starts; the list is rebuilt each time the menu
    // opens.
    QAction *windowListStart = window->addSeparator();
    connect(window, &QMenu::aboutToShow, this, [this, window, windowListStart] {
        fillWindowList(window, windowListStart);
    });
    // Ctrl+F4 closes the active document window, asking what its File > Close asks.
    auto *closeWindow = new QAction(this);
    closeWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(closeWindow, &QAction::triggered, this, [this] {
        if (QMdiSubWindow *sub = m_workspace->currentSubWindow())
            sub->close();
    });
    // Added to the frame itself and to no menu, so the shortcut works whenever the main window is
    // active. The close goes through the sub-window's own close handling.
    addAction(closeWindow);

    QMenu *help = addMenu(QStringLiteral("&Help"));
    add(help, cmd::ID_HELP, "Help");
    add(help, cmd::ID_APP_ABOUT, "&About VORNA Data Transfer..");

    // The tool bar's drop-down menus.
    QMenu *download = new QMenu(QStringLiteral("Download"), this);
    // Download Readings shares ID_TOOLS_DOWNLOAD with the Tools entry, and Custom runs
    // ID_TOOLS_RESOLUTION. These actions come after the menu-bar ones, so commandAction still
    // returns the Tools entries.
    add(download, cmd::ID_TOOLS_DOWNLOAD, "Download Readings");
    add(download, cmd::ID_DOWNLOAD_USERFIELDS, "Download Userfields");
    add(download, cmd::ID_DOWNLOAD_PASSWORD_DATA, "Download Password Data");
    download->addSeparator();
    add(download, cmd::ID_DOWNLOAD_SETTINGS, "Settings");
    m_popups[QStringLiteral("Download")] = download;

    QMenu *energy = new QMenu(QStringLiteral("Energy"), this);
    add(energy, cmd::ID_TOOLS_LOW_ENERGY, "Low Energy Spectra");
    add(energy, cmd::ID_TOOLS_HIGH_ENERGY, "High Energy Spectra");
    add(energy, cmd::ID_TOOLS_FULL_SPECTRA, "Full Spectra");
    energy->addSeparator();
    add(energy, cmd::ID_TOOLS_RESOLUTION, "Custom");
    m_popups[QStringLiteral("Energy")] = energy;

    QMenu *spectra = new QMenu(QStringLiteral("Spectra Num"), this);
    add(spectra, cmd::ID_SPECTRA_1, "Spectra 1")->setCheckable(true);
    add(spectra, cmd::ID_SPECTRA_2, "Spectra 2")->setCheckable(true);
    add(spectra, cmd::ID_SPECTRA_3, "Spectra 3")->setCheckable(true);
    add(spectra, cmd::ID_SPECTRA_ALL, "All Spectra")->setCheckable(true);
    m_popups[QStringLiteral("Spectra Num")] = spectra;
    for (QMenu *popup : {download, energy, spectra, colors})
        connect(popup, &QMenu::aboutToShow, this, &CMainFrame::updateCommandStates);
}

// Every entry after listStart is removed, and the list is rebuilt from the workspace's current
// windows. actions() hands back a copy, so the removals do not disturb the loop.
void CMainFrame::fillWindowList(QMenu *window, QAction *listStart)
{
    bool after = false;
    for (QAction *a : window->actions()) {
        if (after) {
            window->removeAction(a);
            a->deleteLater();
        }
        if (a == listStart)
            after = true;
    }
    // The first nine are chosen by their number; only the active window carries a mark.
    int n = 0;
    for (QMdiSubWindow *sub : m_workspace->subWindowList()) {
        if (sub->isHidden())
            continue;
        ++n;
        QString title = sub->windowTitle();
        // Doubling an ampersand makes a & in a title show as itself instead of becoming a
        // mnemonic. The tenth window and later get no mnemonic, for example 10 Report.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *a = window->addAction(n <= 9 ? QStringLiteral("&%1 %2").arg(n).arg(title)
                                              : QStringLiteral("%1 %2").arg(n).arg(title));
        if (sub == m_workspace->currentSubWindow()) {
            a->setCheckable(true);
            a->setChecked(true);
        }
        // A minimized window chosen comes back, as it does in any workspace: the commands
        // act on the window chosen.
        connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            // Because the entry holds a QPointer, a window that was closed while its entry still
            // exists is ignored.
            if (!sub)
                return;
            if (sub->isMinimized())
                sub->showNormal();
            m_workspace->setActiveSubWindow(sub);
        });
    }
    listStart->setVisible(n > 0);
}

void CMainFrame::buildToolBar()
{
    m_toolBar = new CTextToolBar(this);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Takes two callbacks. The first makes the action for each button id and records it in
    // m_actions but not in m_menuActions, so the text changes made by updateCommandStates stay on
    // the menu entries. The second returns a button's drop-down from m_popups, which buildMenus
    // has already filled.
    m_toolBar->SetButtonCaptions(
        [this](int id, const QString &caption) {
            auto *action = new QAction(caption, this);
            action->setData(id);
            connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
            m_actions.emplace(id, action);
            return action;
        },
        [this](int id) -> QMenu * {
            switch (id) {
            case cmd::ID_TOOLS_DOWNLOAD: return m_popups[QStringLiteral("Download")];
            case cmd::ID_TOOLS_LOW_ENERGY: return m_popups[QStringLiteral("Energy")];
            case cmd::ID_PEN_COLOR: return m_popups[QStringLiteral("Colors")];
            case cmd::ID_SPECTRA_CHOICE: return m_popups[QStringLiteral("Spectra Num")];
            default: return nullptr;
            }
        });
}

void CMainFrame::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    // The pane widths were chosen for the narrow system font of the original platform;
    // with the desktop's font they grow just enough to hold the longest read-outs the
    // plot writes into them ("Mn (14.96 keV)", "keV 39.98, Cts 9999.99").
    const QFontMetrics metrics(bar->font());
    // Example: with an average character 7 pixels wide, the padding is 14, and each pane is the
    // larger of its fixed width and the read-out's width plus 14.
    const int padding = 2 * metrics.averageCharWidth();
    const int lineWidth = std::max(kPaneWidth, metrics.horizontalAdvance(QStringLiteral("Mn (14.96 keV)")) + padding);
    const int coordinateWidth =
        std::max(kCoordinatePaneWidth, metrics.horizontalAdvance(QStringLiteral("keV 39.98, Cts 9999.99")) + padding);
    // Five permanent panes sit on the right, numbered 1 to 5 by statusPane. The first four share
    // one width and the fifth takes the coordinate width; the message area to their left is left
    // free for the progress bar.
    for (int i = 0; i < 5; ++i) {
        auto *pane = new QLabel(bar);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setFixedWidth(i < 4 ? lineWidth : coordinateWidth);
        bar->addPermanentWidget(pane);
        m_panes.push_back(pane);
    }
}

void CMainFrame::buildDockingBars()
{
    struct BarSpec {
        const char *title;
        const char *name;
    };
    const BarSpec specs[4] = {
        {"Elements Composition", "ResultBar"},
        {"Cursor Information", "CursorInfoBar"},
        {"XRay Lines", "XRayLineBar"},
        {"Tabular Spectra View", "SpectrumDataBar"},
    };
    // m_bars keeps the order of the specs: result, cursor information, X-ray lines, tabular
    // spectra. The object names are what saveState and restoreState key the layout on, and what
    // saveBarState lists.
    for (int i = 0; i < 4; ++i) {
        auto *bar = new QDockWidget(QString::fromLatin1(specs[i].title), this);
        bar->setObjectName(QString::fromLatin1(specs[i].name));
        bar->setAllowedAreas(Qt::AllDockWidgetAreas);
        bar->setWidget(new QWidget(bar));
        addDockWidget(Qt::RightDockWidgetArea, bar);
        m_bars[i] = bar;
        connect(bar, &QDockWidget::visibilityChanged, this, [this] { updateCommandStates(); });
    }
    m_plotBars = new CPlotBars(this);
    m_plotBars->attach(resultBar(), cursorInfoBar(), xrayLineBar(), spectrumDataBar(),
                       {statusPane(1), statusPane(2), statusPane(3), statusPane(4), statusPane(5)});
    m_plotBars->setWorkspace(m_workspace);
    connect(this, &CMainFrame::activeSpectraChanged, m_plotBars, &CPlotBars::spectraChoiceChanged);
    // The floating read-out comes and goes with the plot's cursor: it must never take the
    // keyboard from the window the user is working in. Hidden before it floats, it does not
    // flash up as a window of its own while the main window is built.
    cursorInfoBar()->setAttribute(Qt::WA_ShowWithoutActivating);
    cursorInfoBar()->hide();
    cursorInfoBar()->setFloating(true);
    cursorInfoBar()->installEventFilter(this);
    m_plotBars->cursorInfoBar()->OnFitAll();
    for (QDockWidget *bar : m_bars)
        bar->hide();
}

void CMainFrame::registerFrameCommands()
{
    // A bar's toggle: run flips the bar's visibility, and update checks the entry while the bar is
    // visible.
    auto barToggle = [this](QDockWidget *bar) {
        return Handler{[this, bar] { toggleBar(bar); },
                       [bar](CommandState &s) { s.checked = bar->isVisible(); }};
    };
    m_handlers[cmd::ID_VIEW_CURSOR_INFO] = barToggle(cursorInfoBar());
    m_handlers[cmd::ID_VIEW_RESULT_BAR] = barToggle(resultBar());
    // The X-ray line list drops its selection before it is shown or hidden.
    m_handlers[cmd::ID_VIEW_XRAY_LINES] = {[this] {
                                               m_plotBars->xrayLineBar()->clearSelection();
                                               toggleBar(xrayLineBar());
                                           },
                                           [this](CommandState &s) { s.checked = xrayLineBar()->isVisible(); }};
    m_handlers[cmd::ID_VIEW_TOOLBAR] = {[this] { m_toolBar->setVisible(!m_toolBar->isVisible()); },
                                        [this](CommandState &s) { s.checked = m_toolBar->isVisible(); }};
    m_handlers[cmd::ID_VIEW_STATUS_BAR] = {[this] { statusBar()->setVisible(!statusBar()->isVisible()); },
                                           [this](CommandState &s) { s.checked = statusBar()->isVisible(); }};
    // 1000 stands for all spectra; captionOfChoice turns it into All. Each entry is checked while
    // m_nActiveSpectra equals its choice.
    const struct {
        int id;
        int choice;
    } spectra[] = {{cmd::ID_SPECTRA_1, 0}, {cmd::ID_SPECTRA_2, 1}, {cmd::ID_SPECTRA_3, 2}, {cmd::ID_SPECTRA_ALL, 1000}};
    for (const auto &s : spectra) {
        const int choice = s.choice;
        m_handlers[s.id] = {[this, choice] { onSpectraNum(choice, captionOfChoice(choice)); },
                            [this, choice](CommandState &st) { st.checked = m_nActiveSpectra == choice; }};
    }
    // An empty run: the button's drop-down makes the choice, and the handler only lets routeUpdate
    // report the id as handled.
    m_handlers[cmd::ID_SPECTRA_CHOICE] = {[] {}, {}};
    m_handlers[cmd::ID_HELP] = {[this] { OnHelp(); }, {}};
    m_handlers[cmd::ID_WINDOW_CASCADE] = {[this] { cascadeDocumentWindows(*m_workspace); }, {}};
    m_handlers[cmd::ID_WINDOW_TILE_HORZ] = {[this] { m_workspace->tileSubWindows(); }, {}};
    m_handlers[cmd::ID_WINDOW_ARRANGE] = {[this] { arrangeMinimizedWindows(*m_workspace); }, {}};
}

// Replaces any handler already held for the id, the frame's own ones included, and refreshes every
// action's state at once.
void CMainFrame::registerCommand(int id, CommandRun run, CommandUpdate update)
{
    m_handlers[id] = {std::move(run), std::move(update)};
    updateCommandStates();
}

std::vector<QAction *> CMainFrame::actionsOf(int id) const
{
    std::vector<QAction *> result;
    // A multimap: one id can have a menu entry, a drop-down entry and a tool-bar button.
    const auto range = m_actions.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        result.push_back(it->second);
    return result;
}

QAction *CMainFrame::commandAction(int id) const
{
    // Returns only the first action made for the id, which for the shared ids is the menu-bar
    // entry.
    const auto it = m_menuActions.find(id);
    return it == m_menuActions.end() ? nullptr : it->second;
}

QMenu *CMainFrame::menu(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_menus.size()))
        return nullptr;
    return m_menus[static_cast<std::size_t>(index)];
}

QMenu *CMainFrame::popupMenu(const QString &name) const
{
    const auto it = m_popups.find(name);
    return it == m_popups.end() ? nullptr : it->second;
}

// The first part of the chain that claims the id decides its state. The order is a document
// window's updateCommand returning true, then a frame handler (a handler without an update leaves
// the state as built), then the application target. Returns false when none of them claims the id.
bool CMainFrame::routeUpdate(int id, CommandState &state)
{
    // currentSubWindow, not activeSubWindow: the latter is null while a dialog or
    // another program has the focus, and the menus still belong to the active document.
    if (auto *target = dynamic_cast<CommandTarget *>(m_workspace->currentSubWindow()))
        if (target->updateCommand(id, state))
            return true;
    if (const auto it = m_handlers.find(id); it != m_handlers.end()) {
        if (it->second.update)
            it->second.update(state);
        return true;
    }
    return m_appTarget && m_appTarget->updateCommand(id, state);
}

// A command runs only when its update says it is enabled, so the shortcut of a greyed entry does
// nothing. A document window that returns false from runCommand passes the id on to the frame's
// handlers and then to the application target.
bool CMainFrame::runCommand(int id)
{
    CommandState state;
    if (!routeUpdate(id, state) || !state.enabled) {
        updateCommandStates();
        return false;
    }
    bool done = false;
    if (auto *target = dynamic_cast<CommandTarget *>(m_workspace->currentSubWindow()))
        done = target->runCommand(id);
    if (!done) {
        if (const auto it = m_handlers.find(id); it != m_handlers.end()) {
            if (it->second.run)
                it->second.run();
            done = true;
        }
    }
    if (!done && m_appTarget)
        done = m_appTarget->runCommand(id);
    // Any command may change what the others allow, so every state is refreshed afterwards.
    updateCommandStates();
    return done;
}

void CMainFrame::updateCommandStates()
{
    for (const auto &[id, action] : m_actions) {
        CommandState state;
        const bool handled = routeUpdate(id, state);
        action->setEnabled(handled && state.enabled);
        // An action becomes checkable the first time its state reports a check, and stays
        // checkable from then on.
        if (action->isCheckable() || state.checked) {
            action->setCheckable(true);
            action->setChecked(handled && state.checked);
        }
        // An entry whose text the active window changes (Spectral Difference, which turns
        // into its Undo) takes its own text back when another window or none is active.
        if (m_menuActions[id] == action) {
            const QVariant ownText = action->property("ownText");
            if (state.text) {
                if (!ownText.isValid())
                    action->setProperty("ownText", action->text());
                action->setText(toQString(*state.text));
            } else if (ownText.isValid()) {
                action->setText(ownText.toString());
            }
        }
    }
}

// Takes the calibration part out of the View menu. Position 8, as buildMenus lays the menu out, is
// the separator before Calfactors; the three calibration entries go next.
void CMainFrame::pruneViewMenu()
{
    const auto items = m_viewMenu->actions();
    if (items.size() < 8)
        return;
    m_viewMenu->removeAction(items[8]);
    for (int id : {cmd::ID_VIEW_CALFACTORS, cmd::ID_VIEW_PAINT_CALIBRATION, cmd::ID_VIEW_HALBROOK_CALFACTORS})
        if (QAction *a = commandAction(id))
            m_viewMenu->removeAction(a);
}

// Example: with three paths, entries 1 to 3 show their number as a mnemonic followed by the path,
// and the other five are hidden. With no paths, the first entry shows as the placeholder Recent
// File. Paths beyond the eighth are not shown.
void CMainFrame::setRecentFiles(const std::vector<std::string> &paths)
{
    for (int i = 0; i < static_cast<int>(m_recentActions.size()); ++i) {
        QAction *a = m_recentActions[static_cast<std::size_t>(i)];
        if (i < static_cast<int>(paths.size())) {
            // The path's bytes are decoded in the local file-name encoding, and & is doubled so it
            // shows as written.
            QString shown = QFile::decodeName(paths[static_cast<std::size_t>(i)].c_str());
            shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
            a->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
            a->setVisible(true);
        } else {
            a->setText(QStringLiteral("Recent File"));
            a->setVisible(i == 0 && paths.empty());
        }
    }
}

QLabel *CMainFrame::statusPane(int index) const
{
    // Panes are counted from 1; 0 or any index past the last pane gives null.
    if (index < 1 || index > static_cast<int>(m_panes.size()))
        return nullptr;
    return m_panes[static_cast<std::size_t>(index - 1)];
}

void CMainFrame::beginProgress(const QString &text, int range)
{
    // The label and the bar live in the status bar for the window's life and are only
    // shown and hidden: taking widgets out of a Qt 6.4 status bar can hide a
    // neighbouring pane instead.
    if (!m_progress) {
        m_progressLabel = new QLabel(statusBar());
        m_progress = new QProgressBar(statusBar());
        m_progress->setTextVisible(false);
        // The bar takes the message area: the label and about nine tenths of the width.
        statusBar()->addWidget(m_progressLabel);
        statusBar()->addWidget(m_progress, 9);
    }
    m_progressLabel->setText(text);
    // A negative range counts as 0, and a range of 0 to 0 makes the bar show as busy rather than
    // filling up.
    m_progress->setRange(0, std::max(range, 0));
    m_progress->setValue(0);
    m_progressLabel->show();
    m_progress->show();
    m_progressShown = true;
}

void CMainFrame::setProgress(int position)
{
    if (!m_progressShown)
        return;
    // The bar moves in hundredths; a step per reading of a large file would repaint it
    // thousands of times.
    const int maximum = m_progress->maximum();
    const int value = std::min(position, maximum);
    // Example: with a maximum of 5000, the step is 50, so the bar moves at positions 50, 100 and
    // so on. The last position is always drawn, and any position past the maximum counts as the
    // maximum.
    const int step = std::max(1, maximum / 100);
    if (value == maximum || value - m_progress->value() >= step)
        m_progress->setValue(value);
}

void CMainFrame::endProgress()
{
    if (!m_progressShown)
        return;
    m_progress->hide();
    m_progressLabel->hide();
    m_progressShown = false;
}

void CMainFrame::toggleBar(QDockWidget *bar)
{
    bar->setVisible(!bar->isVisible());
}

void CMainFrame::onSpectraNum(int choice, const QString &caption)
{
    // The stored choice drives the check marks of the four Spectra entries; the plot bars learn of
    // it through activeSpectraChanged.
    m_nActiveSpectra = choice;
    m_toolBar->setButtonCaption(kToolBarSpectraButton, caption);
    emit activeSpectraChanged(choice);
}

void CMainFrame::OnHelp()
{
    openHelpFile(helpFolder(), openDocumentFile, m_prompter);
}

void CMainFrame::saveBarState()
{
    // The floating read-out is hidden before the layout is taken, so a restored layout never
    // starts with it showing.
    cursorInfoBar()->hide();
    QStringList names;
    for (QDockWidget *bar : m_bars)
        names << bar->objectName();
    const QByteArray state = saveState(kBarStateVersion);
    m_profile.setBinary(kBarStateSection, "State", std::vector<std::uint8_t>(state.begin(), state.end()));
    m_profile.setString(kBarStateSection, "Bars", fromQString(names.join(QLatin1Char(','))));
}

bool CMainFrame::loadBarState()
{
    // A layout is taken only when every bar it names still exists; otherwise the bars
    // keep their first places.
    const auto state = m_profile.getBinary(kBarStateSection, "State");
    // With nothing stored, the bars keep their first places and the read-out is placed when it
    // first shows.
    if (!state)
        return false;
    const QString names = toQString(m_profile.getString(kBarStateSection, "Bars", ""));
    for (const QString &name : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!findChild<QDockWidget *>(name, Qt::FindDirectChildrenOnly))
            return false;
    // True only when Qt accepts the stored bytes under kBarStateVersion.
    return restoreState(QByteArray(reinterpret_cast<const char *>(state->data()),
                                   static_cast<qsizetype>(state->size())),
                        kBarStateVersion);
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    // canClose, when set, can refuse the close. Only an accepted close emits closing and stores
    // the bar layout.
    if (canClose && !canClose()) {
        event->ignore();
        return;
    }
    emit closing();
    saveBarState();
    event->accept();
}
