#pragma once
// The view of a report window: a table of the readings of one report document, one row
// per reading and one column per field name. Cell texts come on demand from the rows;
// a header click sorts (a new column descending first) and shows the arrow; columns can
// be dragged into another display order, which the document stores when it saves.

#include "common/coarse_timer.h"
#include "vdt/framework/command_target.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/report_list_model.h"

#include <QByteArray>
#include <QTableView>
#include <functional>
#include <map>

class CInPlaceEdit;
class Profile;
class ReportTableModel;
struct INPLACE_EDIT_INFO;

class CReportView : public QTableView, public CommandTarget {
    Q_OBJECT
public:
    CReportView(CReportDoc &document, Profile &profile, QWidget *parent = nullptr);
    ~CReportView() override;

    CReportDoc &GetDocument() const { return m_document; }
    CReportListModel &list() { return m_list; }
    const CReportListModel &list() const { return m_list; }
    ReportTableModel &tableModel() const { return *m_model; }

    // Builds the columns from the document's column names, applies the stored column
    // order, has the document load the rows, sizes the columns and reads the colours.
    void OnInitialUpdate(const FileWorkHooks &hooks);
    // Lets pending events through while a long operation runs (at most every few tens of
    // milliseconds, so a large file does not spend its time repainting).
    void PumpMessages();
    // How often PumpMessages lets events through, in milliseconds (tests use 0).
    static void setPumpInterval(int ms);
    void AutoSizeColumns();
    void ApplyColumnOrder();
    void LoadPaintColors();
    // The display order of the columns: the column index at each display position.
    std::vector<std::int32_t> columnOrder() const;
    // List positions of the selected rows, in list order.
    std::vector<int> selectedPositions() const;
    // A click on a column header.
    void OnColumnClick(int column);

    // The column of the last right click on the header; 0 after a column was hidden.
    int headerColumn() const { return m_headerColumn; }
    void setHeaderColumn(int column) { m_headerColumn = column; }
    // Drops every row and has the document load them again (the user's hidden readings
    // and unsaved edits stay), then sizes the columns.
    void ReloadRows(const FileWorkHooks &hooks);
    // Customize Report after OK: the chosen columns in their order, every row loaded
    // again, the names left out hidden in this file's reports.
    void CustomizeColumns(const CStringArrayEx &shown, const CStringArrayEx &hidden, const FileWorkHooks &hooks);

    // --- editing user-field cells in place ---
    CInPlaceEdit *cellEditor() const { return m_edit; }
    // Points are in the viewport's coordinates.
    bool IsEditableCell(const QPoint &point) const;
    void BeginCellEdit(const QPoint &point);
    void OnInplaceEditEnd(const INPLACE_EDIT_INFO &info);

signals:
    // A right click on header item column (already the header column).
    void headerContextMenuRequested(int column, const QPoint &globalPos);
    // A right click in the list, over a row or not.
    void listContextMenuRequested(const QPoint &globalPos, bool overRow);
    // A double click at a point of the viewport, on a cell or not.
    void doubleClickedAt(const QPoint &point);
    // An edit changed a cell: the document holds changes now.
    void cellEdited();

public:
    // Commands of the view; later parts of the program add theirs with addCommand.
    using CommandRun = std::function<void()>;
    using CommandUpdate = std::function<void(CommandState &)>;
    void addCommand(int id, CommandRun run, CommandUpdate update = {});
    bool updateCommand(int id, CommandState &state) override;
    bool runCommand(int id) override;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // The scroll bars shown or hidden for the rows and columns as they are now.
    void LayOutScrollBarsNow();

    struct Handler {
        CommandRun run;
        CommandUpdate update;
    };

    CReportDoc &m_document;
    Profile &m_profile;
    CReportListModel m_list;
    ReportTableModel *m_model;
    // The hooks of a reload run from a command, with events let through while it runs.
    FileWorkHooks reloadHooks(const FileWorkHooks &hooks);
    // The rows the list has room for in its window as it is now.
    int rowsShownAtOnce() const;
    void RowsReloaded();

    CoarseTimer m_sincePump;
    std::map<int, Handler> m_commands;
    int m_headerColumn = 0;
    CInPlaceEdit *m_edit = nullptr;
    QByteArray m_headerState;
};
