/*
 * Keeps one R_REMOTE_STATE frame that the GUI setters fill in and the state sender takes away. The
 * setters lock m_mutex and write or OR fields in place, so input gathers between sends.
 * TakeFrameToSend stamps the sequence and checksum, copies the frame out, clears the input and
 * records a pending reply with its send time. ClearPending, called from the receiver, releases
 * that reply.
 */
#include "vdtr/remote_state.h"

#include "link/frame.h"

#include <algorithm>

namespace {

// Byte offsets in the frame; get16 and put16 read and write these 16-bit fields little-endian.
constexpr std::size_t kChangedKeys = 10;
constexpr std::size_t kKeyState = 12;
constexpr std::size_t kTouchX = 18;
constexpr std::size_t kTouchY = 20;
constexpr std::size_t kFlags = 26;
constexpr std::size_t kTypedCount = 38;
constexpr std::size_t kTypedRing = 39;
constexpr std::size_t kChecksum = 72;

std::uint16_t get16(const StateFrame &frame, std::size_t at)
{
    return std::uint16_t(frame[at] | frame[at + 1] << 8);
}

void put16(StateFrame &frame, std::size_t at, std::uint16_t value)
{
    frame[at] = std::uint8_t(value);
    frame[at + 1] = std::uint8_t(value >> 8);
}

} // namespace

CRemoteState::CRemoteState()
{
    m_frame[0] = R_REMOTE_STATE;
    // Only the low byte of the size is stored, which 75 fits.
    m_frame[1] = std::uint8_t(kStateFrameSize);
    put16(m_frame, kFlags, kInitialStateFlags);
    m_frame[kStateFrameSize - 1] = R_END_COMMAND;
}

// The bits are ORed in, so presses gather until the next send. This does not arm the record;
// nothing goes out until ArmRemoteState or SetRemoteText is called.
bool CRemoteState::SetKeyState(std::uint16_t mask, std::uint16_t state)
{
    std::lock_guard lock(m_mutex);
    put16(m_frame, kChangedKeys, get16(m_frame, kChangedKeys) | mask);
    put16(m_frame, kKeyState, get16(m_frame, kKeyState) | state);
    return true;
}

bool CRemoteState::SetTouch(std::uint16_t x, std::uint16_t y, std::uint16_t flags)
{
    std::lock_guard lock(m_mutex);
    put16(m_frame, kTouchX, x);
    put16(m_frame, kTouchY, y);
    put16(m_frame, kFlags, get16(m_frame, kFlags) | flags);
    return true;
}

bool CRemoteState::AddTypedKey(std::uint8_t code)
{
    std::lock_guard lock(m_mutex);
    const auto index = std::size_t(m_nTypedKeyIndex);
    m_frame[kTypedRing + index] = code;
    // The count is the ring index plus one. With index 27, the key goes to byte 66 and the count
    // becomes 28. The index then wraps to 0, so the next key lands at byte 39 with a count of 1.
    m_frame[kTypedCount] = std::uint8_t(index + 1);
    m_nTypedKeyIndex = std::int8_t((index + 1) % kTypedKeyRing);
    return true;
}

bool CRemoteState::SetRemoteText(std::string_view text)
{
    // Checked before locking. A 29-character text ends at byte 66 and leaves byte 67 as its zero.
    if (text.size() >= kRemoteTextArea)
        return false;
    std::lock_guard lock(m_mutex);
    // Zeroing the area first wipes out any typed keys or older text that is still there.
    std::fill_n(m_frame.begin() + kTypedCount, kRemoteTextArea, 0);
    std::copy(text.begin(), text.end(), m_frame.begin() + kTypedCount);
    ArmRemoteState();
    return true;
}

void CRemoteState::clearLocked()
{
    // Only the touch-waiting bit is cleared; the other flags, such as the initial 0x0091, stay
    // set.
    put16(m_frame, kFlags, get16(m_frame, kFlags) & ~kTouchWaiting);
    put16(m_frame, kTouchX, 0);
    put16(m_frame, kTouchY, 0);
    put16(m_frame, kKeyState, 0);
    put16(m_frame, kChangedKeys, 0);
    put16(m_frame, kChecksum, 0);
    m_nTypedKeyIndex = 0;
    std::fill_n(m_frame.begin() + kTypedCount, kRemoteTextArea, 0);
    m_bStateArmed = false;
}

void CRemoteState::ClearRemoteState()
{
    std::lock_guard lock(m_mutex);
    clearLocked();
}

std::optional<StateFrame> CRemoteState::TakeFrameToSend(const std::function<std::uint8_t()> &nextSequence,
                                                        Clock::time_point now, Clock::duration replyTimeout)
{
    // m_bStateArmed is atomic, so it is read before the lock is taken.
    if (!m_bStateArmed)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    if (m_bReplyPending) {
        // Inside the timeout, nothing is sent and the input stays where it is. Once the timeout
        // has passed, the old reply is given up and a new frame goes out.
        if (now - m_sentAt < replyTimeout)
            return std::nullopt;
        m_bReplyPending = false;
    }
    m_frame[kFrameSequenceOffset] = nextSequence();
    // The key-state word never goes out: the analyzer takes presses, not holds.
    put16(m_frame, kKeyState, 0);
    // The checksum field is zeroed first so that its old value does not enter the sum.
    put16(m_frame, kChecksum, 0);
    put16(m_frame, kChecksum, frameChecksum(m_frame));
    // The copy is taken before clearLocked wipes the record.
    const StateFrame frame = m_frame;
    clearLocked();
    m_bReplyPending = true;
    m_sentAt = now;
    return frame;
}

void CRemoteState::ClearPending()
{
    std::lock_guard lock(m_mutex);
    m_bReplyPending = false;
}

bool CRemoteState::replyPending() const
{
    std::lock_guard lock(m_mutex);
    return m_bReplyPending;
}

StateFrame CRemoteState::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_frame;
}
