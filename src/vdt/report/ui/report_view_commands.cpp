/*
 * Wires the report window's commands into the view's command table and carries each one out on the
 * view's list and the document, mostly through free functions that do the actual work. The
 * constructor installs every handler, and also listens for the view's right-click signals. Each
 * right-click builds a fresh menu whose entries take their enabled state and text from the frame
 * at that moment. A triggered entry runs through the frame, then the shell refreshes every
 * command's state. Commands that reload rows run inside the frame's busy run, so the `whenIdle`
 * commands report disabled while it lasts.
 */
#include "vdt/report/ui/report_view_commands.h"

#include "common/profile.h"
#include "common/prompter.h"
#include "common/ui/qt_text.h"
#include "vdt/framework/command_ids.h"
#include "vdt/framework/ui/shell_services.h"
#include "vdt/report/messages.h"
#include "vdt/report/report_commands.h"
#include "vdt/report/report_row.h"
#include "vdt/report/ui/child_frame.h"
#include "vdt/report/ui/column_select_dlg.h"
#include "vdt/report/ui/hidden_columns_dlg.h"
#include "vdt/report/ui/list_helpers.h"
#include "vdt/report/ui/report_properties_dlg.h"
#include "vdt/report/ui/report_view.h"
#include "vdt/report/ui/wait_cursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace {

// The texts of the pop-up menus' entries.
const char *popupText(int id)
{
    // Ids not listed give an empty entry text, and the hide and unhide pairs share one text each;
    // a command's update may still replace the text through `state.text`.
    switch (id) {
    case cmd::ID_HIDE_COLUMN:
    case cmd::ID_HIDE_READINGS: return msg::kMenuHide;
    case cmd::ID_UNHIDE_COLUMN:
    case cmd::ID_UNHIDE_READINGS: return msg::kMenuUnhide;
    case cmd::ID_HIDE_GLOBAL: return msg::kMenuHideGlobal;
    case cmd::ID_UNHIDE_GLOBAL: return msg::kMenuUnhideGlobal;
    case cmd::ID_EDIT_COPY: return msg::kMenuCopy;
    case cmd::ID_VIEW_SPECTRA: return msg::kMenuSpectra;
    case cmd::ID_EXPORT_SPECTRA: return msg::kMenuExportSpectra;
    case cmd::ID_EXPORT_DATA: return msg::kMenuExportData;
    case cmd::ID_FILE_PRINT_CERTIFICATE: return msg::kMenuPrintCertificate;
    case cmd::ID_SPLIT_MERGE: return msg::kSplitReport;
    case cmd::ID_VIEW_PROPERTIES: return msg::kMenuReportProperties;
    case cmd::ID_UNHIDE_ALL: return msg::kMenuUnhideAll;
    default: return "";
    }
}

} // namespace

CReportCommands::CReportCommands(ShellServices &shell, CChildFrame &frame)
    : QObject(&frame), m_shell(shell), m_frame(frame), m_view(*frame.view()), m_document(*frame.document())
{
    // The handlers must be in the view's table before any menu or frame asks for them, because
    // `updateCommand` and `runCommand` answer false for an unknown id.
    install();
}

bool CReportCommands::idle() const
{
    return !m_frame.isBusy();
}

void CReportCommands::install()
{
    // Commands that change rows, columns or hidden lists are shut off while the frame is busy, for
    // example during a reload run through `runBusy`.
    auto whenIdle = [this](CommandState &state) { state.enabled = idle(); };
    m_view.addCommand(cmd::ID_HIDE_COLUMN, [this] { OnHideColumn(); }, whenIdle);
    m_view.addCommand(cmd::ID_UNHIDE_COLUMN, [this] { OnUnhideColumn(); }, whenIdle);
    m_view.addCommand(cmd::ID_HIDE_GLOBAL, [this] { OnHideGlobal(); }, whenIdle);
    m_view.addCommand(cmd::ID_UNHIDE_GLOBAL, [this] { OnUnhideGlobal(); });
    m_view.addCommand(cmd::ID_HIDE_READINGS, [this] { OnHideReadings(); }, whenIdle);
    m_view.addCommand(cmd::ID_UNHIDE_READINGS, [this] { OnUnhideReadings(); }, whenIdle);
    m_view.addCommand(cmd::ID_UNHIDE_ALL, [this] { OnUnhideAll(); }, whenIdle);
    m_view.addCommand(cmd::ID_VIEW_CUSTOMIZE_REPORT, [this] { OnCustomizeReport(); }, whenIdle);
    m_view.addCommand(cmd::ID_EDIT_COPY, [this] { OnEditCopy(); });
    m_view.addCommand(cmd::ID_SELECT_ALL, [this] { OnSelectAll(); });
    m_view.addCommand(cmd::ID_VIEW_PROPERTIES, [this] { OnProperties(); });
    m_view.addCommand(cmd::ID_SPLIT_MERGE, [this] { OnSplitMerge(); }, [this](CommandState &state) {
        // Version 1.0 documents cannot be split or merged. A reading type of -1 offers Split, and
        // any other type offers Merge; `OnSplitMerge` branches on the same test.
        state.enabled = idle() && m_document.GetVersion() != 1.0f;
        state.text = m_document.GetReadingType() == -1 ? msg::kSplitReport : msg::kMergeReports;
    });
    m_view.addCommand(cmd::ID_VIEW_CALFACTORS, [this] { OnCalfactors(false); });
    m_view.addCommand(cmd::ID_VIEW_HALBROOK_CALFACTORS, [this] { OnCalfactors(true); });
    m_view.addCommand(cmd::ID_VIEW_PAINT_CALIBRATION, [this] { OnPaintCalibration(); });

    connect(&m_view, &CReportView::headerContextMenuRequested, this, &CReportCommands::showHeaderMenu);
    connect(&m_view, &CReportView::listContextMenuRequested, this, &CReportCommands::showListMenu);
}

