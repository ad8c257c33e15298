#pragma once
// Every text the report views show, as the system has always worded them
// (misspellings included). One block per topic.

#include "vdt/framework/messages.h"

namespace msg {

// --- report view ---
constexpr const char *kPreviousVersionViewSpectra =
    "This file is stored in a previous version of VDT.\nPlease convert the file to current version to view spectra";

constexpr const char *kPreviousVersionCustomize =
    "This file is stored in a previous version of VDT.\nPlease convert the file to current version to customize report";
constexpr const char *kPermanentColumnCaption = "Permanent Column";
constexpr const char *kColumnNotAllowedToBeDeleted = "The Column '%s' is Not Allowed to be Deleted";
constexpr const char *kDuplicateColumnCaption = "Duplicate Column";
constexpr const char *kDuplicateColumn = "Column '%s' Already exits\nDuplicate Columns Not Allowed";
constexpr const char *kSampleFieldMissing = "The 'Sample' field does not exit.\nCalfactors can't be run.";
constexpr const char *kNotValidForPaintCalibration = "Not a valid file for paint calibration";
constexpr const char *kSplitReport = "Split Report";
constexpr const char *kMergeReports = "Merge Report(s)";

// --- report view: context menus ---
constexpr const char *kMenuHide = "Hide";
constexpr const char *kMenuUnhide = "Unhide";
constexpr const char *kMenuHideGlobal = "Hide Global";
constexpr const char *kMenuUnhideGlobal = "Unhide Global";
constexpr const char *kMenuCopy = "Copy\tCtrl+C";
constexpr const char *kMenuSpectra = "Spectra";
constexpr const char *kMenuExportSpectra = "Export Spectra...";
constexpr const char *kMenuExportData = "Export Data...";
constexpr const char *kMenuPrintCertificate = "Print Certificate";
constexpr const char *kMenuReportProperties = "Report Properties";
constexpr const char *kMenuUnhideAll = "Unhide All";

// --- column dialogs ---
constexpr const char *kHiddenColumnsTitle = "Hidden Columns";
constexpr const char *kPleaseMakeASelection = "Please Make a Selection";
constexpr const char *kCustomizeReportTitle = "Customize Report";
constexpr const char *kSelectionGroup = "Selection";
constexpr const char *kReadingBox = "Reading";
constexpr const char *kUserfieldBox = "Userfield";
constexpr const char *kResultDataBox = "Result/Data";
constexpr const char *kApplyGlobalBox = "Apply Global";
constexpr const char *kNoSelectionCaption = "No Selection";
constexpr const char *kSelectAtLeastOneColumn = "Please Select Atleast one Column";

// --- report properties ---
constexpr const char *kReportPropertiesTitle = "Report Properties";
constexpr const char *kGeneralPage = "General ";
constexpr const char *kAnalyzerGroup = "Analyzer";
constexpr const char *kGeneralGroup = "General";
constexpr const char *kSerialNoLabel = "Serial No";
constexpr const char *kCpuVersionLabel = "CPU Version";
constexpr const char *kFileNameLabel = "File Name";
constexpr const char *kFileVersionLabel = "File Version";
constexpr const char *kDownloadDateLabel = "Download Date";
constexpr const char *kTotalReadingsLabel = "Total Readings";

// --- list helpers and folder picker ---
constexpr const char *kSelectTheFolder = "Select the folder.";

// --- export of data and spectra ---
constexpr const char *kPreviousVersionExportSpectra =
    "This file is stored in a previous version of VDT.\nPlease convert the file to Ver 4.00 or greater to export spectra";
constexpr const char *kPreviousVersionExportData =
    "This file is stored in a previous version of VDT.\nPlease convert the file to Ver 4.00 or greater to export data";
// The question is put together around the path, which may hold any character.
constexpr const char *kOverwriteQuestionStart = "The  file ";
constexpr const char *kOverwriteQuestionEnd = " already exists.\nDo you want to overwrite it?";
constexpr const char *kErrorOpeningExportFile = "An error occured while open the  file '%s'\nError code = %d";
constexpr const char *kFileCouldntBeOpened = "The file '%s' couldn't be opened.\nError:  %s.\nError Code = %d\n\n%s";
constexpr const char *kFileNotFoundLabel = "File Not Found";
constexpr const char *kFilePathNotFoundLabel = "File Path Not Found";
constexpr const char *kSharingViolationLabel = "Sharing Violation";
// A write or the final rename of an export file failed (the system's text follows).
constexpr const char *kExportNotWritten = "The file '%s' couldn't be written.\n%s";
constexpr const char *kWorkbookNotWritten = "The workbook '%s' couldn't be written.\n%s";
// Its reason when the system gives none.
constexpr const char *kWorkbookCutShort = "The workbook stopped before its end.";
// Under the system's reason when the disk of the workbook library's own files is full:
// where they are.
constexpr const char *kSheetWrittenFirstIn = "The sheet is written first in the temporary folder '%s'.";
// The desktop has no program for the saved workbook.
constexpr const char *kWorkbookNotOpened = "The workbook was saved as '%s'.\nNo program could be started to show it.";

// --- export dialog ---
constexpr const char *kExportDialogCaption = "Export Spectra Dialog";
constexpr const char *kExportSpectraCaption = "Export Spectra";
constexpr const char *kExportDataCaption = "Export Data";
constexpr const char *kOutputFileName = "Output File Name";
constexpr const char *kStart = "Start";
constexpr const char *kDone = "Done";
constexpr const char *kReadingNo = "Reading No";
constexpr const char *kAll = "All";
constexpr const char *kBrowse = "...";
constexpr const char *kDestinationFolder = "Destination Folder";
constexpr const char *kReadingNumbersHint =
    "Enter reading numbers and /or reading ranges separated by comma. For example, 1,3,5-12";
constexpr const char *kExportType = "Export Type";
constexpr const char *kDefaultOutputName = "Test";

// --- reading files: opening and loading ---
constexpr const char *kFileTruncated = "Unexpected error has occured - file truncated";
constexpr const char *kNotValidVdtFile = "This is not a valid vdt file";
constexpr const char *kHeaderPositionIncorrect = "Header position incorrect";
constexpr const char *kFileNotProperlyStored = "The file is not properly stored.\nIt can't be opened";
constexpr const char *kError585 = "Error [585]";
constexpr const char *kInvalidVdtFileV1 = "Invalid VDT File \nFile can't be opened";
constexpr const char *kViewHiddenFields = "Some Data Fields are hidden, would you like to view them?";
constexpr const char *kUnexpectedResult = "Unexpected result";
constexpr const char *kInvalidOrCorruptReading = "Invalid or corrupt reading found!";
constexpr const char *kUnexpectedErrorOpening460 = "An unexpected error while opening the file [460]";
constexpr const char *kNotVersion1File = "This is not Version 1 file";
constexpr const char *kCatchAllInsertReading = "Catch All[insert reading]";
constexpr const char *kTooFewBytesInSource = "Error: too few bytes in source file";
constexpr const char *kIncorrectInputVersion = "In correct version of input file";
constexpr const char *kTooLargeForReadBuffer = "Too large data for read buffer";
constexpr const char *kDesiredLengthNotRead = "Desired length couldn't be read\nOperation will abort";
constexpr const char *kUnexpectedEofR201 = "Unexpected EOF [R201]";
constexpr const char *kUnexpectedEofR202 = "Unexpected EOF [R202]";
constexpr const char *kUnexpectedHeader = "Unexpected Header";

// --- reading files: saving ---
constexpr const char *kPleaseSelectReadings = "Please select reading(s)";
constexpr const char *kConvertBeforeSave =
    "This file is stored in a previous version of VDT.\nIt would be converted and saved to new format.\n\nDo you want to continue?";
constexpr const char *kUnexpectedErrorDuringSave = "An unexpected error has occured during save file";
constexpr const char *kError = "Error";
constexpr const char *kUnexpectedEndOfSubreport451 = "Unexpected end of subreport [451]";
constexpr const char *kUnexpectedEndOfSubreport450 = "Unexpected end of subreport [450]";
constexpr const char *kSourceFileError = "Source File Error\nError Code = %d";
constexpr const char *kErrorCreatingFile = "Error Creating %s File\nSave As will abort!\nError code = %d";
constexpr const char *kInvalidOrCorruptFile = "Invalid or Corrupt File";
constexpr const char *kIncorrectHeaderPositionSaveAs = "Incorrect header position.\n'Save As' not successful";
constexpr const char *kSourceAndTargetSame = "The source and target file can not be the same for this operation.";
constexpr const char *kErrorOpeningFile = "An Error occured while opening the file '";
constexpr const char *kUnableToOpenSource = "Unable to open source file";
// The window's hidden-column list has no place in the file's name table (no block for the
// window's reading type, or a damaged table): the readings were written, the list was not.
constexpr const char *kHiddenColumnsNotStored =
    "The hidden columns of this report could not be stored in the file\n%s\n"
    "because its name table has no list for them.\nThe readings were saved; the report keeps its changes.";
// Save As of a file whose name table is damaged (a block broken, a list cut off by the
// file's end): the copy's reports would not show the columns the file's own reports show.
constexpr const char *kCopyOfDamagedTable =
    "'%s' was not written: the name table of '%s' is damaged, and a copy of it would show other columns "
    "than its reports show.\nSave Selected Readings As can write the readings with a new name table.";
// A version-1.0 file whose bodies stop at a length of 0 with readings or names after it.
constexpr const char *kConversionWouldLoseReadings =
    "The file %s could not be converted:\nthe reading at byte %llu has a length of 0, and what follows it "
    "would be lost.\nThe file was left as it was.";

// Another program wrote to the file, or put another file in its place, after the report
// read it: what the report still needs of the file is no longer what it showed.
constexpr const char *kFileChangedSinceOpened =
    "The file '%s' was changed by another program since it was opened.\nOpen it again to see its readings.";
// A save into a file another program changed wrote the user's edits of the readings it
// still holds and can tell apart (copies of one reading, readings that share a key); the
// others stay in the window. Each count has its text for one.
constexpr const char *kEditsNotSaved = "%d edited readings are no longer in '%s', or can no longer be told apart "
                                       "from others there; their changes were not saved.";
constexpr const char *kEditNotSaved = "1 edited reading is no longer in '%s', or can no longer be told apart from "
                                      "another reading there; its changes were not saved.";
// The reading is still there, but another program took the edited user field out of it,
// or wrote another value into it.
constexpr const char *kFieldEditsNotSaved = "%d edited fields were taken out of their readings in '%s' or changed "
                                            "there by another program; their changes were not saved.";
constexpr const char *kFieldEditNotSaved =
    "1 edited field was taken out of its reading in '%s' or changed there by another program; its change was not saved.";
// Save As from the file the report holds open: readings another program rewrote in it
// since it was opened are not the ones shown, and are left out.
constexpr const char *kReadingsLeftOut =
    "%d of the readings shown could not be written to '%s':\n"
    "another program rewrote them in '%s' since it was opened.";
constexpr const char *kReadingLeftOut =
    "1 of the readings shown could not be written to '%s':\n"
    "another program rewrote it in '%s' since it was opened.";
// ...and readings that are no longer in it at all: another program cut the file short.
constexpr const char *kReadingsMissing =
    "%d of the readings shown are missing from '%s':\nanother program cut '%s' short since it was opened.";
constexpr const char *kReadingMissing =
    "1 of the readings shown is missing from '%s':\nanother program cut '%s' short since it was opened.";
constexpr const char *kSelectedReadingsNotWritten =
    "%d of the %d selected readings could not be written to '%s':\n"
    "the file '%s' no longer holds them as it did when it was opened.";
constexpr const char *kSelectedReadingNotWritten =
    "1 of the %d selected readings could not be written to '%s':\n"
    "the file '%s' no longer holds it as it did when it was opened.";
constexpr const char *kTheSelectedReadingNotWritten =
    "The selected reading could not be written to '%s':\n"
    "the file '%s' no longer holds it as it did when it was opened.";
// ...because the record of a selected reading is damaged: its head gives another reading
// number than its body, whose number the report shows.
constexpr const char *kSelectedReadingsDamaged =
    "%d of the %d selected readings could not be written to '%s':\n"
    "their records in '%s' are damaged (the head of each gives another reading number than its body).";
constexpr const char *kSelectedReadingDamaged =
    "1 of the %d selected readings could not be written to '%s':\n"
    "its record in '%s' is damaged (its head gives another reading number than its body).";
constexpr const char *kTheSelectedReadingDamaged =
    "The selected reading could not be written to '%s':\n"
    "its record in '%s' is damaged (its head gives another reading number than its body).";
// Save of a file whose header gives its name table another place than where its readings
// end, as when another program has written the header of more readings (or fewer) and not
// yet the readings themselves: nothing is written over it.
constexpr const char *kSaveOfHalfWrittenFile =
    "The file '%s' could not be saved: its header does not match the readings it holds, as while another "
    "program is still writing it.\nSave again once that program is done.";
// Save of a file another program cut short since it was opened: nothing is written over
// it. The second line says what Save As can keep of the readings shown.
constexpr const char *kSaveOfCutFile =
    "The file '%s' could not be saved: another program cut it short since it was opened.\n%s";
constexpr const char *kSaveAsKeepsEveryReading = "Save As can keep every reading shown.";
constexpr const char *kSaveAsKeepsReadings = "Save As can keep the %d readings still in it.";
constexpr const char *kSaveAsKeepsReading = "Save As can keep the 1 reading still in it.";
constexpr const char *kNoReadingLeft = "None of the readings shown is still in it.";
// The name table behind its readings was cut off with them and was too large to be kept
// when the file was opened: no file can be written of what is left.
constexpr const char *kSaveAsCannotKeep = "Save As cannot keep its readings: the names behind them were cut off too.";
// Save of a file that is no longer at its path, answered Yes: the folder it was in is gone
// too (moved or deleted), or takes no file; the system's reason follows the folder.
constexpr const char *kSaveFolderGone =
    "The file '%s' could not be saved: the folder '%s' is no longer there (%s).\n"
    "Save As can keep the readings in another folder.";
constexpr const char *kSaveNotCreated =
    "The file '%s' could not be saved: %s.\nSave As can keep the readings in another folder.";

constexpr const char *kVersionNotSupported =
    "This operaton can not be performed on file version %.2f.\r\nConvert the file to current version [%.2f]";
constexpr const char *kCloseSiblingWindows =
    "Closing this window will close all windows\nfrom the file '%s'\n\nDo you want to continue?";
constexpr const char *kLoading = "Loading";

// --- printing ---
constexpr const char *kPreviousVersionPrint =
    "This file is stored in a previous version of VDT.\nPlease save file to current version to enable printing";
constexpr const char *kNotValidBmpFile = "The source file is not a valid bmp file";
constexpr const char *kFailedToSelectBitmap = "Failed to select the bitmap";
constexpr const char *kPageOfPages = "Page %d of %d";
constexpr const char *kPrinterNotFound = "Printer not found!";
constexpr const char *kTooLargeForPrintBuffer = "Too large data for read buffer!";
constexpr const char *kReviewedBy = "Reviewed by:";
// A printout that could not be finished is cancelled as a whole.
constexpr const char *kPrintoutCancelled = "The printout could not be finished and was cancelled.";

} // namespace msg
