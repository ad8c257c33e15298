#pragma once
// Every text of the remote control, as it has always been worded (misspellings included).

namespace msg {

// --- the dialog and its title ---
inline constexpr char kProgramName[] = "VDTr";
inline constexpr char kVersionText[] = "v5.0";
inline constexpr char kUnknownAnalyzer[] = "Unknown";
inline constexpr char kWhileCreatingCommandThread[] = "While Creating Command Thread";
inline constexpr char kWhileCreatingThread[] = "While Creating Thread";
inline constexpr char kPreviewTitle[] = "TavloSimulation Print Preview";

// --- commands: the tool bar's button texts and the commands' own strings ---
inline constexpr char kStartButton[] = "Start";
inline constexpr char kStopButton[] = "Stop";
inline constexpr char kBatchButton[] = "Batch";
inline constexpr char kConnectButton[] = "Connect";
inline constexpr char kDisconnectButton[] = "Disconnect";
inline constexpr char kDownloadButton[] = "Download";
inline constexpr char kSettingsButton[] = "Settings";
inline constexpr char kStartMeasurement[] = "Start Measurement";
inline constexpr char kStopMeasurement[] = "Stop Measurement";
inline constexpr char kStartBatchReadings[] = "Start Batch Readings";
inline constexpr char kDownloadToFile[] = "Download to file.";
inline constexpr char kChangeVdtFile[] = "Change VDT File";
inline constexpr char kPrintScreen[] = "Print Screen";
inline constexpr char kPrintPreview[] = "Print Preview";
inline constexpr char kAboutVdtr[] = "About VDTr";
inline constexpr char kHelp[] = "Help";
inline constexpr char kFileMenu[] = "&File";
inline constexpr char kExit[] = "E&xit";
inline constexpr char kHelpMenu[] = "&Help";

// --- help ---
inline constexpr char kHelpFileName[] = "VDTBook.pdf";
inline constexpr char kHelpFileNotFound[] = "Help file not found.\n\n";
inline constexpr char kHelpFilePathNotFound[] = "Help file path not found.\n\n";
inline constexpr char kHelpFileHint[] = "Please make sure the help file %s is in same\nfolder as VDTr.exe";
inline constexpr char kHelpFileError[] = "Help file Error";

// --- batch readings ---
inline constexpr char kBatchReadingsTitle[] = "Batch Readings";
inline constexpr char kNoOfReadings[] = "No of readings";
inline constexpr char kDuration[] = "Duration";
inline constexpr char kDelay[] = "Delay";

} // namespace msg