QMenu *CReportCommands::makeMenu(QWidget *parent, std::initializer_list<int> ids)
{
    auto *menu = new QMenu(parent);
    for (const int id : ids) {
        // An id of 0 in the lists below stands for a separator, not a command.
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        CommandState state;
        // The state is asked for at build time, so an entry is enabled only if some target handled
        // the id and that target's update left it enabled.
        const bool handled = m_frame.updateCommand(id, state);
        QAction *action = menu->addAction(QString::fromLatin1(popupText(id)));
        action->setData(id);
        if (state.text)
            action->setText(toQString(*state.text));
        action->setEnabled(handled && state.enabled);
        // The command may change what is enabled elsewhere, for example after hiding rows, so the
        // shell refreshes all states after it runs.
        connect(action, &QAction::triggered, this, [this, id] {
            m_frame.runCommand(id);
            m_shell.updateCommandStates();
        });
    }
    return menu;
}

QMenu *CReportCommands::headerMenu(int column, QWidget *parent)
{
    QMenu *menu = makeMenu(parent, {cmd::ID_HIDE_COLUMN, cmd::ID_UNHIDE_COLUMN, 0, cmd::ID_HIDE_GLOBAL,
                                    cmd::ID_UNHIDE_GLOBAL});
    // This check can only disable entries further, never re-enable one. Each action is matched
    // through the id stored in its data; separators carry no data, so `toInt` gives 0 and matches
    // neither id.
    const HeaderMenuState allowed =
        headerMenuState(m_view.list().columnHeader(column), m_document.GetResultNames());
    for (QAction *action : menu->actions()) {
        const int id = action->data().toInt();
        if ((id == cmd::ID_HIDE_COLUMN && !allowed.hide) || (id == cmd::ID_HIDE_GLOBAL && !allowed.hideGlobal))
            action->setEnabled(false);
    }
    return menu;
}

QMenu *CReportCommands::reportMenu(QWidget *parent)
{
    return makeMenu(parent, {cmd::ID_HIDE_READINGS, cmd::ID_UNHIDE_READINGS, 0, cmd::ID_EDIT_COPY, 0,
                             cmd::ID_VIEW_SPECTRA, 0, cmd::ID_EXPORT_SPECTRA, cmd::ID_EXPORT_DATA, 0,
                             cmd::ID_FILE_PRINT_CERTIFICATE, 0, cmd::ID_SPLIT_MERGE, 0, cmd::ID_VIEW_PROPERTIES});
}

QMenu *CReportCommands::emptyListMenu(QWidget *parent)
{
    return makeMenu(parent, {cmd::ID_UNHIDE_ALL});
}

void CReportCommands::showHeaderMenu(int column, const QPoint &globalPos)
{
    // The unique_ptr deletes the menu once `exec` returns, so a menu built per click does not pile
    // up under the view.
    std::unique_ptr<QMenu> menu(headerMenu(column, &m_view));
    menu->exec(globalPos);
}

void CReportCommands::showListMenu(const QPoint &globalPos, bool overRow)
{
    std::unique_ptr<QMenu> menu;
    // Over a row the full report menu appears. On empty space a menu appears only when the list
    // has no items, offering Unhide All; otherwise nothing opens.
    if (overRow)
        menu.reset(reportMenu(&m_view));
    else if (m_view.list().itemCount() == 0)
        menu.reset(emptyListMenu(&m_view));
    if (menu)
        menu->exec(globalPos);
}

void CReportCommands::OnHideColumn()
{
    // Once a column is hidden, the stored header column may name another column or none, so it
    // goes back to 0.
    if (HideColumn(m_view.list(), m_document, m_view.headerColumn(), m_shell.prompter()))
        m_view.setHeaderColumn(0);
}

void CReportCommands::OnHideGlobal()
{
    if (HideGlobal(m_view.list(), m_document, m_view.headerColumn(), m_shell.profile(), m_shell.prompter()))
        m_view.setHeaderColumn(0);
}

