#pragma once
// Every text the firmware programmer shows, as the program has always worded them
// (misspellings included). Texts it shares with the other programs' link (the retry
// prompts, the checksum and command-id messages) are the link's own (link/messages.h).

namespace msg {

// --- program and main dialog ---
constexpr char kVdtpName[] = "VDTp";
constexpr char kVdtpTitle[] = "VDTp 5.0";
constexpr char kAboutVdtpCaption[] = "About Pelprog";
constexpr char kAboutVdtpEntry[] = "&About VDTp...";
constexpr char kFileNameLabel[] = "File Name";
constexpr char kBrowseButton[] = "Browse";
constexpr char kUploadButton[] = "Upload";
constexpr char kConnectButton[] = "Connect";
constexpr char kDisconnectButton[] = "Disconnect";
constexpr char kTestButton[] = "Test";
constexpr char kSettingsButton[] = "Settings";
constexpr char kExitButton[] = "Exit";
constexpr char kSerialPortGroup[] = "Serial Port";
constexpr char kDefaultTimeoutLabel[] = "Default Timeout";
constexpr char kTavloFilesFilter[] = "Tavlo Files (*.tvl)";
constexpr char kAllFilesFilter[] = "All (*.*)";

constexpr char kSerialPortAlreadyOpened[] = "Serial Port Already Opened";
constexpr char kSerialPortWarningCaption[] = "Serial Port Warning";
constexpr char kSerialPortNotOpen[] = "The Serial Port is not Open.\nPlease Open the Port";
constexpr char kPortSettingsCaption[] = "Port Settings";
constexpr char kFileNotFound[] = "File not found";
constexpr char kFilePathNotFound[] = "File Path not found";
constexpr char kAccessDenied[] = "Access Denied";
constexpr char kErrorWhileOpeningFile[] = "An Error occured while opening the file";
constexpr char kUploadFileCaption[] = "Upload File";
constexpr char kCannotExitDuringTransfer[] = "Cann't Exit\nFile Transfer in Progress...";
constexpr char kTavloApplicationCaption[] = "Tavlo Application";

// --- the port's reader: the programmer words these failures its own way ---
constexpr char kPortWaitFailed[] = "WaitCommEvent failed: Error Code = %d";
constexpr char kPortReadFailed[] = "GetOverlappedResult Failed: Error Code = %d";

// --- connection test ---
constexpr char kHardwareNotResponding[] = "Hardware not responding";
constexpr char kPartCommunicating[] = "%s successfully communicating%s";
constexpr char kResultFail[] = "\r\nResult: FAIL";
constexpr char kResultSuccess[] = "\r\nResult: SUCCESS";
constexpr char kResultNull[] = "\r\nResult: NULL";

// --- upload ---
constexpr char kUploadingCaption[] = "Uploading "; // followed by the image path
constexpr char kCancelButton[] = "Cancel";
constexpr char kCloseButton[] = "Close";
constexpr char kErrorOpeningFile[] = "Error Opening File";
constexpr char kCorruptSignature[] = "Corrupt Signature";
constexpr char kBytesMissing[] = "Bytes missing, File could be written correct";
constexpr char kPleaseRestartInstrument[] = "Please RESTART the Instrument";
constexpr char kInstrumentNotProgrammed[] = "    The Instrument is NOT Programmed";
// Shown while an analyzer that does not echo the sequence byte must stay quiet after the
// finish before the part is called updated: only a reply that should not come ends the wait
// sooner, so an upload that goes well always waits it out. %d is the reply time-out in whole
// seconds.
constexpr char kMakingSureEveryFrameWasAnswered[] =
    "Making sure every frame was answered: waiting the whole reply time-out (%d s)...";

// An image is checked in full before anything is sent; these say what is wrong with one
// whose check byte is right.
constexpr char kImageTooShortForHeader[] =
    "The file is too short for a firmware image.\nIts header alone takes 34 bytes.";
constexpr char kImageHeaderFieldsDamaged[] =
    "The firmware image header is damaged.\nIts start, end and finish values must be 8 hexadecimal digits each.";
constexpr char kImageForUnknownPart[] =
    "The firmware image is for an unknown part (\"%s\").\nImages for TIX, SH4 and FPGA can be uploaded.";
constexpr char kImageEndBelowStart[] =
    "The firmware image header is damaged.\nIts end address %08X lies below its start address %08X.";
constexpr char kImageIncomplete[] =
    "The firmware image is incomplete.\nIts header names %llu image bytes; the file holds %llu.";
constexpr char kErrorReadingImage[] = "Error Reading File\nThe image file could not be read to its end.";
// A frame's wait ran out while replies to it were passed over for not carrying its sequence
// byte, and only the connection check's reply had carried its frame's byte.
constexpr char kHardwareNotReadyRepliesUnheard[] =
    "Hardware not ready\n\nThe analyzer answered, but not with this frame's sequence byte. Its answer to the "
    "connection check carried the check's byte, so only replies that carry their frame's byte are taken until the "
    "port is closed.\nIf the analyzer does not put the frame's byte in its replies, press Cancel, then Disconnect and "
    "Connect, and upload the image again.";
// The analyzer does not echo the frames' sequence bytes and sent a reply no frame waited for.
constexpr char kRepliesUnmatched[] =
    "The analyzer sent a reply that no frame was waiting for.\nIts replies do not carry the sequence byte of the "
    "frame they answer, so it cannot be told which frame each reply acknowledged: the part may not hold the whole "
    "image.\nUpload the image again.";

} // namespace msg
