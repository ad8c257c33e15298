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

// --- options sheet ---
inline constexpr const char *kOptionsTitle = "Options";
inline constexpr const char *kGeneralTab = "General";
inline constexpr const char *kReportTab = "Report  ";
inline constexpr const char *kSpectraTab = "Spectra ";
inline constexpr const char *kCommunicationsTab = "Communications ";
inline constexpr const char *kOpenReportsInMultipleWindows = "Open report(s) in multiple windows";
inline constexpr const char *kAlwaysLoadHiddenReadings = "Always load hidden readings";
inline constexpr const char *kAlwaysPromptForHiddenColumns = "Always prompt for hidden columns";
inline constexpr const char *kDisplayLod = "Display \"< LOD\"";
inline constexpr const char *kLanguageGroup = "Language";
inline constexpr const char *kEnglish = "English";
inline constexpr const char *kOther = "Other";
inline constexpr const char *kExportFileType = "Export File Type";
inline constexpr const char *kGlobalHiddenFields = "Global Hidden Fields";
inline constexpr const char *kUnhide = "Unhide";
inline constexpr const char *kUnhideAll = "Unhide All";
inline constexpr const char *kPaintColorsGroup = "Paint Colors";
inline constexpr const char *kPositive = "Positve";
inline constexpr const char *kNegative = "Negative";
inline constexpr const char *kNull = "NULL";
inline constexpr const char *kChooseColor = "...";
inline constexpr const char *kDefaultColors = "Default Colors";
inline constexpr const char *kShowGrid = "Show Grid";
inline constexpr const char *kMaintainSingleSpectraWindow = "Maintain single spectra window";
inline constexpr const char *kShowLegend = "Show Legend";
inline constexpr const char *kAutoDrawPeakLabels = "Auto Draw Peak Labels";
inline constexpr const char *kPersistPeakLabels = "Persist Peak Labels";
inline constexpr const char *kColorsGroup = "Colors";
inline constexpr const char *kBackground = "Background";
inline constexpr const char *kGrid = "Grid";
inline constexpr const char *kText = "Text";
inline constexpr const char *kAxis = "Axis";
inline constexpr const char *kRestoreDefaultColors = "Restore Default Colors";
inline constexpr const char *kCommPort = "Comm Port";
inline constexpr const char *kBaudRate = "Baud Rate";
inline constexpr const char *kConnect = "Connect";
inline constexpr const char *kTest = "Test";
inline constexpr const char *kDisconnect = "Disconnect";
inline constexpr const char *kExtraSpectraWindowsClosed = "Extra spectra window(s) will be closed";

} // namespace msg
