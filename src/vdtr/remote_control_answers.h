#pragma once
// Which remote-control frame an answer of the analyzer belongs to, and so whether it accepts
// remote operation: only the answer to a request of the connection that is open now can.
//
// The analyzer answers its frames in the order they came, and the instrument puts the
// frame's sequence byte in its answer. An answer is matched to the oldest frame owed that
// carries its byte; the frames owed before that one are given up, since their answers
// would have come first. An answer whose byte no frame owed carries (an analyzer that puts
// something else there) is taken for the oldest frame owed. So the answer to a request is
// told from that of a release sent before it even where the analyzer never answers the
// release (a line that failed: Connect releases and asks at once), and an answer to a frame
// of an earlier connection (Disconnect, then Connect while the analyzer still works on the
// last request or on the release) accepts nothing: that request was followed by the
// release.
//
// No answer is given up for its age: an analyzer slow to enter remote operation, or an
// answer queued behind a screen on a slow line, is accepted however late it comes. What an
// earlier connection owed and never got (an answer lost with the closed port) stays owed
// until an answer of the current connection passes it; that answer carries the byte of
// its own frame, which the release's byte never shares with the request that follows it
// (CRemoteLink), so the lost answer costs nothing.
//
// The GUI thread notes what it sends and each new connection; the receive thread the
// answers.

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

class RemoteControlAnswers {
public:
    // How often the window asks for remote operation while it has not been accepted.
    static constexpr std::chrono::milliseconds kRequestPeriod{1000};

    // The port was opened again: what the frames sent before owe can no longer accept
    // anything.
    void Connected();
    // A frame asking for `what` (the request '%' or the release '0') with its sequence
    // byte, noted before it is written so that its answer always finds it.
    void Sent(std::uint8_t sequence, std::uint8_t what);
    // An answer with this sequence byte and status came: true when it accepts remote
    // operation.
    bool Answered(std::uint8_t sequence, std::uint8_t status);

private:
    struct Owed {
        std::uint8_t sequence;
        std::uint8_t what;
        std::uint32_t connection;
    };
    std::mutex m_mutex;
    std::uint32_t m_connection = 0;
    std::deque<Owed> m_owed;
};
