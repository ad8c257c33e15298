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
// The same question when a window shows the file: its windows show the new file afterwards,
// and changes not saved in them are lost (No keeps them; another name keeps both).
constexpr char kFileExistsOpenOverwrite[] =
    "The  file %s already exists and is open in a window, which will show the downloaded readings.\n"
    "Do you want to overwrite it?";
constexpr char kFileExistsOpenModifiedOverwrite[] =
    "The  file %s already exists and is open in a window with changes that are not saved.\n"
    "Overwriting it discards those changes; to keep them, answer No and download under another name.\n"
    "Do you want to overwrite it?";
constexpr char kErrorCreatingFile[] = "Error Creating File";
constexpr char kErrorOpeningFile[] = "An occured while opening the %s.\nDownload will abort\nError Code: %d";
constexpr char kSignatureNotWritten[] = "File signature couldn't be written.\nDownload will abort.";
constexpr char kDownloadAborted[] = "Download Aborted!";
constexpr char kCouldNotCreateFile[] = "Couldn't create the file!";
constexpr char kWriteToDiskFailed[] = "Write data to disk failed\nPlease abort and try again\nCause: %d";
// A whole download that could not take the place of the file it was to replace (the disk
// has no room for it there); the system had no text for it.
constexpr char kReplacementNotWritten[] =
    "The downloaded readings could not be written over %s:\n%s\nThe file was left as it was.";
// A whole download whose file another program wrote while the readings came in.
constexpr char kChangedDuringDownload[] =
    "Another program changed %s while the readings were downloaded; it was left as that program "
    "wrote it.\nThe downloaded readings are kept in %s.";
// The same when the readings could not be kept beside it: why (the system's reason, or
// the one below).
constexpr char kChangedDuringDownloadNotKept[] =
    "Another program changed %s while the readings were downloaded; it was left as that program "
    "wrote it.\nThe downloaded readings could not be kept beside it: %s";
// Every name a download kept beside a file may take is in use: the first and the last.
constexpr char kEveryNameBesideInUse[] = "every name from %s to %s is in use.";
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
// The dialog's status line once a download has ended (the system showed only the bar).
constexpr char kDownloadedOne[] = "1 reading downloaded into %s";
constexpr char kDownloadedMany[] = "%u readings downloaded into %s";
constexpr char kDownloadNotFinished[] = "The download could not be finished.";
// The first line once a download ended before its last reading: what stopped it.
constexpr char kStoppedByAbort[] = "Download aborted: Abort was pressed.";
constexpr char kStoppedByNotReady[] = "Download aborted: Cancel was pressed at \"Hardware not ready\".";
constexpr char kStoppedByCommandFailed[] = "Download aborted: Cancel was pressed at \"Command Failed\".";
constexpr char kStoppedByBouncing[] = "Download aborted: the analyzer answered that it was not ready.";
constexpr char kStoppedByLostAnalyzer[] = "Download aborted: the analyzer was lost (unplugged or switched off).";
constexpr char kStoppedByDisk[] = "Download stopped: a reading could not be written to disk.";
constexpr char kStoppedByOtherProgram[] = "Download not finished: another program changed the file meanwhile.";
// The lines under it. A download over an existing file leaves that file as it was.
constexpr char kStoppedLeftAsItWas[] = "%s was left as it was.";
constexpr char kStoppedKeptOne[] = "The 1 reading received is kept in %s";
constexpr char kStoppedKeptMany[] = "The %u readings received are kept in %s";
constexpr char kStoppedNoneIn[] = "No reading was received; %s holds none.";
constexpr char kStoppedNothingReceived[] = "No reading was downloaded.";
constexpr char kStoppedNothingKept[] = "The readings received could not be kept.";
// The same with the system's reason (a folder that takes no new file: "Permission denied").
constexpr char kStoppedNotKeptWhy[] = "The readings received could not be kept: %s";
// Second line while "Simultaneous Download to MS Excel" is checked.
constexpr char kWorkbookOnDone[] = "Done also saves the workbook %s";

