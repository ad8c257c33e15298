/*
 * Maps virtual-key presses and releases to analyzer actions. KeyDown stamps the press time and
 * handles Enter, Escape, Shift and Space. KeyUp handles the rest and times the arrows from that
 * stamp. KeyLost closes a key whose release went elsewhere.
 */
#include "vdtr/keyboard_map.h"

#include "vdtr/remote_state.h"

namespace {

KeyAction typed(std::uint8_t code)
{
    return {KeyAction::Kind::TypedKey, code, 0, 0};
}

KeyAction keyBits(std::uint16_t mask, std::uint16_t state)
{
    return {KeyAction::Kind::KeyBits, 0, mask, state};
}

} // namespace

std::uint8_t UnshiftedCharOfKey(int virtualKey)
{
    // Digit and letter codes are their own ASCII characters.
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return std::uint8_t(virtualKey);
    // Keypad digits are offset from VK_NUMPAD0: VK_NUMPAD0 + 7 gives '7'.
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
        return std::uint8_t('0' + (virtualKey - VK_NUMPAD0));
    switch (virtualKey) {
    // These keys' codes equal their ASCII characters.
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE:
        return std::uint8_t(virtualKey);
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case VK_OEM_1:
        return ';';
    case VK_OEM_PLUS:
        return '=';
    case VK_OEM_COMMA:
        return ',';
    case VK_OEM_MINUS:
        return '-';
    case VK_OEM_PERIOD:
        return '.';
    case VK_OEM_2:
        return '/';
    case VK_OEM_3:
        return '`';
    case VK_OEM_4:
        return '[';
    case VK_OEM_5:
        return '\\';
    case VK_OEM_6:
        return ']';
    case VK_OEM_7:
        return '\'';
    default:
        return 0;
    }
}

bool IsLongPress(std::chrono::steady_clock::time_point pressed, std::chrono::steady_clock::time_point released)
{
    // The test is strictly longer, so a press of exactly 300 ms is short.
    return released - pressed > kLongPress;
}

KeyAction CKeyboardMap::KeyDown(int virtualKey, bool textEntry, Clock::time_point now)
{
    // Every key is stamped, so an arrow's duration runs from the latest KeyDown of any key.
    m_keyDown = now;
    switch (virtualKey) {
    case VK_RETURN:
        return textEntry ? typed(VK_RETURN) : keyBits(kKeyEnter, 0);
    case VK_SHIFT:
    case VK_ESCAPE:
        return textEntry ? typed(std::uint8_t(virtualKey)) : keyBits(kKeyEscape, 0);
    case VK_SPACE:
        // The flag keeps a further Space press during a measurement from starting another one.
        // KeyUp or KeyLost of Space clears it.
        if (m_spaceBarMeasuring || textEntry)
            return {};
        m_spaceBarMeasuring = true;
        return {KeyAction::Kind::StartMeasurement, kStartFromSpaceBar, 0, 0};
    default:
        return {};
    }
}

KeyAction CKeyboardMap::KeyUp(int virtualKey, bool textEntry, Clock::time_point now)
{
    m_keyUp = now;
    // Down at 0 and up at 450 ms gives state = bit; up at 200 ms gives 0.
    const auto arrow = [&](std::uint16_t bit) { return keyBits(bit, IsLongPress(m_keyDown, m_keyUp) ? bit : 0); };
    switch (virtualKey) {
    case VK_RETURN:
    case VK_ESCAPE:
        // These keys already acted at the press.
        return {};
    case VK_BACK:
        return typed(VK_BACK);
    case VK_SPACE:
        // In text entry the flag stays set and no stop is sent.
        if (textEntry)
            return typed(' ');
        m_spaceBarMeasuring = false;
        return {KeyAction::Kind::StopMeasurement, 0, 0, 0};
    case VK_LEFT:
        return arrow(kKeyLeft);
    case VK_UP:
        return arrow(kKeyUp);
    case VK_RIGHT:
        return arrow(kKeyRight);
    case VK_DOWN:
        return arrow(kKeyDown);
    default:
        // Shift has no character, so its release yields nothing.
        if (const std::uint8_t c = UnshiftedCharOfKey(virtualKey))
            return typed(c);
        return {};
    }
}

KeyAction CKeyboardMap::KeyLost(int virtualKey, bool textEntry, Clock::time_point now)
{
    // Turning text entry off lets Space stop its measurement even when text entry came up while
    // Space was held.
    const bool stopsMeasurement = virtualKey == VK_SPACE && m_spaceBarMeasuring;
    return KeyUp(virtualKey, textEntry && !stopsMeasurement, now);
}
