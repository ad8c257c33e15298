#pragma once
// The alloy page's commands that change alloys of the current library: new alloys, copy,
// paste (with names made unique and element values remapped) and delete. Alloys are named
// by their record index, never looked up by name.

#include <vector>

class CVDTlAlloyLibrary;

// Appends "New Alloy" (or "New Super Alloy") with a unique name and all element values 0;
// the index of the new alloy, -1 on failure.
int AddNewAlloy(CVDTlAlloyLibrary &library);
// Copies the alloys (in the order given) into the clipboard of the current kind: one alloy
// into the working record, two or more into the clipboard list.
void CopyAlloys(CVDTlAlloyLibrary &library, const std::vector<int> &indexes);
// Appends the clipboard of the current kind; the indexes of the alloys appended.
std::vector<int> PasteAlloys(CVDTlAlloyLibrary &library);
// Deletes exactly these alloys, whatever their order; false when an index is out of range
// (nothing is deleted then).
bool DeleteAlloys(CVDTlAlloyLibrary &library, std::vector<int> indexes);
