#include "vdtp/frame_exchange.h"

#include "vdtp/reply_timer.h"

#include <bitset>
#include <optional>
#include <utility>

namespace {

// What the program knows of the analyzer at the far end of one opening of the port. Frames
// are sent on the GUI thread only.
struct FarEnd {
    std::uint64_t connection = 0;
    bool echoes = true;          // every reply so far carried its frame's sequence byte
    std::bitset<256> sent;       // the sequence bytes of the frames sent
    std::bitset<256> givenUp;    // ... of the frames given up on
    std::optional<std::uint8_t> lastGivenUp;
    int quietMs = 0;             // the line goes quiet this long before the next frame
};
FarEnd g_farEnd;

FarEnd &farEnd(const CSerialPort &port)
{
    if (g_farEnd.connection != port.connection()) {
        g_farEnd = FarEnd();
        g_farEnd.connection = port.connection();
    }
    return g_farEnd;
}

} // namespace

void CFrameExchange::send(const CRemoteCommand &command, int timeoutMs, Prompter &prompter)
{
    FarEnd &end = farEnd(m_port);
    m_ioFailuresAtSend = m_port.ioFailures();
    if (end.quietMs > 0) {
        // Whatever comes meanwhile is the answer to another try: it is taken and dropped.
        m_quieting = true;
        m_quietMs = std::exchange(end.quietMs, 0);
        m_timer.start(m_quietMs);
        return;
    }
    const auto frame = command.frame();
    m_command = frame.empty() ? 0 : frame[0];
    m_sequence = frame.size() > kFrameSequenceOffset ? frame[kFrameSequenceOffset] : 0;
    m_resent = end.lastGivenUp == m_sequence;
    end.sent.set(m_sequence);
    m_scaledTimeoutMs = m_port.timing().scaled(timeoutMs);
    m_waiting = true;
    m_port.SendCommand(command, prompter);
    m_timer.start(m_scaledTimeoutMs);
}

void CFrameExchange::stop()
{
    if (m_quieting) {
        m_timer.stop();
        m_quieting = false;
        // The quiet did not run its time: the next frame waits for it.
        farEnd(m_port).quietMs = m_quietMs;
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
    if (!answered) {
        end.givenUp.set(m_sequence);
        end.lastGivenUp = m_sequence;
    } else if (m_resent && !end.echoes) {
        end.quietMs = m_scaledTimeoutMs;
    }
}

bool CFrameExchange::counterMoved() const
{
    return currentSequence() != m_sequence;
}

bool CFrameExchange::answers(const ReplySummary &reply)
{
    FarEnd &end = farEnd(m_port);
    if (reply.sequence == m_sequence || !end.echoes)
        return true;
    // The late answer to a frame given up on, while the analyzer has echoed so far.
    if (end.givenUp.test(reply.sequence))
        return false;
    end.echoes = false;
    // A byte of an earlier frame: a repeated answer, or the analyzer does not echo. Neither
    // answers this frame; from now on a reply need not carry its frame's byte.
    return !end.sent.test(reply.sequence);
}

CFrameExchange::Event CFrameExchange::onReplyReady(ReplySummary &reply, CRemoteCommand *record)
{
    if (m_quieting) {
        ReplySummary dropped;
        m_port.takeReply(dropped);
        return Event::None;
    }
    if (!m_waiting)
        return Event::None;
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
    if (m_quieting) {
        m_quieting = false;
        return linkFailed() ? Event::LinkFailed : Event::LineQuiet;
    }
    if (!m_waiting)
        return Event::None;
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
