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
constexpr char kHelpFileHint[] = "Please make sure the help file %s is in same\nfolder as VDTr.exe";
constexpr char kHelpFileError[] = "Help file Error";

// --- batch readings ---
constexpr char kBatchReadingsTitle[] = "Batch Readings";
constexpr char kNoOfReadings[] = "No of readings";
constexpr char kDuration[] = "Duration";
constexpr char kDelay[] = "Delay";

} // namespace msg
