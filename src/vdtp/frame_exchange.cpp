#include "vdtp/frame_exchange.h"

#include "vdtp/programmer_port.h"
#include "vdtp/reply_timer.h"

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;
using Echo = CFrameExchange::Echo;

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

CFrameExchange::CFrameExchange(CProgrammerPort &link, ReplyTimer &timer)
    : m_link(link), m_port(link.port()), m_timer(timer)
{
}

void CFrameExchange::send(const CRemoteCommand &command, int timeoutMs, Prompter &prompter)
{
    FarEnd &end = m_link.farEnd();
    m_ioFailuresAtSend = m_port.ioFailures();
    const auto frame = command.frame();
    const std::uint8_t code = frame.empty() ? 0 : frame[0];
    const std::uint8_t sequence = frame.size() > kFrameSequenceOffset ? frame[kFrameSequenceOffset] : 0;
    const bool anotherTry = end.anyFrame && end.command == code && end.sequence == sequence;
    if (!anotherTry) {
        closeFrame(end);
        m_sentAgain = false;
    }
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
    m_link.givenUp().forget(code, sequence);
    m_held.reset();
    m_heardUnknownByte = false;
    m_givenUpBytesHeard.clear();
    m_passedOver = 0;
    m_waiting = true;
    m_sentAt = Clock::now();
    m_port.SendCommand(command, prompter);
    // Input that the send dropped may be the late answer to an earlier try of this frame.
    countDroppedInput(end, m_port, true);
    startTimer(end.timeoutMs);
}

void CFrameExchange::startTimer(int ms)
{
    m_timerMs = ms;
    m_timerDue = Clock::now() + std::chrono::milliseconds(ms);
    m_timer.start(ms);
}

bool CFrameExchange::withinTheTimeOnceMore() const
{
    return Clock::now() < m_timerDue + std::chrono::milliseconds(m_timerMs);
}

bool CFrameExchange::timeLeft()
{
    const int gapMs = m_port.timing().quietGapMs;
    if (m_waiting) {
        // The analyzer's time counts from when the frame was out: a writer that a busy
        // machine ran late takes none of it. A frame out within a quiet gap of the send is
        // out in time.
        const auto out = m_port.frameOutAt();
        if (!out) {
            m_timer.start(gapMs);
            return true;
        }
        const auto due = *out + std::chrono::milliseconds(m_timerMs);
        if (*out - m_sentAt > std::chrono::milliseconds(gapMs) && Clock::now() < due) {
            m_timerDue = due;
            m_timer.start(msUntil(due));
            return true;
        }
    }
    // Bytes that came in time and that the reader has not got to yet are a reply on its way
    // in.
    if (withinTheTimeOnceMore() && m_port.inputWaiting()) {
        m_timer.start(gapMs);
        return true;
    }
    return false;
}

bool CFrameExchange::settle(int timeoutMs)
{
    FarEnd &end = m_link.farEnd();
    if (end.echo == Echo::Echoes)
        return false;
    const std::uint8_t last = end.command;
    closeFrame(end);
    if (end.owedCommand != last) {
        end.owed = 0;
        end.owedCommand = last;
    }
    // When a stray reply stood in for a frame's, the reply taken for the last frame is the
    // one before its own. Its own may take the analyzer as long as any reply may (a finish
    // that commits the flash can take much longer than the writes did): only a whole reply
    // time-out of quiet shows that none is still coming.
    int ms = m_port.timing().scaled(timeoutMs);
    if (end.owed > 0)
        ms = std::max(ms, msUntil(end.owedUntil));
    startQuiet(ms);
    return true;
}

void CFrameExchange::startQuiet(int ms)
{
    m_quieting = true;
    startTimer(ms);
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
    FarEnd &end = m_link.farEnd();
    end.lastEvent = Clock::now();
    if (answered)
        ++end.answers;
    else
        m_link.givenUp().add(m_command, m_sequence);
}

void CFrameExchange::forgetGivenUpBytesHeard()
{
    for (const std::uint8_t byte : m_givenUpBytesHeard)
        m_link.givenUp().forget(m_command, byte);
    m_givenUpBytesHeard.clear();
}

