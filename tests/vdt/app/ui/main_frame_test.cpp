/*
 * Shows the main frame, waits until its window is exposed on screen, and checks that the title is
 * the program's caption.
 */
#include "support/ui/gui_test.h"
#include "vdt/app/ui/main_frame.h"

class MainFrameTest : public QObject {
    Q_OBJECT
private slots:
    void showsItsCaption()
    {
        CMainFrame frame;
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCOMPARE(frame.windowTitle(), QStringLiteral("VORNA Data Transfer"));
    }
};

VDT_GUI_TEST_MAIN(MainFrameTest)
#include "main_frame_test.moc"
