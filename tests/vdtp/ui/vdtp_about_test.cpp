// VDTp's About box shows its whole caption.

#include "common/ui/window_caption.h"
#include "support/ui/gui_test.h"
#include "vdtp/ui/about_dlg.h"

class VdtpAboutTest : public QObject {
    Q_OBJECT
private slots:
    void wideEnoughForItsCaptionAndFixedInSize()
    {
        CAboutDlg about;
        about.show();
        // Waits until the box is actually on screen before its sizes are read.
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // On failure, the message shows the box's actual width.
        QVERIFY2(about.width() >= fittedCaptionWidth(about), qPrintable(QString::number(about.width())));
        // Equal minimum and maximum sizes mean the box cannot be resized.
        QCOMPARE(about.minimumSize(), about.maximumSize());
        QVERIFY(about.height() >= about.sizeHint().height());
    }
};

VDT_GUI_TEST_MAIN(VdtpAboutTest)
#include "vdtp_about_test.moc"
