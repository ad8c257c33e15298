/*
 * A worker thread calls SendRemoteState once per kPeriod until Stop. Each call asks the
 * remote-state record for a frame, passing the sequence callback, the current time and a reply
 * deadline scaled by the port's timing, and writes whatever frame it gets. m_stop is read and
 * written only under m_mutex, and the condition variable lets Stop cut the wait short.
 */
#include "vdtr/state_sender.h"

#include "common/signal_stack.h"

CStateSender::CStateSender(CSerial &serial, CRemoteState &state, std::function<std::uint8_t()> nextSequence)
    : m_serial(serial), m_state(state), m_nextSequence(std::move(nextSequence))
{
}

CStateSender::~CStateSender()
{
    Stop();
}

void CStateSender::Start()
{
    // A second Start while the thread runs does nothing.
    if (m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
    }
    m_thread = std::thread([this] { run(); });
}

void CStateSender::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // Notifying after the flag is set wakes a thread in wait_for at once, so Stop does not wait
    // out the period.
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool CStateSender::SendRemoteState()
{
    // Nothing goes out, and nothing is marked pending, while the port is closed.
    if (!m_serial.IsOpen())
        return false;
    const auto timeout = std::chrono::milliseconds(m_serial.timing().scaled(kReplyTimeoutMs));
    const auto frame = m_state.TakeFrameToSend(m_nextSequence, CRemoteState::Clock::now(), timeout);
    if (!frame)
        return false;
    std::uint32_t sent = 0;
    // The written count is not checked: the result only says a frame was taken from the record.
    m_serial.Write(*frame, sent);
    return true;
}

void CStateSender::run()
{
    const AlternateSignalStack crashStack;
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // The mutex is released during the send, so Stop can set the flag without waiting for a
        // write to finish.
        lock.unlock();
        SendRemoteState();
        lock.lock();
        m_wake.wait_for(lock, kPeriod, [this] { return m_stop; });
    }
}
