#pragma once
// The two text forms of a library: source text that declares it as an initialised array
// of ALLOY_STRUCT records, and comma-separated values for a spreadsheet. Both are plain
// ASCII with CR LF line ends.

#include <string>

struct AlloyLibraryEntry;
class Prompter;

std::string formatSourceText(const AlloyLibraryEntry &library);
std::string formatCsvText(const AlloyLibraryEntry &library);

// Writes text to path through a temporary file and shows the outcome: "... file created
// successfully" only once the file is complete and in place.
bool writeLibraryExport(const std::string &path, const std::string &text, Prompter &prompter);