void CReportCommands::OnUnhideColumn()
{
    // The dialog offers this file's hidden names. Unhiding needs every row loaded again so the
    // returned column gets its texts, and that reload runs busy.
    CHiddenColumnsDlg dialog(m_document.GetFileHiddenList(), m_shell.prompter(), &m_view);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!UnhideColumn(m_view.list(), m_document, m_view.headerColumn(), dialog.chosenName(), m_shell.prompter()))
        return;
    WaitCursor wait;
    m_frame.runBusy([this] { m_view.ReloadRows(m_frame.workHooks()); });
}

void CReportCommands::OnUnhideGlobal()
{
    m_shell.showOptions(OptionsPage::Report);
}

void CReportCommands::OnHideReadings()
{
    // `selectedPositions` gives the rows sorted in list order.
    WaitCursor wait;
    HideReadings(m_view.list(), m_document, m_view.selectedPositions());
}

void CReportCommands::OnUnhideReadings()
{
    WaitCursor wait;
    UnhideReadings(m_view.list(), m_document, m_view.selectedPositions());
}

void CReportCommands::OnUnhideAll()
{
    UnhideAll(m_view.list(), m_document);
}

void CReportCommands::OnCustomizeReport()
{
    // Documents of version 1.0 cannot be customized, so a warning is shown and nothing else
    // happens.
    if (m_document.GetVersion() == 1.0f) {
        m_shell.prompter().show(PromptIcon::Warning, msg::kPreviousVersionCustomize);
        return;
    }
    CColumnSelectDlg dialog(m_view.list().columnHeaders(), &m_document, m_shell.profile(), m_shell.prompter(),
                            &m_view);
    if (dialog.exec() != QDialog::Accepted)
        return;
    WaitCursor wait;
    m_frame.runBusy(
        [&] { m_view.CustomizeColumns(dialog.shownNames(), dialog.hiddenNames(), m_frame.workHooks()); });
}

void CReportCommands::OnEditCopy()
{
    // With the in-place editor focused, Copy copies the editor's own selected text instead of the
    // selected rows.
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    if (focus == m_view.cellEditor()) {
        m_view.cellEditor()->copy();
        return;
    }
    WaitCursor wait;
    // The pump lets events through while a large selection is turned into text, at most as often
    // as the view's pump interval allows. An empty result means a row's file changed since
    // loading, so the document is told and the clipboard is left alone.
    const auto text = BuildCopyText(m_view.list(), m_view.selectedPositions(), m_document.GetResultNames(),
                                    m_document.GetSeparator(), [this] { m_view.PumpMessages(); });
    if (!text) {
        m_document.ReportFileChanged();
        return;
    }
    QGuiApplication::clipboard()->setText(toQString(*text));
}

void CReportCommands::OnSelectAll()
{
    m_view.selectAll();
}

void CReportCommands::OnProperties()
{
    ShowReportProperties(&m_view, m_document.GetPathName(), m_shell.prompter());
}

void CReportCommands::OnSplitMerge()
{
    const std::string path = m_document.GetPathName();
    // A reading type of -1 means splitting. The report window hides while the file opens again for
    // splitting, then tries to close, and it shows again if the close is refused. Merging opens
    // the file and closes this window and its siblings without asking.
    if (m_document.GetReadingType() == -1) {
        m_frame.hide();
        m_shell.openReadingFile(path, true);
        // Kept (and shown again) when the user chose not to close it after all.
        if (!m_frame.close())
            m_frame.show();
        return;
    }
    m_shell.openReadingFile(path, false);
    for (CChildFrame *sibling : m_frame.siblingWindows())
        sibling->closeWithoutAskingSiblings();
    m_frame.closeWithoutAskingSiblings();
}

void CReportCommands::OnCalfactors(bool halbrook)
{
    // The `Sample` column is found without regard to case, and -1 means it is missing.
    const int sample = m_view.list().FindColumnNoCase("Sample");
    if (sample < 0) {
        m_shell.prompter().show(PromptIcon::None, msg::kSampleFieldMissing);
        return;
    }
    // The averages are made of every row's texts.
    if (!m_view.list().BuildAllRows()) {
        m_document.ReportFileChanged();
        return;
    }
    // The averaging groups equal samples that stand together.
    if (m_view.list().sortColumn() != sample)
        m_view.OnColumnClick(sample);
    m_shell.openCalibrationDialog(halbrook ? CalibrationDialog::HalbrookCalfactors : CalibrationDialog::Calfactors,
                                  &m_view);
}

void CReportCommands::OnPaintCalibration()
{
    // Unlike the `Sample` lookup, `Component` is found with `FindColumn`, not the NoCase variant;
    // a negative result means no such column.
    if (m_view.list().FindColumn("Component") < 0) {
        m_shell.prompter().show(PromptIcon::None, msg::kNotValidForPaintCalibration);
        return;
    }
    m_shell.openCalibrationDialog(CalibrationDialog::PaintCalibration, &m_view);
}
