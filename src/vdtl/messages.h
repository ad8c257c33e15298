#pragma once
// Every text the alloy-library editor shows, as the system has always worded them
// (misspellings, odd blanks and all). One block per topic.

namespace msg {

// --- library set and library files ---
inline constexpr const char *kUnableToLoadFile = "Unable to Load the file";
inline constexpr const char *kUnableToStoreFile = "Unable to store the file";
inline constexpr const char *kUnableAddDefaultAlloy = "Error: Unable AddDefaultAlloy";
inline constexpr const char *kOldLibraryConverted =
    "You have loaded a library that has version number less than 4.0!\nThis library is converted to a version "
    "4.0 \nand loaded into a new file with the same old name and _NEW.";
inline constexpr const char *kEmptyStringNotAllowed = "Empty String Not Allowed";
inline constexpr const char *kLibraryNameAlbClb = "New Library Name should end with .alb or .clb";
inline constexpr const char *kLibraryNameSlb = "New Library Name should end with .slb";
inline constexpr const char *kAlloyNameNoExtension = "Alloy Name should not contain .slb or .alb or .clb string";
inline constexpr const char *kElementListNotChanged =
    "Library is not loaded and element list information was not changed!";

// --- shared objects: alloy data and element lists ---
inline constexpr const char *kUnableToLoad = "Unable to load ";
inline constexpr const char *kIncorrectAlloyLibraryDll = "Error : Incorrect Alloy Library dll";
inline constexpr const char *kDllNotFound = "The file '%s' couldn't be opened.\nCause: Dll module not found.\nError Code = %d";
inline constexpr const char *kDllNotOpened = "The file '%s' couldn't be opened.\nError Code = %d";
inline constexpr const char *kUnsupportedMode = "Unsupported mode [%d]";
inline constexpr const char *kNoPreciousMetalsList =
    "Could not open the DLL file\n to obtain the Precious Metals element list!";
inline constexpr const char *kNoCuZnAlloyList = "Could not open the DLL file\n to obtain the CUZNALLOY element list!";
inline constexpr const char *kNoCuZnFpBulkList = "Could not open the DLL file\n to obtain the CUZN_FPBULK element list!";
inline constexpr const char *kNoPlasticsList = "Could not open the DLL file\n to obtain the Plastics element list!";
// A list longer than the 32 slots of a library is cut; the user is told so.
inline constexpr const char *kElementListCut =
    "The element list holds %d elements; only the first %d are kept.";
inline constexpr const char *kNoFilenameSpecified = "No filename is specified!";
inline constexpr const char *kNoModeSelected = "No Mode Selected!";

// --- application and library commands ---
inline constexpr const char *kLibraryNameExists = "The library name %s already exists";
inline constexpr const char *kLibraryAlreadyOpened = "The library %s is already opened! ";
inline constexpr const char *kFileDoesNotExist = "File %s\r\ndoes not exist or cannot be opened!";
inline constexpr const char *kSaveWithClbOrAlb = "\r\nThis file should be saved with .clb or .alb extension.";
inline constexpr const char *kSaveWithSlb = "\r\nThis file should be saved with .slb extension.";
inline constexpr const char *kReadOnlyFile = "\r\nThis file exist with read only attribute\r\nPlease use different filename";
// Library and file names are kept in 32-byte fields.
inline constexpr const char *kLibraryNameTooLong = "An library name should not be greater than %d characters";
inline constexpr const char *kLibraryChanged = "Library %s has been changed, do you want to save it?";
inline constexpr const char *kErrorClosingLibrary = "Error closing library file name \n Error #%d";
inline constexpr const char *kNoLibraryAvailable = "No Library Available!";
inline constexpr const char *kNoLibrary = "No Library";
inline constexpr const char *kNewDocumentTitle = "Vorna ";
inline constexpr const char *kAboutText = "VDTl  v5.0a";
inline constexpr const char *kProgramName = "VDTl";
inline constexpr const char *kDefaultNewLibraryName = "myNewLib";
inline constexpr const char *kCancelName = "cancel";

// --- view commands, export and help ---
inline constexpr const char *kLibraryNotLoaded = "Library not loaded!";
inline constexpr const char *kLibraryNotLoadedN = "Library not loaded! [%d]";
inline constexpr const char *kLibraryNotLoadedCapitalN = "Library Not Loaded! [%d]";
inline constexpr const char *kFileCreated = " file created successfully";
inline constexpr const char *kUnableToOpenFile = "Unable to open file ";
// A write or the close failed after the file was opened (a full disk).
inline constexpr const char *kUnableToWriteFile = "Unable to write file ";
inline constexpr const char *kExportOverwrite = "The  file %s already exists.\nDo you want to overwrite it?";
inline constexpr const char *kExportCancelled = "Export cancelled";
inline constexpr const char *kHelpNotFound = "The file VDTl.pdf was not found";
inline constexpr const char *kHelpError = "An error occured executing the help file";
inline constexpr const char *kHelpFileName = "VDTl.pdf";
inline constexpr const char *kTooFewAlloysToUpload = " Cannot upload library that contains less than four alloys! ";

// --- element view ---
inline constexpr const char *kConcentrationTooHigh = "Element Concentration cannot be more than %.2f";
inline constexpr const char *kInvalidElementClicked = "Invalid element Clicked";
inline constexpr const char *kMinimumAboveMaximum =
    "Minimum Element Concentration should be \"<=\" Maximum Element Concentration ";
inline constexpr const char *kMaximumBelowMinimum =
    "Maximum Element Concentration should be \">=\" Minimum Element Concentration";
inline constexpr const char *kNone = "None";

// --- alloy tree ---
inline constexpr const char *kDifferentLibraries = "You cannot select alloys from different libraries!";
inline constexpr const char *kAcrossLibraries = "You cannot select alloys across different libraries!";
inline constexpr const char *kAlloyIndexTooBig = "Alloy index bigger than library size! [22]";
inline constexpr const char *kDeleteTheseAlloys = "Do you really want to delete these alloys?";
inline constexpr const char *kDeleteAlloy = "Do you really want to delete alloy %s?";
inline constexpr const char *kErrorCopyingAlloys = "Error: Copying Alloys";
inline constexpr const char *kEmptyStringNotAllowedLower = "Empty string not allowed";
inline constexpr const char *kAlloyNameExists = "An Alloy with that name already exists\r\nPlease enter a different name";
inline constexpr const char *kAlloyNameTooLong = "An alloy name should not be greater than %d characters";
inline constexpr const char *kTreeToolTip =
    "Right-click the name of the library to:\r\n\xB7" "Add a new alloy\r\n\xB7" "Add an new library\r\n\xB7"
    "Sort the list of alloys\r\nRight-click the name of the alloy to:\r\n\xB7" "Re-name the alloy\r\n\xB7"
    "Copy/Cut/Delete/Paste alloys";

// --- search ---
inline constexpr const char *kSearchLibraryNotLoaded = "Error : Library not loaded";
inline constexpr const char *kSearchAllClosed = "Error : All Libraries Closed";
inline constexpr const char *kSearchNameEmpty = "Warning : Alloy name empty";
inline constexpr const char *kSearchElementEmpty = "Warning : Element name empty";
inline constexpr const char *kSearchElementNotFound = "Element not found";

// --- printing ---
// A page too small for one element column or one row of alloys cannot be printed.
inline constexpr const char *kPageTooSmall = "The page is too small to print the library.";

} // namespace msg
