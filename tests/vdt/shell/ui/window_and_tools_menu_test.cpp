// The Window menu's arrangements, window list and Ctrl+F4, and the Tools menu's
// Spectral Difference, used as a user does: from the menus and the keyboard.

#include "app_fixture.h"

#include "support/ui/gui_test.h"
#include "vdt/framework/command_ids.h"

#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace {

// Opens `menu` as clicking its title does and returns its entries' texts; clicks the
// entry named `choose` when one is given.
QStringList openMenu(QMenu *menu, const QString &choose = {})
{
    menu->popup(QPoint(10, 10));
    QStringList texts;
    if (!QTest::qWaitForWindowExposed(menu))
        return texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && a->isVisible())
            texts << a->text();
    for (QAction *a : menu->actions())
        if (!choose.isEmpty() && a->text() == choose) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return texts;
        }
    menu->close();
    return texts;
}

QMdiSubWindow *addWindow(QMdiArea *workspace, const QString &title)
{
    auto *window = workspace->addSubWindow(new QLabel(title));
    window->setWindowTitle(title);
    window->resize(200, 150);
    window->show();
    return window;
}

// A click on the minimize button of the window's title bar, where the style draws it.
void clickMinimizeButton(QMdiSubWindow *window)
{
    QStyleOptionTitleBar option;
    option.initFrom(window);
    option.text = window->windowTitle();
    option.titleBarFlags = window->windowFlags();
    option.titleBarState = window->windowState();
    option.subControls = QStyle::SC_All;
    option.rect = QRect(0, 0, window->width(), window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, window));
    const QRect button = window->style()->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarMinButton, window);
    // The window takes the press for the button the pointer moved onto.
    QTest::mouseMove(window, button.center());
    QTest::mouseClick(window, Qt::LeftButton, {}, button.center());
}

QMenu *windowMenu(App &app) { return app.vdt->mainFrame()->menu(4); }
QMenu *toolsMenu(App &app) { return app.vdt->mainFrame()->menu(3); }

} // namespace

class WindowAndToolsMenuTest : public QObject {
    Q_OBJECT
private slots:
    void cascadeFillsMostOfTheWorkspace()
    {
        App app;
        QVERIFY(app.start());
        QMdiArea *workspace = app.vdt->mainFrame()->workspace();
        const QSize area = workspace->viewport()->size();
        QVERIFY(area.width() > 600);
        std::vector<QMdiSubWindow *> windows;
        for (const char *title : {"one", "two", "three"})
            windows.push_back(addWindow(workspace, QString::fromLatin1(title)));
        windows[1]->showMaximized();
        workspace->setActiveSubWindow(windows[1]);

        openMenu(windowMenu(app), QStringLiteral("&Cascade"));
        for (QMdiSubWindow *w : windows) {
            QVERIFY(!w->isMaximized());
            QVERIFY2(w->width() >= area.width() * 3 / 4 && w->height() >= area.height() * 3 / 4,
                     qPrintable(QStringLiteral("%1 x %2").arg(w->width()).arg(w->height())));
            QVERIFY(QRect(QPoint(), area).contains(w->geometry()));
        }
        // The active window is in front, furthest down the cascade; the others step down
        // behind it.
        QCOMPARE(workspace->currentSubWindow(), windows[1]);
        QCOMPARE(workspace->subWindowList(QMdiArea::StackingOrder).last(), windows[1]);
        QCOMPARE(windows[0]->pos(), QPoint(0, 0));
        QVERIFY(windows[2]->y() > windows[0]->y() && windows[1]->y() > windows[2]->y());
    }

    void arrangeIconsLinesUpOnlyTheMinimizedWindows()
    {
        App app;
        QVERIFY(app.start());
        QMdiArea *workspace = app.vdt->mainFrame()->workspace();
        QMdiSubWindow *open = addWindow(workspace, QStringLiteral("open"));
        QMdiSubWindow *first = addWindow(workspace, QStringLiteral("first"));
        QMdiSubWindow *second = addWindow(workspace, QStringLiteral("second"));
        open->setGeometry(40, 30, 300, 200);
        first->showMinimized();
        second->showMinimized();
        first->move(300, 100);
        second->move(100, 300);

        openMenu(windowMenu(app), QStringLiteral("&Arrange Icons"));
        QCOMPARE(open->geometry(), QRect(40, 30, 300, 200));
        const int bottom = workspace->viewport()->height();
        QCOMPARE(first->pos(), QPoint(0, bottom - first->height()));
        QCOMPARE(second->pos(), QPoint(first->width(), bottom - second->height()));
    }

