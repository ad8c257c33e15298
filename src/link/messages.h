#pragma once
// Every text the wire to the analyzer shows, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- command frames ---
inline constexpr char kDataSizeNotAllowed[] = "The requested date size is not allowed.\nLimit = %d, Requested =  %d";
inline constexpr char kUnrecognizedCommand[] = "Unrecognized command being send!";

// --- serial port ---
inline constexpr char kPortInUse[] = "The port %s is in use";
inline constexpr char kCouldNotOpenPort[] = "Couldn't open %s\nError Code: %d";
inline constexpr char kErrorReadingDcb[] = "Error reading dcb\nError Code = %d";
inline constexpr char kUnexpectedBaudRate[] = "Unexpeced baud rate";
inline constexpr char kBaudRateNotSupported[] =
    "WARNING: %d baud rate not supported\nThe serial port may not work properly";
inline constexpr char kErrorInSetCommState[] = "Error in SetCommState: Error Code = %d";
inline constexpr char kPortIsClosed[] = "Port is Closed.\nHardware may not respond";
inline constexpr char kPortCouldNotBeClosed[] = "Port couldn't be closed \nError Code = %d";
// Shown from the port's threads: they reach the user through the application's report queue.
inline constexpr char kWriteFileFailed[] = "WriteFile failed: Error Code = %d";
inline constexpr char kWaitCommEventFailed[] = "WaitCommEvent Failed: Error Code = %d";
inline constexpr char kGetOverlappedResultFailed[] = "GetOverlappedResult1 Failed: Error Code = %d";

// --- send-and-wait and connection test ---
inline constexpr char kProgramCaption[] = "VORNA Data Transfer";
inline constexpr char kErrorCaption[] = "Error";
inline constexpr char kOpenPortFirst[] = "Please open the port before starting communication";
inline constexpr char kPortBouncing[] = "Hardware Not Ready (port bouncing)";
inline constexpr char kHardwareNotReadyRetry[] = "Hardware not ready";
inline constexpr char kCommandFailedTimes[] =
    "Command Failed %d times\n Do you want to resend again...   \n\nCancel will Abort";
inline constexpr char kCommandFailedCaption[] = "Command Failed";
inline constexpr char kPleaseOpenThePort[] = "Please Open the Port";
inline constexpr char kPortClosedCaption[] = "Warning, Port Closed";
inline constexpr char kInvalidChecksum[] = "Invalid Checksum recieved";
inline constexpr char kChecksumErrorCaption[] = "CheckSum Error";
inline constexpr char kCommandIdMismatch[] = "Command ID Mismatch";
inline constexpr char kConnectedCommandFailed[] = "Hardware Connected - Command Failed";
inline constexpr char kDeviceNotReady[] = "Device Not Ready";
inline constexpr char kRemoteDeviceStatusCaption[] = "Remote Device Status";
inline constexpr char kHardwareNotReady[] = "Hardware Not Ready";
inline constexpr char kHardwareCommunicating[] = "Hardware successfully communicating";

// --- port selection ---
inline constexpr char kCommPortSelectionTitle[] = "Comm Port Selection";
inline constexpr char kConnectUsing[] = "Connect Using";
inline constexpr char kPortLabel[] = "Port";
inline constexpr char kBaudRateLabel[] = "Baud Rate";
inline constexpr char kNoComPorts[] = "No Com ports on system";
inline constexpr char kBaudRateCouldNotBeSet[] = "Baud rate couldn't be set";

// --- serial class of the library editor and the remote control ---
inline constexpr char kUnableToOpen[] = "Unable to open ";
inline constexpr char kWhileRetrievingPortSettings[] = "While Retrieving Port Settings";
inline constexpr char kWhileConfiguringPort[] = "While Configuring Port";
inline constexpr char kWhileWaitGetOverlapped[] = "While WaitCommEvent, get overlapped";
inline constexpr char kWhileWaitCloseApplication[] = "While WaitCommEvent, close the application";
inline constexpr char kHardwareNotResponding7[] = "Hardware Not responding[7]";
inline constexpr char kHardwareNotResponding8[] = "Hardware Not responding[8]";
// The two forms of a serial-class error: the library editor's "text code" and the remote
// control's "text\nError Code: code".
inline constexpr char kErrorWithCode[] = "%s %d";
inline constexpr char kErrorWithCodeLine[] = "%s\nError Code: %d";

// --- COM-port settings (library editor and remote control) ---
inline constexpr char kRemoteSettingsTitle[] = "Settings";
inline constexpr char kSaveSettings[] = "Save Settings";
inline constexpr char kDeleteSettings[] = "Delete Settings";
inline constexpr char kOk[] = "OK";
inline constexpr char kBaudRateUndetected[] = "WARNING: Unable to detect BaudRate supported\r\n Reverting to Default";
inline constexpr char kSelectedBaudRateNotSupported[] =
    "Selected Baud Rate not supported\r\nPlease choose Baud Rate from specified Options";
inline constexpr char kWhileDeletingSettings[] = "While Deleting Settings";

} // namespace msg
