#pragma once
// One frame sent and its reply awaited without blocking: send() hands the frame to the port
// and starts the reply timer; the owner passes on each reply notification and the timer's
// end, and gets back what happened. Nothing here prompts or retries; the machines built on
// it (the connection test, the upload) decide that.
//
// Only a reply that can be the frame's own is taken: its command byte is the frame's, and it
// is not a stray one (the answer to another try of a frame, a repeated answer, noise). The
// port drops whatever arrived before the frame was sent. What tells a stray from the frame's
// own reply is whether the analyzer echoes the frame's sequence byte, learned anew on each
// opening of the port:
//   - until it is known, a reply carrying the byte of the frame waiting shows that the
//     analyzer echoes. The connection check before an upload settles it: its reply with
//     another byte shows that the analyzer does not, unless that byte is the one of a frame
//     given up on, whose late answer the reply may be (passed over, once). The Test button's
//     frame takes any reply and learns only from its own byte;
//   - an analyzer that echoes: a reply is the frame's only when it carries the frame's byte.
//     Every other is passed over, sent before or not, until the port is closed;
//   - an analyzer that does not echo: the byte says nothing, so the next reply with the
//     frame's command is taken, and strays are found by counting, one answer to each try.
//     When a frame had tries that no reply answered, the next frame of its command waits for
//     the line to go quiet for a reply's time, so that their late answers are not taken for
//     its own; the upload lets the line go quiet after its last frame too (settle). A reply
//     beyond the answers owed, heard in a quiet or dropped by the port before anyone took it,
//     is one that no frame can own: it is counted as unmatched, and the upload stops on it
//     rather than guess which frame each reply answered.
// What is known is kept for the program, as the sequence counter is one, and begins anew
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
        LineQuiet,  // the line was let go quiet instead of sending (send the frame now), or
                    // the settle has ended
    };

    // Whether the analyzer at the far end of the open port echoes the sequence byte.
    enum class Echo { Unknown, Echoes, DoesNotEcho };

    // The Test button's frame: any reply with its command is its own, and only one carrying
    // its byte teaches anything. Other frames settle whether the analyzer echoes.
    void setTestOnly(bool testOnly) { m_testOnly = testOnly; }

    // Sends the frame built last (the sequence counter holds its value) and waits up to
    // timeoutMs, scaled by the port's timing. When the line has to go quiet first, nothing
    // is sent: the quiet ends with LineQuiet, and the owner sends (or gives up) then.
    void send(const CRemoteCommand &command, int timeoutMs, Prompter &prompter);
    // After the last frame, for an analyzer that does not echo: lets the line go quiet for
    // settleMs (scaled), or longer while late answers are owed, and ends with LineQuiet;
    // replies meanwhile are counted as in any quiet. False, and nothing to wait for, when the
    // analyzer echoes.
    bool settle(int settleMs);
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
    Echo echo() const;
    // Replies on the open port that no frame can own (see above); only ever grows.
    std::uint64_t unmatchedReplies() const;

private:
    bool linkFailed() const { return m_port.ioFailures() != m_ioFailuresAtSend; }
    // Whether the reply, of the frame's command, answers the frame.
    bool answers(const ReplySummary &reply);
    // Ends the wait for the frame outstanding: it was answered, or it is given up on.
    void endWait(bool answered);
    void startQuiet(int ms);

    CSerialPort &m_port;
    ReplyTimer &m_timer;
    bool m_testOnly = false;
    bool m_waiting = false;
    bool m_quieting = false;
    std::uint8_t m_command = 0;
    std::uint8_t m_sequence = 0;
    std::uint64_t m_ioFailuresAtSend = 0;
};
