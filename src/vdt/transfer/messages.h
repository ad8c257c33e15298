#pragma once
// Every text the transfers between VDT and the analyzer show, as the system has always
// worded them (misspellings included). One block per topic.

namespace msg {

// --- download of readings ---
inline constexpr char kDownloadCaption[] = "Download Readings from XRF Analyzer";
inline constexpr char kNoReadingsOnInstrument[] = "No readings on instrument";
// A list reply whose count does not fit its bytes; the system had no text for it.
inline constexpr char kReadingListIncomplete[] =
    "The reading list received from the analyzer is incomplete:\n"
    "it announces %u readings but holds only %u bytes.\nThe list was not read.";
inline constexpr char kSelectDestinationFolder[] = "Please Select The Destination Folder";
inline constexpr char kSelectDestinationFolderCaption[] = "Destination Folder Required";
inline constexpr char kSelectFileName[] = "Please select the file name";
inline constexpr char kSelectFileNameCaption[] = "File Name Required";
inline constexpr char kNoReadingSelected[] = "No Reading Selected";
inline constexpr char kNoReadingSelectedCaption[] = "Select Readings To Download";
inline constexpr char kIncorrectFilePath[] = "Incorrect file path %s\nDownload will abort\nError Code: %d";
inline constexpr char kFileAccessDenied[] = "Access to the file %s is denied.\nDownload will abort\nError Code: %d";
inline constexpr char kFileExistsOverwrite[] = "The  file %s already exists.\nDo you want to overwrite it?";
inline constexpr char kErrorCreatingFile[] = "Error Creating File";
inline constexpr char kErrorOpeningFile[] = "An occured while opening the %s.\nDownload will abort\nError Code: %d";
inline constexpr char kSignatureNotWritten[] = "File signature couldn't be written.\nDownload will abort.";
inline constexpr char kDownloadAborted[] = "Download Aborted!";
inline constexpr char kCouldNotCreateFile[] = "Couldn't create the file!";
inline constexpr char kWriteToDiskFailed[] = "Write data to disk failed\nPlease abort and try again\nCause: %d";
inline constexpr char kUserFieldOffsetTooLarge[] =
    "Too large or unexpected userfield offset.\n\nReading no '%d' will be skipped";
inline constexpr char kBoundaryError1[] =
    "Incorret data in reading # %d.\nReading will be skipped.\nError code: BOUNDARY_ERROR1.";
inline constexpr char kBoundaryError2[] =
    "Incorret data in reading # %d.\nReading will be skipped.\nError code: BOUNDARY_ERROR2.";
inline constexpr char kTooManySpectra[] =
    "Too many spectra in the reading # %d.\nReading will be skipped.\nError code: BOUNDARY_ERROR2.";
inline constexpr char kBoundaryError3[] =
    "Incorret data in reading # %d.\nReading will be skipped.\nError code: BOUNDARY_ERROR3.";
inline constexpr char kSelectTheFolder[] = "Select the folder.";
inline constexpr char kSelectFile[] = "Select File";
inline constexpr char kVdtFilesFilter[] = "VDT Files (*.vdt)";
inline constexpr char kAllFilesFilter[] = "All Files (*.*)";
inline constexpr char kDownloadToExcel[] = "Simultaneous Download to MS Excel";
inline constexpr char kPortStatus[] = "%d, %s";
// The dialog's status line once a download has ended (the system showed only the bar).
inline constexpr char kDownloadedOne[] = "1 reading downloaded into %s";
inline constexpr char kDownloadedMany[] = "%u readings downloaded into %s";
inline constexpr char kDownloadAbortedWith[] = "Download aborted: %u readings kept in %s";
inline constexpr char kDownloadNotFinished[] = "The download could not be finished.";

} // namespace msg
