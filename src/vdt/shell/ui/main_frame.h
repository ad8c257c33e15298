#pragma once
// VDT's main window: the main menu, the text tool bar, the status bar and the four
// docking bars around the workspace that holds one sub-window per document window.
// Commands go to the active window first, then to the frame's own handlers, then to
// the application; a command nobody handles is disabled.

#include "vdt/framework/command_target.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

class CPlotBars;
class CTextToolBar;
class Profile;
class Prompter;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;

class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    CMainFrame(Profile &profile, Prompter &prompter, QWidget *parent = nullptr);
    ~CMainFrame() override;

    QMdiArea *workspace() const { return m_workspace; }
    Profile &profile() { return m_profile; }
    Prompter &prompter() { return m_prompter; }

    // The application's commands (Open, About, the recent files...) come last in the route.
    void setApplicationTarget(CommandTarget *target) { m_appTarget = target; }

    // A handler of the frame itself, for commands that belong to no document: the
    // download and upload dialogs, the options sheet, the user-mode editor. Later
    // registrations of the same command replace earlier ones.
    using CommandRun = std::function<void()>;
    using CommandUpdate = std::function<void(CommandState &)>;
    void registerCommand(int id, CommandRun run, CommandUpdate update = {});

    // Every menu entry and tool-bar button of a command.
    std::vector<QAction *> actionsOf(int id) const;
    // The menu entry of a command (the first action made for it), or null.
    QAction *commandAction(int id) const;
    QMenu *menu(int index) const;
    QMenu *popupMenu(const QString &name) const; // "Download", "Energy", "Spectra Num"
    CTextToolBar *toolBar() const { return m_toolBar; }

    // Runs a command as the menu would: through the route, only when it is enabled.
    bool runCommand(int id);
    // Brings every menu entry and button up to date with the active window.
    void updateCommandStates();

    // Removes View > Calfactors, Paint Calibration, Halbrook Calfactors and the separator
    // above them, as start-up does; the commands stay reachable from code.
    void pruneViewMenu();

    // The recent-file entries of the File menu; a chosen entry calls back with its index.
    void setRecentFiles(const std::vector<std::string> &paths);
    std::function<void(int)> onRecentFile;

    // Status-bar panes 1 to 5 (Ka, Kb, La, Lb and the XY coordinates) for the plot.
    QLabel *statusPane(int index) const;
    // The "Loading" progress bar of the status bar.
    void beginProgress(const QString &text, int range);
    void setProgress(int position);
    void endProgress();
    // The "Loading" bar while a file loads; null otherwise.
    QProgressBar *progressBar() const { return m_progressShown ? m_progress : nullptr; }

    QDockWidget *resultBar() const { return m_bars[0]; }
    QDockWidget *cursorInfoBar() const { return m_bars[1]; }
    QDockWidget *xrayLineBar() const { return m_bars[2]; }
    QDockWidget *spectrumDataBar() const { return m_bars[3]; }
    // The contents of the four bars and the plot windows' link to the frame.
    CPlotBars *plotBars() const { return m_plotBars; }

    // The spectrum choice that plot windows show: 0, 1, 2 or 1000 for all.
    int m_nActiveSpectra = 0;

    // Opens the help file from the current folder with the desktop's viewer.
    void OnHelp();
    // Where help is looked for and how it is shown; tests replace them.
    std::function<std::string()> helpFolder;
    std::function<bool(const std::string &)> openDocumentFile;

    // Saves the docking layout as closing the window does (Cursor Information hidden).
    void saveBarState();
    bool loadBarState();

    // The window title: the program's, then the active window's title, which it follows
    // as that changes (Save As, a plot that gains readings); in brackets while the active
    // window is maximized, as the system's windows have always shown it.
    QString frameTitle() const;

signals:
    // The spectrum choice changed; the first plot window takes it.
    void activeSpectraChanged(int choice);
    // The window is about to close; the application checks its documents first.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;
    // A maximized sub-window writes its own title into the frame's; the frame takes its
    // title back.
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Asked before the window closes; false keeps it open (a document refused to close).
    std::function<bool()> canClose;

private:
    struct Handler {
        CommandRun run;
        CommandUpdate update;
    };

    QAction *makeAction(int id, const QString &text, const QKeySequence &shortcut = {});
    void buildMenus();
    // The Window menu's list of the open document windows, after listStart.
    void fillWindowList(QMenu *window, QAction *listStart);
    void buildToolBar();
    void buildStatusBar();
    void buildDockingBars();
    void placeCursorInfoBar();
    void registerFrameCommands();
    bool routeUpdate(int id, CommandState &state);
    void onSpectraNum(int choice, const QString &caption);
    void toggleBar(QDockWidget *bar);
    void updateTitle();
    void followSubWindow(QMdiSubWindow *sub);
    void passOverMinimizedAfterClose(QMdiSubWindow *activated);
    // The active window was minimized (its title-bar button, its system menu): the
    // workspace would keep it active, out of sight.
    void passOverMinimized(Qt::WindowStates oldState, Qt::WindowStates newState);
    // The window last active before `passed` that is shown and not minimized becomes the
    // active one; none is when only minimized windows are left.
    void activateLastVisibleWindow(QMdiSubWindow *passed);

    Profile &m_profile;
    Prompter &m_prompter;
    QMdiArea *m_workspace;
    CommandTarget *m_appTarget = nullptr;
    std::map<int, Handler> m_handlers;
    std::multimap<int, QAction *> m_actions;
    std::map<int, QAction *> m_menuActions;
    std::vector<QMenu *> m_menus;
    std::map<QString, QMenu *> m_popups;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_fileMenu = nullptr;
    QAction *m_recentSeparator = nullptr;
    std::vector<QAction *> m_recentActions;
    CTextToolBar *m_toolBar = nullptr;
    std::vector<QLabel *> m_panes;
    QLabel *m_progressLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    bool m_progressShown = false;
    QDockWidget *m_bars[4] = {};
    CPlotBars *m_plotBars = nullptr;
    bool m_settingTitle = false;
    // The window active before the last activation: whether it closed tells what made the
    // new one active.
    QPointer<QMdiSubWindow> m_lastActive;
    bool m_cursorInfoBarPlaced = false;
};
