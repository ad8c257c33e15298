#pragma once
// Prints the current library as a grid: one row per alloy, a Min and a Max column per
// element, and a Reserved and a Sources column, cut into pages as the page layout says.

#include <string>

class CVDTlAlloyLibrary;
class Prompter;
class QPrinter;

// Whether the current library has something to print; says why not (no library loaded,
// no alloys). The print and preview dialogs open only when it has.
bool libraryHasPages(const CVDTlAlloyLibrary &library, Prompter &prompter);
// Prints every page; false when nothing could be printed (no library, a page too small).
bool printLibrary(QPrinter &printer, const CVDTlAlloyLibrary &library, const std::string &title, Prompter &prompter);
