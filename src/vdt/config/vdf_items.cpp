/*
 * Builds the view-side item objects for the data-field tree and list from document records: Create
 * picks the subclass by the record's level, and each item refers to its record by reference, or to
 * the whole document for the root. Sorting reorders the document's own owning lists in place, so
 * the new order is what a later save writes. An item must not outlive its record; deleting or
 * moving a record destroys the object that the item refers to.
 */
#include "vdt/config/vdf_items.h"

#include "common/text.h"
#include "vdt/config/vdf_doc.h"

#include <algorithm>

namespace {

// Case-insensitive "a before b", ASCII letters folded.
bool nameBefore(const std::string &a, const std::string &b)
{
    return toUpperAscii(a) < toUpperAscii(b);
}

// A stable sort: equal names keep their order, as the exchange of neighbours whose later
// name is strictly smaller always did.
template <typename List, typename Name>
void sortByName(List &list, Name name)
{
    // The elements are owning pointers, so each is dereferenced and the given accessor returns the
    // name by reference: "apple" sorts before "Banana" because "APPLE" < "BANANA".
    std::stable_sort(list.begin(), list.end(),
                     [&](const auto &a, const auto &b) { return nameBefore(name(*a), name(*b)); });
}

} // namespace

std::string VdfRecordText(const VDF_RECORD &record)
{
    switch (record.level()) {
    case VdfLevel::Mode:
        return static_cast<const VDF_MODE &>(record).name;
    case VdfLevel::Field:
        return static_cast<const VDF_FIELD &>(record).name;
    case VdfLevel::Entry:
        return static_cast<const VDF_ENTRY &>(record).text;
    default:
        // The root and any other level have no text of their own.
        return {};
    }
}

std::unique_ptr<CVDFItem> CVDFItem::Create(CVDFDoc &document, VDF_RECORD *record)
{
    if (!record)
        return std::make_unique<CVDFRootItem>(document);
    switch (record->level()) {
    case VdfLevel::Mode:
        return std::make_unique<CVDFModeItem>(static_cast<VDF_MODE &>(*record));
    case VdfLevel::Field:
        return std::make_unique<CVDFFieldItem>(static_cast<VDF_FIELD &>(*record));
    case VdfLevel::Entry:
        return std::make_unique<CVDFEntryItem>(static_cast<VDF_ENTRY &>(*record));
    default:
        // A record of an unknown level gets a root item, just as a null record does.
        return std::make_unique<CVDFRootItem>(document);
    }
}

// The title is copied once here; later title changes reach the item only through SetText.
CVDFRootItem::CVDFRootItem(CVDFDoc &document) : m_document(document), m_strText(document.GetTitleText()) {}

void CVDFRootItem::SortChildren()
{
    // Sorts the document's mode list itself, not a copy.
    sortByName(m_document.modes(), [](const VDF_MODE &m) -> const std::string & { return m.name; });
}

std::string CVDFRootItem::GetListMenu(bool onRow) const
{
    return onRow ? "List Mode Item" : "List Mode Empty";
}

std::string CVDFRootItem::GetTreeMenu(bool onItem) const
{
    return onItem ? "Tree Root Popup" : "Tree Empty";
}

void CVDFModeItem::SortChildren()
{
    sortByName(m_mode.fields, [](const VDF_FIELD &f) -> const std::string & { return f.name; });
}

std::string CVDFModeItem::GetListMenu(bool onRow) const
{
    return onRow ? "List Field Item" : "List Field Empty";
}

std::string CVDFModeItem::GetTreeMenu(bool onItem) const
{
    return onItem ? "Tree Mode Popup" : "Tree Empty";
}

void CVDFFieldItem::SortChildren()
{
    sortByName(m_field.entries, [](const VDF_ENTRY &e) -> const std::string & { return e.text; });
}

std::string CVDFFieldItem::GetListMenu(bool onRow) const
{
    return onRow ? "List Entry Item" : "List Entry Empty";
}

std::string CVDFFieldItem::GetTreeMenu(bool) const
{
    // A field shows its pop-up whether or not the click hit the item.
    return "Tree Field Popup";
}

std::string CVDFEntryItem::GetTreeMenu(bool onItem) const
{
    return onItem ? "Tree Entry Popup" : "Tree Empty";
}
