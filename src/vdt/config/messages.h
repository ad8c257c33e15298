#pragma once
// Every text the data-field and users windows show, as the system has always worded them
// (misspellings included). One block per topic.

#include "vdt/framework/messages.h"

namespace msg {

// --- data-field files ---
inline constexpr const char *kNotValidVdfFile = "Not a valid vdf file";
inline constexpr const char *kInvalidVbcFile = "Invalid VBC file";
inline constexpr const char *kFileNameTooLong =
    "The file name length can not be greater than %d bytes.\nCurrent Length = %d";
inline constexpr const char *kVdfFilesFilter = "VORNA Data Fields (*.vdf)";
inline constexpr const char *kUntitled = "Untitled";

// --- data-field window ---
inline constexpr const char *kRootNotDropTarget = "The root node cannot be a drop target. Operation terminated.";
inline constexpr const char *kFieldsToEntries = "Fields cannot be converted to entries. Operation terminated.";
inline constexpr const char *kModesToFields = "Modes cannot be converted to fields. Operation terminated.";
inline constexpr const char *kModesToEntries = "Modes cannot be converted to entries. Operation terminated.";
inline constexpr const char *kEntriesToModes = "Entries cannot be converted to Modes. Operation terminated.";
inline constexpr const char *kModesReordered = "Modes cannot be reordered. Operation terminated.";
inline constexpr const char *kItemAlreadyExists = "The item '%s' already exists";
inline constexpr const char *kDeleteItem = "Do you want to delete '%s'?";
inline constexpr const char *kDeleteSelection = "Do you want to delete the selection'?";
inline constexpr const char *kDeleteConfirmation = "Delete Confirmation";
inline constexpr const char *kRequiresFieldLevel = "Requires 'Field' level item(s)";
inline constexpr const char *kRequiresEntryLevel = "Requires 'Entry' level item(s)";
inline constexpr const char *kLevelRequiresMode = "This level requires 'Mode' level item(s)";
inline constexpr const char *kLevelRequiresField = "This level requires 'Field' level item(s)";
inline constexpr const char *kLevelRequiresEntry = "This level requires 'Entry' level item(s)";
// Data on the clipboard that claims more than it holds; the system had no text for it.
inline constexpr const char *kClipboardDamaged =
    "The data-field items on the clipboard are incomplete.\nNothing was pasted.";
inline constexpr const char *kNewField = "New Field";
inline constexpr const char *kNewEntry = "New Entry";
inline constexpr const char *kNewNumbered = "%s (%d)";
inline constexpr const char *kSelectModeCaption = "Select Mode";
inline constexpr const char *kNoModesAvailable = "No Modes Available";
inline constexpr const char *kEnterTextCaption = "Enter Text";
inline constexpr const char *kPleaseEnterText = "Please enter text";

// --- users files ---
inline constexpr const char *kNotAValidVduFile = "Not a valid vdu file";
// A users file that ends before its last user (the check at opening words it so).
inline constexpr const char *kUsersFileDamaged = "The file is corrupt or invalid";
inline constexpr const char *kVduFilesFilter = "VORNA Data Users (*.vdu)";

// --- users view and "User Configuration" ---
inline constexpr const char *kUserLimitReached =
    "New user can not be added.\r\n\r\nMaximum users limit = %d has reached.  ";
inline constexpr const char *kUserNameTooShort =
    "Username must be at least %d characters long.\r\n\r\nPlease enter user name again";
inline constexpr const char *kUserNameTooLong =
    "The username can not exceed %d characters.\r\n\r\nPlease enter user name again";
inline constexpr const char *kUserNameExists = "This username already exists!\r\n\r\nPlease try another username";
inline constexpr const char *kPasswordTooShort = "A minimum of %d characters is required in password";
inline constexpr const char *kPasswordTooLong =
    "A maximum limit of password is %d characters\r\n\r\nPlease enter the password again";
inline constexpr const char *kPasswordNotNumeric = "The password must be all numeric.\r\n\r\nPlease enter password again";
inline constexpr const char *kPasswordDidNotMatch = "The password did not match";
inline constexpr const char *kPasswordInUse = "This password is already in use!\r\n\r\nPlease choose another password";
inline constexpr const char *kUserConfigCaption = "User Configuration";
inline constexpr const char *kNoteNumeric = "The password MUST be all numeric.";
inline constexpr const char *kNoteLength = "The password MUST be betwen 4-31 characters.";

// --- file key, download password and properties ---
inline constexpr const char *kCreateFileKeyCaption = "Create File Key";
inline constexpr const char *kVerifyFileKeyCaption = "Verify File Key";
inline constexpr const char *kCreateKeyLabel = "Create the security key (Please remember it!)";
inline constexpr const char *kEnterKeyLabel = "                Enter the File Key";
inline constexpr const char *kDisableUserFileSecurity = "Disable User File Security";
inline constexpr const char *kSpacesInKey = "Space(s) are not allowed in the key";
inline constexpr const char *kKeyLength = "The key must be between 4 and 31 characters long.\r\nPlease enter key again";
// Keys are kept to printable characters; the system had no text for it.
inline constexpr const char *kKeyNotPrintable =
    "The key may hold letters, digits and punctuation only.\r\nPlease enter key again";
inline constexpr const char *kFileKeyWrong = "The file key is invalid";
inline constexpr const char *kDownloadPasswordCaption = "Dialog";
inline constexpr const char *kEnterDownloadPassword = "Enter the password to download";
inline constexpr const char *kPasswordLength = "The password must be between 4 and 31 characters";
inline constexpr const char *kGeneralPage = "General";
inline constexpr const char *kProvidePassword = "You must provide a password to continue";
inline constexpr const char *kPasswordsDidNotMatch = "The two passwords didn't match";
inline constexpr const char *kNoCreateTime = "Create time log not found!";
inline constexpr const char *kNotAvailable = "N/A";

} // namespace msg
