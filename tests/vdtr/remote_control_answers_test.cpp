// Which answer of the analyzer accepts remote operation, driven as the remote link drives it:
// a silent analyzer is requests sent without answers, one a second, so nothing sleeps.

#include "link/command_codes.h"
#include "vdtr/remote_control_answers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The link's side: Connect notes a new connection and restarts the link's frame counter;
// the window asks every second until the analyzer accepts; a release takes the frame
// counter's next byte.
struct Link {
    RemoteControlAnswers answers;
    std::uint8_t frames = 0;

    void connect()
    {
        answers.Connected();
        frames = 0;
    }
    // `seconds` of asking: the byte of the last request.
    std::uint8_t ask(int seconds = 1)
    {
        std::uint8_t last = 0;
        for (int i = 0; i < seconds; ++i)
            last = answers.SentRequest();
        return last;
    }
    std::uint8_t release() { return answers.SentRelease(frames++); }
    bool answer(std::uint8_t sequence, std::uint8_t status = R_SUCCESS) { return answers.Answered(sequence, status); }
};

enum class Route { Disconnect, LostLine };

// Disconnect releases and closes, then Connect; after a lost line the release could not go
// out, and Connect sends it first. The release's byte, in either case.
std::uint8_t reconnect(Link &link, Route route)
{
    if (route == Route::Disconnect) {
        const std::uint8_t release = link.release();
        link.connect();
        return release;
    }
    link.connect();
    return link.release();
}

} // namespace

// An analyzer that answered nothing for a while (switched off, a wrong baud rate, the
// wrong cable), over one or several connections, answers at once after the next Connect:
// the first answer to the new connection's request accepts, and no earlier frame stands in
// its way. After a lost line the analyzer answers the release Connect sends first, or not.
TEST(RemoteControlAnswers, AfterAnySilenceTheNextConnectionIsAcceptedOnItsFirstAnswer)
{
    const struct {
        int connections;
        int silentSeconds;
    } silences[] = {{1, 255}, {1, 256}, {1, 300}, {1, 3600}, {2, 150}, {8, 300}};
    const struct {
        const char *what;
        Route route;
        bool releaseAnswered;
    } routes[] = {{"Disconnect", Route::Disconnect, false},
                  {"a lost line", Route::LostLine, true},
                  {"a lost line, the release unanswered", Route::LostLine, false}};
    for (const auto &r : routes) {
        for (const auto &s : silences) {
            SCOPED_TRACE(std::to_string(s.connections) + " silent connection(s) of " + std::to_string(s.silentSeconds) +
                         " s, " + r.what);
            Link link;
            link.connect();
            for (int c = 0; c < s.connections; ++c) {
                if (c > 0)
                    reconnect(link, r.route);
                link.ask(s.silentSeconds);
            }
            const std::uint8_t release = reconnect(link, r.route);
            const std::uint8_t request = link.ask();
            if (r.releaseAnswered) {
                EXPECT_FALSE(link.answer(release));
            }
            EXPECT_TRUE(link.answer(request));
        }
    }
}

// However late it comes, an answer to a frame of an earlier connection accepts nothing, and
// the new connection is accepted on the answer to its own first request that follows.
TEST(RemoteControlAnswers, AnEarlierConnectionsAnswerAcceptsNothingHoweverLate)
{
    // The analyzer answers its last requests (and the release) only after the next
    // connection has asked `newRequests` times.
    for (const int backlog : {1, 10}) {
        for (const int newRequests : {1, 5, 200}) {
            SCOPED_TRACE(std::to_string(backlog) + " requests and the release answered after " +
                         std::to_string(newRequests) + " of the next connection");
            Link link;
            link.connect();
            link.ask(20);
            const std::uint8_t first = link.ask();
            link.ask(backlog - 1);
            const std::uint8_t release = reconnect(link, Route::Disconnect);
            const std::uint8_t request = link.ask();
            link.ask(newRequests - 1);
            for (int i = 0; i < backlog; ++i)
                EXPECT_FALSE(link.answer(std::uint8_t(first + i)));
            EXPECT_FALSE(link.answer(release));
            EXPECT_TRUE(link.answer(request));
        }
    }
    // The link's frame counter stands at the byte of the next connection's second, third
    // or 128th request when Disconnect releases (keys sent, a measurement): the release's
    // answer, that late, is still not taken for theirs.
    for (const int ahead : {1, 2, 127}) {
        SCOPED_TRACE("the frame counter " + std::to_string(ahead) + " ahead of the requests");
        Link link;
        link.connect();
        const std::uint8_t accepted = link.ask();
        ASSERT_TRUE(link.answer(accepted));
        link.frames = std::uint8_t(accepted + 1 + ahead);
        const std::uint8_t release = reconnect(link, Route::Disconnect);
        const std::uint8_t request = link.ask();
        link.ask(ahead);
        EXPECT_FALSE(link.answer(release));
        EXPECT_TRUE(link.answer(request));
    }
    // The release's answer comes before Disconnect has closed the port, and a request the
    // silent analyzer still owes carries its byte: it accepts nothing either.
    Link link;
    link.connect();
    link.ask(300);
    EXPECT_FALSE(link.answer(link.release()));
}

// An analyzer slow to enter remote operation, or one that comes to life after a long
// silence, is accepted on its first answer to a request of the connection open now, even
// where that connection's requests have come round to the bytes of an earlier one's.
TEST(RemoteControlAnswers, AnAnswerOfTheCurrentConnectionAcceptsHoweverLate)
{
    for (const bool earlierSilence : {false, true}) {
        for (const int seconds : {300, 3600}) {
            for (const bool newest : {false, true}) {
                SCOPED_TRACE(std::string(earlierSilence ? "after a silent connection, " : "") + "the " +
                             (newest ? "newest" : "first") + " request answered after " + std::to_string(seconds) +
                             " s");
                Link link;
                link.connect();
                if (earlierSilence) {
                    link.ask(300);
                    reconnect(link, Route::Disconnect);
                }
                const std::uint8_t first = link.ask();
                const std::uint8_t last = link.ask(seconds - 1);
                EXPECT_TRUE(link.answer(newest ? last : first));
            }
        }
    }
    // A refusal accepts nothing, and the next request's answer still does.
    Link link;
    link.connect();
    EXPECT_FALSE(link.answer(link.ask(), R_FAIL));
    EXPECT_TRUE(link.answer(link.ask()));
}

// An analyzer that puts a byte of its own in its answers has each answer taken for the
// oldest frame owed. What earlier connections left owed is the same few frames after one
// silent connection and after eight: the answers they take before the new connection's
// request is accepted do not add up.
TEST(RemoteControlAnswers, AnAnswerCarryingNoByteOwedIsTakenForTheOldestFrameOwed)
{
    constexpr std::uint8_t kOwnByte = 0xEE;
    {
        Link link;
        link.connect();
        link.ask(3);
        EXPECT_TRUE(link.answer(kOwnByte));
    }
    for (const int connections : {1, 8}) {
        SCOPED_TRACE(std::to_string(connections) + " silent connection(s) of 300 s");
        Link link;
        link.connect();
        for (int c = 0; c < connections; ++c) {
            if (c > 0)
                reconnect(link, Route::Disconnect);
            link.ask(300);
        }
        reconnect(link, Route::Disconnect);
        std::size_t answers = 0;
        bool accepted = false;
        while (!accepted && answers <= 3000) {
            ++answers;
            link.ask();
            accepted = link.answer(kOwnByte);
        }
        EXPECT_EQ(answers, RemoteControlAnswers::kEarlierFramesKept + 1);
    }
}
