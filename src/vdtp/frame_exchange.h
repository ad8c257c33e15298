#pragma once
// One frame sent and its reply awaited without blocking: send() hands the frame to the port
// and starts the reply timer; the owner passes on each reply notification and the timer's
// end, and gets back what happened. Nothing here prompts or retries; the machines built on
// it (the connection test, the upload) decide that.
//
// Only a reply that may answer the frame sent is taken: its command byte is the frame's, and
// it is not a stray one (the answer to another try of a frame, or a repeated answer). The
// port drops whatever arrived before the frame was sent. Whether the analyzer echoes the
// sequence byte is learned on each opening of the port:
//   - while every reply has carried the byte of the frame it answered, the echo is required:
//     a reply with another byte is passed over. A byte that no frame of this opening carried
//     cannot belong to a stray reply, and shows that the analyzer does not echo: that reply is
//     taken. A byte of an earlier frame shows it too, unless a frame with that byte was given
//     up on (its late answer proves nothing);
//   - once the analyzer is known not to echo, the next well-formed reply with the frame's
//     command byte is taken, and after a frame sent again following a time-out has been
//     answered, the line is let go quiet for a reply's time before the next frame, so that
//     the answer to its other try is not taken for the next frame's.
// What was learned is kept for the program, as the sequence counter is one, and begins anew
// with each opening of the port.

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
        LineQuiet,  // the line was let go quiet instead of sending: send the frame now
    };

    // Sends the frame built last (the sequence counter holds its value) and waits up to
    // timeoutMs, scaled by the port's timing. When the line has to go quiet first, nothing
    // is sent: the quiet ends with LineQuiet, and the owner sends (or gives up) then.
    void send(const CRemoteCommand &command, int timeoutMs, Prompter &prompter);
    // Gives up on the frame outstanding (or the quiet) and stops the timer.
    void stop();
    bool waiting() const { return m_waiting || m_quieting; }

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
    // Whether the reply, of the frame's command, answers the frame.
    bool answers(const ReplySummary &reply);
    // Ends the wait for the frame outstanding: it was answered, or it is given up on.
    void endWait(bool answered);

    CSerialPort &m_port;
    ReplyTimer &m_timer;
    bool m_waiting = false;
    bool m_quieting = false;
    bool m_resent = false; // the frame is a frame given up on, sent again
    std::uint8_t m_command = 0;
    std::uint8_t m_sequence = 0;
    int m_scaledTimeoutMs = 0;
    int m_quietMs = 0;
    std::uint64_t m_ioFailuresAtSend = 0;
};
