#pragma once
// Every text the calibration tools show, as the system has always worded them (misspellings
// and doubled blanks included). One block per topic; texts this program added are marked.
// The msg namespace is shared by every feature's messages: a name used here must not be
// used in another messages.h, or the program links one text for both.

namespace msg {

// --- element-name table ---
inline constexpr char kElementNamesFile[] = "elementNames.h";
inline constexpr char kElementFileNotFound[] =
    "The  file '%s' was not found.\n\nPlease make sure this file exist at location '%s'";
inline constexpr char kElementFileOpenError[] =
    "An Error occured while opening the file '%s'\nPlease make sure this file exist at location '%s'";

// --- calibration library ---
inline constexpr char kDllAlreadyOpen[] = "The dll '%s' is already open!";
inline constexpr char kDllModuleNotFound[] =
    "The file '%s' couldn't be opened.\nCause: Dll module not found.\nError Code = %d";
inline constexpr char kDllCouldNotBeOpened[] = "The file '%s' couldn't be opened.\nError Code = %d";
inline constexpr char kUnsupportedMode[] = "Unsupported mode [%d]";
inline constexpr char kNoSerialNumber[] = "Unable to load the analyzer serial number";
// This program's own: a library is refused before anything in it is used.
inline constexpr char kDllMissingExport[] = "The file '%s' is not a calibration library.\nIt does not export %s.";
inline constexpr char kDllInfoBlockTooShort[] =
    "The file '%s' is not a calibration library.\nIts analyzer information block is missing or too short.";
inline constexpr char kDllPathNotAbsolute[] =
    "The calibration library '%s' is not named with its full path.\nIt was not loaded.";
inline constexpr char kConfirmLibraryOfEquationFile[] =
    "The equation file names the calibration library\n\n%s\n\nLoading a library runs its code. "
    "Load this library?";

// --- equation checks ---
inline constexpr char kReady[] = "Ready";
inline constexpr char kCantEndWith[] = "The equation can't be ended with %c";
inline constexpr char kNeedsEquals[] = "There must be an '=' operator in the equation";
inline constexpr char kTwoEquals[] = "Two or more '=' operators found in the equation:\n\n";
inline constexpr char kDuplicateOperators[] = "Duplicate operators [%c %c] found in equation:\n\n";
inline constexpr char kNoDataBetween[] = "There is no valid data between %c and %c";
inline constexpr char kOperatorBetweenRed[] = "A binary operator is expected between the two red characters";
inline constexpr char kOperatorBetweenParentheses[] = "A binary operator is expected between the two parenthesis";
inline constexpr char kUnexpectedAfterParenthesis[] = "'(' is followed by an unexpected character";
inline constexpr char kExtraOpenParenthesis[] = "An extra ( parenthesis found";
inline constexpr char kExtraCloseParenthesis[] = "An extra ) parenthesis found";
inline constexpr char kOpenParenthesisAtEnd[] = "Unexpected '(' character at the end of equation";
inline constexpr char kNegativeLeftSide[] = "Left Hand Side of the equation can't be negative ";
inline constexpr char kInvalidEntry[] = "Invalid entry in the equation [%s]";
inline constexpr char kOpenCalFileFirst[] = "Please open a cal file for verification";
inline constexpr char kNoElementsForMode[] = "No elements found for the given mode";
inline constexpr char kNoElementsForModeBar[] = "No elements found for the given mode.";
inline constexpr char kVerificationSuccessful[] = "Equation Verification Successful";
inline constexpr char kSyntaxErrorsVerify[] =
    "Syntax error(s) found in equation(s).\n\nPlease correct the equation{s) marked in red";

// --- the dialog and its equation file ---
inline constexpr char kUserModeCaption[] = "User Mode Configuration";
inline constexpr char kOutputBarStart[] = "<< Output Message Bar >>";
inline constexpr char kNoSerialNumberShown[] = "- - - - - -";
inline constexpr char kSourceNotInCalFile[] =
    "The source '%s' was not found in the selected cal file.\nIt will be added to the source list";
inline constexpr char kSourceError[] = "Source Error";
inline constexpr char kFileCouldNotBeOpened[] = "The file '%s' couldn't be opened.\nError:  %s.\nError Code = %d\n\n%s";
inline constexpr char kCauseFileNotFound[] = "File Not Found";
inline constexpr char kCausePathNotFound[] = "File Path Not Found";
inline constexpr char kCauseSharingViolation[] = "Sharing Violation";
inline constexpr char kCauseError[] = "Error";
inline constexpr char kUnableToOpenFile[] = "Unable to open '%s' file";
inline constexpr char kCalibSelectFile[] = "Select File";
inline constexpr char kCalibSelectFileToSave[] = "Select File To Save";
inline constexpr char kEquationFilesFilter[] = "Equation Files (*.eqn)";
// The calibration library is a shared object here.
inline constexpr char kCalibrationLibraryFilter[] = "Calibration Dll (*.so)";
inline constexpr char kCalibAllFilesFilter[] = "All Files (*)";
inline constexpr char kNoPopups[] = "Don't display popup messages";

// --- transfer to and from the analyzer ---
inline constexpr char kPortAlreadyOpened[] = "Serial Port Already Opened";
inline constexpr char kPortWarningCaption[] = "Serial Port Warning";
inline constexpr char kElementListEmpty[] = "The element list is empty";
inline constexpr char kSyntaxErrorsSend[] =
    "Syntax error(s) found in equation(s)\n\nPlease correct the equation{s) marked in red";
inline constexpr char kEnterName[] = "Please enter name of the equation";
inline constexpr char kUnexpectedAddress[] = "Unexpected Usermode Address";
inline constexpr char kNotYetProgrammed[] = "Instrument is not yet programmed with this user mode";
inline constexpr char kZeroEquations[] = "Zero Equations found";
inline constexpr char kUnexpectedEquationCount[] = "Unexpected number of equations recieved [%d]";
inline constexpr char kUserModeNotProgrammed[] = "This usermode is not programmed";
inline constexpr char kBaseModeNotAllowed[] =
    "The Base Mode couldn't be updated!\nThe recieved mode '%s' is not allowed in the given configuration";
inline constexpr char kUnexpectedEquationLength[] = "Unexpected equation length";
// This program's own: the dialog has rows for 16 equations.
inline constexpr char kEquationsLeftOut[] =
    "The user mode holds %d equations, but only 16 can be shown.\nThe last %d were left out.";

} // namespace msg
