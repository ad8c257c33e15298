#pragma once
// Where document windows appear in the workspace: a new one, and the Window menu's
// arrangements of those already open.

class QMdiArea;
class QMdiSubWindow;

// Adds the window to the workspace at the size and place a new document window gets on
// the desktop: three quarters of the workspace (or the window's own size hint when that
// is larger), cascaded below the windows already open. Qt alone would open it at its size
// hint, a few rows of a report, wherever it overlaps least. A window added before the
// workspace is shown is placed once the workspace has its size.
void addDocumentWindow(QMdiArea &workspace, QMdiSubWindow *window);

// Window > Cascade: every window that is not minimized, one title bar down and across
// from the one behind it, the active one in front, each as large as the cascade leaves
// room for and never below three quarters of the workspace. Qt's own cascade shrinks
// every window to its size hint.
void cascadeDocumentWindows(QMdiArea &workspace);

// Window > Arrange Icons: the minimized windows in rows along the bottom of the workspace,
// left to right; the others stay where they are.
void arrangeMinimizedWindows(QMdiArea &workspace);
