// The PC keyboard as the analyzer's keys, and a held key as one press and one release.

#include "vdtr/key_repeat_filter.h"
#include "vdtr/keyboard_map.h"
#include "vdtr/remote_state.h"

#include <gtest/gtest.h>

namespace {

using Kind = KeyAction::Kind;
using Clock = CKeyboardMap::Clock;

} // namespace

TEST(KeyboardMap, UnshiftedCharacters)
{
    const struct {
        int key;
        std::uint8_t c;
    } keys[] = {{'A', 'A'}, {'Z', 'Z'},     {'0', '0'},           {'9', '9'},          {VK_NUMPAD0 + 7, '7'},
                {VK_OEM_1, ';'}, {VK_OEM_PLUS, '='}, {VK_OEM_COMMA, ','}, {VK_OEM_MINUS, '-'}, {VK_OEM_PERIOD, '.'},
                {VK_OEM_2, '/'}, {VK_OEM_3, '`'},    {VK_OEM_4, '['},     {VK_OEM_5, '\\'},    {VK_OEM_6, ']'},
                {VK_OEM_7, '\''}, {VK_MULTIPLY, '*'}, {VK_ADD, '+'},     {VK_SUBTRACT, '-'},  {VK_DECIMAL, '.'},
                {VK_DIVIDE, '/'}, {VK_TAB, 9},       {VK_SHIFT, 0},       {0x70 /* F1 */, 0},  {VK_LEFT, 0}};
    for (const auto &k : keys)
        EXPECT_EQ(UnshiftedCharOfKey(k.key), k.c) << k.key;
}

TEST(KeyboardMap, PressesAndReleasesOutsideAndInsideTextEntry)
{
    const struct {
        bool down;
        int key;
        bool textEntry;
        Kind kind;
        int value;   // the character, the key bit, or the start parameter
    } cases[] = {
        {true, VK_RETURN, false, Kind::KeyBits, kKeyEnter},  {true, VK_RETURN, true, Kind::TypedKey, 13},
        {true, VK_ESCAPE, false, Kind::KeyBits, kKeyEscape}, {true, VK_ESCAPE, true, Kind::TypedKey, 27},
        {true, VK_SHIFT, false, Kind::KeyBits, kKeyEscape},  {true, VK_SHIFT, true, Kind::TypedKey, 16},
        {true, 'A', false, Kind::None, 0},                   {true, VK_LEFT, false, Kind::None, 0},
        {false, VK_RETURN, false, Kind::None, 0},            {false, VK_ESCAPE, true, Kind::None, 0},
        {false, VK_BACK, false, Kind::TypedKey, 8},          {false, VK_LEFT, false, Kind::KeyBits, kKeyLeft},
        {false, VK_UP, true, Kind::KeyBits, kKeyUp},         {false, VK_RIGHT, false, Kind::KeyBits, kKeyRight},
        {false, VK_DOWN, false, Kind::KeyBits, kKeyDown},    {false, 'Q', true, Kind::TypedKey, 'Q'},
        {false, '5', false, Kind::TypedKey, '5'},            {false, VK_SHIFT, true, Kind::None, 0},
        {false, 0x70, false, Kind::None, 0},                 {false, VK_SPACE, true, Kind::TypedKey, ' '},
    };
    for (const auto &c : cases) {
        CKeyboardMap map;
        const auto now = Clock::now();
        // A release follows its press at once: a short press.
        const KeyAction down = map.KeyDown(c.key, c.textEntry, now);
        const KeyAction a = c.down ? down : map.KeyUp(c.key, c.textEntry, now);
        EXPECT_EQ(a.kind, c.kind) << c.key << (c.down ? " down" : " up");
        if (a.kind == Kind::TypedKey) {
            EXPECT_EQ(a.code, c.value) << c.key;
        }
        if (a.kind == Kind::KeyBits) {
            EXPECT_EQ(a.mask, c.value) << c.key;
            EXPECT_EQ(a.state, 0) << c.key;
        }
    }
}

