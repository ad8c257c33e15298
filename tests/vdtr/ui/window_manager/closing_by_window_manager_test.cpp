// The remote control's window closed through a window manager (openbox, on an X server of
// the test's own) while Space is held on it, as a user closes it: the title bar's close
// button, Alt+F4 and a task bar's close (_NET_CLOSE_WINDOW), each of which the manager
// turns into WM_DELETE_WINDOW. The analyzer gets the stop before the release.

#include "support/ui/window_system_input.h"
#include "vdtr/ui/remote_rig.h"

#include <QMargins>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// The manager's frame round `window`, as the window system has it now (the window's own
// area from xwininfo and its _NET_FRAME_EXTENTS), and the title bar's height. None until the manager has
// framed the window.
struct ManagedFrame {
    QRect outer;
    int titleHeight = 0;
};

std::optional<ManagedFrame> managedFrame(WId window)
{
    const QString id = QString::number(window);
    const QString extents = desktopToolOutput(QStringLiteral("xprop"), {QStringLiteral("-id"), id,
                                                                       QStringLiteral("_NET_FRAME_EXTENTS")});
    const auto sides = QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    const QString info = desktopToolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const auto value = [&](const char *name) {
        const auto m = QRegularExpression(QStringLiteral("^\\s*%1:\\s*(-?\\d+)$").arg(QLatin1String(name)),
                                          QRegularExpression::MultilineOption)
                           .match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const int top = sides.hasMatch() ? sides.captured(3).toInt() : 0;
    if (top <= 0 || value("Width") <= 0)
        return std::nullopt;
    const QRect client(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"));
    return ManagedFrame{
        client.marginsAdded(QMargins(sides.captured(1).toInt(), top, sides.captured(2).toInt(), sides.captured(4).toInt())),
        top};
}

} // namespace

class ClosingByWindowManagerTest : public QObject {
    Q_OBJECT

private slots:
    void closedWithSpaceHeldTheWindowStopsBeforeItReleases()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("wmctrl")).isEmpty())
            QSKIP("wmctrl, which asks the window manager to close a window as a task bar does, is not installed "
                  "(scripts/install-deps installs it)");
        if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
            QSKIP("xprop and xwininfo, which read where the window manager put the title bar, are not installed "
                  "(scripts/install-deps installs x11-utils)");
        const struct {
            const char *what;
            std::function<bool(CVDTrDlg &)> close;
        } ways[] = {
            {"the title bar's close button",
             [](CVDTrDlg &window) {
                 // The last button at the title bar's right end, as openbox lays it out.
                 const auto frame = managedFrame(window.winId());
                 if (!frame)
                     return false;
                 const QRect outer = frame->outer;
                 const QPoint button(outer.right() - frame->titleHeight / 2 - 2, outer.top() + frame->titleHeight / 2);
                 return xdotool({QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()),
                                 QStringLiteral("click"), QStringLiteral("1")});
             }},
            {"Alt+F4", [](CVDTrDlg &) { return xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}); }},
            {"a task bar's close",
             [](CVDTrDlg &window) {
                 return runDesktopTool(QStringLiteral("wmctrl"),
                                       {QStringLiteral("-i"), QStringLiteral("-c"), QString::number(window.winId())});
             }},
        };
        for (const auto &way : ways) {
            const QByteArray what(way.what);
            Rig rig(kRefusingScenario);
            QVERIFY2(rig.start(), what);
            rig.dialog->activateWindow();
            QVERIFY2(QTest::qWaitForWindowActive(rig.dialog.get()), what);
            // Managed: the manager's frame is round the window.
            QTRY_VERIFY2_WITH_TIMEOUT(managedFrame(rig.dialog->winId()).has_value(), what, kWaitMs);

            QVERIFY2(keyDown("space"), what);
            QTRY_VERIFY2_WITH_TIMEOUT(rig.state([](SimState &s) { return s.remote.measuring; }), what, kWaitMs);
            QVERIFY2(rig.sim.waitForRequests(rig.framesTaken().size(), kWaitMs), what);
            const std::size_t mark = rig.logMark();
            QVERIFY2(way.close(*rig.dialog), what);
            QTRY_VERIFY2_WITH_TIMEOUT(!rig.dialog->isVisible(), what, kWaitMs);
            QVERIFY2(keyUp("space"), what);

            QTRY_VERIFY2_WITH_TIMEOUT(rig.framesTaken(mark).size() >= 2, what, kWaitMs);
            QVERIFY2(rig.sim.waitForRequests(rig.framesTaken().size(), kWaitMs), what);
            QVERIFY2((rig.framesTaken(mark) == std::vector{kStopTaken, kReleaseTaken}), what);
            QVERIFY2(rig.prompter.prompts().empty(), what);
        }
    }
};

QTEST_MAIN(ClosingByWindowManagerTest)
#include "closing_by_window_manager_test.moc"
