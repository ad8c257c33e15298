#pragma once
// Which remote-control frame an answer of the analyzer belongs to. The analyzer answers
// its frames in the order they came, so the answers owed are kept in that order: the
// answer to a release (Disconnect's, which may come only once Connect has opened the port
// again) is passed over, and only the answer to a request can accept remote operation.
//
// An answer owed for longer than half the requests' period is given up, so that a release
// whose answer was lost with the closed port (Disconnect closes it at once) is given up
// before the next connection's first request, a period after Connect, is answered. An
// answer that comes later than that, with nothing owed, is passed over; one that comes
// while a request is owed can only be taken for a request that went out after the frame it
// answers, which the analyzer then has.
//
// The GUI thread notes what it sends; the receive thread the answers.

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

class RemoteControlAnswers {
public:
    using Clock = std::chrono::steady_clock;
    // How often the window asks for remote operation while it has not been accepted.
    static constexpr std::chrono::milliseconds kRequestPeriod{1000};
    static constexpr std::chrono::milliseconds kGiveUpAfter = kRequestPeriod / 2;

    // A frame asking for `what` (the request '%' or the release '0'), noted before it is
    // written so that its answer always finds it.
    void Sent(std::uint8_t what, Clock::time_point now = Clock::now());
    // An answer with this status came: true when it accepts remote operation.
    bool Answered(std::uint8_t status, Clock::time_point now = Clock::now());

private:
    // Under the lock.
    void giveUpOld(Clock::time_point now);

    struct Owed {
        std::uint8_t what;
        Clock::time_point sentAt;
    };
    std::mutex m_mutex;
    std::deque<Owed> m_owed;
};
