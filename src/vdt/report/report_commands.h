#pragma once
// What the report window's commands do to its list and document: hiding and unhiding
// columns (for this file and for every file), hiding and unhiding readings, choosing the
// columns, the text Copy puts on the clipboard and the editing of user-field cells. The
// window maps menus, dialogs and the clipboard to these; whatever a command says goes
// through the Prompter.

#include "common/string_arrays.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/report_list_model.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class Profile;
class Prompter;

// Which entries of the header's pop-up menu a column leaves enabled.
struct HeaderMenuState {
    bool hide = true;
    bool hideGlobal = true;
};
HeaderMenuState headerMenuState(const std::string &columnText, const CStringArrayEx &resultNames);

// Hide column: column c leaves the report and goes onto the file's hidden list. False
// (after the "Permanent Column" message) for "Rdg #" and "Time".
bool HideColumn(CReportListModel &list, CReportDoc &doc, int column, Prompter &prompter);
// Hide Global: the same, and the name goes onto the hidden list of every report. A
// column that may not be hidden is refused before anything is written.
bool HideGlobal(CReportListModel &list, CReportDoc &doc, int column, Profile &profile, Prompter &prompter);
// Unhide column: a column named name at index at, and the name off the file's hidden
// list; the caller then reloads every row. False (after the "Duplicate Column" message)
// when the report has such a column already.
bool UnhideColumn(CReportListModel &list, CReportDoc &doc, int at, const std::string &name, Prompter &prompter);
// Customize Report after OK: the report shows the chosen names in their order, every row
// is reloaded, and the file's hidden list becomes the names left out.
void CustomizeReport(CReportListModel &list, CReportDoc &doc, const CStringArrayEx &shown,
                     const CStringArrayEx &hidden, const FileWorkHooks &hooks);
// Drops every row and has the document load them again. What the user did to the rows
// stays: readings hidden or shown again, and user-field edits not yet saved.
void ReloadRows(CReportListModel &list, CReportDoc &doc, const FileWorkHooks &hooks);

// Hide (readings): the rows at the selected list positions go aside. The document counts
// as changed even when nothing was selected.
void HideReadings(CReportListModel &list, CReportDoc &doc, std::vector<int> selected);
// Unhide (readings): hidden rows come back around the selected rows, by the rows' own
// index (their place in the file): before the first row when it is selected, between two
// neighbouring selected rows whose indexes are apart, after the last row when it is
// selected. Positions are those of the selected rows, in list order.
void UnhideReadings(CReportListModel &list, CReportDoc &doc, std::vector<int> selected);
// Unhide All: only in an empty list, every hidden row comes back.
void UnhideAll(CReportListModel &list, CReportDoc &doc);

// The text Copy puts on the clipboard (8-bit): the header line and one line per selected
// row, cells in column order each followed by a TAB, lines ending in CR LF. A result
// column gives two cells: the value and the error, split at the separator. pump runs
// after each cell. Nothing when a selected row has no texts because its file changed
// since the rows were loaded (the caller says so; the clipboard keeps what it held).
std::optional<std::string> BuildCopyText(const CReportListModel &list, const std::vector<int> &selected,
                          const CStringArrayEx &resultNames, const std::string &separator,
                          const std::function<void()> &pump = {});

// A cell whose column names one of the row's user fields, unless the name is one that is
// never edited (alloy1, alloy2, flags, results, depth index, action level; any case).
bool IsEditableCell(const CReportListModel &list, int item, int column);
// The cell takes the text; so does the row's first user field of the column's name,
// which counts as edited from now on (a save writes it).
void CommitCellEdit(CReportListModel &list, int item, int column, const std::string &text);
// The end of an edit: a changed text is stored and marks the document changed. True
// when something changed.
bool EndCellEdit(CReportListModel &list, CReportDoc &doc, int item, int column, const std::string &newText,
                 const std::string &oldText);
