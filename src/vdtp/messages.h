#pragma once
// Every text the firmware programmer shows, as the program has always worded them
// (misspellings included). Texts it shares with the other programs' link (the retry
// prompts, the checksum and command-id messages) are the link's own (link/messages.h).

namespace msg {

// --- program and main dialog ---
inline constexpr char kVdtpName[] = "VDTp";
inline constexpr char kVdtpTitle[] = "VDTp 5.0";
inline constexpr char kAboutVdtpCaption[] = "About Pelprog";
inline constexpr char kAboutVdtpEntry[] = "&About VDTp...";
inline constexpr char kFileNameLabel[] = "File Name";
inline constexpr char kBrowseButton[] = "Browse";
inline constexpr char kUploadButton[] = "Upload";
inline constexpr char kConnectButton[] = "Connect";
inline constexpr char kDisconnectButton[] = "Disconnect";
inline constexpr char kTestButton[] = "Test";
inline constexpr char kSettingsButton[] = "Settings";
inline constexpr char kExitButton[] = "Exit";
inline constexpr char kSerialPortGroup[] = "Serial Port";
inline constexpr char kDefaultTimeoutLabel[] = "Default Timeout";
inline constexpr char kTavloFilesFilter[] = "Tavlo Files (*.tvl)";
inline constexpr char kAllFilesFilter[] = "All (*.*)";

inline constexpr char kSerialPortAlreadyOpened[] = "Serial Port Already Opened";
inline constexpr char kSerialPortWarningCaption[] = "Serial Port Warning";
inline constexpr char kSerialPortNotOpen[] = "The Serial Port is not Open.\nPlease Open the Port";
inline constexpr char kPortSettingsCaption[] = "Port Settings";
inline constexpr char kFileNotFound[] = "File not found";
inline constexpr char kFilePathNotFound[] = "File Path not found";
inline constexpr char kAccessDenied[] = "Access Denied";
inline constexpr char kErrorWhileOpeningFile[] = "An Error occured while opening the file";
inline constexpr char kUploadFileCaption[] = "Upload File";
inline constexpr char kCannotExitDuringTransfer[] = "Cann't Exit\nFile Transfer in Progress...";
inline constexpr char kTavloApplicationCaption[] = "Tavlo Application";

// --- connection test ---
inline constexpr char kHardwareNotResponding[] = "Hardware not responding";
inline constexpr char kPartCommunicating[] = "%s successfully communicating%s";
inline constexpr char kResultFail[] = "\r\nResult: FAIL";
inline constexpr char kResultSuccess[] = "\r\nResult: SUCCESS";
inline constexpr char kResultNull[] = "\r\nResult: NULL";

// --- upload ---
inline constexpr char kUploadingCaption[] = "Uploading "; // followed by the image path
inline constexpr char kCancelButton[] = "Cancel";
inline constexpr char kCloseButton[] = "Close";
inline constexpr char kErrorOpeningFile[] = "Error Opening File";
inline constexpr char kCorruptSignature[] = "Corrupt Signature";
inline constexpr char kBytesMissing[] = "Bytes missing, File could be written correct";
inline constexpr char kPleaseRestartInstrument[] = "Please RESTART the Instrument";
inline constexpr char kInstrumentNotProgrammed[] = "    The Instrument is NOT Programmed";

// An image is checked in full before anything is sent; these say what is wrong with one
// whose check byte is right.
inline constexpr char kImageTooShortForHeader[] =
    "The file is too short for a firmware image.\nIts header alone takes 34 bytes.";
inline constexpr char kImageHeaderFieldsDamaged[] =
    "The firmware image header is damaged.\nIts start, end and finish values must be 8 hexadecimal digits each.";
inline constexpr char kImageForUnknownPart[] =
    "The firmware image is for an unknown part (\"%s\").\nImages for TIX, SH4 and FPGA can be uploaded.";
inline constexpr char kImageEndBelowStart[] =
    "The firmware image header is damaged.\nIts end address %08X lies below its start address %08X.";
inline constexpr char kImageIncomplete[] =
    "The firmware image is incomplete.\nIts header names %llu image bytes; the file holds %llu.";
inline constexpr char kErrorReadingImage[] = "Error Reading File\nThe image file could not be read to its end.";

} // namespace msg
