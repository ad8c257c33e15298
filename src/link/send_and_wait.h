#pragma once
// Sending a command and waiting for its reply on the GUI thread, with the retry prompts;
// the connection test; the firmware-tag check and the area-address query built on them.
//
// Every exchange climbs the same loop: pump the GUI, send the frame the caller built, wait,
// judge the reply, and ask the user when the analyzer does not answer or keeps failing.
// The same frame is sent again on every retry; the caller builds it once.

#include "link/serial_port.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class Prompter;

// What a send-and-wait returns.
inline constexpr int SEND_SUCCESS = 0;    // the reply came with R_SUCCESS
inline constexpr int SEND_ABORTED = 100;  // cancelled, port closed, line disturbed, or given up
inline constexpr int SEND_CANCELLED = 101; // the user cancelled after a time-out

// How one variant of the loop behaves.
struct SendAndWaitOptions {
    int timeoutMs = 5000;            // wait per try, before scaling
    int failureLimit = 5;            // failed tries before the user is asked
    bool checkPortOpen = true;       // "Please open the port ..." and 100 when closed
    // A status neither R_SUCCESS nor R_FAIL: counted as a failed try instead of the
    // "port bouncing" message and 100.
    bool bouncingCountsAsFailure = false;
};

// What made a send-and-wait return SEND_ABORTED or SEND_CANCELLED.
enum class SendStop {
    None,
    CancelFlag,     // the cancel flag was set: the caller's Abort, or a Cancel in an earlier question
    NotReady,       // Cancel in "Hardware not ready", after a time-out
    CommandFailed,  // Cancel in "Command Failed", after the failure limit
    Bouncing,       // a status neither R_SUCCESS nor R_FAIL ("port bouncing")
    PortClosed,     // the port was not open
    DeviceGone,     // the port's device went away (unplugged, switched off): the port's report says so
};

// The loop itself. `cancel` outlives the call: a time-out answered with Cancel leaves it
// set, so the caller's next send-and-wait with it returns 100 at once (and clears it).
// A device that goes away (before the frame is sent, while its reply is awaited, or while a
// retry question is open) ends the loop with 100 and asks nothing more: the port's report
// tells the user, once, and nothing sent again or asked of the user can reach the analyzer.
// A retry question still open when that report is told closes as Cancel (see
// CSerialPort::exchangeQuestion).
// On SEND_SUCCESS the reply is copied into `reply` when one is given; on any other result
// `stopped`, when given, says what ended the loop.
int SendAndWaitLoop(CSerialPort &port, const CRemoteCommand &command, std::atomic<bool> &cancel,
                    const SendAndWaitOptions &options, Prompter &owner, CRemoteCommand *reply = nullptr,
                    SendStop *stopped = nullptr);

// On the application's port with a cancel flag of its own, 5000 ms a try, limit 5.
int SendRemoteCommand(CSerialPort &port, const CRemoteCommand &command, Prompter &owner,
                      CRemoteCommand *reply = nullptr);

// The connection test (R_CONNECTION_STATUS, one try). 1 when the caller may go on, 0 when
// not; every outcome but a silent success shows its message.
struct ConnectionTestStyle {
    int waitMs = 100;
    bool announceSuccess = false;           // "Hardware successfully communicating"
    const char *bouncingCaption = nullptr;  // caption of the "port bouncing" message
};
int RunConnectionTest(CSerialPort &port, Prompter &owner, const ConnectionTestStyle &style);
// The check before every transfer: silent on success.
int TestRemoteConnection(CSerialPort &port, Prompter &owner);

// Firmware tag at 0xF60000: -1 the read failed, 0 the analyzer holds "VLAC" (older memory
// layout), 1 it does not.
int CheckCalibrationTag(CSerialPort &port, Prompter &owner);
// The same check on a send-and-wait of the caller's own (its time-out, limit and cancel
// flag); `send` returns what a send-and-wait returns and fills the reply on success.
using SendAndWaitFunction = std::function<int(const CRemoteCommand &command, CRemoteCommand *reply)>;
int CheckCalibrationTagWith(const SendAndWaitFunction &send, Prompter &owner);
// The address of an area type, 0 when the analyzer reports none; nothing when the exchange
// itself broke off (the user cancelled, or the port was lost), which its boxes have said.
std::optional<std::uint32_t> GetLibraryAddress(CSerialPort &port, int areaType, Prompter &owner);

// What a dialog uses for one operation: its own cancel flag and a 3000 ms reply time-out.
class CRemoteCmdHelper {
public:
    CRemoteCmdHelper(CSerialPort &port, Prompter &owner) : m_port(port), m_owner(owner) {}

    int SendAndWait(const CRemoteCommand &command, CRemoteCommand *reply = nullptr);
    // The Test buttons: shows the outcome, success included.
    void TestConnection();
    int CheckCalibrationTag();

    std::uint32_t m_nReplyTimeout = 3000;
    std::atomic<bool> m_bCancel{false};

private:
    CSerialPort &m_port;
    Prompter &m_owner;
};
