#include "vdtp/frame_exchange.h"

#include "vdtp/reply_timer.h"

void CFrameExchange::send(const CRemoteCommand &command, int timeoutMs, Prompter &prompter)
{
    const auto frame = command.frame();
    m_command = frame.empty() ? 0 : frame[0];
    m_sequence = frame.size() > kFrameSequenceOffset ? frame[kFrameSequenceOffset] : 0;
    m_ioFailuresAtSend = m_port.ioFailures();
    m_waiting = true;
    m_port.SendCommand(command, prompter);
    m_timer.start(m_port.timing().scaled(timeoutMs));
}

void CFrameExchange::stop()
{
    // The timer may serve another exchange by now: only the waiting one stops it.
    if (m_waiting)
        m_timer.stop();
    m_waiting = false;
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
    // A reply to another frame is passed over; the reader goes on to the next one.
    if (reply.checksumGood && (reply.echo != m_command || reply.sequence != m_sequence))
        return Event::None;
    stop();
    return Event::Reply;
}

CFrameExchange::Event CFrameExchange::onTimeout()
{
    if (!m_waiting)
        return Event::None;
    stop();
    return linkFailed() ? Event::LinkFailed : Event::TimedOut;
}

CFrameExchange::Event CFrameExchange::onPortReport()
{
    if (!m_waiting || !linkFailed())
        return Event::None;
    stop();
    return Event::LinkFailed;
}
