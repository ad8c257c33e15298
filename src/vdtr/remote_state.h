#pragma once
// The remote-state record: everything the user does to the analyzer from the PC (its six
// keys, touches on its screen, characters typed, a short text) gathered into one 75-byte
// R_REMOTE_STATE frame. The GUI thread adds input through the setters; the state sender
// takes the frame when input waits and the analyzer has answered the previous one; the
// receive thread marks that answer. One lock guards the record and the pending flag.
//
//   [0] 0xB3  [1..4] 75  [5] sequence  [10..11] changed keys  [12..13] key state (sent 0)
//   [18..19] touch x  [20..21] touch y  [26..27] flags (0x0091, 0x0800 = touch waiting)
//   [38] typed-key count, or a text's first character  [39..66] typed keys or the text
//   [72..73] checksum  [74] 0x92

#include "vdtr/remote_frames.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

using StateFrame = std::array<std::uint8_t, kStateFrameSize>;

// The analyzer's six navigation keys, the same bits in both skins.
inline constexpr std::uint16_t kKeyEnter = 0x01;
inline constexpr std::uint16_t kKeyEscape = 0x02;
inline constexpr std::uint16_t kKeyUp = 0x04;
inline constexpr std::uint16_t kKeyDown = 0x08;
inline constexpr std::uint16_t kKeyLeft = 0x10;
inline constexpr std::uint16_t kKeyRight = 0x20;

inline constexpr std::uint16_t kInitialStateFlags = 0x0091;
inline constexpr std::uint16_t kTouchWaiting = 0x0800;
inline constexpr std::size_t kTypedKeyRing = 28;
// A text goes out with its terminating zero in the 30 bytes from 38.
inline constexpr std::size_t kRemoteTextArea = 30;

class CRemoteState {
public:
    using Clock = std::chrono::steady_clock;

    CRemoteState();

    // ORs the key bits into the changed-keys mask (and the state into the key-state word).
    bool SetKeyState(std::uint16_t mask, std::uint16_t state);
    // The touch point in the analyzer's pixels; the flags are ORed in (0x0800: a touch).
    bool SetTouch(std::uint16_t x, std::uint16_t y, std::uint16_t flags);
    // The next place of the typed-key ring; the 29th key before a send overwrites the first.
    bool AddTypedKey(std::uint8_t code);
    // A text of up to 29 characters in place of the typed keys; arms the record. Longer
    // texts are refused and change nothing.
    bool SetRemoteText(std::string_view text);
    void ArmRemoteState() { m_bStateArmed = true; }
    // Forgets all input (touch, keys, typed keys, text) and disarms.
    void ClearRemoteState();

    // One pass of the state sender: when input waits and no reply is pending, the frame to
    // send now (sequence from `nextSequence`, checksum in place); the record is then cleared
    // and a reply is pending. A reply that has not come `replyTimeout` after the frame went
    // out is given up, so one lost answer does not stop the keys for good.
    std::optional<StateFrame> TakeFrameToSend(const std::function<std::uint8_t()> &nextSequence, Clock::time_point now,
                                              Clock::duration replyTimeout);
    // No reply is pending any more: the analyzer's 0xB3 answer arrived (whether or not it
    // checked out), or the port was connected or disconnected.
    void ClearPending();

    bool armed() const { return m_bStateArmed; }
    bool replyPending() const;
    // The record as it stands, for tests and the data-field editor's report.
    StateFrame snapshot() const;

private:
    void clearLocked();

    mutable std::mutex m_mutex;
    StateFrame m_frame{};
    std::int8_t m_nTypedKeyIndex = 0;
    bool m_bReplyPending = false;
    Clock::time_point m_sentAt{};
    std::atomic<bool> m_bStateArmed{false};
};
