/*
 * Carries out the report view's commands on the list model and the document: hiding and unhiding
 * columns and readings, customizing and reloading, copying the selection as tab-separated text,
 * and editing cells. Commands change the list and mark the document modified when what the file
 * keeps changes. Before rows are dropped for a reload, their states are taken from the list. They
 * are set as restored states while LoadReadings runs and are cleared after it.
 */
#include "vdt/report/report_commands.h"

#include "common/prompter.h"
#include "common/text.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_settings.h"

#include <algorithm>

namespace {

bool isPermanentColumn(const std::string &text)
{
    // An exact, case-sensitive match, whereas headerMenuState compares Index and Time without
    // case.
    return text == "Rdg #" || text == "Time";
}

void inform(Prompter &prompter, const char *caption, std::string text)
{
    Prompt prompt;
    prompt.icon = PromptIcon::Information;
    prompt.caption = caption;
    prompt.text = std::move(text);
    prompter.ask(prompt);
}

bool refusePermanentColumn(const std::string &text, Prompter &prompter)
{
    // Returns true after telling the user when the column may not be hidden; callers stop on true.
    if (!isPermanentColumn(text))
        return false;
    inform(prompter, msg::kPermanentColumnCaption, formatText(msg::kColumnNotAllowedToBeDeleted, text.c_str()));
    return true;
}

void sortUnique(std::vector<int> &positions, int count)
{
    // Positions outside [0, count) are dropped, then the rest are sorted and deduplicated. For
    // example, {5, 2, 2, -1} with count 4 becomes {2}.
    std::erase_if(positions, [count](int p) { return p < 0 || p >= count; });
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

// The hidden rows (ascending by index) whose index lies in [low, high): first and count.
std::pair<std::size_t, std::size_t> hiddenRange(const CSortedRowArray &hidden, std::int64_t low, std::int64_t high)
{
    // Both searches need hidden sorted ascending by m_nIndex. With low 3, high 7 and indices {1,
    // 4, 6, 9}, the result is first 1 and count 2. The second search starts at first, so high
    // below low gives count 0.
    const auto first = std::lower_bound(hidden.begin(), hidden.end(), low,
                                        [](const CReportRow *r, std::int64_t v) { return r->m_nIndex < v; });
    const auto last = std::lower_bound(first, hidden.end(), high,
                                       [](const CReportRow *r, std::int64_t v) { return r->m_nIndex < v; });
    return {static_cast<std::size_t>(first - hidden.begin()), static_cast<std::size_t>(last - first)};
}

const CStringArrayEx &neverEditableNames()
{
    static const CStringArrayEx names{"alloy1", "alloy2", "flags", "results", "depth index", "action level"};
    return names;
}

} // namespace

HeaderMenuState headerMenuState(const std::string &columnText, const CStringArrayEx &resultNames)
{
    HeaderMenuState state;
    // Index and Time, in any case, disable both hide entries. A result column disables only the
    // global one.
    if (equalsNoCase(columnText, "Index") || equalsNoCase(columnText, "Time"))
        state.hide = state.hideGlobal = false;
    if (resultNames.Contains(columnText))
        state.hideGlobal = false;
    return state;
}

bool HideColumn(CReportListModel &list, CReportDoc &doc, int column, Prompter &prompter)
{
    if (column < 0 || column >= static_cast<int>(list.columnCount()))
        return false;
    const std::string text = list.columnHeader(column);
    if (refusePermanentColumn(text, prompter))
        return false;
    list.DeleteColumn(column);
    doc.GetFileHiddenList().push_back(text);
    doc.SetModifiedFlag();
    return true;
}

bool HideGlobal(CReportListModel &list, CReportDoc &doc, int column, Profile &profile, Prompter &prompter)
{
    if (column < 0 || column >= static_cast<int>(list.columnCount()))
        return false;
    // Checked first: a column the user is told cannot be hidden stays in every report too.
    const std::string text = list.columnHeader(column);
    if (refusePermanentColumn(text, prompter))
        return false;
    // The profile and the document's global list gain the name first. HideColumn then repeats the
    // permanent check, which passes, deletes the column and adds the name to the file's hidden
    // list.
    appendGlobalHiddenColumn(profile, text);
    doc.GetGlobalHiddenList().push_back(text);
    return HideColumn(list, doc, column, prompter);
}

bool UnhideColumn(CReportListModel &list, CReportDoc &doc, int at, const std::string &name, Prompter &prompter)
{
    // A name already shown is refused, so the list never holds two columns of one name.
    if (list.FindColumn(name) >= 0) {
        inform(prompter, msg::kDuplicateColumnCaption, formatText(msg::kDuplicateColumn, name.c_str()));
        return false;
    }
    list.InsertColumn(at, name);
    auto &hidden = doc.GetFileHiddenList();
    // The document is marked modified only when the file's hidden list held the name, so unhiding
    // a column hidden only globally leaves it unmodified.
    if (const int i = hidden.Find(name); i >= 0) {
        hidden.erase(hidden.begin() + i);
        doc.SetModifiedFlag();
    }
    return true;
}

void ReloadRows(CReportListModel &list, CReportDoc &doc, const FileWorkHooks &hooks)
{
    auto states = list.TakeRowStates();
    list.DeleteAllRows();
    list.setRestoredStates(std::move(states));
    doc.LoadReadings(hooks);
    list.clearRestoredStates();
}

void CustomizeReport(CReportListModel &list, CReportDoc &doc, const CStringArrayEx &shown,
                     const CStringArrayEx &hidden, const FileWorkHooks &hooks)
{
    auto states = list.TakeRowStates();
    list.ClearReport();
    doc.AddViewColumns(shown);
    list.InsertColumns();
    // The pump runs events between rebuilding the columns and loading. A cancel at this point
    // leaves the new columns with no rows and the document unmodified.
    if (hooks.pump)
        hooks.pump();
    if (hooks.cancelled && hooks.cancelled())
        return;
    list.setRestoredStates(std::move(states));
    doc.LoadReadings(hooks);
    list.clearRestoredStates();
    // A cancel during loading also skips storing the hidden list, so the file's list changes only
    // after a complete reload.
    if (hooks.cancelled && hooks.cancelled())
        return;
    doc.GetFileHiddenList() = hidden;
    doc.SetModifiedFlag();
}

void HideReadings(CReportListModel &list, CReportDoc &doc, std::vector<int> selected)
{
    // Marked modified even when no valid row is selected.
    doc.SetModifiedFlag();
    sortUnique(selected, list.itemCount());
    // Runs of neighbouring rows go at once, the last run first so the others keep their
    // positions.
    std::size_t end = selected.size();
    // Selected {2, 3, 4, 7, 8} hides rows 7 to 8 first, then 2 to 4. Had 2 to 4 gone first, 7 and
    // 8 would have shifted to 4 and 5.
    while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && selected[begin - 1] + 1 == selected[begin])
            --begin;
        list.HideRows(selected[begin], selected[end - 1]);
        end = begin;
    }
}

