/*
 * Holds the helpers the panes share. They turn commands into menu texts, and menu names into
 * ordered lists of commands. They build a pop-up menu whose actions call back into the pane, and
 * map Copy and Paste keys onto the same commands. They make colours and 14-by-14 item images, move
 * the clipboard block under its own MIME type, and set up the selection colours and delegate of a
 * view.
 */
#include "vdt/config/ui/vdf_ui_support.h"

#include "vdt/config/vdf_items.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>

#include <map>

const char *VdfCommandText(VdfCommand command)
{
    switch (command) {
    case VdfCommand::NewMode: return "New Mode";
    case VdfCommand::NewField: return "New Field";
    case VdfCommand::NewEntry: return "New Entry";
    case VdfCommand::Sort: return "Sort";
    case VdfCommand::Copy: return "Copy";
    case VdfCommand::Paste: return "Paste";
    case VdfCommand::Delete: return "Delete";
    case VdfCommand::Edit: return "Edit";
    case VdfCommand::Required: return "Required";
    case VdfCommand::Incremental: return "Incremental";
    case VdfCommand::ClearEveryReading: return "Clear Every Reading";
    case VdfCommand::UploadFile: return "Upload File";
    }
    // Reached only by a value outside the enum.
    return "";
}

std::vector<VdfCommand> VdfMenuCommands(const std::string &menuName)
{
    using C = VdfCommand;
    // The map is built on first use. A name that is not in it gives an empty list, and so an empty
    // menu.
    static const std::map<std::string, std::vector<VdfCommand>> menus = {
        {"Tree Root Popup", {C::NewMode, C::Sort, C::Paste}},
        {"Tree Mode Popup", {C::NewField, C::Sort, C::Copy, C::Delete, C::Paste}},
        {"Tree Field Popup",
         {C::Required, C::Incremental, C::ClearEveryReading, C::NewEntry, C::Sort, C::Edit, C::Copy, C::Delete,
          C::Paste}},
        {"Tree Entry Popup", {C::Copy, C::Edit, C::Delete}},
        {"Tree Empty", {C::UploadFile}},
        {"List Mode Item", {C::Delete, C::Copy}},
        {"List Mode Empty", {C::Sort, C::NewMode, C::Paste}},
        {"List Field Item", {C::Delete, C::Copy, C::Edit}},
        {"List Field Empty", {C::Sort, C::NewField, C::Paste}},
        {"List Entry Item", {C::Delete, C::Copy, C::Edit}},
        {"List Entry Empty", {C::Sort, C::NewEntry, C::Paste}},
    };
    const auto it = menus.find(menuName);
    return it == menus.end() ? std::vector<VdfCommand>{} : it->second;
}

QMenu *BuildVdfMenu(const std::vector<VdfCommand> &commands, QWidget *parent,
                    const std::function<bool(VdfCommand)> &enabled,
                    const std::function<std::optional<bool>(VdfCommand)> &checked,
                    const std::function<void(VdfCommand)> &run)
{
    auto *menu = new QMenu(parent);
    for (VdfCommand command : commands) {
        QAction *action = menu->addAction(QString::fromLatin1(VdfCommandText(command)));
        action->setEnabled(enabled(command));
        // An empty checked function leaves every action without a check box.
        if (const auto mark = checked ? checked(command) : std::nullopt) {
            action->setCheckable(true);
            action->setChecked(*mark);
        }
        // The action's connection has `parent` as its context, so it is dropped when the parent is
        // destroyed. `run` is captured by value, so the lambda still works after this function
        // returns.
        QObject::connect(action, &QAction::triggered, parent, [run, command] { run(command); });
    }
    return menu;
}

bool RunVdfEditKey(QKeyEvent *event, const std::function<void(VdfCommand)> &run)
{
    // Comparing the event with a standard key sequence matches the platform's own keys for Copy
    // and Paste.
    if (event == QKeySequence::Copy)
        run(VdfCommand::Copy);
    else if (event == QKeySequence::Paste)
        run(VdfCommand::Paste);
    else
        return false;
    return true;
}

QColor vdfColor(std::uint32_t rgb)
{
    // Example: 0x4080C0 gives red 64, green 128 and blue 192. Bits above the lowest 24 are
    // ignored.
    return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

QIcon vdfImage(int index)
{
    // Drawn rather than loaded, so nothing has to be installed beside the program.
    static const QColor colours[] = {QColor(96, 96, 96), QColor(255, 0, 0), QColor(0, 0, 255), QColor(64, 128, 128)};
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Indexes outside 0 to 3 fall back to colour 0 and, through the default case, to the dot
    // shape.
    p.setBrush(colours[index >= 0 && index < 4 ? index : 0]);
    switch (index) {
    case 0:
        p.drawRect(1, 4, 12, 9);
        p.drawRect(1, 2, 5, 3);
        break;
    case 1:
        p.drawRoundedRect(2, 2, 10, 10, 2, 2);
        break;
    case 2:
        p.drawRect(2, 4, 10, 6);
        break;
    default:
        p.drawEllipse(4, 4, 6, 6);
        break;
    }
    return QIcon(pixmap);
}

void putVdfClipboard(const std::vector<std::uint8_t> &block)
{
    // An empty block is not written, so whatever the clipboard holds stays there.
    if (block.empty())
        return;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kVdfMimeType),
                  QByteArray(reinterpret_cast<const char *>(block.data()), static_cast<qsizetype>(block.size())));
    // The clipboard takes ownership of the MIME data.
    QApplication::clipboard()->setMimeData(data);
}

std::optional<std::vector<std::uint8_t>> vdfClipboard()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(QString::fromLatin1(kVdfMimeType)))
        return std::nullopt;
    const QByteArray bytes = data->data(QString::fromLatin1(kVdfMimeType));
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool clipboardHoldsVdf()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString::fromLatin1(kVdfMimeType));
}

void useVdfSelectionColours(QAbstractItemView *view)
{
    QPalette palette = view->palette();
    // Both groups are set, so a selection keeps the same colour when the view loses focus.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, vdfColor(kFocusedItemBackground));
    view->setPalette(palette);
    // The delegate is parented to the view, and the view replaces its current delegate with it.
    view->setItemDelegate(new VdfItemDelegate(view));
}

void VdfItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A selected item's text keeps its own foreground colour, or black when the item gives none,
    // instead of the style's highlighted-text colour.
    if (option->state & QStyle::State_Selected) {
        const QColor text = index.data(Qt::ForegroundRole).value<QColor>();
        for (auto group : {QPalette::Active, QPalette::Inactive})
            option->palette.setColor(group, QPalette::HighlightedText, text.isValid() ? text : QColor(Qt::black));
    }
}
