#pragma once
// One frame sent and its reply awaited without blocking: send() hands the frame to the port
// and starts the reply timer; the owner passes on each reply notification and the timer's
// end, and gets back what happened. Nothing here prompts or retries; the machines built on
// it (the connection test, the upload) decide that.
//
// Only a reply that may answer the frame sent is taken: its command byte is the frame's, and
// its sequence byte is not that of a frame given up on. The analyzer need not echo the
// sequence byte, so any other byte there is taken. The port drops unread input before every
// send; a late reply to a frame that ran out of time (or was stopped) while the next frame
// waits is known by that frame's sequence byte, passed over, and the wait goes on. One frame
// is remembered for the whole program, as the sequence counter is one: sending a frame with
// its byte again (a retry) forgets it.

#include "link/serial_port.h"

#include <cstdint>

class Prompter;
class ReplyTimer;

class CFrameExchange {
public:
    CFrameExchange(CSerialPort &port, ReplyTimer &timer) : m_port(port), m_timer(timer) {}

    enum class Event {
        None,       // nothing for the frame sent: keep waiting
        Reply,      // its reply (or one too damaged to tell: a bad checksum)
        TimedOut,   // no reply within the time-out
        LinkFailed, // the device failed to write or read since the frame was sent
    };

    // Sends the frame built last (the sequence counter holds its value) and waits up to
    // timeoutMs, scaled by the port's timing.
    void send(const CRemoteCommand &command, int timeoutMs, Prompter &prompter);
    // Gives up on the frame outstanding and stops the timer.
    void stop();
    bool waiting() const { return m_waiting; }

    // On the port's reply notification. `record`, when given, receives the whole reply.
    Event onReplyReady(ReplySummary &reply, CRemoteCommand *record = nullptr);
    // When the reply timer has run out.
    Event onTimeout();
    // When the port's threads reported something: LinkFailed once the device failed.
    Event onPortReport();

    // Another frame was built since this one was sent.
    bool counterMoved() const;

private:
    bool linkFailed() const { return m_port.ioFailures() != m_ioFailuresAtSend; }
    // Ends the wait for the frame outstanding: it was answered, or it is given up on.
    void endWait(bool answered);

    CSerialPort &m_port;
    ReplyTimer &m_timer;
    bool m_waiting = false;
    std::uint8_t m_command = 0;
    std::uint8_t m_sequence = 0;
    std::uint64_t m_ioFailuresAtSend = 0;
};
