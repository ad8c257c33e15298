#pragma once
// The texts every part of VDT shares, as the system has always worded them.

namespace msg {

// --- the program ---
constexpr const char *kProgramTitle = "VORNA Data Transfer";

// --- document windows (the framework's own texts) ---
// A file that cannot be read (the system's text follows).
constexpr const char *kFileCouldNotBeOpened = "The file could not be opened.\n%s";
// The question when a window with unsaved changes closes.
constexpr const char *kSaveChangesTo = "Save changes to %s?";
// The file dialog asked about the name typed; the name with an extension added is another file.
constexpr const char *kReplaceExisting = "%s already exists.\nDo you want to replace it?";
// Save As onto a file that another window shows: two windows of one file would each save
// over the other.
constexpr const char *kOpenInAnotherWindow = "%s is open in another window; close it first.";
// A rewrite that could not put its result in place (the system's text follows).
constexpr const char *kFileNotWritten = "The file could not be written.\n%s";

} // namespace msg