void UnhideReadings(CReportListModel &list, CReportDoc &doc, std::vector<int> selected)
{
    sortUnique(selected, list.itemCount());
    if (selected.empty())
        return;
    // Rows come back only in front of or between selected rows, so each selected row
    // moves down by the number of rows brought back so far.
    int inserted = 0;
    // Brings back the hidden rows whose index lies in [low, high), at position, and counts them.
    // Returns whether any came back.
    auto unhide = [&](std::int64_t low, std::int64_t high, int position) {
        const auto [first, count] = hiddenRange(list.hiddenRows(), low, high);
        list.UnhideRows(first, count, position);
        inserted += static_cast<int>(count);
        return count > 0;
    };
    // Maps a position in the selection as it was to the row now there, by shifting it past the
    // rows inserted so far.
    auto indexAt = [&](int originalPosition) {
        return static_cast<std::int64_t>(list.rowWithoutTexts(originalPosition + inserted).m_nIndex);
    };

    // When the first row is selected, the hidden rows whose index is below its index are restored
    // in front of it.
    if (selected.front() == 0 && unhide(INT64_MIN, indexAt(0), 0))
        doc.SetModifiedFlag();

    // Acts only between two neighbouring selected rows whose indices differ by more than one. With
    // indices 10 and 14, hidden rows 11 to 13 go in after the first of the two, and either order
    // of the indices works.
    for (std::size_t k = 0; k + 1 < selected.size(); ++k) {
        if (selected[k + 1] != selected[k] + 1)
            continue;
        const std::int64_t a = indexAt(selected[k]);
        const std::int64_t b = indexAt(selected[k + 1]);
        if (std::max(a, b) - std::min(a, b) <= 1)
            continue;
        doc.SetModifiedFlag();
        unhide(std::min(a, b) + 1, std::max(a, b), selected[k] + inserted + 1);
    }

    // When the last selected row is the list's last row, the hidden rows whose index is above it
    // are appended at the end.
    const int last = selected.back() + inserted;
    if (last == list.itemCount() - 1 && unhide(indexAt(selected.back()) + 1, INT64_MAX, list.itemCount()))
        doc.SetModifiedFlag();
}

