#include "vdtp/frame_exchange.h"

#include "vdtp/reply_timer.h"

#include <algorithm>
#include <bitset>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
using Echo = CFrameExchange::Echo;

// What the program knows of the analyzer at the far end of one opening of the port. Frames
// are sent on the GUI thread only.
struct FarEnd {
    std::uint64_t connection = 0;
    Echo echo = Echo::Unknown;
    // The frame sent last (another try of it carries the same byte): its tries and the
    // replies taken for them.
    bool anyFrame = false;
    std::uint8_t command = 0;
    std::uint8_t sequence = 0;
    int tries = 0;
    int answers = 0;
    int timeoutMs = 0; // scaled
    Clock::time_point lastEvent; // its last answer or give-up
    // Answers still owed by tries of a frame done with, and until when they may come: one
    // reply's time after that frame's last answer or give-up.
    int owed = 0;
    std::uint8_t owedCommand = 0;
    Clock::time_point owedUntil;
    std::uint64_t unmatched = 0;
    std::uint64_t droppedSeen = 0; // the port's count of input dropped, as last looked at
};
FarEnd g_farEnd;

// The bytes of frames given up on whose answer has not come, over every opening of the
// port: a reply carrying one of them may be that late answer.
std::bitset<256> g_givenUp;

FarEnd &farEnd(const CSerialPort &port)
{
    if (g_farEnd.connection != port.connection()) {
        g_farEnd = FarEnd();
        g_farEnd.connection = port.connection();
        g_farEnd.droppedSeen = port.inputDropped();
    }
    return g_farEnd;
}

// The frame sent last is done with: the answers its tries still owe are owed by the line.
void closeFrame(FarEnd &end)
{
    if (end.anyFrame && end.tries > end.answers) {
        end.owed = end.tries - end.answers;
        end.owedCommand = end.command;
        end.owedUntil = end.lastEvent + std::chrono::milliseconds(end.timeoutMs);
    }
    end.anyFrame = false;
    end.tries = 0;
    end.answers = 0;
}

// A reply, of the owed command, that no frame waited for: the answer a try owed, or one no
// frame can own.
void countExtraReply(FarEnd &end)
{
    if (end.owed > 0)
        --end.owed;
    else
        ++end.unmatched;
}

// Replies that the port dropped before anyone took them (overwritten by the next, or at a
// send) count as replies that came while no frame waited for them; `tryOwesAnswer`: the
// frame waiting has a try that no reply answered, whose late answer the input may have been.
void countDroppedInput(FarEnd &end, const CSerialPort &port, bool tryOwesAnswer)
{
    const std::uint64_t dropped = port.inputDropped();
    for (; end.droppedSeen < dropped; ++end.droppedSeen) {
        if (end.echo != Echo::DoesNotEcho)
            continue;
        if (tryOwesAnswer && end.tries > end.answers + 1)
            ++end.answers;
        else
            countExtraReply(end);
    }
}

int msUntil(Clock::time_point when)
{
    return int(std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(when - Clock::now()).count()));
}

} // namespace

void CFrameExchange::send(const CRemoteCommand &command, int timeoutMs, Prompter &prompter)
{
    FarEnd &end = farEnd(m_port);
    m_ioFailuresAtSend = m_port.ioFailures();
    const auto frame = command.frame();
    const std::uint8_t code = frame.empty() ? 0 : frame[0];
    const std::uint8_t sequence = frame.size() > kFrameSequenceOffset ? frame[kFrameSequenceOffset] : 0;
    const bool anotherTry = end.anyFrame && end.command == code && end.sequence == sequence;
    if (!anotherTry)
        closeFrame(end);
    if (end.echo == Echo::DoesNotEcho && end.owed > 0 && end.owedCommand == code) {
        // Whatever comes meanwhile is the answer to a try of the frame before.
        if (Clock::now() < end.owedUntil) {
            startQuiet(msUntil(end.owedUntil));
            return;
        }
        end.owed = 0;
    }
    m_command = code;
    m_sequence = sequence;
    if (!anotherTry) {
        end.anyFrame = true;
        end.command = code;
        end.sequence = sequence;
    }
    ++end.tries;
    end.timeoutMs = m_port.timing().scaled(timeoutMs);
    g_givenUp.reset(sequence);
    m_waiting = true;
    m_port.SendCommand(command, prompter);
    // Input that the send dropped may be the late answer to an earlier try of this frame.
    countDroppedInput(end, m_port, true);
    m_timer.start(end.timeoutMs);
}

