// The commands of a report window as a user reaches them: the header's and the list's
// pop-up menus, the main menu, double clicks and typing into the cell editor.

#include "app_fixture.h"

#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "vdt/framework/command_ids.h"
#include "vdt/report/ui/column_select_dlg.h"
#include "vdt/report/ui/hidden_columns_dlg.h"
#include "vdt/report/ui/list_helpers.h"
#include "vdt/report/ui/report_properties_dlg.h"
#include "vdt/shell/ui/option_sheet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

// Runs act on the pop-up menu that opens next, once it is up.
void onPopup(std::function<void(QMenu *)> act)
{
    // The menu runs its own loop inside the right click, so act is queued. A missing menu fails
    // the test, and a menu still open afterwards is closed so the click returns.
    QTimer::singleShot(0, [act] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        act(menu);
        if (menu->isVisible())
            menu->close();
    });
}

// Runs act on the modal dialog that opens next, once it is up.
template <typename Dialog>
void onDialog(std::function<void(Dialog *)> act)
{
    // Works like onPopup but for a modal dialog of the expected type; a dialog still open after
    // act is rejected.
    QTimer::singleShot(0, [act] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Finds an entry by its exact text, tab and shortcut included, or returns null.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Lists the entry texts and skips separators.
QStringList entries(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

// Clicks an entry of an open menu with the mouse.
void choose(QMenu *menu, const QString &text)
{
    QAction *action = entry(menu, text);
    QVERIFY2(action, qPrintable(text));
    // Clicks the centre of the entry's rectangle within the menu.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

void rightClickHeader(CReportView *view, int column)
{
    QHeaderView *header = view->horizontalHeader();
    // Aims at the middle of the column's section in viewport coordinates, which follow the
    // header's scroll position.
    const QPoint pos(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, header->viewport()->mapToGlobal(pos));
    // Sent to the header's viewport, the widget a real right click on the header would reach.
    QCoreApplication::sendEvent(header->viewport(), &event);
}

void rightClickList(CReportView *view, const QPoint &pos)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(view->viewport(), &event);
}

QPoint rowPoint(CReportView *view, int row)
{
    // The centre of the row's cell in column 0.
    return view->visualRect(view->model()->index(row, 0)).center();
}

// Writes a version 5 file with readings numbered 1 to count; count defaults to 10.
QString tenReadings(App &app, int count = 10)
{
    ReadingFileBuilder file(5.0f);
    for (int n = 1; n <= count; ++n)
        file.add(sampleReading(static_cast<std::uint32_t>(n)));
    return app.write(file);
}

void selectRows(CReportView *view, std::initializer_list<int> rows)
{
    // Clears first so only the given rows end up selected, each selected as a whole row.
    view->clearSelection();
    for (int row : rows)
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The lines Ctrl+C in the list puts on the clipboard with these rows selected.
QStringList copiedLines(CReportView *view, std::initializer_list<int> rows)
{
    view->setFocus();
    selectRows(view, rows);
    // Cleared first so that a copy which does nothing gives an empty string instead of old text.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    // Splits at CRLF, so a trailing CRLF leaves an empty last element.
    return QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
}

} // namespace

class ReportCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void headerMenuGreysAndHidesColumns()
    {
        App app;
        QVERIFY(app.start({tenReadings(app, 3)}));
        CChildFrame *frame = app.frames()[0];
        CReportView *view = frame->view();

        const struct {
            const char *column;
            bool hide;
            bool hideGlobal;
        } cases[] = {{"Time", false, false}, {"Fe", true, false}, {"Sample", true, true}};
        for (const auto &c : cases) {
            bool seen = false;
            onPopup([&](QMenu *menu) {
                QCOMPARE(entries(menu), (QStringList{"Hide", "Unhide", "Hide Global", "Unhide Global"}));
                QCOMPARE(entry(menu, "Hide")->isEnabled(), c.hide);
                QCOMPARE(entry(menu, "Hide Global")->isEnabled(), c.hideGlobal);
                QVERIFY(entry(menu, "Unhide")->isEnabled());
                seen = true;
            });
            // Columns are found by header text, so the cases don't depend on column order.
            rightClickHeader(view, App::column(view, c.column));
            QVERIFY2(seen, c.column);
        }

        // Hide on "Sample": the column goes, the header column is 0 again.
        const int sample = App::column(view, "Sample");
        onPopup([](QMenu *menu) { choose(menu, "Hide"); });
        rightClickHeader(view, sample);
        QVERIFY(!App::headerTexts(view).contains("Sample"));
        // The header column goes back to 0 after the hide.
        QCOMPARE(view->headerColumn(), 0);
        QVERIFY(frame->document()->IsModified());
        QCOMPARE(App::cell(view, 2, "Fe"), QString::fromUtf8("70.50   ±   0.25"));

        // The user's column order survives the reload that follows an Unhide (the widths
        // are fitted to the rows again).
        QHeaderView *header = view->horizontalHeader();
        // Moves Fe to the front by visual position only; its logical index stays as it was.
        header->moveSection(header->visualIndex(App::column(view, "Fe")), 0);

        // Unhide from the header of column 2: the dialog lists it; the column comes back there.
        onPopup([](QMenu *menu) {
            // The dialog opens from the menu entry, so its handler is queued from inside the menu
            // callback, before choose clicks.
            onDialog<CHiddenColumnsDlg>([](CHiddenColumnsDlg *dialog) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Hidden Columns"));
                QCOMPARE(dialog->list()->count(), 1);
                dialog->list()->setCurrentRow(0);
                dialog->accept();
            });
            choose(menu, "Unhide");
        });
        // Right-clicking column 2 is what brings Sample back at logical index 2.
        rightClickHeader(view, 2);
        QCOMPARE(App::headerTexts(view).indexOf("Sample"), 2);
        QCOMPARE(header->visualIndex(App::column(view, "Fe")), 0);
        QCOMPARE(App::cell(view, 2, "Sample"), QStringLiteral("S-3 : 1.00"));
        QCOMPARE(view->model()->rowCount(), 3);
        // Unhiding the only hidden column empties the file's hidden list.
        QVERIFY(frame->document()->GetFileHiddenList().empty());
        QVERIFY(app.prompter.unexpected().empty());
    }

    void hiddenColumnsDialogWantsAChoice()
    {
        ScriptedPrompter prompter;
        // Two names and a scripted prompter: accepting with nothing chosen must keep the dialog
        // open and prompt.
        CHiddenColumnsDlg dialog(CStringArrayEx{"Units", "Sample"}, prompter);
        dialog.show();
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QCOMPARE(prompter.texts(), std::vector<std::string>{"Please Make a Selection"});
        dialog.list()->setCurrentRow(1);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.chosenName(), std::string("Sample"));
    }

    void hideGlobalAndUnhideGlobal()
    {
        App app;
        QVERIFY(app.start({tenReadings(app, 2)}));
        CReportView *view = app.frames()[0]->view();
        onPopup([](QMenu *menu) { choose(menu, "Hide Global"); });
        // Hide Global writes the name into the profile's Headers list, here as its only entry.
        rightClickHeader(view, App::column(view, "Operator"));
        QVERIFY(!App::headerTexts(view).contains("Operator"));
        QCOMPARE(app.profile.getInt("Headers", "Count", 0), 1);
        QCOMPARE(app.profile.getString("Headers", "Header0", ""), std::string("Operator"));

        // Unhide Global opens the options on the Report page and rebuilds nothing.
        bool shown = false;
        onPopup([&](QMenu *menu) {
            // Nested the same way as Unhide, because the sheet opens from the menu entry.
            onDialog<COptionSheet>([&](COptionSheet *sheet) {
                QCOMPARE(sheet->windowTitle(), QStringLiteral("Options"));
                QCOMPARE(sheet->tabs()->currentIndex(), 1);
                QCOMPARE(sheet->reportPage()->hiddenList()->count(), 1);
                shown = true;
            });
            choose(menu, "Unhide Global");
        });
        rightClickHeader(view, 0);
        QVERIFY(shown);
        // Operator stays hidden after onDialog rejects the sheet.
        QVERIFY(!App::headerTexts(view).contains("Operator"));
    }

    void listPopupsAndHidingReadings()
    {
        App app;
        QVERIFY(app.start({tenReadings(app, 3)}));
        CChildFrame *frame = app.frames()[0];
        CReportView *view = frame->view();

        QStringList shown;
        bool splitEnabled = false;
        onPopup([&](QMenu *menu) {
            shown = entries(menu);
            // Split must be enabled for this report.
            splitEnabled = entry(menu, "Split Report")->isEnabled();
        });
        rightClickList(view, rowPoint(view, 1));
        QCOMPARE(shown, (QStringList{"Hide", "Unhide", "Copy\tCtrl+C", "Spectra", "Export Spectra...",
                                     "Export Data...", "Print Certificate", "Split Report", "Report Properties"}));
        QVERIFY(splitEnabled);

        // Below the last row of a list with rows: no menu at all.
        rightClickList(view, QPoint(5, view->viewport()->height() - 2));
        QVERIFY(!QApplication::activePopupWidget());

        // Edit > Hide with every row selected, then Unhide All from the empty list.
        view->selectAll();
        QVERIFY(app.vdt->mainFrame()->runCommand(cmd::ID_HIDE_READINGS));
        QCOMPARE(view->model()->rowCount(), 0);
        // Clears the modified flag so that only Unhide All's own change can set it again.
        frame->document()->SetModifiedFlag(false);
        onPopup([](QMenu *menu) {
            QCOMPARE(entries(menu), QStringList{"Unhide All"});
            choose(menu, "Unhide All");
        });
        rightClickList(view, QPoint(5, 5));
        QCOMPARE(view->model()->rowCount(), 3);
        // The unhidden rows come back in Index order.
        QCOMPARE(App::cell(view, 2, "Index"), QStringLiteral("3"));
        QVERIFY(frame->document()->IsModified());

        // Hide two, then Edit > Unhide with their neighbours selected.
        selectRows(view, {1, 2});
        // One row is left after hiding two; Unhide with that row selected restores both.
        app.vdt->mainFrame()->runCommand(cmd::ID_HIDE_READINGS);
        QCOMPARE(view->model()->rowCount(), 1);
        selectRows(view, {0});
        app.vdt->mainFrame()->runCommand(cmd::ID_UNHIDE_READINGS);
        QCOMPARE(view->model()->rowCount(), 3);
    }

    void copyPutsTheRowsOnTheClipboard()
    {
        App app;
        QVERIFY(app.start({tenReadings(app, 2)}));
        // Waits for an active window because the key click has to reach the focused view.
        QVERIFY(QTest::qWaitForWindowActive(app.vdt->mainFrame()));
        CReportView *view = app.frames()[0]->view();
        const QStringList lines = copiedLines(view, {1});
        // The header, one row, and the empty piece after the last CRLF.
        QCOMPARE(lines.size(), 3);
        // Every field ends with a tab, the last included, and each result has its own error
        // column.
        QCOMPARE(lines[0], QStringLiteral("Index\tReading No\tTime\tType\tDuration\tUnits\tSequence\tSample\tOperator\t"
                                          "Fe\tFe Error\tNi\tNi Error\t"));
        QVERIFY2(lines[1].startsWith(QStringLiteral("2\t2\t")), qPrintable(lines[1]));
        // A cell holding "value ± error" is copied as two tab-separated fields.
        QVERIFY2(lines[1].endsWith(QStringLiteral("\tS-2 : 1.00\tLab\t70.50\t0.25\t9.10\t0.12\t")), qPrintable(lines[1]));
        QCOMPARE(lines[2], QString());
    }

    void copySplitsResultsAtTheReportsOwnSeparator()
    {
        // The report was built with the sign of the language set when it opened; the
        // language changed since must not keep Copy from splitting its results.
        App app;
        QVERIFY(app.start({tenReadings(app, 2)}));
        QVERIFY(QTest::qWaitForWindowActive(app.vdt->mainFrame()));
        onDialog<COptionSheet>([](COptionSheet *sheet) {
            // This button sets the language setting to 1, which is checked below.
            QTest::mouseClick(sheet->generalPage()->otherButton(), Qt::LeftButton);
            QTest::mouseClick(sheet->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        app.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_OPTIONS);
        QCOMPARE(app.profile.getInt("General", "Language", 0), 1);
        // Reactivates the main frame once the sheet has closed, so the view's key click reaches
        // it.
        app.vdt->mainFrame()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(app.vdt->mainFrame()));

        const QStringList lines = copiedLines(app.frames()[0]->view(), {1});
        QCOMPARE(lines.size(), 3);
        // The row still ends with the results split, after the change of language.
        QVERIFY2(lines[1].endsWith(QStringLiteral("\tLab\t70.50\t0.25\t9.10\t0.12\t")), qPrintable(lines[1]));
    }

    void doubleClickEditsUserFieldsAndPlotsTheRest()
    {
        App app;
        const QString path = tenReadings(app, 3);
        QVERIFY(app.start({path}));
        QVERIFY(QTest::qWaitForWindowActive(app.vdt->mainFrame()));
        CChildFrame *frame = app.frames()[0];
        CReportView *view = frame->view();
        CInPlaceEdit *editor = view->cellEditor();
        const int op = App::column(view, "Operator");

        App::doubleClickCell(view, 1, op);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->text(), QStringLiteral("Lab"));
        // The editor covers exactly the cell's rectangle.
        QCOMPARE(editor->geometry(), view->visualRect(view->model()->index(1, op)));
        QVERIFY(editor->hasFocus());
        // Leaving without a change changes nothing.
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!editor->isVisible());
        QVERIFY(!frame->document()->IsModified());

        App::doubleClickCell(view, 1, op);
        editor->selectAll();
        QTest::keyClicks(editor, QString(40, QLatin1Char('x')));
        // 40 characters are typed and 31 kept, so the editor caps the length.
        QCOMPARE(editor->text().size(), 31);
        // Copy while editing copies the editor's own selection.
        editor->setSelection(0, 3);
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("xxx"));
        // Edit > Copy also copies the editor's selection instead of the rows.
        app.vdt->mainFrame()->runCommand(cmd::ID_EDIT_COPY);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("xxx"));
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Smith"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!editor->isVisible());
        QCOMPARE(App::cell(view, 1, "Operator"), QStringLiteral("Smith"));
        QVERIFY(frame->document()->IsModified());

        // Scrolling ends an open edit first.
        App::doubleClickCell(view, 0, op);
        QVERIFY(editor->isVisible());
        QTest::keyClicks(editor, QStringLiteral("2"));
        // Scrolls right, down one step and back; the open edit must end and keep "Lab2", the typed
        // digit added after "Lab".
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        view->horizontalScrollBar()->setValue(0);
        QVERIFY(!editor->isVisible());
        QCOMPARE(App::cell(view, 0, "Operator"), QStringLiteral("Lab2"));

        // Any other cell plots its reading.
        App::doubleClickCell(view, 2, App::column(view, "Fe"));
        QVERIFY(!editor->isVisible());
        QCOMPARE(app.plots().size(), std::size_t(1));

        // The edits are saved with the file.
        app.vdt->mainFrame()->workspace()->setActiveSubWindow(frame);
        app.vdt->mainFrame()->runCommand(cmd::ID_FILE_SAVE);
        QVERIFY(!frame->document()->IsModified());
        // The file opens again as another window, whose rows must show the saved edits.
        app.vdt->app().OpenFileByType(path.toStdString());
        CReportView *reopened = app.frames().back()->view();
        QCOMPARE(App::cell(reopened, 0, "Operator"), QStringLiteral("Lab2"));
        QCOMPARE(App::cell(reopened, 1, "Operator"), QStringLiteral("Smith"));
    }

    void customizeThroughItsDialog()
    {
        App app;
        QVERIFY(app.start({tenReadings(app, 2)}));
        CChildFrame *frame = app.frames()[0];
        CReportView *view = frame->view();
        onDialog<CColumnSelectDlg>([](CColumnSelectDlg *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Customize Report"));
            QVERIFY(dialog->groupBox(kColumnGroupReading)->isChecked());
            QVERIFY(dialog->groupBox(kColumnGroupResult)->isChecked());
            // The Reading box cleared: every reading field but Time goes.
            clickCheckBox(dialog->groupBox(kColumnGroupReading));
            dialog->accept();
        });
        app.vdt->mainFrame()->runCommand(cmd::ID_VIEW_CUSTOMIZE_REPORT);
        QCOMPARE(App::headerTexts(view), (QStringList{"Index", "Time", "Sample", "Operator", "Fe", "Ni"}));
        QCOMPARE(view->model()->rowCount(), 2);
        QCOMPARE(App::cell(view, 1, "Fe"), QString::fromUtf8("70.50   ±   0.25"));
        // The removed columns appear in the file's hidden list in this order.
        QCOMPARE(frame->document()->GetFileHiddenList(),
                 (CStringArrayEx{"Reading No", "Duration", "Type", "Units", "Sequence"}));
        QVERIFY(frame->document()->IsModified());
        // Every column is left-aligned now.
        QCOMPARE(view->model()->headerData(4, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight, 0);
    }

    void versionOneFilesRefuseCustomizeAndSplit()
    {
        App app;
        ReadingFileBuilder file(1.0f);
        file.add(sampleReading(1));
        QVERIFY(app.start({app.write(file, "old.vdt")}));
        CMainFrame *main = app.vdt->mainFrame();
        main->runCommand(cmd::ID_VIEW_CUSTOMIZE_REPORT);
        QCOMPARE(app.prompter.texts(), std::vector<std::string>{"This file is stored in a previous version of VDT.\n"
                                                                "Please convert the file to current version to "
                                                                "customize report"});
        CommandState state;
        // updateCommand returns true because the frame handles the id, and it reports the command
        // disabled.
        QVERIFY(app.frames()[0]->updateCommand(cmd::ID_SPLIT_MERGE, state));
        QVERIFY(!state.enabled);
        // Properties says the same of its version.
        main->runCommand(cmd::ID_VIEW_PROPERTIES);
        QCOMPARE(app.prompter.texts().back(), std::string("This operaton can not be performed on file version "
                                                          "1.00.\r\nConvert the file to current version [5.00]"));
    }

    void propertiesShowTheFilesHeader()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1)).add(sampleReading(2));
        // Sets the download date explicitly so the page's formatted date can be compared.
        file.header().header.downloadDate = makeOleDateTime({2004, 5, 6, 14, 3, 0});
        QVERIFY(app.start({app.write(file)}));
        bool shown = false;
        onDialog<CReportPropertiesSheet>([&](CReportPropertiesSheet *sheet) {
            QCOMPARE(sheet->windowTitle(), QStringLiteral("Report Properties"));
            QCOMPARE(sheet->tabs()->tabText(0), QStringLiteral("General "));
            QCOMPARE(sheet->generalPage()->totalReadings()->text(), QStringLiteral("2"));
            QCOMPARE(sheet->generalPage()->downloadDate()->text(), QStringLiteral("2004-05-06 14:03"));
            QCOMPARE(sheet->generalPage()->fileVersion()->text(), QStringLiteral("5.00"));
            shown = true;
            sheet->accept();
        });
        app.vdt->mainFrame()->runCommand(cmd::ID_VIEW_PROPERTIES);
        QVERIFY(shown);
    }

    void splitIntoTypeWindowsAndMergeBack()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        // One paint reading between two sample readings, so the split gives one ALLOY and one
        // PAINT window.
        file.add(sampleReading(1)).add(paintReading(2, 62.5f)).add(sampleReading(3));
        const QString path = app.write(file);
        QVERIFY(app.start({path}));
        CReportView *view = app.frames()[0]->view();
        onPopup([](QMenu *menu) { choose(menu, "Split Report"); });
        rightClickList(view, rowPoint(view, 0));
        // Settles so the new windows are up before titles are read.
        App::settle();
        QCOMPARE(App::titles(app.frames()), (QStringList{path + " : ALLOY", path + " : PAINT"}));

        CReportView *paint = app.frames()[1]->view();
        // Merging from the paint window brings back the single report with all three rows.
        onPopup([](QMenu *menu) { choose(menu, "Merge Report(s)"); });
        rightClickList(paint, rowPoint(paint, 0));
        App::settle();
        QCOMPARE(App::titles(app.frames()), QStringList{path});
        QCOMPARE(app.frames()[0]->view()->model()->rowCount(), 3);
        QVERIFY(app.prompter.prompts().empty());
    }

    void calibrationEntriesCheckTheirColumnFirst()
    {
        App app;
        std::vector<CalibrationDialog> asked;
        // Records which calibration dialog would be shown and checks that it gets the report view
        // as its parent.
        app.vdt->calibrationDialog = [&](CalibrationDialog dialog, QWidget *view) {
            QVERIFY(qobject_cast<CReportView *>(view));
            asked.push_back(dialog);
        };
        ReadingFileBuilder file(5.0f);
        // The readings are out of order, so the sort the command applies can be seen.
        for (std::uint32_t n : {2u, 3u, 1u})
            file.add(sampleReading(n));
        QVERIFY(app.start({app.write(file)}));
        CChildFrame *frame = app.frames()[0];
        CReportView *view = frame->view();

        // Calfactors sorts by "Sample" first, descending, as a click on it would.
        QVERIFY(frame->runCommand(cmd::ID_VIEW_CALFACTORS));
        QCOMPARE(App::cell(view, 0, "Sample"), QStringLiteral("S-3 : 1.00"));
        QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // Already sorted by it, in either direction: no new sort.
        view->OnColumnClick(App::column(view, "Sample"));
        QVERIFY(frame->runCommand(cmd::ID_VIEW_HALBROOK_CALFACTORS));
        QCOMPARE(App::cell(view, 0, "Sample"), QStringLiteral("S-1 : 1.00"));
        // Paint calibration on this file only gives a message and asks for no dialog.
        QVERIFY(frame->runCommand(cmd::ID_VIEW_PAINT_CALIBRATION));
        QCOMPARE(asked, (std::vector<CalibrationDialog>{CalibrationDialog::Calfactors,
                                                         CalibrationDialog::HalbrookCalfactors}));
        QCOMPARE(app.prompter.texts(), std::vector<std::string>{"Not a valid file for paint calibration"});

        // Hides Sample through the header column; Calfactors then refuses with a message, and no
        // third dialog is asked for.
        view->setHeaderColumn(App::column(view, "Sample"));
        frame->runCommand(cmd::ID_HIDE_COLUMN);
        frame->runCommand(cmd::ID_VIEW_CALFACTORS);
        QCOMPARE(app.prompter.texts().back(),
                 std::string("The 'Sample' field does not exit.\nCalfactors can't be run."));
        QCOMPARE(asked.size(), std::size_t(2));
        // The View menu still does not carry them.
        QVERIFY(!app.vdt->mainFrame()->menu(2)->actions().contains(
            app.vdt->mainFrame()->commandAction(cmd::ID_VIEW_CALFACTORS)));
    }
};

VDT_GUI_TEST_MAIN(ReportCommandsTest)
#include "report_commands_test.moc"
