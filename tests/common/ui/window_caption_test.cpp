// Message boxes wide enough for a window manager to show their whole caption.

#include "common/ui/message_box_prompter.h"
#include "common/ui/window_caption.h"
#include "support/ui/gui_steps.h"
#include "support/ui/gui_test.h"

#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>

class WindowCaptionTest : public QObject {
    Q_OBJECT
private slots:
    void shortMessageBoxesShowTheirWholeCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("selection") << "VORNA Data Transfer" << "Please Make a Selection";
        QTest::newRow("vdf file") << "VORNA Data Transfer" << "Invalid VDF file";
        QTest::newRow("equations") << "VORNA Data Transfer" << "Zero Equations found";
        QTest::newRow("about") << "About VDTr" << "VDTr 5.0";
        QTest::newRow("long text") << "Warning" << QStringLiteral("a long message, ").repeated(12);
    }

    void shortMessageBoxesShowTheirWholeCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        MessageBoxPrompter prompter;
        int width = 0;
        whenModal<QMessageBox>([&](QMessageBox *box) {
            width = box->width();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        QCOMPARE(prompter.ask({PromptIcon::Information, PromptButtons::Ok, text.toStdString(), caption.toStdString()}),
                 PromptAnswer::Ok);
        // The caption in a bold title font, and room for the icon and three buttons of a
        // title bar.
        QFont bold = QApplication::font();
        bold.setBold(true);
        const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
        QVERIFY2(width >= QFontMetrics(bold).horizontalAdvance(caption) + 4 * titleBar,
                 qPrintable(QString::number(width)));
        QVERIFY(width >= captionWidth(caption));
    }

    // A dialog widens to its caption, but a caption with a long path takes it no further
    // than its screen.
    void dialogsWidenToTheirCaptionWithinTheScreen()
    {
        for (int repeat : {1, 40}) {
            QDialog dialog;
            dialog.setWindowTitle(QStringLiteral("Uploading ") + QStringLiteral("/firmware").repeated(repeat));
            fitCaption(dialog);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            const int screen = dialog.screen()->availableGeometry().width();
            QVERIFY2(dialog.width() >= std::min(captionWidth(dialog.windowTitle()), screen * 9 / 10),
                     qPrintable(QString::number(dialog.width())));
            QVERIFY2(dialog.frameGeometry().width() <= screen, qPrintable(QString::number(dialog.width())));
        }
    }
};

VDT_GUI_TEST_MAIN(WindowCaptionTest)
#include "window_caption_test.moc"