    void windowListNumbersNineAndMarksTheActiveWindow()
    {
        App app;
        QVERIFY(app.start());
        QMdiArea *workspace = app.vdt->mainFrame()->workspace();
        std::vector<QMdiSubWindow *> windows;
        for (int n = 1; n <= 11; ++n)
            windows.push_back(addWindow(workspace, n == 4 ? QStringLiteral("Salt & Pepper") : QStringLiteral("W%1").arg(n)));
        workspace->setActiveSubWindow(windows[2]);

        const QStringList texts = openMenu(windowMenu(app));
        const QStringList list = texts.mid(3);
        QCOMPARE(list.size(), 11);
        QCOMPARE(list[0], QStringLiteral("&1 W1"));
        QCOMPARE(list[3], QStringLiteral("&4 Salt && Pepper"));
        QCOMPARE(list[8], QStringLiteral("&9 W9"));
        QCOMPARE(list[9], QStringLiteral("10 W10"));
        QCOMPARE(list[10], QStringLiteral("11 W11"));
        for (QAction *a : windowMenu(app)->actions().mid(4))
            QCOMPARE(a->isCheckable(), a->text() == QStringLiteral("&3 W3"));

        openMenu(windowMenu(app), QStringLiteral("11 W11"));
        QCOMPARE(workspace->currentSubWindow(), windows[10]);
    }

