#pragma once
// Every text the application shell shows, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- application and main frame ---
inline constexpr const char *kFileExtensionNotSupported = "File extension not supported";
inline constexpr const char *kIncorrectHeaderPositionR301 = "Incorrect Header Position [R301].";
inline constexpr const char *kError575 = "Error [575]";
inline constexpr const char *kFaildToCreateDocument = "Faild to create document";
inline constexpr const char *kUsersFileCorrupt = "The file is corrupt or invalid";
inline constexpr const char *kNotValidVduFile = "This file is not a valid VDU file";
inline constexpr const char *kFileKeyInvalid = "The file key is invalid\r\nFile can not be opened";
inline constexpr const char *kSerialStatusUpdate = "Serial port status update\nError Code: %d\n%s";
inline constexpr const char *kHelpFileNotFound = "Help file not found.\n\n";
inline constexpr const char *kHelpFilePathNotFound = "Help file path not found.\n\n";
inline constexpr const char *kHelpFileHint = "Please make sure the help file %s is in same\nfolder as VDT.exe";
inline constexpr const char *kHelpFileError = "Help file Error";
inline constexpr const char *kHelpFileName = "VDTBook.pdf";
inline constexpr const char *kSelectFile = "Select File";

} // namespace msg
