// The editor's tool bar, Search button and tabs with their images, and its About box.

#include "vdtl_gui_test.h"

#include "common/ui/window_caption.h"
#include "support/ui/gui_steps.h"

#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {
// Renders the icon at the tool bar's 24x24 size and reports whether it differs from a fully
// transparent image. A null or empty icon therefore counts as not drawn.
bool drawn(const QIcon &icon)
{
    const QImage image = icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage blank(image.size(), QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return !image.isNull() && image != blank;
}
} // namespace

class VdtlToolBarTest : public QObject {
    Q_OBJECT
private slots:
    void buttonsAndTabsShowImages()
    {
        Editor e;
        QToolBar *bar = e.frame()->toolBar();
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(bar->iconSize(), QSize(24, 24));
        QList<qint64> seen;
        int buttons = 0;
        // Separators are skipped. Every other button needs a visible icon, text under the icon and
        // no keyboard focus, and there must be 14 of them.
        for (QAction *a : bar->actions()) {
            if (a->isSeparator())
                continue;
            ++buttons;
            QVERIFY2(drawn(a->icon()), qPrintable(a->text()));
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
            QVERIFY(button);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(buttons, 14);

        CVDTlLeftMainView *left = e.frame()->GetLeftView();
        QVERIFY(drawn(left->tabIcon(0)));
        QVERIFY(drawn(left->tabIcon(1)));
        auto *search = left->findChild<QPushButton *>(QStringLiteral("SearchButton"));
        QVERIFY(search);
        QVERIFY(drawn(search->icon()));
    }

    void aboutBoxShowsItsWholeCaption()
    {
        Editor e;
        QString title;
        int width = 0;
        // The handler records the about box's title and width, then accepts the box, which closes
        // it.
        whenModal<QMessageBox>([&](QMessageBox *about) {
            title = about->windowTitle();
            width = about->width();
            about->accept();
        });
        e.frame()->action(CMainFrame::About)->trigger();
        QCOMPARE(title, QStringLiteral("About VDTl"));
        // The box must be at least as wide as its caption needs, so the title is not cut off.
        QVERIFY2(width >= captionWidth(title), qPrintable(QString::number(width)));
    }
};

VDTL_GUI_TEST_MAIN(VdtlToolBarTest)
#include "vdtl_tool_bar_test.moc"
