#include "vdtp/frame_exchange.h"

#include "vdtp/reply_timer.h"

#include <optional>

namespace {

// The sequence byte of the frame given up on last, until a frame with that byte is sent again.
// Frames are sent on the GUI thread only.
std::optional<std::uint8_t> g_givenUp;

} // namespace

void CFrameExchange::send(const CRemoteCommand &command, int timeoutMs, Prompter &prompter)
{
    const auto frame = command.frame();
    m_command = frame.empty() ? 0 : frame[0];
    m_sequence = frame.size() > kFrameSequenceOffset ? frame[kFrameSequenceOffset] : 0;
    m_ioFailuresAtSend = m_port.ioFailures();
    if (g_givenUp == m_sequence)
        g_givenUp.reset();
    m_waiting = true;
    m_port.SendCommand(command, prompter);
    m_timer.start(m_port.timing().scaled(timeoutMs));
}

void CFrameExchange::stop()
{
    endWait(false);
}

void CFrameExchange::endWait(bool answered)
{
    // The timer may serve another exchange by now: only the waiting one stops it.
    if (!m_waiting)
        return;
    m_timer.stop();
    m_waiting = false;
    if (!answered)
        g_givenUp = m_sequence;
}

bool CFrameExchange::counterMoved() const
{
    return currentSequence() != m_sequence;
}

CFrameExchange::Event CFrameExchange::onReplyReady(ReplySummary &reply, CRemoteCommand *record)
{
    if (!m_waiting)
        return Event::None;
    if (!m_port.takeReply(reply, record))
        return Event::None;
    // A reply to another command, or a late one to a frame given up on, is passed over; the
    // reader goes on to the next one.
    if (reply.checksumGood && (reply.echo != m_command || g_givenUp == reply.sequence))
        return Event::None;
    endWait(true);
    return Event::Reply;
}

CFrameExchange::Event CFrameExchange::onTimeout()
{
    if (!m_waiting)
        return Event::None;
    endWait(false);
    return linkFailed() ? Event::LinkFailed : Event::TimedOut;
}

CFrameExchange::Event CFrameExchange::onPortReport()
{
    if (!m_waiting || !linkFailed())
        return Event::None;
    endWait(false);
    return Event::LinkFailed;
}
