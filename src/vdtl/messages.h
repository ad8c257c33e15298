#pragma once
// Every text the alloy-library editor shows, as the system has always worded them
// (misspellings, odd blanks and all). One block per topic.

namespace msg {

// --- library set and library files ---
constexpr const char *kUnableToLoadFile = "Unable to Load the file";
constexpr const char *kUnableToStoreFile = "Unable to store the file";
constexpr const char *kUnableAddDefaultAlloy = "Error: Unable AddDefaultAlloy";
constexpr const char *kOldLibraryConverted =
    "You have loaded a library that has version number less than 4.0!\nThis library is converted to a version "
    "4.0 \nand loaded into a new file with the same old name and _NEW.";
constexpr const char *kEmptyStringNotAllowed = "Empty String Not Allowed";
constexpr const char *kLibraryNameAlbClb = "New Library Name should end with .alb or .clb";
constexpr const char *kLibraryNameSlb = "New Library Name should end with .slb";
constexpr const char *kAlloyNameNoExtension = "Alloy Name should not contain .slb or .alb or .clb string";
constexpr const char *kElementListNotChanged =
    "Library is not loaded and element list information was not changed!";

// --- shared objects: alloy data and element lists ---
constexpr const char *kUnableToLoad = "Unable to load ";
constexpr const char *kIncorrectAlloyLibraryDll = "Error : Incorrect Alloy Library dll";
constexpr const char *kDllNotFound = "The file '%s' couldn't be opened.\nCause: Dll module not found.\nError Code = %d";
constexpr const char *kDllNotOpened = "The file '%s' couldn't be opened.\nError Code = %d";
constexpr const char *kUnsupportedMode = "Unsupported mode [%d]";
constexpr const char *kNoPreciousMetalsList =
    "Could not open the DLL file\n to obtain the Precious Metals element list!";
constexpr const char *kNoCuZnAlloyList = "Could not open the DLL file\n to obtain the CUZNALLOY element list!";
constexpr const char *kNoCuZnFpBulkList = "Could not open the DLL file\n to obtain the CUZN_FPBULK element list!";
constexpr const char *kNoPlasticsList = "Could not open the DLL file\n to obtain the Plastics element list!";
// A list longer than the 32 slots of a library is cut; the user is told so.
constexpr const char *kElementListCut =
    "The element list holds %d elements; only the first %d are kept.";
constexpr const char *kNoFilenameSpecified = "No filename is specified!";
constexpr const char *kNoModeSelected = "No Mode Selected!";

// --- application and library commands ---
constexpr const char *kLibraryNameExists = "The library name %s already exists";
constexpr const char *kLibraryAlreadyOpened = "The library %s is already opened! ";
constexpr const char *kFileDoesNotExist = "File %s\r\ndoes not exist or cannot be opened!";
constexpr const char *kSaveWithClbOrAlb = "\r\nThis file should be saved with .clb or .alb extension.";
constexpr const char *kSaveWithSlb = "\r\nThis file should be saved with .slb extension.";
constexpr const char *kReadOnlyFile = "\r\nThis file exist with read only attribute\r\nPlease use different filename";
// Library and file names are kept in 32-byte fields.
constexpr const char *kLibraryNameTooLong = "An library name should not be greater than %d characters";
constexpr const char *kLibraryChanged = "Library %s has been changed, do you want to save it?";
constexpr const char *kErrorClosingLibrary = "Error closing library file name \n Error #%d";
constexpr const char *kNoLibraryAvailable = "No Library Available!";
constexpr const char *kNoLibrary = "No Library";
constexpr const char *kNewDocumentTitle = "Vorna ";
constexpr const char *kAboutText = "VDTl  v5.0a";
constexpr const char *kProgramName = "VDTl";
constexpr const char *kDefaultNewLibraryName = "myNewLib";
constexpr const char *kCancelName = "cancel";

// --- view commands, export and help ---
constexpr const char *kLibraryNotLoaded = "Library not loaded!";
constexpr const char *kLibraryNotLoadedN = "Library not loaded! [%d]";
constexpr const char *kLibraryNotLoadedCapitalN = "Library Not Loaded! [%d]";
constexpr const char *kFileCreated = " file created successfully";
constexpr const char *kUnableToOpenFile = "Unable to open file ";
// A write or the close failed after the file was opened (a full disk).
constexpr const char *kUnableToWriteFile = "Unable to write file ";
constexpr const char *kExportOverwrite = "The  file %s already exists.\nDo you want to overwrite it?";
constexpr const char *kExportCancelled = "Export cancelled";
// With the file name and the folder it was looked for in, which the system did not name.
constexpr const char *kHelpNotFound = "The file %s was not found in the folder\n'%s'";
// The folder the program was started in was removed since.
constexpr const char *kHelpFolderGone =
    "The file %s was not found: it is looked for in the folder\nthe program was started in, which no longer exists:\n'%s'";
constexpr const char *kHelpError = "An error occured executing the help file";
constexpr const char *kHelpFileName = "VDTl.pdf";
constexpr const char *kTooFewAlloysToUpload = " Cannot upload library that contains less than four alloys! ";

// --- element view ---
constexpr const char *kConcentrationTooHigh = "Element Concentration cannot be more than %.2f";
constexpr const char *kInvalidElementClicked = "Invalid element Clicked";
constexpr const char *kMinimumAboveMaximum =
    "Minimum Element Concentration should be \"<=\" Maximum Element Concentration ";
constexpr const char *kMaximumBelowMinimum =
    "Maximum Element Concentration should be \">=\" Minimum Element Concentration";
constexpr const char *kNone = "None";

// --- alloy tree ---
constexpr const char *kDifferentLibraries = "You cannot select alloys from different libraries!";
constexpr const char *kAcrossLibraries = "You cannot select alloys across different libraries!";
constexpr const char *kAlloyIndexTooBig = "Alloy index bigger than library size! [22]";
constexpr const char *kDeleteTheseAlloys = "Do you really want to delete these alloys?";
constexpr const char *kDeleteAlloy = "Do you really want to delete alloy %s?";
constexpr const char *kErrorCopyingAlloys = "Error: Copying Alloys";
constexpr const char *kEmptyStringNotAllowedLower = "Empty string not allowed";
constexpr const char *kAlloyNameExists = "An Alloy with that name already exists\r\nPlease enter a different name";
constexpr const char *kAlloyNameTooLong = "An alloy name should not be greater than %d characters";
constexpr const char *kTreeToolTip =
    "Right-click the name of the library to:\r\n\xB7" "Add a new alloy\r\n\xB7" "Add an new library\r\n\xB7"
    "Sort the list of alloys\r\nRight-click the name of the alloy to:\r\n\xB7" "Re-name the alloy\r\n\xB7"
    "Copy/Cut/Delete/Paste alloys";

// --- search ---
constexpr const char *kSearchLibraryNotLoaded = "Error : Library not loaded";
constexpr const char *kSearchAllClosed = "Error : All Libraries Closed";
constexpr const char *kSearchNameEmpty = "Warning : Alloy name empty";
constexpr const char *kSearchElementEmpty = "Warning : Element name empty";
constexpr const char *kSearchElementNotFound = "Element not found";

// --- link to the analyzer: connection test ---
constexpr const char *kTestReadFailed = "Error: Reading Data from Serial Port";
constexpr const char *kRemoteNotConnected = "Remote device not connected";
constexpr const char *kIncompleteData = "Incomplete data received from serial port";
constexpr const char *kIncorrectCommand = "ERROR:Incorrect Command Received from Remote Device";
constexpr const char *kIncorrectData = "ERROR:Incorrect data received from serial port";
constexpr const char *kReceivedIncorrectly = "Command Received incorrectly by Remote Device";
constexpr const char *kRemoteConnected = "Remote device connected";

// --- link to the analyzer: replies (shown with a space and the number 0) ---
constexpr const char *kReportWithNumber = "%s %d";
constexpr const char *kErrorReadingData = "Error Reading Data from Serial Port";
constexpr const char *kMoreData = "More data received from serial port";
constexpr const char *kCancelled1 = "Data from Serial Port Cancelled[1]!";
constexpr const char *kCancelled2 = "Data from Serial Port Cancelled[2]!";
constexpr const char *kCancelled3 = "Data from Serial Port Cancelled[3]!";
constexpr const char *kCancelled4 = "Data from Serial Port Cancelled[4]!";
constexpr const char *kConnectionProblem =
    "Connection Problem with the Analyzer!\r\nVerify the instrument is connected.";

// --- link to the analyzer: trace lines ---
constexpr const char *kTraceVersion50 = "Instr Version is 5.0 \r\n";
constexpr const char *kTraceVersion40 = "Instr Version is 4.0 \r\n";
constexpr const char *kTraceOldInstrument = "Old instrument command\r\n";
constexpr const char *kTraceReprogramReply = "Received R_REPROGRAM Reply\r\n";
constexpr const char *kTraceReadChecksum = "ERROR: Incorrect Data received for R_READ_MEMORY, Incorrect Checksum\r\n";
constexpr const char *kTraceReadEnd = "ERROR: Incorrect Data received for R_READ_MEMORY, Incorrect R_END_COMMAND\r\n";
// A read reply whose length or count is not the one asked for is never copied.
constexpr const char *kTraceReadLength =
    "ERROR: Incorrect Data received for R_READ_MEMORY, %u bytes announced for %u asked\r\n";

// --- library transfer ---
constexpr const char *kConnectSerialPort = "Please  Connect the Serial Port";
constexpr const char *kProgrammedSuccessfully = "SUCCESS : Grad Library Programmed Successfully";
constexpr const char *kDownloadedSuccessfully = "SUCCESS : Library downloaded successfully";
constexpr const char *kReceivedFail = "ERROR : Received fail . Aborting Download";
constexpr const char *kAbortingDownload = "ERROR: Aborting Download";
constexpr const char *kNoLibraryOfThisType = "Warning: No Alloy Library of this type on XRF Analyzer";
constexpr const char *kNotResponding1 = "ERROR: Hardware Not responding [1]";
constexpr const char *kNotRespondingN = "ERROR: Hardware Not responding[%d]";
constexpr const char *kUploadingTitle = "Uploading ";
constexpr const char *kDownloadingTitle = "Downloading Library from XRF Analyzer";
constexpr const char *kDownloadLibraryName = "Alloy Library";
constexpr const char *kUploadStopped = "Upload Stopped!";
constexpr const char *kDownloadStopped = "Download Stopped!";
constexpr const char *kPressConnectAgain = "Press Connect Button Again!";
// A transfer found the analyzer's device gone and the port had not said so itself.
constexpr const char *kAnalyzerLost =
    "The analyzer is no longer answering: its cable may have been unplugged or the analyzer switched off.";
constexpr const char *kDone = "Done";
// The bar of a transfer that failed: where it stopped, and that it will not go on (the
// status line says why).
constexpr const char *kTransferFailedBar = "%p% - failed";

// --- printing ---
// A page too small for one element column or one row of alloys cannot be printed.
constexpr const char *kPageTooSmall = "The page is too small to print the library.";
// A library without alloys has no row to print (and no page).
constexpr const char *kNoAlloysToPrint = "The library %s holds no alloys, so there is nothing to print.";

} // namespace msg
