#include "vdtr/remote_control_answers.h"

#include "link/command_codes.h"
#include "vdtr/remote_frames.h"

void RemoteControlAnswers::giveUpOld(Clock::time_point now)
{
    while (!m_owed.empty() && now - m_owed.front().sentAt > kGiveUpAfter)
        m_owed.pop_front();
}

void RemoteControlAnswers::Sent(std::uint8_t what, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    // A silent line answers nothing: what it owes goes here too.
    giveUpOld(now);
    m_owed.push_back({what, now});
}

bool RemoteControlAnswers::Answered(std::uint8_t status, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    giveUpOld(now);
    // An answer to nothing owed (later than the limit) is passed over; the next request's
    // will do.
    if (m_owed.empty())
        return false;
    const Owed answered = m_owed.front();
    m_owed.pop_front();
    return answered.what == kRemoteRequest && status == R_SUCCESS;
}
