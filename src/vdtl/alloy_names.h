#pragma once
// How new and pasted alloys are named and how their element values follow their symbols
// into a library with another element list.

#include "vdtl/library_records.h"

#include <string>

class CVDTlAlloyLibrary;

// name when no alloy of the current library has it; else the name with its "_NN" suffix
// added or counted up (Steel gives Steel_01, _08 gives _09, _09 gives _10, _99 gives _10).
// The result always fits the 19 characters of a record's name.
std::string MakeUniqueName(const CVDTlAlloyLibrary &library, const std::string &name);
// MakeUniqueName repeated, at most once per alloy of the library, until it settles.
std::string UniqueAlloyName(const CVDTlAlloyLibrary &library, const std::string &name);

// Each slot of the target list takes the values the record held under the same symbol
// (compared exactly) in the source list, or zero when the source list lacks it.
ALLOY_RECORD RemapElements(const ALLOY_RECORD &record, const LIBRARY_HEADER &from, const LIBRARY_HEADER &to);
SUPER_ALLOY_RECORD RemapElements(const SUPER_ALLOY_RECORD &record, const LIBRARY_HEADER &from,
                                 const LIBRARY_HEADER &to);
