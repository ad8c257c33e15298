#pragma once
// A stored workbook is shown to the user with the desktop's program for it, as the
// spreadsheet program once came up with the exported workbook.

#include <functional>
#include <string>

class Prompter;

// Shows the file; false when the desktop has no program for it or none could be
// started. Tests put their own in place.
using WorkbookViewer = std::function<bool(const std::string &path)>;
void setWorkbookViewer(WorkbookViewer viewer);

// Shows a workbook that was just stored; when the desktop cannot, says where it is.
void ShowExportedWorkbook(const std::string &path, Prompter &prompter);
