#pragma once
// Which remote-control frame an answer of the analyzer belongs to. The analyzer answers
// its frames in the order they came, so the answers owed are kept in that order: the
// answer to a release (Disconnect's, which may come only once Connect has opened the port
// again) is passed over, and only the answer to a request can accept remote operation.
//
// An answer owed for longer than the requests' period is given up: one that late cannot be
// told from the next request's, and the requests repeat until one is accepted. Given up
// too soon, the late answer to a release can still only accept a request that went out
// after that release, so the analyzer has the request it answers for.
//
// The GUI thread notes what it sends; the receive thread the answers.

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

class RemoteControlAnswers {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kGiveUpAfter{1000};

    // A frame asking for `what` (the request '%' or the release '0'), noted before it is
    // written so that its answer always finds it.
    void Sent(std::uint8_t what, Clock::time_point now = Clock::now());
    // An answer with this status came: true when it accepts remote operation.
    bool Answered(std::uint8_t status, Clock::time_point now = Clock::now());

private:
    struct Owed {
        std::uint8_t what;
        Clock::time_point sentAt;
    };
    std::mutex m_mutex;
    std::deque<Owed> m_owed;
};
