#pragma once
// The rules of the data-field window's edits, apart from its widgets: where a dragged item
// may land, which clipboard items a level takes, the names of new items, and the moves
// and pastes themselves.

#include "readings/vdf_file.h"
#include "vdt/config/vdf_clipboard.h"

#include <string>
#include <vector>

class CVDFDoc;
class Prompter;

// Dropping an item of one level onto an item of another.
struct DropRule {
    bool allowed = false;
    const char *message = nullptr;   // why not, when refused
    bool asFirstChild = false;       // allowed: the first child of the target, else after it
};
DropRule CheckDrop(VdfLevel dragged, VdfLevel target);

// The first half of a move: a copy of the dragged field (with its entries) or entry goes
// where CheckDrop puts it. Returns the copy; null, with nothing changed, when the move is
// not allowed. The window then drops the dragged item, which deletes the dragged record.
VDF_RECORD *PlaceCopy(CVDFDoc &document, VDF_RECORD *dragged, VDF_RECORD *target);
// The whole move: PlaceCopy, then the dragged record goes.
VDF_RECORD *MoveRecord(CVDFDoc &document, VDF_RECORD *dragged, VDF_RECORD *target);

// Pasting a clipboard type into a parent of a level.
struct PasteRule {
    bool paste = false;
    const char *message = nullptr;   // shown when refused; null: nothing happens
};
PasteRule CheckPaste(std::uint8_t clipType, VdfLevel parent);

// Adds the clipboard's items to the parent (null: the document's root) as far as the
// rule allows, skipping, with a message each, an item whose name a child already bears.
// Returns the records added, in order.
std::vector<VDF_RECORD *> PasteItems(CVDFDoc &document, VDF_RECORD *parent, VdfClipboard &clip, Prompter &prompter);

// "New Field", or, while a sibling bears it, "New Field (2)", "New Field (3)" ...
std::string NewItemName(const std::string &base, const std::vector<std::string> &siblings);
// The children's texts of a parent (null: the root's modes).
std::vector<std::string> ChildTexts(const CVDFDoc &document, const VDF_RECORD *parent);
// A new field or entry appended to the parent under NewItemName; null for another parent.
VDF_RECORD *AddNewChild(CVDFDoc &document, VDF_RECORD *parent);

// A mode holds at most this many fields: New Field stops there.
inline constexpr int kMaxFieldsPerMode = 20;