TEST(KeyboardMap, HoldingSpaceMeasuresUntilReleaseAndLongArrowPressesCarryTheirState)
{
    CKeyboardMap map;
    const auto t0 = Clock::now();
    const KeyAction start = map.KeyDown(VK_SPACE, false, t0);
    EXPECT_EQ(start.kind, Kind::StartMeasurement);
    EXPECT_EQ(start.code, 6);
    EXPECT_TRUE(map.spaceBarMeasuring());
    EXPECT_EQ(map.KeyDown(VK_SPACE, false, t0).kind, Kind::None) << "a second press starts nothing";
    EXPECT_EQ(map.KeyUp(VK_SPACE, false, t0).kind, Kind::StopMeasurement);
    EXPECT_FALSE(map.spaceBarMeasuring());
    EXPECT_EQ(map.KeyDown(VK_SPACE, true, t0).kind, Kind::None) << "in text entry Space types";

    // The window lost the keyboard with Space down: a measurement it started stops, even
    // when text entry came up meanwhile; without one its release types as usual.
    map.KeyDown(VK_SPACE, false, t0);
    EXPECT_EQ(map.KeyLost(VK_SPACE, true, t0).kind, Kind::StopMeasurement);
    EXPECT_FALSE(map.spaceBarMeasuring());
    EXPECT_EQ(map.KeyLost(VK_SPACE, true, t0).kind, Kind::TypedKey);
    EXPECT_EQ(map.KeyLost(VK_UP, false, t0).mask, kKeyUp);

    map.KeyDown(VK_DOWN, false, t0);
    EXPECT_EQ(map.KeyUp(VK_DOWN, false, t0 + std::chrono::milliseconds(300)).state, 0);
    map.KeyDown(VK_DOWN, false, t0);
    const KeyAction held = map.KeyUp(VK_DOWN, false, t0 + std::chrono::milliseconds(301));
    EXPECT_EQ(held.mask, kKeyDown);
    EXPECT_EQ(held.state, kKeyDown);
}

// Key events as X delivers them while keys are held, some flagged as repeats by the
// toolkit and some not: the analyzer gets each key's first press and last release.
TEST(KeyRepeatFilter, AHeldKeyIsOnePressAndOneRelease)
{
    struct Event {
        int key;
        bool pressed;
        std::uint64_t timestamp;
        bool flagged;
    };
    constexpr int A = 'A';
    const struct {
        const char *what;
        std::vector<Event> events;
        std::vector<KeyEdge> passed;   // after the last event, the held release is flushed
    } cases[] = {
        {"release/press pairs, none flagged",
         {{VK_SPACE, true, 100, false}, {VK_SPACE, false, 600, false}, {VK_SPACE, true, 600, false},
          {VK_SPACE, false, 633, false}, {VK_SPACE, true, 633, false}, {VK_SPACE, false, 1500, false}},
         {{VK_SPACE, true, 100}, {VK_SPACE, false, 1500}}},
        {"release/press pairs, half of them flagged",
         {{VK_UP, true, 100, false}, {VK_UP, false, 600, true}, {VK_UP, true, 600, true},
          {VK_UP, false, 633, false}, {VK_UP, true, 633, false}, {VK_UP, false, 666, true},
          {VK_UP, true, 666, true}, {VK_UP, false, 1500, false}},
         {{VK_UP, true, 100}, {VK_UP, false, 1500}}},
        {"presses only (detectable auto-repeat)",
         {{VK_RETURN, true, 100, false}, {VK_RETURN, true, 600, false}, {VK_RETURN, true, 633, true},
          {VK_RETURN, false, 1500, false}},
         {{VK_RETURN, true, 100}, {VK_RETURN, false, 1500}}},
        {"a key pressed twice quickly",
         {{A, true, 100, false}, {A, false, 140, false}, {A, true, 180, false}, {A, false, 220, false}},
         {{A, true, 100}, {A, false, 140}, {A, true, 180}, {A, false, 220}}},
        {"another key while one is held keeps the order",
         {{VK_SHIFT, true, 100, false}, {VK_SHIFT, false, 600, false}, {VK_SHIFT, true, 600, false},
          {A, true, 610, false}, {VK_SHIFT, false, 700, false}, {A, false, 720, false}},
         {{VK_SHIFT, true, 100}, {A, true, 610}, {VK_SHIFT, false, 700}, {A, false, 720}}},
        {"events without time stamps never pair",
         {{A, true, 0, false}, {A, false, 0, false}, {A, true, 0, false}, {A, false, 0, false}},
         {{A, true, 0}, {A, false, 0}, {A, true, 0}, {A, false, 0}}},
        {"a key held since before the window had the keyboard",
         {{VK_DOWN, true, 600, true}, {VK_DOWN, false, 633, false}},
         {{VK_DOWN, false, 633}}},
    };
    for (const auto &c : cases) {
        KeyRepeatFilter filter;
        std::vector<KeyEdge> passed;
        for (const Event &e : c.events) {
            const auto out = filter.Take({e.key, e.pressed, e.timestamp}, e.flagged);
            passed.insert(passed.end(), out.begin(), out.end());
        }
        if (const auto held = filter.Flush())
            passed.push_back(*held);
        EXPECT_EQ(passed, c.passed) << c.what;
        EXPECT_FALSE(filter.holdsRelease()) << c.what;
    }

    // The window lost the keyboard while Space was down: its next press is a press again.
    KeyRepeatFilter filter;
    EXPECT_EQ(filter.Take({VK_SPACE, true, 100}, false).size(), 1u);
    EXPECT_EQ(filter.Reset(), std::vector<int>{VK_SPACE});
    EXPECT_EQ(filter.Take({VK_SPACE, true, 900}, false), (std::vector<KeyEdge>{{VK_SPACE, true, 900}}));
}
