/*
 * Fixed texts of the application shell, grouped by topic, as constexpr C strings that callers show
 * unchanged or fill in as printf-style formats. Spellings, blanks and line breaks are part of each
 * text and are kept exactly as written, so a text changes only where every screen showing it
 * should change.
 */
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
// A format: %d takes the error code and %s a description, in that order, so the arguments must be
// an int followed by a C string.
constexpr const char *kSerialStatusUpdate = "Serial port status update\nError Code: %d\n%s";
// Both not-found texts end in two line breaks, so a hint such as kHelpFileHint can follow them as
// a paragraph of its own.
constexpr const char *kHelpFileNotFound = "Help file not found.\n\n";
constexpr const char *kHelpFilePathNotFound = "Help file path not found.\n\n";
// The folder the book was looked for in, where the system named its own program file.
constexpr const char *kHelpFileHint = "Please make sure the help file %s is in the\nfolder '%s'";
// The folder the program was started in was removed since.
constexpr const char *kHelpFileFolderGone =
    "The help file %s is looked for in the folder\nthe program was started in, which no longer exists:\n'%s'";
constexpr const char *kHelpFileError = "Help file Error";
// The book's file name, which fills the first %s of kHelpFileHint and of kHelpFileFolderGone;
// their second %s is the folder.
constexpr const char *kHelpFileName = "VDTBook.pdf";
constexpr const char *kSelectFile = "Select File";

// --- options sheet ---
constexpr const char *kOptionsTitle = "Options";
constexpr const char *kGeneralTab = "General";
// The tab titles carry trailing blanks, two after Report and one after Spectra and Communications;
// they belong to the titles, as the page names in options.h show.
constexpr const char *kReportTab = "Report  ";
constexpr const char *kSpectraTab = "Spectra ";
constexpr const char *kCommunicationsTab = "Communications ";
constexpr const char *kOpenReportsInMultipleWindows = "Open report(s) in multiple windows";
constexpr const char *kAlwaysLoadHiddenReadings = "Always load hidden readings";
constexpr const char *kAlwaysPromptForHiddenColumns = "Always prompt for hidden columns";
// The escaped quotes appear in the label itself, which reads Display "< LOD".
constexpr const char *kDisplayLod = "Display \"< LOD\"";
constexpr const char *kLanguageGroup = "Language";
constexpr const char *kEnglish = "English";
constexpr const char *kOther = "Other";
constexpr const char *kExportFileType = "Export File Type";
constexpr const char *kGlobalHiddenFields = "Global Hidden Fields";
constexpr const char *kUnhide = "Unhide";
constexpr const char *kUnhideAll = "Unhide All";
constexpr const char *kPaintColorsGroup = "Paint Colors";
// Spelt Positve, like the profile key under which readPaintColorOptions and writePaintColorOptions
// keep the same colour.
constexpr const char *kPositive = "Positve";
constexpr const char *kNegative = "Negative";
constexpr const char *kNull = "NULL";
constexpr const char *kChooseColor = "...";
constexpr const char *kDefaultColors = "Default Colors";
constexpr const char *kShowGrid = "Show Grid";
constexpr const char *kMaintainSingleSpectraWindow = "Maintain single spectra window";
constexpr const char *kShowLegend = "Show Legend";
constexpr const char *kAutoDrawPeakLabels = "Auto Draw Peak Labels";
constexpr const char *kPersistPeakLabels = "Persist Peak Labels";
constexpr const char *kColorsGroup = "Colors";
constexpr const char *kBackground = "Background";
constexpr const char *kGrid = "Grid";
constexpr const char *kText = "Text";
constexpr const char *kAxis = "Axis";
constexpr const char *kRestoreDefaultColors = "Restore Default Colors";
constexpr const char *kCommPort = "Comm Port";
constexpr const char *kBaudRate = "Baud Rate";
constexpr const char *kConnect = "Connect";
constexpr const char *kTest = "Test";
constexpr const char *kDisconnect = "Disconnect";
constexpr const char *kExtraSpectraWindowsClosed = "Extra spectra window(s) will be closed";

} // namespace msg
