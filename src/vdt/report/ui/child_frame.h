#pragma once
// A report window: the sub-window that holds one report document and its view. It runs
// the document's file commands (Save, Save As, Convert, Save Selected Readings As) with
// their dialogs, asks before closing the last of a file's per-type windows' siblings,
// and asks to save changes. A window closed while its file loads or saves only hides;
// it goes once that work has stopped, so nothing touches it afterwards.

#include "vdt/framework/ui/document_frame.h"
#include "vdt/report/report_doc.h"

#include <memory>

class CReportCommands;
class CReportView;
class QMdiArea;
class ReportPrinting;

class CChildFrame : public DocumentFrame {
    Q_OBJECT
public:
    // Opens a report window for the request; null when the document refused the file.
    static CChildFrame *openReport(ShellServices &shell, const REPORT_OPEN_REQUEST &request);
    // The report windows of the workspace, in the order they were opened.
    static std::vector<CChildFrame *> reportFrames(QMdiArea &workspace);

    ~CChildFrame() override;

    CReportDoc *document() const { return m_document.get(); }
    CReportView *view() const { return m_view; }
    // File > Print, Print Preview and Print Certificate of this window.
    ReportPrinting &printing() const { return *m_printing; }

    // Closes without the question about the file's other windows (closing everything).
    bool closeWithoutAskingSiblings();
    // Nor the question about changes: the file is being replaced.
    bool closeDiscardingChanges() override;
    // The other report windows of the same file that show one reading type each.
    std::vector<CChildFrame *> siblingWindows() const;
    int CountSiblingWindows() const { return static_cast<int>(siblingWindows().size()); }

    bool updateCommand(int id, CommandState &state) override;
    bool runCommand(int id) override;

    bool OnFileSave() override;
    bool OnFileSaveAs() override;
    void OnFileSaveSelected();
    // View > Spectra: a plot of every selected reading, opened or reused as the
    // "Plot"/"MultipleWindows" setting says.
    void OnViewSpectra();
    // A double click at a point of the list: a user-field cell opens the editor over it,
    // any other cell plots its reading.
    void OnDoubleClick(const QPoint &point);
    // A load or save of the file is under way.
    bool isBusy() const { return m_busy > 0; }
    CReportCommands *commands() const { return m_commands; }

protected:
    bool fileCommandsEnabled() const override { return m_busy == 0; }
    // A window busy with its file hides until the work stops; one of a file's per-type
    // windows asks first whether its siblings close too.
    bool confirmClose() override;

private:
    friend class CReportCommands;
    CChildFrame(ShellServices &shell, std::unique_ptr<CReportDoc> document);
    FileWorkHooks workHooks();
    // Runs a load or save with the window marked busy; a close asked for meanwhile is
    // carried out afterwards.
    void runBusy(const std::function<void()> &work);
    bool confirmReplace(const std::string &chosen, const std::string &target);
    void OpenPlot(int position);
    void updateTitle();
    void addPrintCommands();

    std::unique_ptr<CReportDoc> m_document;
    CReportView *m_view = nullptr;
    std::unique_ptr<ReportPrinting> m_printing;
    CReportCommands *m_commands = nullptr;
    bool m_closeRequested = false;
    bool m_skipSiblingQuestion = false;
    int m_busy = 0;
};
