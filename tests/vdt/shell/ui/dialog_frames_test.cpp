// How VDT's dialogs and its floating read-out come up on a desktop: dialogs without
// minimize or maximize buttons at a fixed size and wide enough for their caption, the
// read-out clear of the windows' title bars.

#include "app_fixture.h"

#include "common/ui/window_caption.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "vdt/framework/command_ids.h"
#include "vdt/report/ui/column_select_dlg.h"
#include "vdt/report/ui/hidden_columns_dlg.h"
#include "vdt/report/ui/report_properties_dlg.h"

#include <QDockWidget>
#include <QLabel>

namespace {
// What a dialog must look like once it is up; empty when it does.
QString frameProblem(QDialog *dialog)
{
    // Runs its checks in order and returns only the first problem found.
    const Qt::WindowFlags flags = dialog->windowFlags();
    if (flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
        return QStringLiteral("minimize or maximize button");
    if (!(flags & Qt::WindowCloseButtonHint))
        return QStringLiteral("no close button");
    // Equal minimum and maximum sizes are what make a dialog fixed-size.
    if (dialog->minimumSize() != dialog->maximumSize())
        return QStringLiteral("resizable");
    // A fixed dialog must sit at that size, and the size must be no smaller than the layout's
    // minimum hint; for example, a dialog fixed at 300 wide whose contents need 320 fails.
    if (dialog->size() != dialog->minimumSize() || dialog->size().width() < dialog->minimumSizeHint().width() ||
        dialog->size().height() < dialog->minimumSizeHint().height())
        return QStringLiteral("smaller than its contents");
    return {};
}
} // namespace

class DialogFramesTest : public QObject {
    Q_OBJECT
private slots:
    void dialogsHaveNoMinimizeOrMaximizeButtonAndAFixedSize()
    {
        App app;
        QVERIFY(app.start());
        QWidget *frame = app.vdt->mainFrame();
        QStringList problems;
        auto check = [&problems](const QString &name) {
            // Each dialog gets its own callback that records its problem under the given name and
            // rejects it, so exec or runCommand returns; all problems are reported together at the
            // end.
            return [&problems, name](QDialog *dialog) {
                if (const QString problem = frameProblem(dialog); !problem.isEmpty())
                    problems << name + QStringLiteral(": ") + problem;
                dialog->reject();
            };
        };

        CStringArrayEx hidden;
        hidden.push_back("Duration");
        CHiddenColumnsDlg hiddenColumns(hidden, app.prompter, frame);
        // whenModal is armed before exec because exec blocks until the dialog closes.
        whenModal<QDialog>(check(QStringLiteral("Hidden Columns")));
        hiddenColumns.exec();

        CColumnSelectDlg customize({"Index", "Reading No", "Time"}, nullptr, app.profile, app.prompter, frame);
        whenModal<QDialog>(check(QStringLiteral("Customize Report")));
        customize.exec();

        whenModal<QDialog>(check(QStringLiteral("Download")));
        QVERIFY(app.vdt->mainFrame()->runCommand(cmd::ID_TOOLS_DOWNLOAD));

        whenModal<QDialog>(check(QStringLiteral("About")));
        QVERIFY(app.vdt->mainFrame()->runCommand(cmd::ID_APP_ABOUT));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    // The properties of a file with a short path make a sheet narrower than its caption.
    void reportPropertiesShowTheirWholeCaption()
    {
        ReportPropertiesInfo info;
        info.readingCount = 1;
        // The short path gives a short caption, the case where the sheet could end up narrower
        // than its title.
        CReportPropertiesSheet sheet(info, "/a.vdt");
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY2(sheet.width() >= fittedCaptionWidth(sheet), qPrintable(QString::number(sheet.width())));
    }

    void cursorInformationOpensClearOfTheWindowsTitleBars()
    {
        App app;
        QVERIFY(app.start());
        CMainFrame *frame = app.vdt->mainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QMdiArea *workspace = frame->workspace();
        const QSize area = workspace->viewport()->size();
        auto *plot = workspace->addSubWindow(new QLabel(QStringLiteral("plot")));
        // The plot window covers the top-left three quarters of the viewport, so its title bar
        // runs along the workspace's top edge.
        plot->setGeometry(0, 0, area.width() * 3 / 4, area.height() * 3 / 4);
        plot->show();

        frame->commandAction(cmd::ID_VIEW_CURSOR_INFO)->trigger();
        QDockWidget *bar = frame->cursorInfoBar();
        QVERIFY(QTest::qWaitForWindowExposed(bar));
        QVERIFY(bar->isFloating());
        const QRect barRect = bar->frameGeometry();
        // The viewport is mapped to global coordinates so it can be compared with the floating
        // dock's frameGeometry, which is given in screen coordinates.
        const QRect workspaceRect(workspace->viewport()->mapToGlobal(QPoint()), area);
        QVERIFY2(workspaceRect.contains(barRect), qPrintable(QStringLiteral("%1,%2").arg(barRect.x()).arg(barRect.y())));
        const int titleBar = plot->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, plot);
        // The title band runs from the plot's global top-left corner, spans the plot's width, and
        // is as tall as the style's title bar height.
        const QRect plotTitle(plot->mapToGlobal(QPoint()), QSize(plot->width(), titleBar));
        QVERIFY(!barRect.intersects(plotTitle));
    }
};

VDT_GUI_TEST_MAIN(DialogFramesTest)
#include "dialog_frames_test.moc"
