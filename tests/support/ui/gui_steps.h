#pragma once
// Steps GUI tests take with modal dialogs and pop-up menus, as a user would: wait for
// the dialog and act on it, or right-click and pick an entry of the menu that opens.

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <type_traits>

// Runs `step` on the next modal dialog of class T once it is up (T = QWidget: any modal
// dialog). A dialog the step leaves open (a check in it failed) is cancelled, so the test
// goes on instead of waiting for ever.
template <typename T = QWidget>
inline void whenModal(std::function<void(std::type_identity_t<T> *)> step)
{
    auto *poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, step] {
        T *modal = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        QPointer<T> guard(modal);
        if (QTest::qWaitForWindowExposed(modal))
            step(modal);
        if (guard && guard->isVisible())
            if (auto *dialog = qobject_cast<QDialog *>(static_cast<QWidget *>(guard.data())); dialog && dialog->result() == 0)
                dialog->reject();
    });
    poll->start();
}

// Clicks a check box on its indicator: a box stretched by its layout takes no click
// beyond its text.
inline void clickCheckBox(QAbstractButton *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Right-clicks `pos` of `viewport`, and clicks the enabled entry named `text` of the
// pop-up that `owner` opens; false when there is no such entry (the menu is closed).
inline bool chooseFromContextMenu(QWidget *viewport, QWidget *owner, QPoint pos, const QString &text)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
    QMenu *menu = owner->findChild<QMenu *>();
    if (!menu)
        return false;
    bool chosen = false;
    if (QTest::qWaitForWindowExposed(menu))
        for (QAction *action : menu->actions())
            if (action->text() == text && action->isEnabled()) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                chosen = true;
                break;
            }
    delete menu;
    return chosen;
}
