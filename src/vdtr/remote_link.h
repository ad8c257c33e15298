#pragma once
// The remote control's link to the analyzer: the port, the remote-state record, the state
// sender (running for the program's whole run) and, while connected, the receive thread;
// and the short frames the GUI sends (measurement, batch, remote-control request and
// release). The GUI calls it from its own thread; the events come from the receive thread.

#include "common/signal_stack.h"
#include "link/serial.h"
#include "vdtr/batch_settings.h"
#include "vdtr/crash_end.h"
#include "vdtr/remote_control_answers.h"
#include "vdtr/remote_events.h"
#include "vdtr/remote_receiver.h"
#include "vdtr/remote_state.h"
#include "vdtr/state_sender.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

class Prompter;

class CRemoteLink {
public:
    enum class ConnectResult { Connected, OpenFailed, NoThread };

    // `prompter` shows the port's errors; the receive thread reports through it as well, so
    // it must take calls from any thread.
    CRemoteLink(Prompter &prompter, RemoteEvents &events);
    ~CRemoteLink();
    CRemoteLink(const CRemoteLink &) = delete;
    CRemoteLink &operator=(const CRemoteLink &) = delete;

    CSerial &port() { return m_serial; }
    CRemoteState &state() { return m_state; }
    CStateSender &sender() { return m_sender; }

    // False when the thread cannot be made.
    bool StartSender();
    // Opens the port (its errors reported by the port), configures it at the baud rate the
    // text names, clears the record and the pending reply, and starts the receive thread.
    ConnectResult Connect(std::string_view portName, std::string_view baudText);
    // Sends the release, stops the receive thread, closes the port and forgets all input.
    void Disconnect();
    // The receive thread ended because the line failed: the port is closed as Disconnect
    // would, without the release that could not reach the analyzer; the next Connect
    // sends it first, and before it the stop of a measurement that may still run.
    void ReceiverEnded();
    bool IsConnected() const { return m_serial.IsOpen(); }
    // The way out of the program: a measurement that may still run (Start, Batch or the
    // space bar, with no stop sent since) is stopped, remote operation ends with the
    // release of the closing counter, and the port closes, so that nothing more reaches
    // the analyzer. Nothing while unconnected.
    //
    // Every end of the process that can still run code comes here: the window's ways out
    // on the GUI thread, and, through hooks that end every link alive, exit() reached past
    // the event loop from any thread (Qt calls it when the display connection breaks),
    // quick_exit() and abort() (a fatal error). There the threads are left as they are and
    // the port is only shut, so that what they still try to send goes nowhere; abort()
    // leaves even that, since it may come from inside the allocator, whose lock letting go
    // of the port would wait for, and the program dies at once after it. What is owed goes
    // straight to the port within kEndWait, and no lock another thread holds (its own end
    // of the link, a write) is waited for longer than that. A crash sends the same from
    // frames built in advance (crash_end.h).
    void Leave();
    static constexpr std::chrono::milliseconds kEndWait = kLinkEndWait;

    void SendRemoteRequest();
    void SendStartMeasurement(std::uint8_t parameter);
    void SendStopMeasurement();
    void SendStartBatch(const BatchSettings &batch);

    // How the process ends when Leave runs from its hooks.
    enum class ProcessEnd { Exit, Abort };

private:
    friend void leaveLinksAtExit(ProcessEnd how);

    std::uint8_t nextSequence() { return m_nSequence.fetch_add(1); }
    // Under m_endMutex: the stop owed and the release, on an open port.
    void writeOwedEnd();
    // Leave as exit(), quick_exit() or abort() reaches it: the threads keep running, the
    // port is shut under them after exit(); abort() leaves it as it is.
    void LeaveAtExit(ProcessEnd how);
    // False unless every byte of the frame went out on an open port.
    bool write(std::span<const std::uint8_t> frame);
    // Noted with the answers' keeper first, which gives it its sequence byte.
    void sendRelease();
    void closePort();
    // Lets go of the port; the crash handler no longer writes to its descriptor.
    void closeSerial();

    // The thread that makes and drives the link (the GUI thread) has an alternate signal
    // stack while the link lives, as the link's own threads have (crash_end.h).
    AlternateSignalStack m_crashStack;
    CSerial m_serial;
    CRemoteState m_state;
    RemoteControlAnswers m_remoteControlAnswers;
    std::atomic<std::uint8_t> m_nSequence{0};
    std::atomic<std::uint32_t> m_closingCounter{0};
    bool m_releaseOwed = false;
    // A start or a batch went to the analyzer and no whole stop has gone out since.
    std::atomic<bool> m_measurementMayRun{false};
    // Held while the end is written, by whichever way reached it.
    std::recursive_timed_mutex m_endMutex;
    CrashPort m_crashPort;
    CStateSender m_sender;
    CRemoteReceiver m_receiver;
};
