#include "vdt/shell/ui/text_tool_bar.h"

#include "vdt/framework/command_ids.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

namespace {
constexpr int kMinButtonWidth = 50;
constexpr int kMaxButtonWidth = 150;
constexpr int kSeparatorWidth = 4;

struct ButtonEntry {
    int id; // 0: separator
    CTextToolBar::ButtonStyle style;
    const char *caption;
};

using S = CTextToolBar::ButtonStyle;
constexpr ButtonEntry kButtons[] = {
    {cmd::ID_FILE_OPEN, S::Button, "Open"},
    {cmd::ID_FILE_SAVE, S::Button, "Save"},
    {cmd::ID_FILE_PRINT, S::Button, "Print"},
    {cmd::ID_FILE_PRINT_PREVIEW, S::Button, "Preview"},
    {0, S::Button, nullptr},
    {cmd::ID_TOOLS_CONFIGURE_USER_MODES, S::Button, "Poly"},
    {cmd::ID_TOOLS_DOWNLOAD, S::DropDownArrow, "Download"},
    {cmd::ID_TOOLS_LOW_ENERGY, S::WholeDropDown, "Energy"},
    {cmd::ID_TOOLS_BEST_FIT, S::Button, "Auto Scale"},
    {cmd::ID_TOOLS_TOGGLE_GRID, S::Check, "Grid"},
    {cmd::ID_PEN_COLOR, S::DropDownArrow, "Pen Color"},
    {cmd::ID_SPECTRA_CHOICE, S::WholeDropDown, "Spectra 1"},
    {cmd::ID_ZOOM_FIT, S::Button, "Fit"},
    {cmd::ID_ZOOM_IN, S::Button, "Zoom In"},
    {cmd::ID_ZOOM_OUT, S::Button, "Zoom Out"},
    {cmd::ID_TOOLS_UPLOAD, S::Button, "Upload"},
    {cmd::ID_VIEW_PROPERTIES, S::Button, "Properties"},
    {cmd::ID_APP_ABOUT, S::Button, "About"},
};
} // namespace

CTextToolBar::CTextToolBar(QWidget *parent) : QToolBar(QStringLiteral("Standard"), parent)
{
    setObjectName(QStringLiteral("MainToolBar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void CTextToolBar::SetButtonCaptions(const std::function<QAction *(int, const QString &)> &actionFor,
                                     const std::function<QMenu *(int)> &dropDownFor)
{
    for (const auto &entry : kButtons) {
        if (entry.id == 0) {
            auto *gap = new QWidget(this);
            gap->setFixedWidth(kSeparatorWidth);
            addWidget(gap);
            m_buttons.push_back(nullptr);
            continue;
        }
        QAction *action = actionFor(entry.id, QString::fromLatin1(entry.caption));
        if (entry.style == ButtonStyle::Check)
            action->setCheckable(true);
        auto *button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        button->setMinimumWidth(kMinButtonWidth);
        button->setMaximumWidth(kMaxButtonWidth);
        if (entry.style == ButtonStyle::DropDownArrow || entry.style == ButtonStyle::WholeDropDown) {
            button->setMenu(dropDownFor(entry.id));
            button->setPopupMode(entry.style == ButtonStyle::DropDownArrow ? QToolButton::MenuButtonPopup
                                                                           : QToolButton::InstantPopup);
        }
        addWidget(button);
        m_buttons.push_back(button);
    }
}

QToolButton *CTextToolBar::button(int index) const
{
    if (index < 0 || index >= entryCount())
        return nullptr;
    return m_buttons[static_cast<std::size_t>(index)];
}

void CTextToolBar::setButtonCaption(int index, const QString &caption)
{
    if (QToolButton *b = button(index))
        b->defaultAction()->setText(caption);
}
