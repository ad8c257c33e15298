// The printing commands of a report window. A printout runs with the window marked busy,
// so a close asked for while the certificates let events through waits for its end.

#include "vdt/framework/command_ids.h"
#include "vdt/framework/ui/shell_services.h"
#include "vdt/report/ui/child_frame.h"
#include "vdt/report/ui/report_printing.h"
#include "vdt/report/ui/report_view.h"

#include <QItemSelectionModel>

void CChildFrame::addPrintCommands()
{
    m_printing = std::make_unique<ReportPrinting>(*m_view, *m_document, m_shell, this);
    const auto idle = [this](CommandState &state) { state.enabled = m_busy == 0; };
    m_view->addCommand(cmd::ID_FILE_PRINT, [this] { runBusy([this] { m_printing->OnFilePrint(); }); }, idle);
    m_view->addCommand(cmd::ID_FILE_PRINT_PREVIEW, [this] { runBusy([this] { m_printing->OnFilePrintPreview(); }); },
                       idle);
    m_view->addCommand(
        cmd::ID_FILE_PRINT_CERTIFICATE, [this] { runBusy([this] { m_printing->OnPrintCertificate(); }); },
        [this](CommandState &state) { state.enabled = m_busy == 0 && m_view->selectionModel()->hasSelection(); });
    // Print Certificate follows the selection.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { m_shell.updateCommandStates(); });
}
