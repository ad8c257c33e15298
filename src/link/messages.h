#pragma once
// Every text the wire to the analyzer shows, as the system has always worded them
// (misspellings included). One block per topic.

namespace msg {

// --- command frames ---
constexpr char kDataSizeNotAllowed[] = "The requested date size is not allowed.\nLimit = %d, Requested =  %d";
constexpr char kUnrecognizedCommand[] = "Unrecognized command being send!";

// --- serial port ---
constexpr char kPortInUse[] = "The port %s is in use";
constexpr char kCouldNotOpenPort[] = "Couldn't open %s\nError Code: %d";
constexpr char kErrorReadingDcb[] = "Error reading dcb\nError Code = %d";
constexpr char kUnexpectedBaudRate[] = "Unexpeced baud rate";
constexpr char kBaudRateNotSupported[] =
    "WARNING: %d baud rate not supported\nThe serial port may not work properly";
constexpr char kErrorInSetCommState[] = "Error in SetCommState: Error Code = %d";
constexpr char kPortIsClosed[] = "Port is Closed.\nHardware may not respond";
constexpr char kPortCouldNotBeClosed[] = "Port couldn't be closed \nError Code = %d";
// Shown from the port's threads: they reach the user through the application's report queue.
constexpr char kWriteFileFailed[] = "WriteFile failed: Error Code = %d";
constexpr char kWaitCommEventFailed[] = "WaitCommEvent Failed: Error Code = %d";
constexpr char kGetOverlappedResultFailed[] = "GetOverlappedResult1 Failed: Error Code = %d";

// The system's reason for a failure of the port, on a line of its own under the message
// (see portErrorReason).
constexpr char kReasonNotAllowed[] = "This account is not allowed to use the device: on most systems it has to be a "
                                     "member of the dialout group (log in again after joining it).";
constexpr char kReasonNoSuchDevice[] =
    "There is no device of this name: check the port's name and that the analyzer's cable is plugged in.";
constexpr char kReasonDeviceGone[] =
    "The device is no longer there: its cable may have been unplugged or the analyzer switched off.";
constexpr char kReasonInUse[] = "Another program is using the device.";
constexpr char kReasonNotASerialPort[] = "This is not a serial port.";
constexpr char kReasonTimedOut[] = "The device did not take the data in time.";
// Any other reason: the system's own words.
constexpr char kReasonOther[] = "The system says: %s.";
// Under the remote control's lost-device message: its Connect opens the port again.
constexpr char kReconnectInstead[] = "Closing the application is not needed: once the analyzer is back, press Connect.";

// --- send-and-wait and connection test ---
constexpr char kProgramCaption[] = "VORNA Data Transfer";
constexpr char kErrorCaption[] = "Error";
constexpr char kOpenPortFirst[] = "Please open the port before starting communication";
constexpr char kPortBouncing[] = "Hardware Not Ready (port bouncing)";
constexpr char kHardwareNotReadyRetry[] = "Hardware not ready";
constexpr char kCommandFailedTimes[] =
    "Command Failed %d times\n Do you want to resend again...   \n\nCancel will Abort";
constexpr char kCommandFailedCaption[] = "Command Failed";
constexpr char kPleaseOpenThePort[] = "Please Open the Port";
constexpr char kPortClosedCaption[] = "Warning, Port Closed";
constexpr char kInvalidChecksum[] = "Invalid Checksum recieved";
constexpr char kChecksumErrorCaption[] = "CheckSum Error";
constexpr char kCommandIdMismatch[] = "Command ID Mismatch";
constexpr char kConnectedCommandFailed[] = "Hardware Connected - Command Failed";
constexpr char kDeviceNotReady[] = "Device Not Ready";
constexpr char kRemoteDeviceStatusCaption[] = "Remote Device Status";
constexpr char kHardwareNotReady[] = "Hardware Not Ready";
constexpr char kHardwareCommunicating[] = "Hardware successfully communicating";

// --- port selection ---
constexpr char kCommPortSelectionTitle[] = "Comm Port Selection";
constexpr char kConnectUsing[] = "Connect Using";
constexpr char kPortLabel[] = "Port";
constexpr char kBaudRateLabel[] = "Baud Rate";
constexpr char kNoComPorts[] = "No Com ports on system";
constexpr char kBaudRateCouldNotBeSet[] = "Baud rate couldn't be set";
constexpr char kChooseAPort[] = "Please choose a port from the list or type its device path";

// --- serial class of the library editor and the remote control ---
constexpr char kUnableToOpen[] = "Unable to open ";
constexpr char kWhileRetrievingPortSettings[] = "While Retrieving Port Settings";
constexpr char kWhileConfiguringPort[] = "While Configuring Port";
constexpr char kWhileWaitGetOverlapped[] = "While WaitCommEvent, get overlapped";
constexpr char kWhileWaitCloseApplication[] = "While WaitCommEvent, close the application";
constexpr char kHardwareNotResponding7[] = "Hardware Not responding[7]";
constexpr char kHardwareNotResponding8[] = "Hardware Not responding[8]";
// The two forms of a serial-class error: the library editor's "text code" and the remote
// control's "text\nError Code: code".
constexpr char kErrorWithCode[] = "%s %d";
constexpr char kErrorWithCodeLine[] = "%s\nError Code: %d";

// --- COM-port settings (library editor and remote control) ---
constexpr char kRemoteSettingsTitle[] = "Settings";
constexpr char kSaveSettings[] = "Save Settings";
constexpr char kDeleteSettings[] = "Delete Settings";
constexpr char kOk[] = "OK";
constexpr char kBaudRateUndetected[] = "WARNING: Unable to detect BaudRate supported\r\n Reverting to Default";
constexpr char kSelectedBaudRateNotSupported[] =
    "Selected Baud Rate not supported\r\nPlease choose Baud Rate from specified Options";
constexpr char kWhileDeletingSettings[] = "While Deleting Settings";

} // namespace msg
