#pragma once
// Every text the calibration tools show, as the system has always worded them (misspellings
// and doubled blanks included). One block per topic; texts this program added are marked.
// The msg namespace is shared by every feature's messages: a name used here must not be
// used in another messages.h, or the program links one text for both.

namespace msg {

// --- element-name table ---
constexpr char kElementNamesFile[] = "elementNames.h";
constexpr char kElementFileNotFound[] =
    "The  file '%s' was not found.\n\nPlease make sure this file exist at location '%s'";
constexpr char kElementFileOpenError[] =
    "An Error occured while opening the file '%s'\nPlease make sure this file exist at location '%s'";

// --- calibration library ---
constexpr char kDllAlreadyOpen[] = "The dll '%s' is already open!";
constexpr char kDllModuleNotFound[] =
    "The file '%s' couldn't be opened.\nCause: Dll module not found.\nError Code = %d";
constexpr char kDllCouldNotBeOpened[] = "The file '%s' couldn't be opened.\nError Code = %d";
constexpr char kUnsupportedMode[] = "Unsupported mode [%d]";
constexpr char kNoSerialNumber[] = "Unable to load the analyzer serial number";
// This program's own: a library is refused before anything in it is used.
constexpr char kDllMissingExport[] = "The file '%s' is not a calibration library.\nIt does not export %s.";
constexpr char kDllInfoBlockTooShort[] =
    "The file '%s' is not a calibration library.\nIts analyzer information block is missing or too short.";
constexpr char kDllPathNotAbsolute[] =
    "The calibration library '%s' is not named with its full path.\nIt was not loaded.";
constexpr char kConfirmLibraryOfEquationFile[] =
    "The equation file names the calibration library\n\n%s\n\nLoading a library runs its code. "
    "Load this library?";

// --- equation checks ---
constexpr char kReady[] = "Ready";
constexpr char kCantEndWith[] = "The equation can't be ended with %c";
constexpr char kNeedsEquals[] = "There must be an '=' operator in the equation";
constexpr char kTwoEquals[] = "Two or more '=' operators found in the equation:\n\n";
constexpr char kDuplicateOperators[] = "Duplicate operators [%c %c] found in equation:\n\n";
constexpr char kNoDataBetween[] = "There is no valid data between %c and %c";
constexpr char kOperatorBetweenRed[] = "A binary operator is expected between the two red characters";
constexpr char kOperatorBetweenParentheses[] = "A binary operator is expected between the two parenthesis";
constexpr char kUnexpectedAfterParenthesis[] = "'(' is followed by an unexpected character";
constexpr char kExtraOpenParenthesis[] = "An extra ( parenthesis found";
constexpr char kExtraCloseParenthesis[] = "An extra ) parenthesis found";
constexpr char kOpenParenthesisAtEnd[] = "Unexpected '(' character at the end of equation";
constexpr char kNegativeLeftSide[] = "Left Hand Side of the equation can't be negative ";
constexpr char kInvalidEntry[] = "Invalid entry in the equation [%s]";
constexpr char kOpenCalFileFirst[] = "Please open a cal file for verification";
constexpr char kNoElementsForMode[] = "No elements found for the given mode";
constexpr char kNoElementsForModeBar[] = "No elements found for the given mode.";
constexpr char kVerificationSuccessful[] = "Equation Verification Successful";
constexpr char kSyntaxErrorsVerify[] =
    "Syntax error(s) found in equation(s).\n\nPlease correct the equation{s) marked in red";

// --- the dialog and its equation file ---
constexpr char kUserModeCaption[] = "User Mode Configuration";
constexpr char kOutputBarStart[] = "<< Output Message Bar >>";
constexpr char kNoSerialNumberShown[] = "- - - - - -";
constexpr char kSourceNotInCalFile[] =
    "The source '%s' was not found in the selected cal file.\nIt will be added to the source list";
constexpr char kSourceError[] = "Source Error";
constexpr char kFileCouldNotBeOpened[] = "The file '%s' couldn't be opened.\nError:  %s.\nError Code = %d\n\n%s";
constexpr char kCauseFileNotFound[] = "File Not Found";
constexpr char kCausePathNotFound[] = "File Path Not Found";
constexpr char kCauseSharingViolation[] = "Sharing Violation";
constexpr char kCauseError[] = "Error";
constexpr char kUnableToOpenFile[] = "Unable to open '%s' file";
constexpr char kCalibSelectFile[] = "Select File";
constexpr char kCalibSelectFileToSave[] = "Select File To Save";
constexpr char kEquationFilesFilter[] = "Equation Files (*.eqn)";
// The calibration library is a shared object here.
constexpr char kCalibrationLibraryFilter[] = "Calibration Dll (*.so)";
constexpr char kCalibAllFilesFilter[] = "All Files (*)";
constexpr char kNoPopups[] = "Don't display popup messages";

// --- transfer to and from the analyzer ---
constexpr char kPortAlreadyOpened[] = "Serial Port Already Opened";
constexpr char kPortWarningCaption[] = "Serial Port Warning";
constexpr char kElementListEmpty[] = "The element list is empty";
constexpr char kSyntaxErrorsSend[] =
    "Syntax error(s) found in equation(s)\n\nPlease correct the equation{s) marked in red";
constexpr char kEnterName[] = "Please enter name of the equation";
constexpr char kUnexpectedAddress[] = "Unexpected Usermode Address";
constexpr char kNotYetProgrammed[] = "Instrument is not yet programmed with this user mode";
constexpr char kZeroEquations[] = "Zero Equations found";
constexpr char kUnexpectedEquationCount[] = "Unexpected number of equations recieved [%d]";
constexpr char kUserModeNotProgrammed[] = "This usermode is not programmed";
constexpr char kBaseModeNotAllowed[] =
    "The Base Mode couldn't be updated!\nThe recieved mode '%s' is not allowed in the given configuration";
constexpr char kUnexpectedEquationLength[] = "Unexpected equation length";
// This program's own: the dialog has rows for 16 equations.
constexpr char kEquationsLeftOut[] =
    "The user mode holds %d equations, but only 16 can be shown.\nThe last %d were left out.";

} // namespace msg
