/*
 * Edits the current library's alloys through CVDTlAlloyLibrary's working records and clipboard
 * fields. A new or pasted alloy is first placed in the working record of the current kind, then
 * named and appended. Copy fills either the working record (one alloy) or the clipboard list
 * (several) and keeps the source header, which paste uses to remap element values into the
 * target's element list. Each function acts on the library that is current, and its kind, super
 * alloy or not, picks which fields are used.
 */
#include "vdtl/alloy_editing.h"

#include "vdtl/alloy_library.h"
#include "vdtl/alloy_names.h"

#include <algorithm>

namespace {
// Names the working record of the current kind uniquely and appends it.
int appendWorking(CVDTlAlloyLibrary &library, const std::string &name)
{
    // The working record is renamed in place before the add, so it keeps the unique name
    // afterwards. The result is the new index, or -1 when the library refuses the add.
    const std::string unique = UniqueAlloyName(library, name);
    if (library.IsSuperAlloy()) {
        setFixedFieldText(library.m_workSuperAlloy.name, unique);
        return library.AddSuperAlloy(library.m_workSuperAlloy);
    }
    setFixedFieldText(library.m_workAlloy.name, unique);
    return library.AddAlloy(library.m_workAlloy);
}
} // namespace

int AddNewAlloy(CVDTlAlloyLibrary &library)
{
    if (!library.Current())
        return -1;
    // Only the element values are cleared here, and the name is set below. Any other field keeps
    // what the working record last held.
    if (library.IsSuperAlloy())
        library.m_workSuperAlloy.values.fill(0.0f);
    else
        library.m_workAlloy.elements.fill(ELEMENT_RANGE{});
    const char *name = library.IsSuperAlloy() ? "New Super Alloy" : "New Alloy";
    // An empty library takes the name as it is.
    if (library.GetAlloyCount() == 0) {
        if (library.IsSuperAlloy()) {
            setFixedFieldText(library.m_workSuperAlloy.name, name);
            return library.AddSuperAlloy(library.m_workSuperAlloy);
        }
        setFixedFieldText(library.m_workAlloy.name, name);
        return library.AddAlloy(library.m_workAlloy);
    }
    return appendWorking(library, name);
}

void CopyAlloys(CVDTlAlloyLibrary &library, const std::vector<int> &indexes)
{
    if (!library.Current() || indexes.empty())
        return;
    // The source header is kept so a paste into a library with another element list can remap the
    // values.
    library.m_copiedHeader = library.GetCurrentHeader();
    const bool super = library.IsSuperAlloy();
    // The list of the current kind is cleared even for a single copy, so paste then falls back to
    // the working record.
    if (super)
        library.m_clipSuperAlloys.clear();
    else
        library.m_clipAlloys.clear();
    if (indexes.size() >= 2) {
        for (int index : indexes) {
            // Out-of-range indexes are skipped silently. A single index is not checked here, and
            // GetAlloy then returns an empty record.
            if (index < 0 || index >= library.GetAlloyCount())
                continue;
            if (super)
                library.m_clipSuperAlloys.push_back(library.GetSuperAlloy(index));
            else
                library.m_clipAlloys.push_back(library.GetAlloy(index));
        }
    } else if (super) {
        library.m_workSuperAlloy = library.GetSuperAlloy(indexes.front());
    } else {
        library.m_workAlloy = library.GetAlloy(indexes.front());
    }
    library.m_bCopied = true;
}

std::vector<int> PasteAlloys(CVDTlAlloyLibrary &library)
{
    std::vector<int> added;
    if (!library.Current())
        return added;
    const LIBRARY_HEADER target = library.GetCurrentHeader();
    const bool super = library.IsSuperAlloy();
    const std::size_t n = super ? library.m_clipSuperAlloys.size() : library.m_clipAlloys.size();
    // Runs at least once: with an empty list, the working record itself is remapped and pasted.
    for (std::size_t i = 0; i < std::max<std::size_t>(n, 1); ++i) {
        std::string name;
        if (super) {
            if (n > 0)
                library.m_workSuperAlloy = library.m_clipSuperAlloys[i];
            library.m_workSuperAlloy = RemapElements(library.m_workSuperAlloy, library.m_copiedHeader, target);
            name = fixedFieldText(library.m_workSuperAlloy.name);
        } else {
            if (n > 0)
                library.m_workAlloy = library.m_clipAlloys[i];
            library.m_workAlloy = RemapElements(library.m_workAlloy, library.m_copiedHeader, target);
            name = fixedFieldText(library.m_workAlloy.name);
        }
        const int index = appendWorking(library, name);
        // Failed appends are left out, so the result can be shorter than the clipboard.
        if (index >= 0)
            added.push_back(index);
    }
    return added;
}

bool DeleteAlloys(CVDTlAlloyLibrary &library, std::vector<int> indexes)
{
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    if (indexes.empty() || indexes.front() < 0 || indexes.back() >= library.GetAlloyCount())
        return false;
    // Deleting from the highest index keeps the lower ones valid: {2, 0, 2} becomes {0, 2},
    // deleting 2 and then 0.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        library.DeleteAlloy(*it);
    return true;
}
