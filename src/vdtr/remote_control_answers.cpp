#include "vdtr/remote_control_answers.h"

#include "link/command_codes.h"
#include "vdtr/remote_frames.h"

#include <algorithm>

namespace {

// A release's byte is kept this many requests ahead of the request counter at least.
constexpr std::uint8_t kReleaseClearOfRequests = 128;

} // namespace

void RemoteControlAnswers::Connected()
{
    std::lock_guard lock(m_mutex);
    ++m_connection;
    // Everything owed now is an earlier connection's, newest last.
    if (m_owed.size() > kEarlierFramesKept)
        m_owed.erase(m_owed.begin(), m_owed.end() - std::ptrdiff_t(kEarlierFramesKept));
}

std::uint8_t RemoteControlAnswers::SentRequest()
{
    std::lock_guard lock(m_mutex);
    const std::uint8_t sequence = m_requestCounter++;
    sent(sequence, kRemoteRequest);
    return sequence;
}

std::uint8_t RemoteControlAnswers::SentRelease(std::uint8_t frameCounter)
{
    std::lock_guard lock(m_mutex);
    const std::uint8_t sequence = std::uint8_t(frameCounter - m_requestCounter) >= kReleaseClearOfRequests
                                      ? frameCounter
                                      : std::uint8_t(m_requestCounter - 1);
    sent(sequence, kRemoteRelease);
    // The release ends what the frames before it asked for: an answer of theirs that comes
    // after it, even before the port closes, accepts nothing, as an earlier connection's.
    ++m_connection;
    return sequence;
}

void RemoteControlAnswers::sent(std::uint8_t sequence, std::uint8_t what)
{
    // The newest frame of a kind and byte stands for the older ones of this connection.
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
    const auto carriesIt = [&](const Owed &o) { return o.sequence == sequence; };
    const auto current =
        std::find_if(m_owed.begin(), m_owed.end(), [&](const Owed &o) { return o.connection == m_connection; });
    auto answered = std::find_if(current, m_owed.end(), carriesIt);
    if (answered == m_owed.end()) {
        answered = std::find_if(m_owed.begin(), current, carriesIt);
        if (answered == current)
            answered = m_owed.begin();
    }
    const Owed frame = *answered;
    m_owed.erase(m_owed.begin(), answered + 1);
    return frame.what == kRemoteRequest && frame.connection == m_connection && status == R_SUCCESS;
}
