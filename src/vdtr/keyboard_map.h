#pragma once
// The PC keyboard as the analyzer's keys: which key press or release becomes a key bit, a
// typed character, or the start and stop of a measurement. Keys are named by their
// virtual-key codes (the GUI turns its own key codes into these); a character is the key's
// unshifted character on a US keyboard, so Shift goes to the analyzer as a key of its own.
//
//   key        down                                up
//   Enter      typed 13 in text entry, else Enter  -
//   Escape     typed 27 in text entry, else Escape -
//   Shift      typed 16 in text entry, else Escape -
//   Space      start (6) unless in text entry      typed ' ' in text entry, else stop
//   Backspace  -                                   typed 8
//   arrows     -                                   the arrow's key bit (held: also its state)
//   others     -                                   the key's character, when it has one

#include <chrono>
#include <cstdint>

inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_NUMPAD0 = 0x60;
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_OEM_1 = 0xBA;      // ;
inline constexpr int VK_OEM_PLUS = 0xBB;   // =
inline constexpr int VK_OEM_COMMA = 0xBC;  // ,
inline constexpr int VK_OEM_MINUS = 0xBD;  // -
inline constexpr int VK_OEM_PERIOD = 0xBE; // .
inline constexpr int VK_OEM_2 = 0xBF;      // /
inline constexpr int VK_OEM_3 = 0xC0;      // `
inline constexpr int VK_OEM_4 = 0xDB;      // [
inline constexpr int VK_OEM_5 = 0xDC;      // backslash
inline constexpr int VK_OEM_6 = 0xDD;      // ]
inline constexpr int VK_OEM_7 = 0xDE;      // '

// The key's character without Shift ('A' for the A key, as the system's mapping gives
// letters), 0 for a key without one.
std::uint8_t UnshiftedCharOfKey(int virtualKey);

// A key held longer than this between press and release is a long press.
inline constexpr std::chrono::milliseconds kLongPress{300};
bool IsLongPress(std::chrono::steady_clock::time_point pressed, std::chrono::steady_clock::time_point released);

struct KeyAction {
    enum class Kind { None, TypedKey, KeyBits, StartMeasurement, StopMeasurement };
    Kind kind = Kind::None;
    std::uint8_t code = 0;    // TypedKey: the character; StartMeasurement: the parameter
    std::uint16_t mask = 0;   // KeyBits: the key's bit
    std::uint16_t state = 0;  // KeyBits: the bit again for a long press, else 0
    // TypedKey and KeyBits arm the state record afterwards.
};

class CKeyboardMap {
public:
    using Clock = std::chrono::steady_clock;

    KeyAction KeyDown(int virtualKey, bool textEntry, Clock::time_point now);
    KeyAction KeyUp(int virtualKey, bool textEntry, Clock::time_point now);
    // A key that was down when the window lost the keyboard, whose own release goes
    // elsewhere: released as KeyUp does, except that Space stops the measurement it
    // started even when text entry came up meanwhile.
    KeyAction KeyLost(int virtualKey, bool textEntry, Clock::time_point now);
    // A measurement runs that the space bar started.
    bool spaceBarMeasuring() const { return m_spaceBarMeasuring; }

private:
    Clock::time_point m_keyDown{};
    Clock::time_point m_keyUp{};
    bool m_spaceBarMeasuring = false;
};