void UnhideAll(CReportListModel &list, CReportDoc &doc)
{
    // Acts only when the list shows no rows and some are hidden. It then restores all hidden rows
    // from position 0.
    if (list.itemCount() > 0 || list.hiddenCount() == 0)
        return;
    list.UnhideRows(0, static_cast<std::size_t>(list.hiddenCount()), 0);
    doc.SetModifiedFlag();
}

std::optional<std::string> BuildCopyText(const CReportListModel &list, const std::vector<int> &selected,
                          const CStringArrayEx &resultNames, const std::string &separator,
                          const std::function<void()> &pump)
{
    // Each result column gets a second "Error" column in the header, so each result cell becomes
    // two fields. Every field, the last one too, ends in a tab, and each line ends in CRLF.
    const int columns = static_cast<int>(list.columnCount());
    std::vector<bool> isResult(static_cast<std::size_t>(columns));
    std::string text;
    for (int c = 0; c < columns; ++c) {
        const std::string &header = list.columnHeader(c);
        isResult[static_cast<std::size_t>(c)] = resultNames.Contains(header);
        text += header;
        text += '\t';
        if (isResult[static_cast<std::size_t>(c)]) {
            text += header;
            text += " Error\t";
        }
    }
    text += "\r\n";
    // The selected rows are built before their cells are read. When BuildRows fails, the copy
    // gives nothing.
    if (!list.BuildRows(selected))
        return std::nullopt;
    for (const int position : selected) {
        // Out-of-range positions are skipped. Duplicates are kept, so they are copied again, in
        // selection order.
        if (position < 0 || position >= list.itemCount())
            continue;
        for (int c = 0; c < columns; ++c) {
            const std::string &cell = list.cellText(position, c);
            if (!isResult[static_cast<std::size_t>(c)]) {
                text += cell;
                text += '\t';
            } else if (const auto at = separator.empty() ? std::string::npos : cell.find(separator);
                       at == std::string::npos) {
                text += cell;
                text += "\t\t";
            } else {
                // The error starts three characters after the separator's first one: past
                // the report's separator ("+/-", or the one-byte sign with a blank either
                // side); the blanks around the error are trimmed.
                text += trim(std::string_view(cell).substr(0, at));
                text += '\t';
                // With separator "+/-" and cell "12.5 +/- 0.3", the value is "12.5" and the error
                // is "0.3". A cell that ends right after the separator gets an empty error.
                text += at + 3 < cell.size() ? trim(std::string_view(cell).substr(at + 3)) : std::string();
                text += '\t';
            }
            // Called after each cell, not once per row.
            if (pump)
                pump();
        }
        text += "\r\n";
    }
    return text;
}

bool IsEditableCell(const CReportListModel &list, int item, int column)
{
    if (item < 0 || item >= list.itemCount() || column < 0 || column >= static_cast<int>(list.columnCount()))
        return false;
    const std::string &header = list.columnHeader(column);
    // Editable only when the row has a user field named by the header and that header is none of
    // the fixed names, compared without case, so "Flags" is refused like "flags".
    return list.row(item).FindUserField(header) >= 0 && !neverEditableNames().ContainsNoCase(header);
}

void CommitCellEdit(CReportListModel &list, int item, int column, const std::string &text)
{
    if (item < 0 || item >= list.itemCount() || column < 0 || column >= static_cast<int>(list.columnCount()))
        return;
    CReportRow &row = list.row(item);
    const auto c = static_cast<std::size_t>(column);
    // The row's cells grow to reach the column, so a short row accepts an edit in any column.
    if (c >= row.m_Cells.size())
        row.m_Cells.resize(c + 1);
    row.m_Cells[c] = text;
    const int field = row.FindUserField(list.columnHeader(column));
    if (field >= 0 && static_cast<std::size_t>(field) < row.m_UserFieldValues.size()) {
        std::string &value = row.m_UserFieldValues[static_cast<std::size_t>(field)];
        // MarkUserFieldEdited gets the value before the new text overwrites it. A header with no
        // user field changes only the shown cell.
        row.MarkUserFieldEdited(static_cast<std::size_t>(field), value);
        value = text;
    }
}

bool EndCellEdit(CReportListModel &list, CReportDoc &doc, int item, int column, const std::string &newText,
                 const std::string &oldText)
{
    // Unchanged text is not an edit: nothing is stored and the document stays unmodified. The
    // return value tells whether the edit was taken.
    if (newText == oldText)
        return false;
    CommitCellEdit(list, item, column, newText);
    doc.SetModifiedFlag();
    return true;
}
