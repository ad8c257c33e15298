#pragma once
// What the three panes of a data-field window share: the hints they pass each other, the
// item images, the pop-up menus by name, the "CF_VDF" clipboard as a private MIME type,
// and the drawing of item texts in their colours.

#include "readings/vdf_file.h"

#include <QIcon>
#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CVDFItem;
class QAbstractItemView;
class QKeyEvent;
class QMenu;
class QWidget;

// The hints of the document's update of all views, always with the item concerned.
inline constexpr int kHintSelection = 100;
inline constexpr int kHintTextChanged = 2000;
inline constexpr int kHintFlagFromMenu = 6001;
inline constexpr int kHintRequiredBox = 7000;
inline constexpr int kHintDeleted = 7001;

// The commands of the panes' pop-up menus.
enum class VdfCommand {
    NewMode,
    NewField,
    NewEntry,
    Sort,
    Copy,
    Paste,
    Delete,
    Edit,
    Required,
    Incremental,
    ClearEveryReading,
    UploadFile,
};
const char *VdfCommandText(VdfCommand command);
// The commands of a pop-up menu ("Tree Field Popup", "List Mode Empty", ...), in order.
std::vector<VdfCommand> VdfMenuCommands(const std::string &menuName);

// A colour given as 0xRRGGBB.
QColor vdfColor(std::uint32_t rgb);

// A pop-up menu of the commands in order: each enabled as `enabled` says, with a check
// mark where `checked` gives one, and running `run` when chosen.
QMenu *BuildVdfMenu(const std::vector<VdfCommand> &commands, QWidget *parent,
                    const std::function<bool(VdfCommand)> &enabled,
                    const std::function<std::optional<bool>(VdfCommand)> &checked,
                    const std::function<void(VdfCommand)> &run);
// Copy and Paste typed in a pane run its own commands; true when the key was one of them.
bool RunVdfEditKey(QKeyEvent *event, const std::function<void(VdfCommand)> &run);

// Images 0 to 3: root, mode, field, entry (14 x 14).
QIcon vdfImage(int index);

// The clipboard's "CF_VDF" block, held as a MIME type of its own.
inline constexpr const char *kVdfMimeType = "application/x-vorna-cf-vdf";
void putVdfClipboard(const std::vector<std::uint8_t> &block);
std::optional<std::vector<std::uint8_t>> vdfClipboard();
bool clipboardHoldsVdf();

// Draws an item's text in its own colour also when selected.
class VdfItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The selected item on the window's cyan, its text in its own colour.
void useVdfSelectionColours(QAbstractItemView *view);
