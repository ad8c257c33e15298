#pragma once
// The program's end of the line for simulator tests: opens the simulator's device in raw
// mode, writes request frames and collects whatever comes back. It waits on the
// simulator's request count, never on a clock, so faulted replies (short, over-long,
// none at all) are collected as they are.

#include "analyzer_sim/analyzer_sim.h"
#include "analyzer_sim/sim_frame.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class SimClient {
public:
    explicit SimClient(AnalyzerSim &sim);
    ~SimClient();
    SimClient(const SimClient &) = delete;
    SimClient &operator=(const SimClient &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    void write(std::span<const std::uint8_t> bytes);
    // Writes a request and returns every byte the simulator wrote for it.
    std::vector<std::uint8_t> exchange(std::span<const std::uint8_t> request);
    // Bytes that arrive until `count` bytes have come or the simulator has handled
    // `requests` requests and nothing more is pending.
    std::vector<std::uint8_t> collect(std::size_t requests, std::size_t count = SIZE_MAX);
    // Bytes that arrive until `count` bytes have come or `within` has passed: frames the
    // simulator sends at their own time, after their request has counted.
    std::vector<std::uint8_t> await(std::size_t count, std::chrono::milliseconds within);

private:
    AnalyzerSim &m_sim;
    int m_fd = -1;
};


// A reply frame taken apart; valid only when it is well-formed.
struct ParsedReply {
    bool wellFormed = false;   // length field, end byte and checksum agree with the bytes
    std::uint8_t command = 0;
    std::uint8_t status = 0;
    std::vector<std::uint8_t> payload;   // from byte 7 to before the checksum
};



namespace simclient {
// Only a hung simulator runs into this; a passing test never waits for it.
constexpr auto kGiveUp = std::chrono::seconds(10);
constexpr int kPollMs = 10;
} // namespace simclient

inline SimClient::SimClient(AnalyzerSim &sim) : m_sim(sim)
{
    m_fd = ::open(sim.devicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        ADD_FAILURE() << "cannot open " << sim.devicePath();
        return;
    }
    termios tio{};
    tcgetattr(m_fd, &tio);
    cfmakeraw(&tio);
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    tio.c_cflag &= ~tcflag_t(CRTSCTS);
    tcsetattr(m_fd, TCSANOW, &tio);
}

inline SimClient::~SimClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

inline void SimClient::write(std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    const auto giveUp = std::chrono::steady_clock::now() + simclient::kGiveUp;
    while (done < bytes.size() && std::chrono::steady_clock::now() < giveUp) {
        const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
        } else {
            pollfd p{m_fd, POLLOUT, 0};
            ::poll(&p, 1, simclient::kPollMs);
        }
    }
    ASSERT_EQ(done, bytes.size()) << "the simulator stopped reading";
}

inline std::vector<std::uint8_t> SimClient::collect(std::size_t requests, std::size_t count)
{
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[65536];
    const auto giveUp = std::chrono::steady_clock::now() + simclient::kGiveUp;
    while (out.size() < count) {
        const ssize_t n = ::read(m_fd, buffer, std::min(sizeof buffer, count - out.size()));
        if (n > 0) {
            out.insert(out.end(), buffer, buffer + n);
            continue;
        }
        // Everything the simulator writes for a request is in the terminal before it
        // counts the request, so once counted, an empty read means the reply is complete.
        if (m_sim.requestCount() >= requests) {
            const ssize_t last = ::read(m_fd, buffer, std::min(sizeof buffer, count - out.size()));
            if (last > 0) {
                out.insert(out.end(), buffer, buffer + last);
                continue;
            }
            break;
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << "the simulator did not handle request " << requests;
            break;
        }
        pollfd p{m_fd, POLLIN, 0};
        ::poll(&p, 1, simclient::kPollMs);
    }
    return out;
}

inline std::vector<std::uint8_t> SimClient::await(std::size_t count, std::chrono::milliseconds within)
{
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[4096];
    const auto giveUp = std::chrono::steady_clock::now() + within;
    while (out.size() < count && std::chrono::steady_clock::now() < giveUp) {
        const ssize_t n = ::read(m_fd, buffer, std::min(sizeof buffer, count - out.size()));
        if (n > 0) {
            out.insert(out.end(), buffer, buffer + n);
            continue;
        }
        pollfd p{m_fd, POLLIN, 0};
        ::poll(&p, 1, simclient::kPollMs);
    }
    return out;
}

inline std::vector<std::uint8_t> SimClient::exchange(std::span<const std::uint8_t> request)
{
    const std::size_t target = m_sim.requestCount() + 1;
    write(request);
    return collect(target);
}

// A request frame: code, length, sequence, parameters, checksum, end byte.
inline std::vector<std::uint8_t> requestFrame(std::uint8_t command, const std::vector<std::uint8_t> &params = {}, std::uint8_t sequence = 1)
{
    return encodeFrame(command, sequence, params);
}

inline std::vector<std::uint8_t> le32(std::uint32_t v)
{
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

inline std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::uint32_t u32At(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    if (offset + 4 > bytes.size())
        return 0;
    return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 | std::uint32_t(bytes[offset + 2]) << 16 |
           std::uint32_t(bytes[offset + 3]) << 24;
}

inline std::uint16_t u16At(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    if (offset + 2 > bytes.size())
        return 0;
    return std::uint16_t(bytes[offset] | bytes[offset + 1] << 8);
}

inline ParsedReply splitReply(const std::vector<std::uint8_t> &frame)
{
    ParsedReply reply;
    if (frame.size() < 10 || u32At(frame, 1) != frame.size() || frame.back() != 0x92)
        return reply;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (i != frame.size() - 3 && i != frame.size() - 2)
            sum += frame[i];
    }
    if (std::uint16_t(sum) != u16At(frame, frame.size() - 3))
        return reply;
    reply.wellFormed = true;
    reply.command = frame[0];
    reply.status = frame[6];
    reply.payload.assign(frame.begin() + 7, frame.end() - 3);
    return reply;
}

// Splits a run of frames written back to back.
inline std::vector<std::vector<std::uint8_t>> splitFrames(const std::vector<std::uint8_t> &bytes)
{
    std::vector<std::vector<std::uint8_t>> frames;
    std::size_t pos = 0;
    while (pos + 5 <= bytes.size()) {
        const std::uint32_t length = u32At(bytes, pos + 1);
        if (length < 9 || pos + length > bytes.size())
            break;
        frames.emplace_back(bytes.begin() + std::ptrdiff_t(pos), bytes.begin() + std::ptrdiff_t(pos + length));
        pos += length;
    }
    EXPECT_EQ(pos, bytes.size()) << "bytes left that are no whole frame";
    return frames;
}
