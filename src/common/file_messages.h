#pragma once
// What every document says of its file before writing over it, in every program.

namespace msg {

constexpr const char *kWriteOverChangedFile =
    "The file '%s' was changed by another program since it was opened.\nSave your changes over it anyway?";
constexpr const char *kWriteOverGoneFile =
    "The file is no longer at '%s' (deleted or moved by another program).\nSave your changes there anyway?";
constexpr const char *kFileNoLongerThere = "The file is no longer at '%s' (deleted or moved by another program).";

// --- printouts into a file ---
// A printout that could not take its file's name: the file and the system's reason.
constexpr const char *kPrintoutNotWritten = "The printout '%s' couldn't be written.\n%s";
// Its reason when the system gives none.
constexpr const char *kPrintoutCutShort = "The printout stopped before its end.";

// --- saves ---
// A rewrite in place that failed after its first byte: the system's reason, then where the
// whole new contents are.
constexpr const char *kNewContentsKeptIn = "%s\nThe file may be incomplete; its new contents are kept whole in '%s'.";

} // namespace msg