// --- download of data-field and users images ---
constexpr char kDownloadUserfieldsCaption[] = "Download Userfields";
constexpr char kDownloadPasswordDataCaption[] = "Download Password Data";
constexpr char kNoDialogType[] = "An unexpected error has occuring -  no dialog type";
constexpr char kUnexpectedWhileDownloading[] = "An unexpected error has occuring while downloading";
constexpr char kDownloadProgress[] = "Download Progress";
constexpr char kDownloadInProgress[] = "Download in Progress...";
constexpr char kDownloadSuccessful[] = "Download SUCCESSFULLY complete";
constexpr char kDownloadAbortedStatus[] = "Download Aborted";
constexpr char kDestinationFolder[] = "Destination Folder";
constexpr char kConnectionStatus[] = "Connection Status";
constexpr char kAutoDownload[] = "Download automatically when this dialog is invoked.";
constexpr char kAnalyzerNotCompatible[] = "The analyzer is connected but it is not compatible with this feature";
constexpr char kNotProgrammedForVdf[] = "Analyzer not programmed for VDF";
constexpr char kNotProgrammedForVdu[] = "Analyzer not programmed for VDU";
constexpr char kDefaultVdfName[] = "default.vdf";
constexpr char kDefaultVduName[] = "default.vdu";
constexpr char kFileStringNull[] = "File string NULL\nUsing default name '%s'";
// A name in the image that would leave the chosen folder, holds control bytes or would
// make a hidden file; the system had no text for it.
constexpr char kImageNameUnusable[] = "The file name in the analyzer cannot be used.\nUsing default name '%s'";
constexpr char kPasswordIncorrect[] =
    "The password is incorrect.\r\nYou do not the have the permission to download the file";
// A key a users file could not be opened with (one the file-key dialog refuses: a blank,
// fewer than 4 or more than 31 characters, a character that is not printable). The
// system had no text for it.
constexpr char kImageKeyUnstorable[] =
    "The key of the users image in the analyzer cannot guard a users file: a file key holds 4 to 31 "
    "letters, digits or punctuation marks, without spaces.\nNothing was written.";
constexpr char kUnableToOpenFile[] = "Unable to open '%s' file";
// A data-field or users download over a file that a window shows with changes not saved.
// No stops the download and keeps the changes.
constexpr char kOpenFileChangesLost[] =
    "The file %s is open in a window with changes that are not saved.\n"
    "The download replaces the file, and those changes are lost.\n"
    "Do you want to discard your changes?";
// An image whose counts do not fit its bytes, or one too large for a single reply; the
// system had no text for them.
constexpr char kImageDamaged[] = "The image in the analyzer is incomplete.\nNothing was written.";
constexpr char kImageTooLarge[] =
    "The image in the analyzer (%u bytes) is larger than one transfer can carry.\nNothing was written.";

// --- upload of data-field and users documents ---
constexpr char kUploadCaption[] = "Upload";
constexpr char kPressUpload[] = "Press Upload button to continue";
constexpr char kOpenPortFirstUpload[] = "Please open the port first";
constexpr char kUploadInProgress[] = "File Upload in progress...";
constexpr char kUploadCompleted[] = "File Upload SUCCESSFULLY Completed";
constexpr char kUploadAborted[] = "File Upload ABORTED";
constexpr char kUnexpectedUpload[] = "An unexpected error has occured";
constexpr char kNotRightDocument[] = "Not the right document";
constexpr char kNotRightView[] = "Not the right view";
constexpr char kKeyMismatch[] = "The file can't be uploaded!\r\n\r\nThe password didn't match";
// What the analyzer cannot hold is refused before anything is erased; the system had no
// texts for it.
constexpr char kTooManyModes[] =
    "The file holds %d modes; the analyzer takes at most %d.\nNothing was uploaded.";
constexpr char kTooManyEntries[] =
    "The field '%s' of the mode '%s' holds %d entries; the analyzer takes at most %d.\nNothing was uploaded.";
constexpr char kTooManyUsers[] =
    "The file holds %d users; the analyzer takes at most %d.\nNothing was uploaded.";

} // namespace msg
