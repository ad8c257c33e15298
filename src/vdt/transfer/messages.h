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

// --- download of data-field and users images ---
inline constexpr char kDownloadUserfieldsCaption[] = "Download Userfields";
inline constexpr char kDownloadPasswordDataCaption[] = "Download Password Data";
inline constexpr char kNoDialogType[] = "An unexpected error has occuring -  no dialog type";
inline constexpr char kUnexpectedWhileDownloading[] = "An unexpected error has occuring while downloading";
inline constexpr char kDownloadProgress[] = "Download Progress";
inline constexpr char kDownloadInProgress[] = "Download in Progress...";
inline constexpr char kDownloadSuccessful[] = "Download SUCCESSFULLY complete";
inline constexpr char kDownloadAbortedStatus[] = "Download Aborted";
inline constexpr char kDestinationFolder[] = "Destination Folder";
inline constexpr char kConnectionStatus[] = "Connection Status";
inline constexpr char kAutoDownload[] = "Download automatically when this dialog is invoked.";
inline constexpr char kAnalyzerNotCompatible[] = "The analyzer is connected but it is not compatible with this feature";
inline constexpr char kNotProgrammedForVdf[] = "Analyzer not programmed for VDF";
inline constexpr char kNotProgrammedForVdu[] = "Analyzer not programmed for VDU";
inline constexpr char kDefaultVdfName[] = "default.vdf";
inline constexpr char kDefaultVduName[] = "default.vdu";
inline constexpr char kFileStringNull[] = "File string NULL\nUsing default name '%s'";
// A name in the image that would leave the chosen folder or holds control bytes; the
// system had no text for it.
inline constexpr char kImageNameUnusable[] = "The file name in the analyzer cannot be used.\nUsing default name '%s'";
inline constexpr char kPasswordIncorrect[] =
    "The password is incorrect.\r\nYou do not the have the permission to download the file";
inline constexpr char kUnableToOpenFile[] = "Unable to open '%s' file";
// An image whose counts do not fit its bytes, or one too large for a single reply; the
// system had no text for them.
inline constexpr char kImageDamaged[] = "The image in the analyzer is incomplete.\nNothing was written.";
inline constexpr char kImageTooLarge[] =
    "The image in the analyzer (%u bytes) is larger than one transfer can carry.\nNothing was written.";

// --- upload of data-field and users documents ---
inline constexpr char kUploadCaption[] = "Upload";
inline constexpr char kPressUpload[] = "Press Upload button to continue";
inline constexpr char kOpenPortFirstUpload[] = "Please open the port first";
inline constexpr char kUploadInProgress[] = "File Upload in progress...";
inline constexpr char kUploadCompleted[] = "File Upload SUCCESSFULLY Completed";
inline constexpr char kUploadAborted[] = "File Upload ABORTED";
inline constexpr char kUnexpectedUpload[] = "An unexpected error has occured";
inline constexpr char kNotRightDocument[] = "Not the right document";
inline constexpr char kNotRightView[] = "Not the right view";
inline constexpr char kKeyMismatch[] = "The file can't be uploaded!\r\n\r\nThe password didn't match";
// What the analyzer cannot hold is refused before anything is erased; the system had no
// texts for it.
inline constexpr char kTooManyModes[] =
    "The file holds %d modes; the analyzer takes at most %d.\nNothing was uploaded.";
inline constexpr char kTooManyEntries[] =
    "The field '%s' of the mode '%s' holds %d entries; the analyzer takes at most %d.\nNothing was uploaded.";
inline constexpr char kTooManyUsers[] =
    "The file holds %d users; the analyzer takes at most %d.\nNothing was uploaded.";

} // namespace msg
