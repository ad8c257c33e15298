#include "analyzer_sim/sim_frame.h"

namespace {

// Compact the buffer once this much has been consumed from its front.
constexpr std::size_t kCompactAfter = 65536;

// A whole request frame with a matching checksum starts the bytes.
bool completeFrameAt(std::span<const std::uint8_t> bytes)
{
    return !bytes.empty() && SimFrameScanner::isRequestCode(bytes[0]) && decodeFrame(bytes).check == FrameCheck::Ok;
}

} // namespace

void resealFrame(std::vector<std::uint8_t> &frame)
{
    if (frame.size() < kMinFrameLength)
        return;
    const std::uint16_t sum = frameChecksum(frame);
    frame[frame.size() - 3] = std::uint8_t(sum & 0xFF);
    frame[frame.size() - 2] = std::uint8_t(sum >> 8);
}

bool SimFrameScanner::isRequestCode(std::uint8_t code)
{
    return code >= R_BEGIN_COMMANDS && code <= R_GET_LIBRARY_ADDRESS && code != R_FAIL && code != R_SUCCESS &&
           code != R_END_COMMAND;
}

void SimFrameScanner::feed(std::span<const std::uint8_t> bytes)
{
    if (m_start >= kCompactAfter && m_start * 2 >= m_buffer.size()) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
}

void SimFrameScanner::consume(std::size_t count)
{
    m_start += count;
    if (m_start >= m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
}

bool SimFrameScanner::next(Item &item)
{
    while (hasPartial()) {
        const auto bytes = pending();
        bool skip = !isRequestCode(bytes[0]);
        if (!skip) {
            const DecodedFrame frame = decodeFrame(bytes);
            switch (frame.check) {
            case FrameCheck::Incomplete:
                if (bytes.size() < kFrameHeadSize)
                    break;
                // A head whose rest has not come. When a whole frame already follows it,
                // the head was a disturbance: the sender has moved on to its next frame.
                for (std::size_t pos = 1; pos + kMinFrameLength <= bytes.size() && !skip; ++pos)
                    skip = completeFrameAt(bytes.subspan(pos));
                break;
            case FrameCheck::BadLength:
            case FrameCheck::BadEnd:
                skip = true;
                break;
            case FrameCheck::Ok:
            case FrameCheck::BadChecksum:
                if (!m_garbage.empty())
                    break;   // hand out the garbage before the frame
                item.kind = Item::Kind::Frame;
                item.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(frame.length));
                consume(frame.length);
                return true;
            }
            if (!skip)
                break;
        }
        m_garbage.push_back(bytes[0]);
        consume(1);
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
    if (!hasPartial())
        return false;
    m_garbage.push_back(pending()[0]);
    consume(1);
    return next(item);
}
