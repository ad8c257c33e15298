/*
 * Defines the shown texts as constexpr char arrays in namespace msg, grouped by feature. Most are
 * printf-style templates whose conversions fix the type and order of what a caller passes;
 * paint_calibration.cpp fills them through formatText. The rest are plain captions, file names and
 * dialog filters. A template's placeholders and its callers' arguments must change together,
 * because giving %s an int, or leaving an argument out, is undefined behaviour. Some texts differ
 * from a neighbour only by a period, a blank or a dash, and each one keeps its own name.
 */
#pragma once
// Every text the calibration tools show, as the system has always worded them (misspellings
// and doubled blanks included). One block per topic; texts this program added are marked.
// The msg namespace is shared by every feature's messages: a name used here must not be
// used in another messages.h, or the program links one text for both.

namespace msg {

// --- element-name table ---
constexpr char kElementNamesFile[] = "elementNames.h";
// Two %s: the file's name first, then the location where it was looked for.
constexpr char kElementFileNotFound[] =
    "The  file '%s' was not found.\n\nPlease make sure this file exist at location '%s'";
// Same two %s as the text above and in the same order: file name, then location.
constexpr char kElementFileOpenError[] =
    "An Error occured while opening the file '%s'\nPlease make sure this file exist at location '%s'";

// --- calibration library ---
constexpr char kDllAlreadyOpen[] = "The dll '%s' is already open!";
// %s takes the library's file name and %d an int error code, on the last line.
constexpr char kDllModuleNotFound[] =
    "The file '%s' couldn't be opened.\nCause: Dll module not found.\nError Code = %d";
constexpr char kDllCouldNotBeOpened[] = "The file '%s' couldn't be opened.\nError Code = %d";
// %d takes the mode number as an int, shown between brackets.
constexpr char kUnsupportedMode[] = "Unsupported mode [%d]";
constexpr char kNoSerialNumber[] = "Unable to load the analyzer serial number";
// This program's own: a library is refused before anything in it is used.
constexpr char kDllMissingExport[] = "The file '%s' is not a calibration library.\nIt does not export %s.";
// One %s, the library's file name; unlike kDllMissingExport it names no export.
constexpr char kDllInfoBlockTooShort[] =
    "The file '%s' is not a calibration library.\nIts analyzer information block is missing or too short.";
constexpr char kDllPathNotAbsolute[] =
    "The calibration library '%s' is not named with its full path.\nIt was not loaded.";
// One %s, the library named by the equation file, set on a line of its own between blank lines,
// followed by a yes/no question.
constexpr char kConfirmLibraryOfEquationFile[] =
    "The equation file names the calibration library\n\n%s\n\nLoading a library runs its code. "
    "Load this library?";

// --- equation checks ---
constexpr char kReady[] = "Ready";
// %c takes one character, passed as an int.
constexpr char kCantEndWith[] = "The equation can't be ended with %c";
constexpr char kNeedsEquals[] = "There must be an '=' operator in the equation";
// No placeholder; it ends in a blank line so text appended after it stands apart.
constexpr char kTwoEquals[] = "Two or more '=' operators found in the equation:\n\n";
// Two %c, the two operators in the order they stand, then a blank line for appended text.
constexpr char kDuplicateOperators[] = "Duplicate operators [%c %c] found in equation:\n\n";
// Two %c, the characters on either side of the empty stretch.
constexpr char kNoDataBetween[] = "There is no valid data between %c and %c";
constexpr char kOperatorBetweenRed[] = "A binary operator is expected between the two red characters";
constexpr char kOperatorBetweenParentheses[] = "A binary operator is expected between the two parenthesis";
constexpr char kUnexpectedAfterParenthesis[] = "'(' is followed by an unexpected character";
constexpr char kExtraOpenParenthesis[] = "An extra ( parenthesis found";
constexpr char kExtraCloseParenthesis[] = "An extra ) parenthesis found";
constexpr char kOpenParenthesisAtEnd[] = "Unexpected '(' character at the end of equation";
constexpr char kNegativeLeftSide[] = "Left Hand Side of the equation can't be negative ";
// %s takes the entry's text, which is shown between brackets.
constexpr char kInvalidEntry[] = "Invalid entry in the equation [%s]";
constexpr char kOpenCalFileFirst[] = "Please open a cal file for verification";
constexpr char kNoElementsForMode[] = "No elements found for the given mode";
// Same words as kNoElementsForMode with a closing period added.
constexpr char kNoElementsForModeBar[] = "No elements found for the given mode.";
constexpr char kVerificationSuccessful[] = "Equation Verification Successful";
// No placeholder; it differs from kSyntaxErrorsSend only by the period after the first sentence.
constexpr char kSyntaxErrorsVerify[] =
    "Syntax error(s) found in equation(s).\n\nPlease correct the equation{s) marked in red";

// --- the dialog and its equation file ---
constexpr char kUserModeCaption[] = "User Mode Configuration";
constexpr char kOutputBarStart[] = "<< Output Message Bar >>";
constexpr char kNoSerialNumberShown[] = "- - - - - -";
constexpr char kSourceNotInCalFile[] =
    "The source '%s' was not found in the selected cal file.\nIt will be added to the source list";
constexpr char kSourceError[] = "Source Error";
// Four conversions in order: %s file name, %s a text after 'Error:', %d an int error code, %s a
// closing text after a blank line.
constexpr char kFileCouldNotBeOpened[] = "The file '%s' couldn't be opened.\nError:  %s.\nError Code = %d\n\n%s";
constexpr char kCauseFileNotFound[] = "File Not Found";
constexpr char kCausePathNotFound[] = "File Path Not Found";
constexpr char kCauseSharingViolation[] = "Sharing Violation";
constexpr char kCauseError[] = "Error";
// %s takes the file name, shown inside quotes.
constexpr char kUnableToOpenFile[] = "Unable to open '%s' file";
// An equation file name given its ".eqn" here names another file that is already there.
constexpr char kEqnFileExists[] = "%s already exists.\nDo you want to replace it?";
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
// %d takes the received count as an int.
constexpr char kUnexpectedEquationCount[] = "Unexpected number of equations recieved [%d]";
constexpr char kUserModeNotProgrammed[] = "This usermode is not programmed";
// %s takes the received mode's name.
constexpr char kBaseModeNotAllowed[] =
    "The Base Mode couldn't be updated!\nThe recieved mode '%s' is not allowed in the given configuration";
constexpr char kUnexpectedEquationLength[] = "Unexpected equation length";
// This program's own: the dialog has rows for 16 equations.
constexpr char kEquationsLeftOut[] =
    "The user mode holds %d equations, but only 16 can be shown.\nThe last %d were left out.";

// --- calibration factors ---
constexpr char kCalfactorReferenceFile[] = "VDTCalfactors.txt";
constexpr char kCustomerReferenceFile[] = "HlbkCalfactors.txt";
constexpr char kCalfactorOutputFile[] = "globalCalfactors.txt";
constexpr char kUnexpectedCase[] = "Unexpected case";
constexpr char kSourceCalfileNotLoaded[] = "Source calfile is not loaded";
// %s takes the name that was looked for.
constexpr char kNotFoundInCalfile[] = "'%s not found in calfile";
// %s takes the folder where VDTCalfactors.txt is expected.
constexpr char kOperationAborted[] = "Operation Aborted!\nPlease make sure VDTCalfactors.txt is present at %s";
constexpr char kSampleFieldMissing[] = "'Sample' field does not exit!\nStatistics can't be run";
constexpr char kFileHasNoReadings[] = "The file has no readings: Calfactors will abort";
constexpr char kCalibCorruptReading[] = "Invalid or corrupt reading found!";
constexpr char kUnexpectedElement[] = "Unexpected element [%s]";
// %i takes an int index and %s the element name; for printf, %i and %d read an int alike.
constexpr char kUnexpectedElementAt[] = "Unexpected element [%i] [%s]";
constexpr char kAveragesCaption[] = "Averages";
constexpr char kCalfactorsCaption[] = "Calfactors";
constexpr char kCustomerCalfactorsCaption[] = "Halbrook Calfactors";
constexpr char kCalfactorsPrintJob[] = "VDT Calfactors";
constexpr char kPleaseEnterFileName[] = "Please enter the file name.";
// %s takes the file name.
constexpr char kAveragesFileExists[] = "The  file %s already exists.\nDo you want to overwrite it?";
// Two %s on separate lines after the heading.
constexpr char kAveragesErrorCreatingFile[] = "Error Creating File\n%s\n%s";
constexpr char kOperationCompleted[] = "Operation successully completed";
constexpr char kMarkedFactor[] = "ERR";
// This program's own: the fixed tables of the computation, and files that fail.
constexpr char kCalfileColumnBeyondSlots[] =
    "The reference file '%s' gives a value for '%s', the report's result column %d.\n"
    "Only %d result columns can be held; the calibration factors were not computed.";
// Argument order: %d samples held, %d the limit, %s the output file that was not written.
constexpr char kTooManyAverages[] =
    "The report holds %d samples, but the calibration factors take at most %d.\n"
    "No calibration factors were computed and '%s' was not written.";
// Same order as kTooManyAverages: count held, limit, output file.
constexpr char kTooManyElementColumns[] =
    "The report holds %d result columns, but the calibration factors take at most %d.\n"
    "No calibration factors were computed and '%s' was not written.";
// Same order again: results in the first reading, limit, output file.
constexpr char kTooManyResults[] =
    "The first reading of the file holds %d results, but the calibration factors take at most %d.\n"
    "No calibration factors were computed and '%s' was not written.";
// Two %s: the result's name, then the output file; the 2-character limit is written into the text
// itself, so changing the limit means changing this text too.
constexpr char kResultNameTooLong[] =
    "The first reading of the file holds the result '%s'; names of more than 2 characters do not fit "
    "the calibration factors.\nNo calibration factors were computed and '%s' was not written.";
// %s the file name, then %s an error text on the next line; paint_calibration.cpp passes
// pathForMessage(path) and the FileReader error.
constexpr char kReadingFileNotOpened[] = "The reading file '%s' could not be opened.\n%s";
// Same two %s as the reading-file text: name, then error.
constexpr char kOutputNotCreated[] = "The file '%s' could not be created.\n%s";

// --- paint calibration ---
constexpr char kPaintCaption[] = "PAINT CALIBRATION";
constexpr char kPaintInvalidFile[] = "Invalid File";
// No placeholder; CPaintStandardList::Load shows it when a file with at least one record ends
// where more was expected.
constexpr char kUnexpectedErrorOpening461[] = "An unexpected error while opening the file [461]";
// Shown by SubtractAir when no standard is named AIR.
constexpr char kAirNotFound[] = "AIR is not found; Calibration can't be performed";
// Starts with four tabs, which indent the heading.
constexpr char kPaintPrintHeading[] = "\t\t\t\t [PAINT CALIBRATION]";
// This program's own: members that cannot be computed are never put out.
constexpr char kPaintTooManyResults[] =
    "The reading of the standard '%s' holds %d results; at most %d can be used.\n"
    "The paint calibration was not performed.";
// %s takes the standard's name as ComputeMembers and InvertK pass it, for example "WOOD" when
// WOOD's value 4 is 0.
constexpr char kPaintZeroDivisor[] =
    "The values of the standard '%s' give a zero divisor.\nThe paint calibration was not performed.";

// --- empirical calibration ---
constexpr char kEmpiricalCaption[] = "Empirical";
// Four dashes, where kNoSerialNumberShown has six; the two are separate texts.
constexpr char kNoSerialNumberYet[] = "- - - - ";
constexpr char kNotCompatible[] = "The analyzer is connected but it is not compatible with this feature";
constexpr char kAnalyzerNotProgrammed[] = "Analyzer not programmed";
// %s takes the element or compton name.
constexpr char kElementComptonNotFound[] = "the element/compton '%s' was not found in file";
constexpr char kUnexpectedDefault[] = "Unexpected default";
constexpr char kEmpiricalFilesFilter[] = "VORNA Data Equations (*.vde)";
// This program's own: tables that do not fit, and files that do not read.
constexpr char kCalTablesRefused[] = "The analyzer's calibration tables were not read: %s";
// The reason texts start lower-case and end with a period, worded to finish kCalTablesRefused's
// sentence; %d takes the entry count.
constexpr char kCalTablesTooFewEntries[] = "they list %d entries, at least 2 are needed.";
constexpr char kCalTablesNegativeLength[] = "their list gives a negative length.";
// %lld needs a long long (the byte count) and %d an int (the room kept); passing an int for %lld
// is undefined.
constexpr char kCalTablesTooLarge[] = "they need %lld bytes, more than the %d bytes kept for them.";
// Two %s: the file name, then a reason text on the next line.
constexpr char kEmpiricalFileUnreadable[] = "The file '%s' is not a valid empirical calibration file.\n%s";
constexpr char kEmpiricalFileCutShort[] = "It ends before its contents do.";
// %s the file name, then %s an error text on the next line.
constexpr char kEmpiricalFileNotOpened[] = "The file '%s' could not be opened.\n%s";
// Same two %s as the text above: name, then error text.
constexpr char kEmpiricalFileNotSaved[] = "The file '%s' could not be saved.\n%s";

} // namespace msg