bool CFrameExchange::settle(int settleMs)
{
    FarEnd &end = farEnd(m_port);
    if (end.echo == Echo::Echoes)
        return false;
    const std::uint8_t last = end.command;
    closeFrame(end);
    if (end.owedCommand != last) {
        end.owed = 0;
        end.owedCommand = last;
    }
    int ms = m_port.timing().scaled(settleMs);
    if (end.owed > 0)
        ms = std::max(ms, msUntil(end.owedUntil));
    startQuiet(ms);
    return true;
}

void CFrameExchange::startQuiet(int ms)
{
    m_quieting = true;
    m_timer.start(ms);
}

void CFrameExchange::stop()
{
    if (m_quieting) {
        // The answers owed stay owed: the next frame of their command waits for them.
        m_timer.stop();
        m_quieting = false;
    }
    endWait(false);
}

void CFrameExchange::endWait(bool answered)
{
    // The timer may serve another exchange by now: only the waiting one stops it.
    if (!m_waiting)
        return;
    m_timer.stop();
    m_waiting = false;
    FarEnd &end = farEnd(m_port);
    end.lastEvent = Clock::now();
    if (answered)
        ++end.answers;
    else
        g_givenUp.set(m_sequence);
}

bool CFrameExchange::counterMoved() const
{
    return currentSequence() != m_sequence;
}

CFrameExchange::Echo CFrameExchange::echo() const
{
    return farEnd(m_port).echo;
}

std::uint64_t CFrameExchange::unmatchedReplies() const
{
    return farEnd(m_port).unmatched;
}

bool CFrameExchange::answers(const ReplySummary &reply)
{
    FarEnd &end = farEnd(m_port);
    if (reply.sequence == m_sequence) {
        if (end.echo == Echo::Unknown)
            end.echo = Echo::Echoes;
        return true;
    }
    if (end.echo != Echo::Unknown)
        return end.echo == Echo::DoesNotEcho;
    // Not known yet, and the reply carries another byte: the answer of an analyzer that does
    // not echo, or the late answer to a frame given up on (that answer comes once).
    const bool mayBeLate = g_givenUp.test(reply.sequence);
    g_givenUp.reset(reply.sequence);
    if (m_testOnly)
        return true;
    if (mayBeLate)
        return false;
    end.echo = Echo::DoesNotEcho;
    return true;
}

CFrameExchange::Event CFrameExchange::onReplyReady(ReplySummary &reply, CRemoteCommand *record)
{
    // Only the exchange that waits looks: the idle ones of other machines hear every reply too.
    if (!waiting())
        return Event::None;
    countDroppedInput(farEnd(m_port), m_port, m_waiting);
    if (m_quieting) {
        ReplySummary heard;
        // A damaged frame may have been of the owed command as well.
        if (m_port.takeReply(heard) && (!heard.checksumGood || heard.echo == farEnd(m_port).owedCommand))
            countExtraReply(farEnd(m_port));
        return Event::None;
    }
    if (!m_port.takeReply(reply, record))
        return Event::None;
    // A reply to another command, or a stray one, is passed over; the reader goes on to the
    // next one.
    if (reply.checksumGood && (reply.echo != m_command || !answers(reply)))
        return Event::None;
    endWait(true);
    return Event::Reply;
}

CFrameExchange::Event CFrameExchange::onTimeout()
{
    if (!waiting())
        return Event::None;
    countDroppedInput(farEnd(m_port), m_port, m_waiting);
    if (m_quieting) {
        // The quiet ran its time: what the tries owed is taken to be lost.
        m_quieting = false;
        farEnd(m_port).owed = 0;
        return linkFailed() ? Event::LinkFailed : Event::LineQuiet;
    }
    endWait(false);
    return linkFailed() ? Event::LinkFailed : Event::TimedOut;
}

CFrameExchange::Event CFrameExchange::onPortReport()
{
    if (m_quieting && linkFailed()) {
        m_timer.stop();
        m_quieting = false;
        return Event::LinkFailed;
    }
    if (!m_waiting || !linkFailed())
        return Event::None;
    endWait(false);
    return Event::LinkFailed;
}
