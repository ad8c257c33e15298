#pragma once
// The report settings several windows share: the columns hidden in every report (section
// "Headers": "Count" and "Header0", "Header1", ...) and the export file type (section
// "General": "ExportType").

#include "common/string_arrays.h"

#include <array>
#include <string>
#include <string_view>

class Profile;

// The first "Count" names; entries numbered beyond it are left over from longer lists
// and ignored.
CStringArrayEx readGlobalHiddenColumns(const Profile &profile);
// Writes "Count" and one "Header%d" per name from 0; entries beyond stay in place.
void writeGlobalHiddenColumns(Profile &profile, const CStringArrayEx &names);
// One more entry after those readGlobalHiddenColumns finds, without looking for the same
// name; "Count" becomes the number of entries then found.
void appendGlobalHiddenColumn(Profile &profile, const std::string &name);

// The entries of the export file type boxes, of the export window and of the options.
inline constexpr std::array<const char *, 3> kExportTypeEntries = {"*.XLS (Excel)", "*.CSV (Excel)", "*.TXT (Text)"};
// The first entry that begins with the stored type, ignoring case; -1 when none does.
int exportTypeEntry(std::string_view exportType);
// What an entry stores: its first five characters in lower case ("*.xls").
std::string exportTypeOfEntry(std::string_view entry);
