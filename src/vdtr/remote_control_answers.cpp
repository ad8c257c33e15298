#include "vdtr/remote_control_answers.h"

#include "link/command_codes.h"
#include "vdtr/remote_frames.h"

#include <algorithm>

void RemoteControlAnswers::giveUpOld(Clock::time_point now)
{
    while (!m_owed.empty() && now - m_owed.front().sentAt > kGiveUpAfter)
        m_owed.pop_front();
}

void RemoteControlAnswers::Connected()
{
    std::lock_guard lock(m_mutex);
    ++m_connection;
}

void RemoteControlAnswers::Sent(std::uint8_t sequence, std::uint8_t what, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    // A silent line answers nothing: what it owes goes here too.
    giveUpOld(now);
    m_owed.push_back({sequence, what, m_connection, now});
}

bool RemoteControlAnswers::Answered(std::uint8_t sequence, std::uint8_t status, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    giveUpOld(now);
    // An answer to nothing owed (later than the limit) is passed over; the next request's
    // will do.
    if (m_owed.empty())
        return false;
    auto answered = std::find_if(m_owed.begin(), m_owed.end(), [&](const Owed &o) { return o.sequence == sequence; });
    if (answered == m_owed.end())
        answered = m_owed.begin();
    const Owed frame = *answered;
    m_owed.erase(m_owed.begin(), answered + 1);
    return frame.what == kRemoteRequest && frame.connection == m_connection && status == R_SUCCESS;
}
