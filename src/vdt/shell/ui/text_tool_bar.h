#pragma once
// The main tool bar: buttons that show their image above their caption, some with a
// drop-down menu, between 50 and 150 pixels wide.

#include <QToolBar>
#include <functional>
#include <vector>

class QToolButton;

class CTextToolBar : public QToolBar {
    Q_OBJECT
public:
    enum class ButtonStyle { Button, Check, DropDownArrow, WholeDropDown };

    explicit CTextToolBar(QWidget *parent = nullptr);

    // The 18 entries of the bar, in order; actionFor makes the action of a command with
    // the button's caption, dropDownFor gives the menu of a drop-down button.
    void SetButtonCaptions(const std::function<QAction *(int id, const QString &caption)> &actionFor,
                           const std::function<QMenu *(int id)> &dropDownFor);

    // Entry index as in the bar (the separator counts); null for the separator.
    QToolButton *button(int index) const;
    int entryCount() const { return static_cast<int>(m_buttons.size()); }
    void setButtonCaption(int index, const QString &caption);

private:
    std::vector<QToolButton *> m_buttons;
};