    void ctrlF4ClosesTheActiveWindow()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1));
        QVERIFY(app.start({app.write(file)}));
        CMainFrame *frame = app.vdt->mainFrame();
        QMdiSubWindow *other = addWindow(frame->workspace(), QStringLiteral("other"));
        // On X11 desktops Qt gives a window's own Close the key Ctrl+W, not Ctrl+F4 as
        // this test platform does: Ctrl+F4 has to work without it.
        for (QMdiSubWindow *sub : frame->workspace()->subWindowList())
            for (QAction *a : sub->systemMenu()->actions())
                if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
                    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        frame->workspace()->setActiveSubWindow(app.frames()[0]);
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        // It asks what closing the window asks.
        app.frames()[0]->document()->SetModifiedFlag();
        app.prompter.answer(PromptAnswer::No);
        QTest::keyClick(app.frames()[0]->view(), Qt::Key_F4, Qt::ControlModifier);
        App::settle();
        QVERIFY(app.frames().empty());
        QCOMPARE(app.prompter.prompts().size(), std::size_t(1));
        QCOMPARE(frame->workspace()->subWindowList(), QList<QMdiSubWindow *>{other});
    }

    // The commands act on the active window: a window made active is one the user sees.
    void aMinimizedWindowComesBackWhenChosenAndIsPassedOverAfterAClose()
    {
        App app;
        QVERIFY(app.start());
        CMainFrame *frame = app.vdt->mainFrame();
        QMdiArea *workspace = frame->workspace();
        QMdiSubWindow *one = addWindow(workspace, QStringLiteral("one"));
        QMdiSubWindow *two = addWindow(workspace, QStringLiteral("two"));
        two->showMinimized();
        workspace->setActiveSubWindow(one);

        openMenu(windowMenu(app), QStringLiteral("&2 two"));
        App::settle();
        QCOMPARE(workspace->currentSubWindow(), two);
        QVERIFY(!two->isMinimized());
        QVERIFY(two->isVisible());
        QCOMPARE(workspace->subWindowList(QMdiArea::StackingOrder).last(), two);

        // Ctrl+F4 closes the active window; of the others the one last active that is not
        // minimized becomes active.
        QMdiSubWindow *three = addWindow(workspace, QStringLiteral("three"));
        three->showMinimized();
        workspace->setActiveSubWindow(one);
        workspace->setActiveSubWindow(three);
        workspace->setActiveSubWindow(two);
        // As on X11 desktops, the windows' own Close does not take Ctrl+F4 (see above).
        for (QMdiSubWindow *sub : workspace->subWindowList())
            for (QAction *a : sub->systemMenu()->actions())
                if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
                    a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame));
        QTest::keyClick(frame, Qt::Key_F4, Qt::ControlModifier);
        App::settle();
        QCOMPARE(workspace->subWindowList().size(), 2);
        QCOMPARE(workspace->currentSubWindow(), one);
        QVERIFY(three->isMinimized());

        // With only a minimized window left none is active, so no command acts unseen.
        QTest::keyClick(frame, Qt::Key_F4, Qt::ControlModifier);
        App::settle();
        QCOMPARE(workspace->subWindowList(), QList<QMdiSubWindow *>{three});
        QCOMPARE(workspace->currentSubWindow(), nullptr);
        QVERIFY(three->isMinimized());
    }

    // The title-bar button that minimizes a window leaves the workspace to the window last
    // active that the user still sees, as a close does; the main title follows.
    void minimizingTheActiveWindowWithItsButtonPassesToTheNextOneShown()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        file.add(sampleReading(1));
        QVERIFY(app.start({app.write(file)}));
        CMainFrame *frame = app.vdt->mainFrame();
        QMdiArea *workspace = frame->workspace();
        QMdiSubWindow *other = addWindow(workspace, QStringLiteral("other"));
        QMdiSubWindow *report = app.frames().at(0);
        report->showNormal();
        report->resize(400, 300);
        workspace->setActiveSubWindow(other);
        workspace->setActiveSubWindow(report);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QCOMPARE(frame->windowTitle(), QStringLiteral("VORNA Data Transfer - ") + report->windowTitle());

        clickMinimizeButton(report);
        App::settle();
        QVERIFY(report->isMinimized());
        QCOMPARE(workspace->currentSubWindow(), other);
        QCOMPARE(frame->windowTitle(), QStringLiteral("VORNA Data Transfer - other"));

        // The last window shown minimized too: none is active until the user picks one.
        clickMinimizeButton(other);
        App::settle();
        QVERIFY(other->isMinimized());
        QCOMPARE(workspace->currentSubWindow(), nullptr);
        QCOMPARE(frame->windowTitle(), QStringLiteral("VORNA Data Transfer"));
    }

    void toolsMenuCarriesSpectralDifferenceAndItsUndo()
    {
        App app;
        ReadingFileBuilder file(5.0f);
        file.add(readingWithSpectrum(1)).add(readingWithSpectrum(2));
        QVERIFY(app.start({app.write(file)}));
        CMainFrame *frame = app.vdt->mainFrame();
        QAction *entry = frame->commandAction(cmd::ID_TOOLS_SPECTRAL_DIFFERENCE);
        QVERIFY(entry);
        QVERIFY(openMenu(toolsMenu(app)).contains(QStringLiteral("Spectral Difference")));
        QVERIFY(!entry->isEnabled()); // a report is active

        CChildFrame *report = app.frames()[0];
        report->view()->selectRow(0);
        QVERIFY(frame->runCommand(cmd::ID_VIEW_SPECTRA));
        CPlotView *plot = app.plots().front();
        openMenu(toolsMenu(app));
        QVERIFY(!entry->isEnabled()); // one spectrum

        frame->workspace()->setActiveSubWindow(report);
        App::doubleClickCell(report->view(), 1, App::column(report->view(), QStringLiteral("Index")));
        QCOMPARE(plot->GetDocument()->m_spectra.size(), std::size_t(2));
        frame->workspace()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(plot->parentWidget()));
        openMenu(toolsMenu(app), QStringLiteral("Spectral Difference"));
        QVERIFY(plot->state().m_bDifference);
        QCOMPARE(plot->GetDocument()->m_spectra.size(), std::size_t(1));

        QVERIFY(openMenu(toolsMenu(app), QStringLiteral("Undo Spectral Difference"))
                    .contains(QStringLiteral("Undo Spectral Difference")));
        QVERIFY(!plot->state().m_bDifference);
        QCOMPARE(plot->GetDocument()->m_spectra.size(), std::size_t(2));

        // With the report active again the entry is its own self, disabled.
        frame->workspace()->setActiveSubWindow(report);
        openMenu(toolsMenu(app));
        QCOMPARE(entry->text(), QStringLiteral("Spectral Difference"));
        QVERIFY(!entry->isEnabled());
        QVERIFY(app.prompter.prompts().empty());
    }
};

VDT_GUI_TEST_MAIN(WindowAndToolsMenuTest)
#include "window_and_tools_menu_test.moc"
