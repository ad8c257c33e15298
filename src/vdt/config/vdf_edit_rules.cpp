/*
 * Applies the data-field window's editing rules to a CVDFDoc without touching any widget.
 * CheckDrop and CheckPaste decide from levels alone, as pure tables; PlaceCopy, MoveRecord,
 * PasteItems and AddNewChild consult them and then change the document, either through its insert
 * and delete methods or by appending to a parent's list and setting the modified flag themselves.
 * Sibling names are kept distinct here: pasting refuses a name already taken, and new items get
 * numbered names.
 */
#include "vdt/config/vdf_edit_rules.h"

#include "common/prompter.h"
#include "common/text.h"
#include "vdt/config/messages.h"
#include "vdt/config/vdf_doc.h"

#include <algorithm>

namespace {

bool contains(const std::vector<std::string> &names, const std::string &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

DropRule CheckDrop(VdfLevel dragged, VdfLevel target)
{
    // The root takes no drop; modes take none from anywhere; a field lands on a mode as its first
    // child or on a field after it, and an entry lands on a field as its first child or on an
    // entry after it.
    if (target == VdfLevel::Root)
        return {false, msg::kRootNotDropTarget};
    if (dragged == VdfLevel::Mode) {
        if (target == VdfLevel::Mode)
            return {false, msg::kModesReordered};
        return {false, target == VdfLevel::Field ? msg::kModesToFields : msg::kModesToEntries};
    }
    if (dragged == VdfLevel::Field) {
        if (target == VdfLevel::Entry)
            return {false, msg::kFieldsToEntries};
        return {true, nullptr, target == VdfLevel::Mode};
    }
    if (dragged == VdfLevel::Entry) {
        if (target == VdfLevel::Mode)
            return {false, msg::kEntriesToModes};
        return {true, nullptr, target == VdfLevel::Field};
    }
    // Any other dragged level, such as the root, is refused without a message.
    return {};
}

VDF_RECORD *PlaceCopy(CVDFDoc &document, VDF_RECORD *dragged, VDF_RECORD *target)
{
    // Both records must belong to this document, so a pointer from another window's document or a
    // stale one changes nothing.
    if (!dragged || !target || document.IndexOf(dragged) < 0 || document.IndexOf(target) < 0)
        return nullptr;
    const DropRule rule = CheckDrop(dragged->level(), target->level());
    if (!rule.allowed)
        return nullptr;
    std::unique_ptr<VDF_RECORD> copy;
    if (dragged->level() == VdfLevel::Field) {
        copy = static_cast<VDF_FIELD *>(dragged)->clone(true);
    } else {
        auto entry = std::make_unique<VDF_ENTRY>();
        // An entry copy carries only the text.
        entry->text = static_cast<VDF_ENTRY *>(dragged)->text;
        copy = std::move(entry);
    }
    // The address is taken before ownership passes to the document; it stays valid because the
    // list holds the record by pointer. If the insert fails, the copy is destroyed and null is
    // returned.
    VDF_RECORD *placed = copy.get();
    const int inserted = rule.asFirstChild ? document.InsertFirstChild(target, std::move(copy))
                                           : document.InsertAfter(target, std::move(copy));
    return inserted ? placed : nullptr;
}

VDF_RECORD *MoveRecord(CVDFDoc &document, VDF_RECORD *dragged, VDF_RECORD *target)
{
    // The copy is placed before the original is deleted, and DeleteItem removes by address, so
    // only the original goes. Dropping a field on itself places its copy just after it and then
    // deletes the original, which leaves the order unchanged.
    VDF_RECORD *placed = PlaceCopy(document, dragged, target);
    if (placed)
        document.DeleteItem(dragged);
    return placed;
}

PasteRule CheckPaste(std::uint8_t clipType, VdfLevel parent)
{
    // An entry has no children, so nothing is pasted into it and no message is shown; neither is
    // one shown for an unknown clipboard type.
    if (parent == VdfLevel::Entry)
        return {};
    switch (clipType) {
    case kVdfClipModes:
        if (parent == VdfLevel::Root)
            return {true};
        return {false, parent == VdfLevel::Mode ? msg::kRequiresFieldLevel : msg::kRequiresEntryLevel};
    case kVdfClipFields:
        if (parent == VdfLevel::Mode)
            return {true};
        return {false, parent == VdfLevel::Root ? msg::kLevelRequiresMode : msg::kLevelRequiresEntry};
    case kVdfClipEntries:
        if (parent == VdfLevel::Field)
            return {true};
        return {false, parent == VdfLevel::Root ? msg::kLevelRequiresMode : msg::kLevelRequiresField};
    default:
        return {};
    }
}

std::vector<std::string> ChildTexts(const CVDFDoc &document, const VDF_RECORD *parent)
{
    std::vector<std::string> texts;
    if (!parent) {
        for (const auto &mode : document.modes())
            texts.push_back(mode->name);
    } else if (parent->level() == VdfLevel::Mode) {
        for (const auto &field : static_cast<const VDF_MODE *>(parent)->fields)
            texts.push_back(field->name);
    } else if (parent->level() == VdfLevel::Field) {
        for (const auto &entry : static_cast<const VDF_FIELD *>(parent)->entries)
            texts.push_back(entry->text);
    }
    return texts;
}

std::vector<VDF_RECORD *> PasteItems(CVDFDoc &document, VDF_RECORD *parent, VdfClipboard &clip, Prompter &prompter)
{
    std::vector<VDF_RECORD *> added;
    const VdfLevel level = parent ? parent->level() : VdfLevel::Root;
    const PasteRule rule = CheckPaste(clip.type, level);
    if (!rule.paste) {
        if (rule.message)
            prompter.show(PromptIcon::None, rule.message);
        return added;
    }
    // The siblings are read again for each item, so an item pasted earlier in this call counts: a
    // clipboard holding two entries "A" pastes the first and refuses the second with a message.
    auto refuseTaken = [&](const std::string &name) {
        if (!contains(ChildTexts(document, parent), name))
            return false;
        prompter.show(PromptIcon::None, formatText(msg::kItemAlreadyExists, name.c_str()));
        return true;
    };
    if (clip.type == kVdfClipModes) {
        // Modes are not moved out of the clipboard; AddMode copies only the name and the two
        // words, so a pasted mode has no fields.
        for (const auto &mode : clip.modes)
            if (!refuseTaken(mode->name))
                added.push_back(document.AddMode(mode->name, mode->modeWord, mode->spareWord));
    } else if (clip.type == kVdfClipFields) {
        // CheckPaste allows fields only under a mode, so parent is a non-null mode here.
        auto &fields = static_cast<VDF_MODE *>(parent)->fields;
        for (auto &field : clip.fields)
            if (field && !refuseTaken(field->name)) {
                fields.push_back(std::move(field));
                added.push_back(fields.back().get());
                document.SetModifiedFlag();
            }
    } else {
        auto &entries = static_cast<VDF_FIELD *>(parent)->entries;
        for (auto &entry : clip.entries)
            if (entry && !refuseTaken(entry->text)) {
                entries.push_back(std::move(entry));
                added.push_back(entries.back().get());
                document.SetModifiedFlag();
            }
    }
    return added;
}

std::string NewItemName(const std::string &base, const std::vector<std::string> &siblings)
{
    std::string name = base;
    // With siblings "New Field" and "New Field (2)", the base is taken, then n = 2 is taken, and n
    // = 3 gives the result.
    for (int n = 2; contains(siblings, name); ++n)
        name = formatText(msg::kNewNumbered, base.c_str(), n);
    return name;
}

VDF_RECORD *AddNewChild(CVDFDoc &document, VDF_RECORD *parent)
{
    if (!parent || document.IndexOf(parent) < 0)
        return nullptr;
    // The sibling names are read before the new child is added, so the new name differs from every
    // existing child.
    const auto siblings = ChildTexts(document, parent);
    if (parent->level() == VdfLevel::Mode) {
        auto field = std::make_unique<VDF_FIELD>();
        field->name = NewItemName(msg::kNewField, siblings);
        auto &fields = static_cast<VDF_MODE *>(parent)->fields;
        // New children are appended at the end, unlike a drop, which places a record first or
        // after its target.
        fields.push_back(std::move(field));
        document.SetModifiedFlag();
        return fields.back().get();
    }
    if (parent->level() == VdfLevel::Field) {
        auto entry = std::make_unique<VDF_ENTRY>();
        entry->text = NewItemName(msg::kNewEntry, siblings);
        auto &entries = static_cast<VDF_FIELD *>(parent)->entries;
        entries.push_back(std::move(entry));
        document.SetModifiedFlag();
        return entries.back().get();
    }
    return nullptr;
}
