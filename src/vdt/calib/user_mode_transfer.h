#pragma once
// The user mode of the "User Mode Configuration" dialog to and from the analyzer, over the
// program's one serial port: Connect and Disconnect, Send (erase with the image's head,
// write of its body, finish), Get (read-back into the rows) and Reset (an erase with a head
// that holds no equations). Every command goes through the dialog's own send-and-wait:
// a time-out asks "Hardware not ready" (Retry or Cancel), five failed tries ask whether to
// go on. Everything runs on the caller's thread; the port's pump keeps the window alive.

#include "vdt/calib/user_mode_image.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class CRemoteCommand;
class CSerialPort;
class CUserModeConfig;
class Prompter;

// Results of a transfer.
inline constexpr int kTransferDone = 0;
inline constexpr int kTransferAborted = 100;
inline constexpr int kTransferCancelled = 101;
inline constexpr int kTransferFailed = 201;
inline constexpr int kUserModeEmpty = 202;
inline constexpr int kNoEquations = 209;

// What the window shows while a transfer runs.
struct TransmissionHooks {
    std::function<void(int range)> begin;       // show "Data Transmission" and its bar at 0
    std::function<void()> step;
    std::function<void(bool)> enableButtons;    // Send, Get and Reset
};

class CUserModeTransfer {
public:
    CUserModeTransfer(CUserModeConfig &config, CSerialPort &port, Prompter &prompter);

    // Opens the port unless it is open ("Serial Port Already Opened" then); the reply
    // time-out follows the port's rate either way. True when the port is open afterwards.
    bool OnConnect();
    // Closes an open port; true when it is closed afterwards.
    bool OnDisconnect();
    bool IsPortOpen() const;

    // 0 on R_SUCCESS, 100 given up after repeated failures, 101 cancelled at a time-out.
    int SendAndWait(const CRemoteCommand &command, CRemoteCommand *reply = nullptr);

    void OnSendToAnalyzer();
    // The three frames of a verified user mode; 0, 201 when nothing was sent (no name, no
    // address, the address query broken off), or the failing send-and-wait's result.
    int SendToAnalyzer();
    void OnGetFromAnalyzer();
    // 0, 100, 201, 202 (the area is empty) or 209 (no equations). The rows are emptied only
    // once the analyzer's whole reply has come: a read that breaks off leaves them as typed.
    int ReadFromAnalyzer();
    // The rows, lists and fields from a user-mode image as R_READ_USERMODE brought it:
    // 0, 201, 202 or 209. Rows are filled in order; after a fault the ones filled stay. An
    // image without equations gives only its name and version.
    int TakeUserModeImage(std::span<const std::uint8_t> image);
    void OnResetMode();

    // The selected user mode's area: the fixed address on analyzers of the older memory
    // layout, else the one the analyzer reports (0 when it reports none). Nothing when an
    // exchange broke off (the user cancelled, the analyzer was lost): its boxes have said
    // why, and nothing more is asked of the analyzer.
    std::optional<std::uint32_t> FindAreaAddress(const USER_MODE_AREA &area);
    // The head as Send builds it from the dialog's fields and the last verification.
    USER_MODE_HEAD BuildHead(const USER_MODE_AREA &area, std::uint32_t address) const;

    std::uint16_t m_nReplyTimeout = kTimeoutOtherRatesMs; // per try, ms
    TransmissionHooks m_Transmission;

    static constexpr std::uint16_t kTimeoutAt115200Ms = 9000;
    static constexpr std::uint16_t kTimeoutOtherRatesMs = 17000;

private:
    int SendReprogram(std::uint8_t subCommand, std::uint32_t address, std::span<const std::uint8_t> data);
    void SetReplyTimeout();
    void EnableButtons(bool enabled);
    const USER_MODE_AREA &SelectedArea() const;

    CUserModeConfig &m_Config;
    CSerialPort &m_Port;
    Prompter &m_Prompter;
};
