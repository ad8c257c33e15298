/*
 * Holds, in namespace msg, the fixed texts that the data-field and users windows and their dialogs
 * show, grouped by topic. Several are printf-style templates whose %d and %s placeholders the
 * caller must fill in order with values of the matching type. The texts stand exactly as written
 * here, so editing one changes what the window shows.
 */
#pragma once
// Every text the data-field and users windows show, as the system has always worded them
// (misspellings included). One block per topic.

#include "vdt/framework/messages.h"

namespace msg {

// --- data-field files ---
constexpr const char *kNotValidVdfFile = "Not a valid vdf file";
constexpr const char *kInvalidVbcFile = "Invalid VBC file";
// Takes two ints in order: the longest allowed name length, then the length of the name given. The
// embedded newline puts them on separate lines.
constexpr const char *kFileNameTooLong =
    "The file name length can not be greater than %d bytes.\nCurrent Length = %d";
constexpr const char *kVdfFilesFilter = "VORNA Data Fields (*.vdf)";
constexpr const char *kUntitled = "Untitled";

// --- data-field window ---
constexpr const char *kRootNotDropTarget = "The root node cannot be a drop target. Operation terminated.";
constexpr const char *kFieldsToEntries = "Fields cannot be converted to entries. Operation terminated.";
constexpr const char *kModesToFields = "Modes cannot be converted to fields. Operation terminated.";
constexpr const char *kModesToEntries = "Modes cannot be converted to entries. Operation terminated.";
constexpr const char *kEntriesToModes = "Entries cannot be converted to Modes. Operation terminated.";
constexpr const char *kModesReordered = "Modes cannot be reordered. Operation terminated.";
// Takes the item's text as its one %s argument.
constexpr const char *kItemAlreadyExists = "The item '%s' already exists";
// Asks about one named item; kDeleteSelection is the wording for the selection, and
// kDeleteConfirmation is the caption text for these questions.
constexpr const char *kDeleteItem = "Do you want to delete '%s'?";
constexpr const char *kDeleteSelection = "Do you want to delete the selection'?";
constexpr const char *kDeleteConfirmation = "Delete Confirmation";
constexpr const char *kRequiresFieldLevel = "Requires 'Field' level item(s)";
constexpr const char *kRequiresEntryLevel = "Requires 'Entry' level item(s)";
constexpr const char *kLevelRequiresMode = "This level requires 'Mode' level item(s)";
constexpr const char *kLevelRequiresField = "This level requires 'Field' level item(s)";
constexpr const char *kLevelRequiresEntry = "This level requires 'Entry' level item(s)";
// Data on the clipboard that claims more than it holds; the system had no text for it.
constexpr const char *kClipboardDamaged =
    "The data-field items on the clipboard are incomplete.\nNothing was pasted.";
constexpr const char *kNewField = "New Field";
constexpr const char *kNewEntry = "New Entry";
// Builds a numbered name from a base text and a count; for example, kNewField with 2 gives "New
// Field (2)".
constexpr const char *kNewNumbered = "%s (%d)";

// --- users files ---
constexpr const char *kNotAValidVduFile = "Not a valid vdu file";
// A users file that ends before its last user (the check at opening words it so).
constexpr const char *kUsersFileDamaged = "The file is corrupt or invalid";
constexpr const char *kVduFilesFilter = "VORNA Data Users (*.vdu)";

// --- users view and "User Configuration" ---
constexpr const char *kUserLimitReached =
    "New user can not be added.\r\n\r\nMaximum users limit = %d has reached.  ";
// Each of these templates takes one int, the limit in characters. The \r\n pairs leave a blank
// line between the problem and what to do.
constexpr const char *kUserNameTooShort =
    "Username must be at least %d characters long.\r\n\r\nPlease enter user name again";
constexpr const char *kUserNameTooLong =
    "The username can not exceed %d characters.\r\n\r\nPlease enter user name again";
constexpr const char *kUserNameExists = "This username already exists!\r\n\r\nPlease try another username";
// Takes the minimum password length as its one int.
constexpr const char *kPasswordTooShort = "A minimum of %d characters is required in password";
constexpr const char *kPasswordTooLong =
    "A maximum limit of password is %d characters\r\n\r\nPlease enter the password again";
constexpr const char *kPasswordNotNumeric = "The password must be all numeric.\r\n\r\nPlease enter password again";
constexpr const char *kPasswordDidNotMatch = "The password did not match";
constexpr const char *kPasswordInUse = "This password is already in use!\r\n\r\nPlease choose another password";
constexpr const char *kUserConfigCaption = "User Configuration";
// These two notes have their limits written into the text rather than filled from a value, so a
// changed limit must be edited here by hand.
constexpr const char *kNoteNumeric = "The password MUST be all numeric.";
constexpr const char *kNoteLength = "The password MUST be betwen 4-31 characters.";

// --- file key, download password and properties ---
constexpr const char *kCreateFileKeyCaption = "Create File Key";
constexpr const char *kVerifyFileKeyCaption = "Verify File Key";
constexpr const char *kCreateKeyLabel = "Create the security key (Please remember it!)";
constexpr const char *kEnterKeyLabel = "                Enter the File Key";
constexpr const char *kDisableUserFileSecurity = "Disable User File Security";
constexpr const char *kSpacesInKey = "Space(s) are not allowed in the key";
// The range 4 to 31 is written into the text; kPasswordLength states the same range for the
// download password.
constexpr const char *kKeyLength = "The key must be between 4 and 31 characters long.\r\nPlease enter key again";
// Keys are kept to printable characters; the system had no text for it.
constexpr const char *kKeyNotPrintable =
    "The key may hold letters, digits and punctuation only.\r\nPlease enter key again";
constexpr const char *kFileKeyWrong = "The file key is invalid";
constexpr const char *kDownloadPasswordCaption = "Dialog";
constexpr const char *kEnterDownloadPassword = "Enter the password to download";
constexpr const char *kPasswordLength = "The password must be between 4 and 31 characters";
constexpr const char *kGeneralPage = "General";
constexpr const char *kProvidePassword = "You must provide a password to continue";
constexpr const char *kPasswordsDidNotMatch = "The two passwords didn't match";
constexpr const char *kNoCreateTime = "Create time log not found!";
constexpr const char *kNotAvailable = "N/A";

} // namespace msg
