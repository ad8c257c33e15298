#pragma once
// Which remote-control frame an answer of the analyzer belongs to, and so whether it accepts
// remote operation: only the answer to a request of the connection that is open now can.
// It also gives each remote-control frame its sequence byte, since telling the answers
// apart rests on those bytes.
//
// The analyzer answers its frames in the order they came, and the instrument puts the
// frame's sequence byte in its answer. An answer is matched first among the frames that the
// connection open now owes, to the oldest of them that carries its byte; only where none
// does, to the oldest frame of an earlier connection that carries it. The frames owed before
// the one matched are given up, since their answers would have come first. An answer whose
// byte no frame owed carries (an analyzer that puts something else there) is taken for the
// oldest frame owed.
//
// So an answer to a frame of an earlier connection (Disconnect, then Connect while the
// analyzer still works on its last requests or on the release) accepts nothing: the
// requests' counter runs on across connections, so the new connection's requests come round
// to the bytes of the last earlier ones only after some 240 requests, and a release takes a
// byte that they come round to only after half the byte's values, two minutes of asking
// (SentRelease). A release ends what the frames before it asked for, so from it on they
// count as an earlier connection's: its own answer, which may carry the byte of a request
// still owed (a silent analyzer owes one of every byte), accepts nothing even where it
// comes before Disconnect has closed the port. And the answer to a request is told from
// that of a release sent before it even where the analyzer never answers the release (a
// line that failed: Connect releases and asks at once).
//
// No answer is given up for its age: an analyzer slow to enter remote operation, or an
// answer queued behind a screen on a slow line, is accepted however late it comes. What is
// owed stays bounded all the same. A connection asking a silent analyzer (switched off, a
// wrong baud rate, the wrong cable) for an hour owes a request of every byte value; their
// answers cannot be told apart and mean the same, so the newest of each byte stands for
// them all. When the port is opened again, of what earlier connections owe only their last
// kEarlierFramesKept frames stay owed: the release and the requests before it, which an
// analyzer some seconds behind still answers. The cost of the bound: the answer to an
// earlier frame no longer kept (from an analyzer more than kEarlierFramesKept frames behind
// at Connect) carries a byte no frame owed carries, and is taken for the oldest frame owed,
// which may be a request of the new connection; and an analyzer that puts bytes of its own
// in its answers has its first kEarlierFramesKept answers after a connection it left
// unanswered taken for the frames kept.
//
// The GUI thread notes what it sends and each new connection; the receive thread the
// answers.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

class RemoteControlAnswers {
public:
    // How often the window asks for remote operation while it has not been accepted.
    static constexpr std::chrono::milliseconds kRequestPeriod{1000};
    // What earlier connections still owe once the port is opened again.
    static constexpr std::size_t kEarlierFramesKept = 16;

    // The port was opened again: what the frames sent before owe can no longer accept
    // anything.
    void Connected();
    // A request is about to be written: its sequence byte, from a counter that runs on
    // across connections. Noted before it is written so that its answer always finds it.
    std::uint8_t SentRequest();
    // A release is about to be written, `frameCounter` being the next byte of the link's
    // own frame counter: the byte it carries, which is the frame counter's unless the
    // requests to come reach it within half the byte's values; then the byte of the last
    // request, which they reach last.
    std::uint8_t SentRelease(std::uint8_t frameCounter);
    // An answer with this sequence byte and status came: true when it accepts remote
    // operation.
    bool Answered(std::uint8_t sequence, std::uint8_t status);

private:
    struct Owed {
        std::uint8_t sequence;
        std::uint8_t what;
        std::uint32_t connection;
    };
    // Under the lock.
    void sent(std::uint8_t sequence, std::uint8_t what);

    std::mutex m_mutex;
    std::uint32_t m_connection = 0;
    std::uint8_t m_requestCounter = 0;
    // Earlier connections' frames first, then the current one's, each in the order sent.
    std::deque<Owed> m_owed;
};
