#pragma once
// The view of a report window: a table of the readings of one report document, one row
// per reading and one column per field name. Cell texts come on demand from the rows;
// a header click sorts (a new column descending first) and shows the arrow; columns can
// be dragged into another display order, which the document stores when it saves.

#include "vdt/framework/command_target.h"
#include "vdt/report/report_doc.h"
#include "vdt/report/report_list_model.h"

#include <QElapsedTimer>
#include <QTableView>
#include <functional>
#include <map>

class Profile;
class ReportTableModel;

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

    // Commands of the view; later parts of the program add theirs with addCommand.
    using CommandRun = std::function<void()>;
    using CommandUpdate = std::function<void(CommandState &)>;
    void addCommand(int id, CommandRun run, CommandUpdate update = {});
    bool updateCommand(int id, CommandState &state) override;
    bool runCommand(int id) override;

private:
    struct Handler {
        CommandRun run;
        CommandUpdate update;
    };

    CReportDoc &m_document;
    Profile &m_profile;
    CReportListModel m_list;
    ReportTableModel *m_model;
    QElapsedTimer m_sincePump;
    std::map<int, Handler> m_commands;
};
