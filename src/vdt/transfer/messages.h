#pragma once
// Every text the transfers between VDT and the analyzer show, as the system has always
// worded them (misspellings included). One block per topic.

namespace msg {

// --- download of readings ---
constexpr char kDownloadCaption[] = "Download Readings from XRF Analyzer";
constexpr char kNoReadingsOnInstrument[] = "No readings on instrument";
// A list reply whose count does not fit its bytes; the system had no text for it.
constexpr char kReadingListIncomplete[] =
    "The reading list received from the analyzer is incomplete:\n"
    "it announces %u readings but holds only %u bytes.\nThe list was not read.";
constexpr char kSelectDestinationFolder[] = "Please Select The Destination Folder";
constexpr char kSelectDestinationFolderCaption[] = "Destination Folder Required";
constexpr char kSelectFileName[] = "Please select the file name";
constexpr char kSelectFileNameCaption[] = "File Name Required";
constexpr char kNoReadingSelected[] = "No Reading Selected";
constexpr char kNoReadingSelectedCaption[] = "Select Readings To Download";
constexpr char kIncorrectFilePath[] = "Incorrect file path %s\nDownload will abort\nError Code: %d";
constexpr char kFileAccessDenied[] = "Access to the file %s is denied.\nDownload will abort\nError Code: %d";
constexpr char kFileExistsOverwrite[] = "The  file %s already exists.\nDo you want to overwrite it?";
constexpr char kErrorCreatingFile[] = "Error Creating File";
constexpr char kErrorOpeningFile[] = "An occured while opening the %s.\nDownload will abort\nError Code: %d";
constexpr char kSignatureNotWritten[] = "File signature couldn't be written.\nDownload will abort.";
constexpr char kDownloadAborted[] = "Download Aborted!";
constexpr char kCouldNotCreateFile[] = "Couldn't create the file!";
constexpr char kWriteToDiskFailed[] = "Write data to disk failed\nPlease abort and try again\nCause: %d";
constexpr char kUserFieldOffsetTooLarge[] =
    "Too large or unexpected userfield offset.\n\nReading no '%d' will be skipped";
constexpr char kBoundaryError1[] =
    "Incorret data in reading # %d.\nReading will be skipped.\nError code: BOUNDARY_ERROR1.";
constexpr char kBoundaryError2[] =
    "Incorret data in reading # %d.\nReading will be skipped.\nError code: BOUNDARY_ERROR2.";
constexpr char kTooManySpectra[] =
    "Too many spectra in the reading # %d.\nReading will be skipped.\nError code: BOUNDARY_ERROR2.";
constexpr char kBoundaryError3[] =
    "Incorret data in reading # %d.\nReading will be skipped.\nError code: BOUNDARY_ERROR3.";
constexpr char kSelectTheFolder[] = "Select the folder.";
constexpr char kSelectFile[] = "Select File";
constexpr char kVdtFilesFilter[] = "VDT Files (*.vdt)";
constexpr char kAllFilesFilter[] = "All Files (*.*)";
constexpr char kDownloadToExcel[] = "Simultaneous Download to MS Excel";
constexpr char kPortStatus[] = "%d, %s";

} // namespace msg
