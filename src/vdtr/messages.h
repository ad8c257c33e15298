#pragma once
// Every text of the remote control, as it has always been worded (misspellings included).

namespace msg {

// --- the dialog and its title ---
constexpr char kProgramName[] = "VDTr";
constexpr char kVersionText[] = "v5.0";
constexpr char kUnknownAnalyzer[] = "Unknown";
constexpr char kWhileCreatingCommandThread[] = "While Creating Command Thread";
constexpr char kWhileCreatingThread[] = "While Creating Thread";
constexpr char kPreviewTitle[] = "TavloSimulation Print Preview";
// Print Screen that cannot start; the system printed nothing and said nothing.
constexpr char kPrinterNotFound[] = "Printer not found!";
constexpr char kPrintNotStarted[] = "The screen could not be printed on %s.";

// The analyzer answered R_FAIL to input: it may have left remote operation (a late answer
// to a release, the analyzer's own keys). The system said nothing.
constexpr char kAnalyzerRefused[] =
    "The analyzer refused %s.\nIt may no longer be under remote control: press Disconnect, then Connect, to take "
    "control of it again.";
constexpr char kRefusedKeys[] = "the keys sent to it";
constexpr char kRefusedStart[] = "the start of a measurement";
constexpr char kRefusedStop[] = "the stop of its measurement, which may still run";
constexpr char kRefusedBatch[] = "the batch readings";

// --- commands: the tool bar's button texts and the commands' own strings ---
constexpr char kStartButton[] = "Start";
constexpr char kStopButton[] = "Stop";
constexpr char kBatchButton[] = "Batch";
constexpr char kConnectButton[] = "Connect";
constexpr char kDisconnectButton[] = "Disconnect";
constexpr char kDownloadButton[] = "Download";
constexpr char kSettingsButton[] = "Settings";
constexpr char kStartMeasurement[] = "Start Measurement";
constexpr char kStopMeasurement[] = "Stop Measurement";
constexpr char kStartBatchReadings[] = "Start Batch Readings";
constexpr char kDownloadToFile[] = "Download to file.";
constexpr char kChangeVdtFile[] = "Change VDT File";
constexpr char kPrintScreen[] = "Print Screen";
constexpr char kPrintPreview[] = "Print Preview";
constexpr char kAboutVdtr[] = "About VDTr";
constexpr char kHelp[] = "Help";
constexpr char kFileMenu[] = "&File";
constexpr char kExit[] = "E&xit";
constexpr char kHelpMenu[] = "&Help";

// --- help ---
constexpr char kHelpFileName[] = "VDTBook.pdf";
constexpr char kHelpFileNotFound[] = "Help file not found.\n\n";
constexpr char kHelpFilePathNotFound[] = "Help file path not found.\n\n";
// The folder the book was looked for in, where the system named its own program file.
constexpr char kHelpFileHint[] = "Please make sure the help file %s is in the\nfolder '%s'";
// The folder the program was started in was removed since.
constexpr char kHelpFileFolderGone[] =
    "The help file %s is looked for in the folder\nthe program was started in, which no longer exists:\n'%s'";
constexpr char kHelpFileError[] = "Help file Error";

// --- batch readings ---
constexpr char kBatchReadingsTitle[] = "Batch Readings";
constexpr char kNoOfReadings[] = "No of readings";
constexpr char kDuration[] = "Duration";
constexpr char kDelay[] = "Delay";

// --- download to a reading file ---
constexpr char kDownloadTo[] = "Download to ";
constexpr char kDownloadToTip[] = "Download to %s";
constexpr char kUnknownTypeDownload[] = "[VDT]\nUnknown type recieved = %d";
constexpr char kErrorOpeningFile[] = "Error opening file";
constexpr char kAnotherAnalyzer[] =
    "The selected file contains data from another analyzer.\nPlease select a different file to continue\n\n"
    "Analyzer on File = %s\nAnalyzer Connected = %s";
constexpr char kErrorOpeningTheFile[] = "Error opening the file";
// The same with the file and the system's reason, which the user needs to choose another.
constexpr char kErrorOpeningTheFileWhy[] = "Error opening the file\n%s\n%s";
constexpr char kFilePointerError[] =
    "File pointer error - current location = %d\r\n\r\nPlease use a new file to download the readings";
constexpr char kVdtInvalidFile[] = "VDT\nInvalid File";
constexpr char kInvalidOrCorruptReading[] = "Invalid or corrupt reading found!";
constexpr char kUnexpectedErrorN460[] = "A unexpected error while reading the file [N460]";
// The system's "Write data to disk failed\nPlease abort and try again\nCause: %d", with the
// system's reason on a line of its own ("No space left on device").
constexpr char kWriteDataFailedWhy[] = "Write data to disk failed\nPlease abort and try again\nCause: %d\n%s";

// --- "File Dialog" ---
constexpr char kFileDialogCaption[] = "File Dialog";
constexpr char kDestFolder[] = "Dest Folder";
constexpr char kSelectedFile[] = "Selected File";
constexpr char kAlwaysShowFileDialog[] = "Always show this dialog when the file button is pressed";
constexpr char kSaveToCsvAsWell[] = "Save the readings to CSV file as well.";
constexpr char kSelectFile[] = "Select File";
constexpr char kVdtFilesFilter[] = "VDT Files (*.vdt)";
constexpr char kAllFilesFilter[] = "All Files (*.*)";
constexpr char kSelectTheFolder[] = "Select the folder.";

// --- CSV copy of the reading file ---
constexpr char kUnknownTypeRx[] = "[Rx]\nUnknown type recieved = %d";
constexpr char kCsvCouldNotBeOpened[] = "CSV file could not be opened";
constexpr char kFileCouldNotBeOpened[] = "File could not be opened";
constexpr char kIncorrectHeaderPosition[] = "Incorrect Header Position [R301].";
constexpr char kCsvInvalidFile[] = "CSV\nInvalid File";
constexpr char kUnexpectedErrorN461[] = "A unexpected error while opening the file [N461]";

// --- the data-field editor ---
constexpr char kBarcode[] = "Barcode";
constexpr char kVdfFilesFilter[] = "VDF Files (*.vdf)";
constexpr char kNotAnVdtFile[] = "Not an vdt file";
constexpr char kInvalidVdfFile[] = "Invalid VDF file";
constexpr char kDeleteCaption[] = "Delete";
constexpr char kDeleteModeQuestion[] = "Do you really want to delete the mode \"%s\"?";
constexpr char kDeleteFieldQuestion[] = "Do you really want to delete the field \"%s\"?";
constexpr char kDeleteEntryQuestion[] = "Do you really want to delete the entry \"%s\"?";
constexpr char kModeNameCannotChange[] = "Mode name cannot be changed";
constexpr char kNotAllowed[] = "Not allowed";
constexpr char kUploadSucceeded[] = "%s successfully uploaded";
constexpr char kSuccess[] = "Success";
constexpr char kUploadFailed[] = "Error while uploading %s";
constexpr char kError[] = "Error";
constexpr char kSaveChangesQuestion[] = "Do you want to save the changes you made to %s";
// A file that could not be read whole would lose what was not read; the system had no text
// for it.
constexpr char kSaveOverUnreadFile[] =
    "%s could not be read completely.\nSaving replaces it with the data fields shown here.\n\nSave anyway?";
constexpr char kModeLevel[] = "Mode";
constexpr char kFieldLevel[] = "Field";
constexpr char kEntryLevel[] = "Entry";
constexpr char kAddButtonTip[] = "Add";
constexpr char kSaveButtonTip[] = "Save";
constexpr char kUploadButtonTip[] = "Upload";
constexpr char kDeleteButtonTip[] = "Delete";
constexpr char kEditButtonTip[] = "Edit";

} // namespace msg
