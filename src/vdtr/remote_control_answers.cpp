#include "vdtr/remote_control_answers.h"

#include "link/command_codes.h"
#include "vdtr/remote_frames.h"

#include <algorithm>

void RemoteControlAnswers::Connected()
{
    std::lock_guard lock(m_mutex);
    ++m_connection;
}

void RemoteControlAnswers::Sent(std::uint8_t sequence, std::uint8_t what)
{
    std::lock_guard lock(m_mutex);
    // A silent analyzer asked every second for hours owes many requests of one connection
    // with the same byte; their answers cannot be told apart and mean the same, so the
    // newest stands for them all: what one connection owes never outgrows the 256 values
    // of the byte.
    m_owed.erase(std::remove_if(m_owed.begin(), m_owed.end(),
                                [&](const Owed &o) {
                                    return o.sequence == sequence && o.what == what && o.connection == m_connection;
                                }),
                 m_owed.end());
    m_owed.push_back({sequence, what, m_connection});
}

bool RemoteControlAnswers::Answered(std::uint8_t sequence, std::uint8_t status)
{
    std::lock_guard lock(m_mutex);
    // An answer to nothing owed (a repeated one) is passed over; the next request's will do.
    if (m_owed.empty())
        return false;
    auto answered = std::find_if(m_owed.begin(), m_owed.end(), [&](const Owed &o) { return o.sequence == sequence; });
    if (answered == m_owed.end())
        answered = m_owed.begin();
    const Owed frame = *answered;
    m_owed.erase(m_owed.begin(), answered + 1);
    return frame.what == kRemoteRequest && frame.connection == m_connection && status == R_SUCCESS;
}
