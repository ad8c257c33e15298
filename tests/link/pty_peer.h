#pragma once
// The far end of a pseudo-terminal for the link's tests: the test reads what the port wrote
// and writes whatever bytes it likes back, byte for byte, on its own thread or from the
// port's pump. Everything waits on poll() with a limit; nothing sleeps.

#include "link/frame.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

class PtyPeer {
public:
    using Bytes = std::vector<std::uint8_t>;

    PtyPeer()
    {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            ADD_FAILURE() << "no pseudo-terminal: " << errno;
            return;
        }
        termios tio{};
        ::tcgetattr(m_master, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(m_master, TCSANOW, &tio);
        m_slave = ::ptsname(m_master);
    }
    ~PtyPeer() { closeMaster(); }
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    const std::string &slavePath() const { return m_slave; }

    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    void write(const Bytes &bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                ADD_FAILURE() << "peer write failed: " << errno;
                return;
            }
            pollfd p{m_master, POLLOUT, 0};
            ::poll(&p, 1, 1000);
        }
    }

    // Gathers what the port has written so far, waiting up to timeoutMs for the first byte.
    void gather(int timeoutMs)
    {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return;
        std::uint8_t buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                return;
            m_input.insert(m_input.end(), buffer, buffer + n);
        }
    }

    // The next whole request frame, waiting up to timeoutMs for it.
    std::optional<Bytes> readFrame(int timeoutMs = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (auto frame = takeFrame())
                return frame;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            gather(static_cast<int>(left.count()));
        }
    }

    // A whole request frame if one has arrived, without waiting.
    std::optional<Bytes> takeFrame()
    {
        const auto decoded = decodeFrame(m_input);
        if (decoded.check == FrameCheck::Incomplete || m_input.size() < decoded.length)
            return std::nullopt;
        Bytes frame(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(decoded.length));
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(decoded.length));
        return frame;
    }

    // For the port's pump: answers every request that has arrived with what `answer` gives
    // (nothing to stay silent).
    void serve(const std::function<std::optional<Bytes>(const Bytes &request)> &answer)
    {
        gather(0);
        while (auto request = takeFrame()) {
            ++m_requests;
            if (auto reply = answer(*request))
                write(*reply);
        }
    }

    int requests() const { return m_requests; }

private:
    int m_master = -1;
    std::string m_slave;
    Bytes m_input;
    int m_requests = 0;
};
