#include "analyzer_sim/sim_frame.h"

using namespace simwire;

namespace {

std::uint32_t lengthAt(const std::deque<std::uint8_t> &buffer, std::size_t pos)
{
    return std::uint32_t(buffer[pos + 1]) | std::uint32_t(buffer[pos + 2]) << 8 |
           std::uint32_t(buffer[pos + 3]) << 16 | std::uint32_t(buffer[pos + 4]) << 24;
}

// A whole, well-formed frame with a matching checksum starts at pos.
bool completeFrameAt(const std::deque<std::uint8_t> &buffer, std::size_t pos)
{
    if (buffer.size() - pos < kMinFrame || !SimFrameScanner::isRequestCode(buffer[pos]))
        return false;
    const std::uint32_t length = lengthAt(buffer, pos);
    if (length < kMinFrame || length > kMaxRequestFrame || buffer.size() - pos < length)
        return false;
    if (buffer[pos + length - 1] != R_END_COMMAND)
        return false;
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (i != length - 3 && i != length - 2)
            sum += buffer[pos + i];
    }
    const std::uint16_t received =
        std::uint16_t(buffer[pos + length - 3] | buffer[pos + length - 2] << 8);
    return std::uint16_t(sum) == received;
}

} // namespace

std::uint16_t simFrameChecksum(std::span<const std::uint8_t> frame)
{
    std::uint32_t sum = 0;
    const std::size_t n = frame.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 3 != n && i + 2 != n)
            sum += frame[i];
    }
    return std::uint16_t(sum);
}

void sealSimFrame(std::vector<std::uint8_t> &frame)
{
    if (frame.size() < kMinFrame)
        return;
    const std::uint16_t sum = simFrameChecksum(frame);
    frame[frame.size() - 3] = std::uint8_t(sum & 0xFF);
    frame[frame.size() - 2] = std::uint8_t(sum >> 8);
}

std::vector<std::uint8_t> buildSimFrame(std::uint8_t command, std::uint8_t sequence,
                                        std::span<const std::uint8_t> rest)
{
    const std::uint32_t length = std::uint32_t(rest.size() + kFrameOverhead);
    std::vector<std::uint8_t> frame;
    frame.reserve(length);
    frame.push_back(command);
    for (int i = 0; i < 4; ++i)
        frame.push_back(std::uint8_t(length >> (8 * i)));
    frame.push_back(sequence);
    frame.insert(frame.end(), rest.begin(), rest.end());
    frame.push_back(0);
    frame.push_back(0);
    frame.push_back(R_END_COMMAND);
    sealSimFrame(frame);
    return frame;
}

bool SimFrameScanner::isRequestCode(std::uint8_t code)
{
    return code >= R_BEGIN_COMMANDS && code <= R_GET_LIBRARY_ADDRESS && code != R_FAIL &&
           code != R_SUCCESS && code != R_END_COMMAND;
}

void SimFrameScanner::feed(std::span<const std::uint8_t> bytes)
{
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

bool SimFrameScanner::next(Item &item)
{
    while (!m_buffer.empty()) {
        const std::uint8_t code = m_buffer.front();
        bool skip = !isRequestCode(code);
        if (!skip) {
            if (m_buffer.size() < 5)
                break;
            const std::uint32_t length = lengthAt(m_buffer, 0);
            if (length < kMinFrame || length > kMaxRequestFrame) {
                skip = true;
            } else if (m_buffer.size() < length) {
                // A head whose rest has not come. When a whole frame already follows it,
                // the head was a disturbance: the sender has moved on to its next frame.
                bool later = false;
                for (std::size_t pos = 1; pos + kMinFrame <= m_buffer.size() && !later; ++pos)
                    later = completeFrameAt(m_buffer, pos);
                if (!later)
                    break;
                skip = true;
            } else if (m_buffer[length - 1] != R_END_COMMAND) {
                skip = true;
            } else if (!m_garbage.empty()) {
                break;   // hand out the garbage before the frame
            } else {
                item.kind = Item::Kind::Frame;
                item.bytes.assign(m_buffer.begin(), m_buffer.begin() + length);
                m_buffer.erase(m_buffer.begin(), m_buffer.begin() + length);
                return true;
            }
        }
        if (skip) {
            m_garbage.push_back(code);
            m_buffer.pop_front();
        }
    }
    if (!m_garbage.empty()) {
        item.kind = Item::Kind::Garbage;
        item.bytes = std::move(m_garbage);
        m_garbage.clear();
        return true;
    }
    return false;
}

bool SimFrameScanner::dropStalledHead(Item &item)
{
    if (m_buffer.empty())
        return false;
    m_garbage.push_back(m_buffer.front());
    m_buffer.pop_front();
    return next(item);
}
