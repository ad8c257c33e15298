#pragma once
// The report settings several windows share: the columns hidden in every report (section
// "Headers": "Count" and "Header0", "Header1", ...).

#include "common/string_arrays.h"

#include <string>

class Profile;

// The first "Count" names; entries numbered beyond it are left over from longer lists
// and ignored.
CStringArrayEx readGlobalHiddenColumns(const Profile &profile);
// Writes "Count" and one "Header%d" per name from 0; entries beyond stay in place.
void writeGlobalHiddenColumns(Profile &profile, const CStringArrayEx &names);
// One more entry at the end, without looking for the same name.
void appendGlobalHiddenColumn(Profile &profile, const std::string &name);
