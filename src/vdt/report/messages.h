#pragma once
// Every text the report views show, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- report view ---
inline constexpr const char *kPreviousVersionViewSpectra =
    "This file is stored in a previous version of VDT.\nPlease convert the file to current version to view spectra";

// --- list helpers and folder picker ---
inline constexpr const char *kSelectTheFolder = "Select the folder.";

// --- reading files: opening and loading ---
inline constexpr const char *kFileTruncated = "Unexpected error has occured - file truncated";
inline constexpr const char *kNotValidVdtFile = "This is not a valid vdt file";
inline constexpr const char *kHeaderPositionIncorrect = "Header position incorrect";
inline constexpr const char *kFileNotProperlyStored = "The file is not properly stored.\nIt can't be opened";
inline constexpr const char *kError585 = "Error [585]";
inline constexpr const char *kInvalidVdtFileV1 = "Invalid VDT File \nFile can't be opened";
inline constexpr const char *kViewHiddenFields = "Some Data Fields are hidden, would you like to view them?";
inline constexpr const char *kUnexpectedResult = "Unexpected result";
inline constexpr const char *kInvalidOrCorruptReading = "Invalid or corrupt reading found!";
inline constexpr const char *kUnexpectedErrorOpening460 = "An unexpected error while opening the file [460]";
inline constexpr const char *kNotVersion1File = "This is not Version 1 file";
inline constexpr const char *kCatchAllInsertReading = "Catch All[insert reading]";
inline constexpr const char *kTooFewBytesInSource = "Error: too few bytes in source file";
inline constexpr const char *kIncorrectInputVersion = "In correct version of input file";
inline constexpr const char *kTooLargeForReadBuffer = "Too large data for read buffer";
inline constexpr const char *kDesiredLengthNotRead = "Desired length couldn't be read\nOperation will abort";
inline constexpr const char *kUnexpectedEofR201 = "Unexpected EOF [R201]";
inline constexpr const char *kUnexpectedEofR202 = "Unexpected EOF [R202]";
inline constexpr const char *kUnexpectedHeader = "Unexpected Header";

// --- reading files: saving ---
inline constexpr const char *kPleaseSelectReadings = "Please select reading(s)";
inline constexpr const char *kConvertBeforeSave =
    "This file is stored in a previous version of VDT.\nIt would be converted and saved to new format.\n\nDo you want to continue?";
inline constexpr const char *kUnexpectedErrorDuringSave = "An unexpected error has occured during save file";
inline constexpr const char *kError = "Error";
inline constexpr const char *kUnexpectedEndOfSubreport451 = "Unexpected end of subreport [451]";
inline constexpr const char *kUnexpectedEndOfSubreport450 = "Unexpected end of subreport [450]";
inline constexpr const char *kSourceFileError = "Source File Error\nError Code = %d";
inline constexpr const char *kErrorCreatingFile = "Error Creating %s File\nSave As will abort!\nError code = %d";
inline constexpr const char *kInvalidOrCorruptFile = "Invalid or Corrupt File";
inline constexpr const char *kIncorrectHeaderPositionSaveAs = "Incorrect header position.\n'Save As' not successful";
inline constexpr const char *kSourceAndTargetSame = "The source and target file can not be the same for this operation.";
inline constexpr const char *kErrorOpeningFile = "An Error occured while opening the file '";
inline constexpr const char *kUnableToOpenSource = "Unable to open source file";
// The file dialog asked about the name typed; the name with ".vdt" added is another file.
inline constexpr const char *kReplaceExisting = "%s already exists.\nDo you want to replace it?";
// A rewrite that could not put its result in place (the system's text follows).
inline constexpr const char *kFileNotWritten = "The file could not be written.\n%s";
// The window's hidden-column list has no place in the file's name table (no block for the
// window's reading type, or a damaged table): the readings were written, the list was not.
inline constexpr const char *kHiddenColumnsNotStored =
    "The hidden columns of this report could not be stored in the file\n%s\n"
    "because its name table has no list for them.\nThe readings were saved; the report keeps its changes.";
// A version-1.0 file whose bodies stop at a length of 0 with readings or names after it.
inline constexpr const char *kConversionWouldLoseReadings =
    "The file %s could not be converted:\nthe reading at byte %llu has a length of 0, and what follows it "
    "would be lost.\nThe file was left as it was.";

// --- report windows ---
inline constexpr const char *kFileCouldNotBeOpened = "The file could not be opened.\n%s";
inline constexpr const char *kVersionNotSupported =
    "This operaton can not be performed on file version %.2f.\r\nConvert the file to current version [%.2f]";
inline constexpr const char *kCloseSiblingWindows =
    "Closing this window will close all windows\nfrom the file '%s'\n\nDo you want to continue?";
// The framework's question when a window with unsaved changes closes.
inline constexpr const char *kSaveChangesTo = "Save changes to %s?";
inline constexpr const char *kLoading = "Loading";

} // namespace msg
