/*
 * Checks the main frame built on its own, with an in-memory profile and a scripted prompter in
 * place of a running application. The tests cover its caption, menus, tool bar, dock bars and
 * status panes, and how commands become enabled once a handler is registered. They also cover the
 * spectra choice, the bar layout saved to and read back from the profile, and the messages of the
 * Help command. Each test builds a fresh frame. The layout test is the exception: it keeps one
 * profile across three frames, so what the first frame writes on close is what the later frames
 * read.
 */
#include "common/memory_profile.h"
#include "common/paths.h"
#include "common/scripted_prompter.h"
#include "support/temp_dir.h"
#include "support/ui/gui_test.h"
#include "vdt/framework/command_ids.h"
#include "vdt/plot/ui/plot_bars.h"
#include "vdt/shell/ui/main_frame.h"
#include "vdt/shell/ui/text_tool_bar.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>

namespace {
// Flattens a menu to its entry texts, writing "-" for each separator, so a whole menu can be
// compared against one list.
QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}
} // namespace

class MainFrameTest : public QObject {
    Q_OBJECT
private slots:
    void showsItsCaptionMenusAndBars()
    {
        MemoryProfile profile;
        ScriptedPrompter prompter;
        CMainFrame frame(profile, prompter);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.windowTitle(), QStringLiteral("VORNA Data Transfer"));

        QStringList titles;
        for (const QAction *a : frame.menuBar()->actions())
            titles << a->text();
        // Other tests reach menus by index in this order: 2 is View and 3 is Tools.
        QCOMPARE(titles, (QStringList{"&File", "&Edit", "&View", "&Tools", "&Window", "&Help"}));
        QCOMPARE(frame.menu(3)->actions().at(6)->text(), QStringLiteral("Colors"));
        QCOMPARE(frame.commandAction(cmd::ID_FILE_OPEN)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(frame.commandAction(cmd::ID_APP_ABOUT)->text(), QStringLiteral("&About VORNA Data Transfer.."));

        // With nothing stored in the profile, all four dock bars start hidden.
        for (QDockWidget *bar : {frame.resultBar(), frame.cursorInfoBar(), frame.xrayLineBar(), frame.spectrumDataBar()})
            QVERIFY(bar->isHidden());
        QCOMPARE(frame.resultBar()->windowTitle(), QStringLiteral("Elements Composition"));
        QCOMPARE(frame.cursorInfoBar()->windowTitle(), QStringLiteral("Cursor Information"));
        QCOMPARE(frame.xrayLineBar()->windowTitle(), QStringLiteral("XRay Lines"));
        QCOMPARE(frame.spectrumDataBar()->windowTitle(), QStringLiteral("Tabular Spectra View"));
        // At least the widths of old, and wide enough for the longest read-outs in the
        // desktop's font.
        const QFontMetrics metrics(frame.statusPane(1)->font());
        QVERIFY(frame.statusPane(1)->width() >= 75);
        QVERIFY(frame.statusPane(1)->width() > metrics.horizontalAdvance(QStringLiteral("Mn (14.96 keV)")));
        // Pane 4 must match pane 1's width exactly, not merely pass the same floor.
        QCOMPARE(frame.statusPane(4)->width(), frame.statusPane(1)->width());
        QVERIFY(frame.statusPane(5)->width() >= 110);
        QVERIFY(frame.statusPane(5)->width() > metrics.horizontalAdvance(QStringLiteral("keV 39.98, Cts 9999.99")));
    }

