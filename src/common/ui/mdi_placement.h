#pragma once
// Where a new document window appears in the workspace.

class QMdiArea;
class QMdiSubWindow;

// Adds the window to the workspace at the size a new document window gets on the
// desktop: three quarters of the workspace, or the window's own size hint when that is
// larger. Qt alone would open it at its size hint, a few rows of a report. A window added
// before the workspace is shown is sized when the event loop first runs.
void addDocumentWindow(QMdiArea &workspace, QMdiSubWindow *window);
