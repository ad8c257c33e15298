#pragma once
// The state sender: every 50 ms it looks at the remote-state record and, when input waits,
// the port is open and the analyzer has answered the previous state frame, sends the
// record. It runs from the dialog's start to its end and stops when asked (never killed).

#include "link/serial.h"
#include "vdtr/remote_state.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class CStateSender {
public:
    static constexpr std::chrono::milliseconds kPeriod{50};
    // A state frame whose answer has not come in this long is given up.
    static constexpr int kReplyTimeoutMs = 1000;

    CStateSender(CSerial &serial, CRemoteState &state, std::function<std::uint8_t()> nextSequence);
    ~CStateSender();
    CStateSender(const CStateSender &) = delete;
    CStateSender &operator=(const CStateSender &) = delete;

    // Throws std::system_error when no thread can be made.
    void Start();
    void Stop();
    bool running() const { return m_thread.joinable(); }

    // One look at the record; true when a frame went out.
    bool SendRemoteState();

private:
    void run();

    CSerial &m_serial;
    CRemoteState &m_state;
    std::function<std::uint8_t()> m_nextSequence;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};
