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
//     analyzer echoes. A reply with another byte decides nothing by itself, since a stray one
//     (noise, a late answer) may come just before the frame's own: it is held back, and only
//     when no reply with the frame's byte came within the whole wait does it show that the
//     analyzer does not echo, and it is taken then. The connection check before an upload
//     settles it so. A held reply that carries the byte of a frame given up on may be that
//     frame's late answer: when nothing else came, the frame is sent once more, and a
//     reply with that byte counts as the analyzer's own from then on. The Test button's
//     frame takes any reply at once and learns only from its own byte;
//   - an analyzer that echoes: a reply is the frame's only when it carries the frame's byte.
//     Every other is passed over, sent before or not, until the port is closed. When the
//     echo was learned from replies to another command only, a wait that passed over replies
//     and ran out may mean an analyzer that does not echo after all, whose reply to the check
//     carried the check's byte by chance (echoMayBeMistaken);
//   - an analyzer that does not echo: the byte says nothing, so the next reply with the
//     frame's command is taken, and strays are found by counting, one answer to each try.
//     When a frame had tries that no reply answered, the next frame of its command waits for
//     the line to go quiet for a reply's time, so that their late answers are not taken for
//     its own; the upload lets the line go quiet after its last frame too (settle), for a
//     whole reply time-out, so that the answer a stray reply stood in for comes within it.
//     A reply beyond the answers owed, heard in a quiet or dropped by the port before anyone
//     took it, is one that no frame can own: it is counted as unmatched, and the upload
//     stops on it rather than guess which frame each reply answered.
// What is known is kept with the port (far_end.h).

#include "link/serial_port.h"
#include "vdtp/far_end.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

class CProgrammerPort;
class Prompter;
class ReplyTimer;

class CFrameExchange {
public:
    CFrameExchange(CProgrammerPort &link, ReplyTimer &timer);

    enum class Event {
        None,       // nothing for the frame sent: keep waiting
        Reply,      // its reply (or one too damaged to tell: a bad checksum)
        TimedOut,   // no reply within the time-out
        LinkFailed, // the device failed to write or read since the frame was sent
        LineQuiet,  // the line was let go quiet instead of sending (send the frame now), or
                    // the settle has ended
        SendAgain,  // the wait heard only what may be late answers to frames given up on:
                    // send the frame once more
    };

    // Whether the analyzer at the far end of the open port echoes the sequence byte.
    using Echo = AnalyzerEcho;

    // The Test button's frame: any reply with its command is its own, and only one carrying
    // its byte teaches anything. Other frames settle whether the analyzer echoes.
    void setTestOnly(bool testOnly) { m_testOnly = testOnly; }

    // Sends the frame built last (the sequence counter holds its value) and waits up to
    // timeoutMs, scaled by the port's timing, from when the frame is out. When the line has to go quiet first, nothing
    // is sent: the quiet ends with LineQuiet, and the owner sends (or gives up) then.
    void send(const CRemoteCommand &command, int timeoutMs, Prompter &prompter);
    // After the last frame, for an analyzer that does not echo: lets the line go quiet for
    // the reply time-out timeoutMs (scaled), or longer while late answers are owed, and ends
    // with LineQuiet; replies meanwhile are counted as in any quiet. False, and nothing to
    // wait for, when the analyzer echoes.
    bool settle(int timeoutMs);
    // Gives up on the frame outstanding (or the quiet) and stops the timer.
    void stop();
    bool waiting() const { return m_waiting || m_quieting; }

    // On the port's reply notification. `record`, when given, receives the whole reply.
    Event onReplyReady(ReplySummary &reply, CRemoteCommand *record = nullptr);
    // When the reply timer has run out. A frame sent while the echo is not known may end
    // with the reply it held back (Reply, given in `reply`) or with SendAgain.
    Event onTimeout(ReplySummary *reply = nullptr);
    // When the port's threads reported something: LinkFailed once the device failed.
    Event onPortReport();

    // Another frame was built since this one was sent.
    bool counterMoved() const;
    Echo echo() const;
    // Replies on the open port that no frame can own (see above); only ever grows.
    std::uint64_t unmatchedReplies() const;
    // The wait that ran out passed over replies to its frame's command for not carrying the
    // frame's byte, and the analyzer was taken to echo from replies to other commands only:
    // it may be one that does not echo, unheard until the port is opened again.
    bool echoMayBeMistaken() const;

private:
    bool linkFailed() const { return m_port.ioFailures() != m_ioFailuresAtSend; }
    // Whether the reply, of the frame's command, answers the frame.
    bool answers(const ReplySummary &reply);
    // Ends the wait for the frame outstanding: it was answered, or it is given up on.
    void endWait(bool answered);
    void startQuiet(int ms);
    void startTimer(int ms);
    // When the timer ran out: whether the wait has time left after all (the timer is started
    // again then), as the frame went out late or a reply is in that the reader has not got to.
    bool timeLeft();
    // A wait given up on when it ran out may still hear a reply on its way in, for up to its
    // time once more: a line that keeps bringing replies no frame owns, or bytes no frame is
    // made of, is given up on then.
    bool withinTheTimeOnceMore() const;
    // The given-up bytes that replies of this wait carried have been heard.
    void forgetGivenUpBytesHeard();

    CProgrammerPort &m_link;
    CSerialPort &m_port;
    ReplyTimer &m_timer;
    bool m_testOnly = false;
    bool m_waiting = false;
    bool m_quieting = false;
    std::uint8_t m_command = 0;
    std::uint8_t m_sequence = 0;
    std::uint64_t m_ioFailuresAtSend = 0;
    // The wait's (or the quiet's) length, when it is due, and when its frame was handed over.
    int m_timerMs = 0;
    std::chrono::steady_clock::time_point m_timerDue;
    std::chrono::steady_clock::time_point m_sentAt;
    // This wait, while the echo is not known: the first reply with another byte than the
    // frame's, held back; whether a reply came whose byte no frame given up on carried; the
    // given-up bytes that replies carried.
    std::optional<ReplySummary> m_held;
    bool m_heardUnknownByte = false;
    std::vector<std::uint8_t> m_givenUpBytesHeard;
    // This frame was sent once more after a wait that heard only given-up bytes.
    bool m_sentAgain = false;
    // Replies to this wait's command passed over for another byte than the frame's.
    int m_passedOver = 0;
};
