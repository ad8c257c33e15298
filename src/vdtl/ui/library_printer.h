#pragma once
// Prints the current library as a grid: one row per alloy, a Min and a Max column per
// element, and a Reserved and a Sources column, cut into pages as the page layout says.

class QString;

class CVDTlAlloyLibrary;
class Prompter;
class QPrinter;

// Whether the current library has something to print; says why not (no library loaded,
// no alloys). The print and preview dialogs open only when it has.
bool libraryHasPages(const CVDTlAlloyLibrary &library, Prompter &prompter);
// The same, and that the printer's page holds at least one row and one element column
// (says so when not). The preview opens only when it does: a preview that paints nothing
// would show the pages previewed before.
bool libraryPrintable(QPrinter &printer, const CVDTlAlloyLibrary &library, Prompter &prompter);
// Prints every page; false when nothing could be printed (no library, a page too small)
// or the printout failed (a printout into a file says why, and an earlier file stays).
// title is the library's path as the page's heading shows it.
bool printLibrary(QPrinter &printer, const CVDTlAlloyLibrary &library, const QString &title, Prompter &prompter);
