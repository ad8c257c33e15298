#pragma once
// Every text the application shell and the reading-file code show, as the system has
// always worded them (misspellings included). One block per topic, in file order.

namespace msg {

// --- analyzer vocabulary ---
inline constexpr const char *kUnexpectedMode = "Unexpected Mode";
inline constexpr const char *kUnknownTypeReceived = "Uknown type recieved = %d";

// --- reading files: opening and loading ---

// --- reading files: saving ---

// --- application and main frame ---
inline constexpr const char *kProgramTitle = "VORNA Data Transfer";
inline constexpr const char *kFileExtensionNotSupported = "File extension not supported";
inline constexpr const char *kFileCouldNotBeOpened = "The file could not be opened.\n%s";
inline constexpr const char *kVersionNotSupported =
    "This operaton can not be performed on file version %.2f.\r\nConvert the file to current version [%.2f]";
inline constexpr const char *kIncorrectHeaderPositionR301 = "Incorrect Header Position [R301].";
inline constexpr const char *kError575 = "Error [575]";
inline constexpr const char *kFaildToCreateDocument = "Faild to create document";
inline constexpr const char *kUsersFileCorrupt = "The file is corrupt or invalid";
inline constexpr const char *kNotValidVduFile = "This file is not a valid VDU file";
inline constexpr const char *kFileKeyInvalid = "The file key is invalid\r\nFile can not be opened";
inline constexpr const char *kSerialStatusUpdate = "Serial port status update\nError Code: %d\n%s";
inline constexpr const char *kCloseSiblingWindows =
    "Closing this window will close all windows\nfrom the file '%s'\n\nDo you want to continue?";
// The framework's question when a window with unsaved changes closes.
inline constexpr const char *kSaveChangesTo = "Save changes to %s?";
inline constexpr const char *kHelpFileNotFound = "Help file not found.\n\n";
inline constexpr const char *kHelpFilePathNotFound = "Help file path not found.\n\n";
inline constexpr const char *kHelpFileHint = "Please make sure the help file %s is in same\nfolder as VDT.exe";
inline constexpr const char *kHelpFileError = "Help file Error";
inline constexpr const char *kHelpFileName = "VDTBook.pdf";
inline constexpr const char *kSelectFile = "Select File";
inline constexpr const char *kLoading = "Loading";

} // namespace msg
