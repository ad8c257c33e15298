#pragma once
// Every text the application shell shows, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- application and main frame ---
constexpr const char *kFileExtensionNotSupported = "File extension not supported";
constexpr const char *kIncorrectHeaderPositionR301 = "Incorrect Header Position [R301].";
constexpr const char *kError575 = "Error [575]";
constexpr const char *kFaildToCreateDocument = "Faild to create document";
constexpr const char *kUsersFileCorrupt = "The file is corrupt or invalid";
constexpr const char *kNotValidVduFile = "This file is not a valid VDU file";
constexpr const char *kFileKeyInvalid = "The file key is invalid\r\nFile can not be opened";
constexpr const char *kSerialStatusUpdate = "Serial port status update\nError Code: %d\n%s";
constexpr const char *kHelpFileNotFound = "Help file not found.\n\n";
constexpr const char *kHelpFilePathNotFound = "Help file path not found.\n\n";
constexpr const char *kHelpFileHint = "Please make sure the help file %s is in same\nfolder as VDT.exe";
constexpr const char *kHelpFileError = "Help file Error";
constexpr const char *kHelpFileName = "VDTBook.pdf";
constexpr const char *kSelectFile = "Select File";

} // namespace msg