    void cursorInformationFloatsAtItsOwnSizeWithEveryLineShown()
    {
        MemoryProfile profile;
        ScriptedPrompter prompter;
        CMainFrame frame(profile, prompter);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QDockWidget *dock = frame.cursorInfoBar();
        // The cursor bar starts floating, so showing it opens a window of its own, sized to its
        // contents.
        QVERIFY(dock->isFloating());
        dock->show();
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        QWidget *bar = dock->widget();
        const auto labels = bar->findChildren<QLabel *>();
        // Seven labels; each one is checked below to lie inside the bar and to get at least its
        // preferred height.
        QCOMPARE(labels.size(), 7);
        // 128 × 155 at 96 dots per inch, grown with the font: every line fits its row and the bar.
        QVERIFY2(bar->width() >= 128 && bar->width() < 200, qPrintable(QString::number(bar->width())));
        for (const QLabel *label : labels) {
            QVERIFY(label->geometry().bottom() < bar->height());
            QVERIFY(label->sizeHint().height() <= label->height());
        }
        // Fit to Cursor Information, chosen from the bar's own menu, keeps the first three lines.
        QTimer::singleShot(0, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *action : menu->actions())
                if (action->text() == QStringLiteral("Fit to Cursor Information")) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    break;
                }
            if (menu->isVisible())
                menu->close();
        });
        // The request goes straight to the bar, aimed at its centre, with the matching global
        // point where the menu would open.
        const QPoint at(bar->width() / 2, bar->height() / 2);
        QContextMenuEvent menuRequest(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &menuRequest);
        QCoreApplication::processEvents();
        // After fitting, the bar must end at or below the third label's bottom and less than 5
        // pixels past the top of the fourth.
        QVERIFY(bar->height() < labels.at(3)->geometry().top() + 5);
        QVERIFY(bar->height() >= labels.at(2)->geometry().bottom());
    }

    void viewMenuLosesTheCalibrationEntries()
    {
        MemoryProfile profile;
        ScriptedPrompter prompter;
        CMainFrame frame(profile, prompter);
        // View holds 14 entries, separators included, before pruning and 10 after it.
        QCOMPARE(frame.menu(2)->actions().size(), 14);
        frame.pruneViewMenu();
        QCOMPARE(menuTexts(frame.menu(2)),
                 (QStringList{"&Toolbar", "&Status Bar", "-", "Spectra", "Customize Report...", "Cursor Information",
                              "X-ray Line List", "Show Legend", "-", "Properties"}));
        // Pruning takes the calibration entries out of the menu, but their command action can
        // still be found by id.
        QVERIFY(frame.commandAction(cmd::ID_VIEW_CALFACTORS) != nullptr);
    }

    void toolBarHasItsTextButtonsAndDropDowns()
    {
        MemoryProfile profile;
        ScriptedPrompter prompter;
        CMainFrame frame(profile, prompter);
        CTextToolBar *bar = frame.toolBar();
        // Index 4 holds no button, so its empty caption in the list only keeps the other indices
        // aligned.
        QCOMPARE(bar->entryCount(), 18);
        const QStringList captions{"Open",      "Save",      "Print",   "Preview", "",       "Poly",
                                   "Download",  "Energy",    "Auto Scale", "Grid", "Pen Color", "Spectra 1",
                                   "Fit",       "Zoom In",   "Zoom Out", "Upload", "Properties", "About"};
        for (int i = 0; i < 18; ++i) {
            if (i == 4) {
                QVERIFY(bar->button(i) == nullptr);
                continue;
            }
            QCOMPARE(bar->button(i)->text(), captions[i]);
            // The width bounds of 50 and 150 are checked on every real button.
            QVERIFY(bar->button(i)->minimumWidth() >= 50);
            QVERIFY(bar->button(i)->maximumWidth() <= 150);
        }
        // Download (6) has a main click plus an arrow menu, while Energy (7) opens its menu on any
        // click.
        QCOMPARE(bar->button(6)->popupMode(), QToolButton::MenuButtonPopup);
        QCOMPARE(bar->button(7)->popupMode(), QToolButton::InstantPopup);
        QCOMPARE(menuTexts(bar->button(6)->menu()),
                 (QStringList{"Download Readings", "Download Userfields", "Download Password Data", "-", "Settings"}));
        QCOMPARE(menuTexts(bar->button(7)->menu()),
                 (QStringList{"Low Energy Spectra", "High Energy Spectra", "Full Spectra", "-", "Custom"}));
        // Pen Color must open the very menu object the frame keeps as its Colors pop-up.
        QCOMPARE(bar->button(10)->menu(), frame.popupMenu(QStringLiteral("Colors")));
        QVERIFY(bar->button(9)->defaultAction()->isCheckable());
    }

    void commandsWithoutHandlerAreDisabledUntilRegistered()
    {
        MemoryProfile profile;
        ScriptedPrompter prompter;
        CMainFrame frame(profile, prompter);
        // Download has no handler yet, so its action is disabled and runCommand reports false.
        QAction *download = frame.commandAction(cmd::ID_TOOLS_DOWNLOAD);
        QVERIFY(!download->isEnabled());
        QVERIFY(!frame.runCommand(cmd::ID_TOOLS_DOWNLOAD));
        int runs = 0;
        frame.registerCommand(cmd::ID_TOOLS_DOWNLOAD, [&runs] { ++runs; });
        // Registering enables every action tied to the id, not just the one returned by
        // commandAction.
        for (QAction *a : frame.actionsOf(cmd::ID_TOOLS_DOWNLOAD))
            QVERIFY(a->isEnabled());
        download->trigger();
        QCOMPARE(runs, 1);
        // The spectra drop-down has no command action of its own, yet its tool bar button's action
        // is enabled without any registration.
        QVERIFY(frame.commandAction(cmd::ID_SPECTRA_CHOICE) == nullptr);
        QVERIFY(frame.toolBar()->button(11)->defaultAction()->isEnabled());
    }

    void spectraChoiceChangesCaptionAndCheck()
    {
        MemoryProfile profile;
        ScriptedPrompter prompter;
        CMainFrame frame(profile, prompter);
        // Starts at -1 so that a missing activeSpectraChanged signal cannot pass for index 0.
        int notified = -1;
        connect(&frame, &CMainFrame::activeSpectraChanged, this, [&notified](int c) { notified = c; });
        QVERIFY(frame.commandAction(cmd::ID_SPECTRA_1)->isChecked());
        // Spectra 2 maps to index 1, and the stored value, the signal argument, the button caption
        // and the check marks all follow it.
        frame.runCommand(cmd::ID_SPECTRA_2);
        QCOMPARE(frame.m_nActiveSpectra, 1);
        QCOMPARE(notified, 1);
        QCOMPARE(frame.toolBar()->button(11)->text(), QStringLiteral("Spectra 2"));
        QVERIFY(frame.commandAction(cmd::ID_SPECTRA_2)->isChecked());
        QVERIFY(!frame.commandAction(cmd::ID_SPECTRA_1)->isChecked());
        // All is stored as 1000 and shown as "All" on the button.
        frame.runCommand(cmd::ID_SPECTRA_ALL);
        QCOMPARE(frame.m_nActiveSpectra, 1000);
        QCOMPARE(frame.toolBar()->button(11)->text(), QStringLiteral("All"));
    }

    void barLayoutIsSavedAndRestoredWithCursorInformationHidden()
    {
        MemoryProfile profile;
        // One profile outlives the frames: the first writes its bar layout on close and the later
        // frames read it.
        ScriptedPrompter prompter;
        {
            CMainFrame frame(profile, prompter);
            frame.show();
            frame.runCommand(cmd::ID_VIEW_XRAY_LINES);
            // Cursor Information is toggled on here, yet the reopened frame is expected to keep it
            // hidden.
            frame.runCommand(cmd::ID_VIEW_CURSOR_INFO);
            QVERIFY(frame.xrayLineBar()->isVisible());
            QVERIFY(frame.commandAction(cmd::ID_VIEW_XRAY_LINES)->isChecked());
            frame.close();
        }
        CMainFrame again(profile, prompter);
        again.show();
        QVERIFY(again.xrayLineBar()->isVisible());
        QVERIFY(!again.cursorInfoBar()->isVisible());
        QVERIFY(!again.resultBar()->isVisible());

        // A layout that names a bar this program no longer has is not taken.
        profile.setString("theBarState", "Bars", "ResultBar,GoneBar");
        CMainFrame third(profile, prompter);
        third.show();
        QVERIFY(!third.xrayLineBar()->isVisible());
    }

    // The book is looked for in the folder the program was started in, whatever letters
    // its name holds, and the messages name that folder.
    void helpReportsAMissingBookAndWhereItLooked()
    {
        MemoryProfile profile;
        ScriptedPrompter prompter;
        CMainFrame frame(profile, prompter);
        TempDir dir;
        // The folder is made canonical so it matches the path the frame builds from the current
        // directory; its name carries escaped bytes beyond ASCII on purpose.
        const std::filesystem::path folder = std::filesystem::canonical(dir.path()) / "Aide \xC3\xA9t\xC3\xA9";
        std::filesystem::create_directory(folder);
        std::vector<std::string> opened;
        // Replaces opening the PDF with a recorder that returns false, so nothing is launched and
        // each path that was tried is kept.
        frame.openDocumentFile = [&opened](const std::string &path) {
            opened.push_back(path);
            return false;
        };
        const QString startedIn = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QFile::decodeName(folder.c_str())));
        // On the first run the book is absent, so the not-found message and its caption are
        // expected.
        frame.runCommand(cmd::ID_HELP);
        // Writing only four bytes is enough, since the second run only needs the file to exist
        // before it passes the path on.
        writeFileBytes(folder / "VDTBook.pdf", {'%', 'P', 'D', 'F'});
        frame.runCommand(cmd::ID_HELP);
        QDir::setCurrent(startedIn);
        // pathForMessage shapes the folder the way the messages show it; the expected texts below
        // are built from that form.
        const std::string named = pathForMessage(folder.string());
        QCOMPARE(prompter.texts(),
                 (std::vector<std::string>{"Help file not found.\n\nPlease make sure the help file VDTBook.pdf is in the\n"
                                           "folder '" + named + "'",
                                           "Help file Error"}));
        // The open hook ran only on the second run, with the book's full path, and its false
        // result added no message.
        QCOMPARE(opened, std::vector<std::string>{(folder / "VDTBook.pdf").string()});

        // Started in a folder that was removed since: the message names it and says so.
        const std::filesystem::path removed = folder / "removed";
        std::filesystem::create_directory(removed);
        // The folder is entered first and then deleted while current, which leaves a current
        // directory that no longer exists.
        QVERIFY(QDir::setCurrent(QFile::decodeName(removed.c_str())));
        std::filesystem::remove(removed);
        frame.runCommand(cmd::ID_HELP);
        QDir::setCurrent(startedIn);
        // The removed folder is named as the shaped parent, a forward slash and its own name.
        QCOMPARE(prompter.texts().back(), "Help file path not found.\n\nThe help file VDTBook.pdf is looked for in the "
                                          "folder\nthe program was started in, which no longer exists:\n'" + named +
                                              "/removed'");
    }
};

VDT_GUI_TEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"
