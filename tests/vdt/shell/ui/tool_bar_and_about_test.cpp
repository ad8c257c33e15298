// VDT's tool bar with its images, and its About box, as a desktop shows them.

#include "app_fixture.h"

#include "common/ui/window_caption.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"
#include "vdt/framework/command_ids.h"
#include "vdt/shell/ui/text_tool_bar.h"

#include <QToolButton>

namespace {
// Renders the icon in the given mode at the 24x24 size the buttons use, then converts it to ARGB32
// so that two images compare pixel by pixel with == whatever format each pixmap came in.
QImage imageOf(const QIcon &icon, QIcon::Mode mode)
{
    return icon.pixmap(QSize(24, 24), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}
} // namespace

class ToolBarAndAboutTest : public QObject {
    Q_OBJECT
private slots:
    void everyButtonShowsItsOwnImageAboveItsCaption()
    {
        App app;
        QVERIFY(app.start());
        QVERIFY(QTest::qWaitForWindowExposed(app.vdt->mainFrame()));
        CTextToolBar *bar = app.vdt->mainFrame()->toolBar();
        // The bar has 18 entries. The loop below accepts a missing button only at index 4, so the
        // other 17 entries must each carry an image.
        QCOMPARE(bar->entryCount(), 18);
        QList<QImage> images;
        for (int i = 0; i < bar->entryCount(); ++i) {
            QToolButton *button = bar->button(i);
            if (!button) {
                QCOMPARE(i, 4);
                continue;
            }
            const QString caption = button->text();
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QCOMPARE(button->iconSize(), QSize(24, 24));
            const QImage normal = imageOf(button->icon(), QIcon::Normal);
            // A button with no image fails here, and the failure message names the button by its
            // caption.
            QVERIFY2(!normal.isNull() && normal != QImage(24, 24, QImage::Format_ARGB32), qPrintable(caption));
            // Each image is checked against those of the earlier buttons, so no two buttons may
            // share an image.
            QVERIFY2(!images.contains(normal), qPrintable(caption));
            images << normal;
            // A disabled button greys its own image.
            QVERIFY2(imageOf(button->icon(), QIcon::Disabled) != normal, qPrintable(caption));
            // Buttons past the window's width wait in the bar's extension menu.
            if (button->isVisible())
                QVERIFY2(button->height() >= 24 + button->fontMetrics().height(), qPrintable(caption));
        }
        // 17 is the 18 entries less the buttonless one at index 4, and none of them is a
        // duplicate.
        QCOMPARE(images.size(), 17);
    }

    void aboutBoxShowsItsWholeCaption()
    {
        App app;
        QVERIFY(app.start());
        QString title;
        int width = 0;
        // The handler is set before the click because the click opens the box modally. It records
        // the title and width, then accepts the box so the click returns, and the checks below use
        // the recorded values.
        whenModal<QDialog>([&](QDialog *about) {
            title = about->windowTitle();
            width = about->width();
            about->accept();
        });
        // Entry 17 is the last one on the bar, and the test expects it to open the About box.
        QTest::mouseClick(app.vdt->mainFrame()->toolBar()->button(17), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("About VORNA Data Transfer"));
        // The box must be at least as wide as its caption needs, so the title is not cut off. On
        // failure the actual width is printed.
        QVERIFY2(width >= captionWidth(title), qPrintable(QString::number(width)));
    }
};

VDT_GUI_TEST_MAIN(ToolBarAndAboutTest)
#include "tool_bar_and_about_test.moc"
