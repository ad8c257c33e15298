#pragma once
// What the data-field and users transfers do with the analyzer's memory, each on its own
// send-and-wait (own cancel flag, own time-out): read a stretch of memory, ask where an
// area lies, and program an area with R_REPROGRAM's erase, write and finish.

#include "link/send_and_wait.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

class CSerialPort;
class Prompter;

class AreaAccess {
public:
    AreaAccess(CSerialPort &port, Prompter &prompter, SendAndWaitOptions options);

    // Each returns the send-and-wait's result (0 on success, 100 or 101).
    int ReadMemory(std::uint32_t address, std::uint32_t count, std::vector<std::uint8_t> &bytes);
    int GetAreaAddress(std::uint8_t areaType, std::uint8_t &status, std::uint32_t &address);
    int Reprogram(std::uint8_t subCommand, std::uint32_t address, std::span<const std::uint8_t> data);
    // The firmware tag: 0 when the analyzer holds "VLAC" (older memory layout), 1 when it
    // holds anything else, -1 when the read failed.
    int CheckCalibrationTag();

    SendAndWaitOptions &options() { return m_options; }
    std::atomic<bool> m_bCancel{false};

private:
    int Send(const CRemoteCommand &command, CRemoteCommand *reply);

    CSerialPort &m_port;
    Prompter &m_prompter;
    SendAndWaitOptions m_options;
};
