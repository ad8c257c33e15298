#pragma once
// Where a new document window appears in the workspace.

class QMdiArea;
class QMdiSubWindow;

// Adds the window to the workspace at the size and place a new document window gets on
// the desktop: three quarters of the workspace (or the window's own size hint when that
// is larger), cascaded below the windows already open. Qt alone would open it at its size
// hint, a few rows of a report, wherever it overlaps least. A window added before the
// workspace is shown is placed when the event loop first runs.
void addDocumentWindow(QMdiArea &workspace, QMdiSubWindow *window);
