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
// A file that can only be written in place, whose safety copy found no place: the system's
// reason, the file's folder, why the folder did not take it (one of the two below), the
// temporary folder.
constexpr const char *kNoPlaceForSafetyCopy =
    "%s\nThe file can only be written in place, and no place took the safety copy of its new contents "
    "that must be on the disk first: its folder '%s' %s, and the temporary folder '%s' "
    "(TMPDIR) could not take it. The file was left as it was.";
constexpr const char *kFolderTakesNoNewFile = "takes no new file";
constexpr const char *kFolderHasNoRoom = "has no room for it";
// The safety copy's last name (its path) is taken, so no number is left above it.
constexpr const char *kFolderHoldsLastCopyName = "holds '%s', the last name a safety copy may take";
// The reason where that is so in the copy's last place.
constexpr const char *kLastCopyNameTaken =
    "'%s' is taken, and a safety copy takes no number above it: move the old copies away.";
// Contents for their owner alone (a users file) over another account's file.
constexpr const char *kOwnerOnlyNeedsOwner =
    "The file belongs to another account, and only its owner may make it readable by the owner alone, "
    "as these contents must be. The file was left as it was; Save As can keep them in a file of your own.";
// The last check before the file is replaced or its first byte written in place.
constexpr const char *kChangedWhileSaving =
    "Another program changed the file while it was being saved; it was left as that program wrote it.";
// The hidden file a save writes into no longer was the save's own when it was to take the
// file's name: another account may have put a link of its own in its place.
constexpr const char *kTemporaryReplaced =
    "The temporary file of the save was replaced by another program; the file was left as it was.";

} // namespace msg