bool CFrameExchange::counterMoved() const
{
    return currentSequence() != m_sequence;
}

CFrameExchange::Echo CFrameExchange::echo() const
{
    return m_link.farEnd().echo;
}

std::uint64_t CFrameExchange::unmatchedReplies() const
{
    return m_link.farEnd().unmatched;
}

bool CFrameExchange::echoMayBeMistaken() const
{
    const FarEnd &end = m_link.farEnd();
    return end.echo == Echo::Echoes && !end.echoedBy.test(m_command) && m_passedOver > 0;
}

bool CFrameExchange::answers(const ReplySummary &reply)
{
    FarEnd &end = m_link.farEnd();
    if (reply.sequence == m_sequence) {
        if (end.echo == Echo::Unknown)
            end.echo = Echo::Echoes;
        end.echoedBy.set(m_command);
        forgetGivenUpBytesHeard();
        return true;
    }
    if (end.echo == Echo::Echoes) {
        ++m_passedOver;
        return false;
    }
    if (end.echo == Echo::DoesNotEcho)
        return true;
    // Not known yet, and the reply carries another byte: the answer of an analyzer that does
    // not echo, a stray reply ahead of the frame's own, or the late answer to a frame given
    // up on.
    const bool mayBeLate = m_link.givenUp().has(m_command, reply.sequence);
    if (m_testOnly) {
        if (mayBeLate)
            m_link.givenUp().forget(m_command, reply.sequence);
        return true;
    }
    if (!m_held)
        m_held = reply;
    if (mayBeLate)
        m_givenUpBytesHeard.push_back(reply.sequence);
    else
        m_heardUnknownByte = true;
    return false;
}

CFrameExchange::Event CFrameExchange::onReplyReady(ReplySummary &reply, CRemoteCommand *record)
{
    // Only the exchange that waits looks: the idle ones of other machines hear every reply too.
    if (!waiting())
        return Event::None;
    countDroppedInput(m_link.farEnd(), m_port, m_waiting);
    if (m_quieting) {
        ReplySummary heard;
        // A damaged frame may have been of the owed command as well.
        if (m_port.takeReply(heard) && (!heard.checksumGood || heard.echo == m_link.farEnd().owedCommand))
            countExtraReply(m_link.farEnd());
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

CFrameExchange::Event CFrameExchange::onTimeout(ReplySummary *reply)
{
    if (!waiting())
        return Event::None;
    // A busy machine may hand the timer's end on before the notice of a reply that is in,
    // or while one is coming in: the analyzer answered in time, and the reply is heard, as
    // the link's blocking wait hears it. Its notice follows; the timer looks again after a
    // quiet gap of the line, by when the reader has the reply whole or has dropped it.
    if (withinTheTimeOnceMore() && m_port.replyComing()) {
        m_timer.start(m_port.timing().quietGapMs);
        return Event::None;
    }
    if (!linkFailed() && timeLeft())
        return Event::None;
    countDroppedInput(m_link.farEnd(), m_port, m_waiting);
    if (m_quieting) {
        // The quiet ran its time: what the tries owed is taken to be lost.
        m_quieting = false;
        m_link.farEnd().owed = 0;
        return linkFailed() ? Event::LinkFailed : Event::LineQuiet;
    }
    if (linkFailed()) {
        endWait(false);
        return Event::LinkFailed;
    }
    if (m_held) {
        // No reply carried the frame's byte in all its time: the given-up bytes heard were
        // answers that came, or the analyzer's own byte.
        forgetGivenUpBytesHeard();
        if (m_heardUnknownByte) {
            m_link.farEnd().echo = Echo::DoesNotEcho;
            if (reply)
                *reply = *m_held;
            m_held.reset();
            endWait(true);
            return Event::Reply;
        }
        m_held.reset();
        if (!m_sentAgain) {
            m_sentAgain = true;
            endWait(false);
            return Event::SendAgain;
        }
    }
    endWait(false);
    return Event::TimedOut;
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
