/*
 * Builds the main tool bar from a fixed table of entries. SetButtonCaptions walks the table once
 * and turns each entry into a tool button around an action the caller supplies, or into a narrow
 * blank gap for the separator. m_buttons keeps one slot per entry, null for the gap, so an index
 * into the bar matches an index into the table. button and setButtonCaption look entries up by
 * that index.
 */
#include "vdt/shell/ui/text_tool_bar.h"

#include "common/ui/tool_icons.h"
#include "vdt/framework/command_ids.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QWidget>

namespace {
constexpr int kMinButtonWidth = 50;
constexpr int kMaxButtonWidth = 150;
constexpr int kSeparatorWidth = 4;

// One bar entry: an id of 0 marks a separator, whose style, caption and image are unused. image
// names the icon that toolIcon loads.
struct ButtonEntry {
    int id; // 0: separator
    CTextToolBar::ButtonStyle style;
    const char *caption;
    const char *image;
};

using S = CTextToolBar::ButtonStyle;
// The table order is the bar's order and gives the index that button() takes. The one separator
// sits at index 4, after Preview.
constexpr ButtonEntry kButtons[] = {
    {cmd::ID_FILE_OPEN, S::Button, "Open", "open"},
    {cmd::ID_FILE_SAVE, S::Button, "Save", "save"},
    {cmd::ID_FILE_PRINT, S::Button, "Print", "print"},
    {cmd::ID_FILE_PRINT_PREVIEW, S::Button, "Preview", "preview"},
    {0, S::Button, nullptr, nullptr},
    {cmd::ID_TOOLS_CONFIGURE_USER_MODES, S::Button, "Poly", "poly"},
    {cmd::ID_TOOLS_DOWNLOAD, S::DropDownArrow, "Download", "download"},
    {cmd::ID_TOOLS_LOW_ENERGY, S::WholeDropDown, "Energy", "energy"},
    {cmd::ID_TOOLS_BEST_FIT, S::Button, "Auto Scale", "autoscale"},
    {cmd::ID_TOOLS_TOGGLE_GRID, S::Check, "Grid", "grid"},
    {cmd::ID_PEN_COLOR, S::DropDownArrow, "Pen Color", "pencolor"},
    {cmd::ID_SPECTRA_CHOICE, S::WholeDropDown, "Spectra 1", "spectra"},
    {cmd::ID_ZOOM_FIT, S::Button, "Fit", "fit"},
    {cmd::ID_ZOOM_IN, S::Button, "Zoom In", "zoomin"},
    {cmd::ID_ZOOM_OUT, S::Button, "Zoom Out", "zoomout"},
    {cmd::ID_TOOLS_UPLOAD, S::Button, "Upload", "upload"},
    {cmd::ID_VIEW_PROPERTIES, S::Button, "Properties", "properties"},
    {cmd::ID_APP_ABOUT, S::Button, "About", "about"},
};
} // namespace

CTextToolBar::CTextToolBar(QWidget *parent) : QToolBar(QStringLiteral("Standard"), parent)
{
    setObjectName(QStringLiteral("MainToolBar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(kToolIconSize, kToolIconSize));
}

void CTextToolBar::SetButtonCaptions(const std::function<QAction *(int, const QString &)> &actionFor,
                                     const std::function<QMenu *(int)> &dropDownFor)
{
    for (const auto &entry : kButtons) {
        if (entry.id == 0) {
            auto *gap = new QWidget(this);
            gap->setFixedWidth(kSeparatorWidth);
            addWidget(gap);
            // The null slot keeps later indices in step with the table, so Poly stays at index 5.
            m_buttons.push_back(nullptr);
            continue;
        }
        QAction *action = actionFor(entry.id, QString::fromLatin1(entry.caption));
        // Check entries (Grid) make the action checkable, so each click toggles it and the button
        // shows whether it is on.
        if (entry.style == ButtonStyle::Check)
            action->setCheckable(true);
        action->setIcon(toolIcon(QString::fromLatin1(entry.image)));
        auto *button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(iconSize());
        button->setAutoRaise(true);
        // A click leaves the keyboard where it was: a button that kept the focus would
        // keep its focus frame and look pressed.
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumWidth(kMinButtonWidth);
        button->setMaximumWidth(kMaxButtonWidth);
        // DropDownArrow gives a split button whose face runs the command and whose arrow opens the
        // menu. WholeDropDown opens the menu from anywhere on the button.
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
    // Out-of-range indices give null, and so does every index before SetButtonCaptions has run.
    // The separator's slot gives null too.
    if (index < 0 || index >= entryCount())
        return nullptr;
    return m_buttons[static_cast<std::size_t>(index)];
}

void CTextToolBar::setButtonCaption(int index, const QString &caption)
{
    // The text goes on the button's action, so every widget showing that action takes the new
    // caption. A separator or out-of-range index changes nothing.
    if (QToolButton *b = button(index))
        b->defaultAction()->setText(caption);
}
