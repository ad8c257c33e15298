#pragma once
// Every text the report views show, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- report view ---
inline constexpr const char *kPreviousVersionViewSpectra =
    "This file is stored in a previous version of VDT.\nPlease convert the file to current version to view spectra";

// --- list helpers and folder picker ---
inline constexpr const char *kSelectTheFolder = "Select the folder.";

// --- export of data and spectra ---
inline constexpr const char *kPreviousVersionExportSpectra =
    "This file is stored in a previous version of VDT.\nPlease convert the file to Ver 4.00 or greater to export spectra";
inline constexpr const char *kPreviousVersionExportData =
    "This file is stored in a previous version of VDT.\nPlease convert the file to Ver 4.00 or greater to export data";
// The question is put together around the path, which may hold any character.
inline constexpr const char *kOverwriteQuestionStart = "The  file ";
inline constexpr const char *kOverwriteQuestionEnd = " already exists.\nDo you want to overwrite it?";
inline constexpr const char *kErrorOpeningExportFile = "An error occured while open the  file '%s'\nError code = %d";
inline constexpr const char *kFileCouldntBeOpened = "The file '%s' couldn't be opened.\nError:  %s.\nError Code = %d\n\n%s";
inline constexpr const char *kFileNotFoundLabel = "File Not Found";
inline constexpr const char *kFilePathNotFoundLabel = "File Path Not Found";
inline constexpr const char *kSharingViolationLabel = "Sharing Violation";
// A write or the final rename of an export file failed (the system's text follows).
inline constexpr const char *kExportNotWritten = "The file '%s' couldn't be written.\n%s";
inline constexpr const char *kWorkbookNotWritten = "The workbook '%s' couldn't be written.\n%s";
// The desktop has no program for the saved workbook.
inline constexpr const char *kWorkbookNotOpened = "The workbook was saved as '%s'.\nNo program could be started to show it.";

// --- export dialog ---
inline constexpr const char *kExportDialogCaption = "Export Spectra Dialog";
inline constexpr const char *kExportSpectraCaption = "Export Spectra";
inline constexpr const char *kExportDataCaption = "Export Data";
inline constexpr const char *kOutputFileName = "Output File Name";
inline constexpr const char *kStart = "Start";
inline constexpr const char *kDone = "Done";
inline constexpr const char *kReadingNo = "Reading No";
inline constexpr const char *kAll = "All";
inline constexpr const char *kBrowse = "...";
inline constexpr const char *kDestinationFolder = "Destination Folder";
inline constexpr const char *kReadingNumbersHint =
    "Enter reading numbers and /or reading ranges separated by comma. For example, 1,3,5-12";
inline constexpr const char *kExportType = "Export Type";
inline constexpr const char *kTypeXls = "*.XLS (Excel)";
inline constexpr const char *kTypeCsv = "*.CSV (Excel)";
inline constexpr const char *kTypeTxt = "*.TXT (Text)";
inline constexpr const char *kDefaultOutputName = "Test";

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

// --- report windows ---
inline constexpr const char *kFileCouldNotBeOpened = "The file could not be opened.\n%s";
inline constexpr const char *kVersionNotSupported =
    "This operaton can not be performed on file version %.2f.\r\nConvert the file to current version [%.2f]";
inline constexpr const char *kCloseSiblingWindows =
    "Closing this window will close all windows\nfrom the file '%s'\n\nDo you want to continue?";
// The framework's question when a window with unsaved changes closes.
inline constexpr const char *kSaveChangesTo = "Save changes to %s?";
inline constexpr const char *kLoading = "Loading";

// --- printing ---
inline constexpr const char *kPreviousVersionPrint =
    "This file is stored in a previous version of VDT.\nPlease save file to current version to enable printing";
inline constexpr const char *kNotValidBmpFile = "The source file is not a valid bmp file";
inline constexpr const char *kFailedToSelectBitmap = "Failed to select the bitmap";
inline constexpr const char *kPageOfPages = "Page %d of %d";
inline constexpr const char *kPrinterNotFound = "Printer not found!";
inline constexpr const char *kTooLargeForPrintBuffer = "Too large data for read buffer!";
inline constexpr const char *kReviewedBy = "Reviewed by:";
// A printout that could not be finished is cancelled as a whole.
inline constexpr const char *kPrintoutCancelled = "The printout could not be finished and was cancelled.";

} // namespace msg
