// The PC keyboard as the analyzer's keys, a held key as one press and one release, and
// keys held before another window had the keyboard, which do nothing there.

#include "vdtr/held_key_guard.h"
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
        // Its repeats reach the window as pairs, the release first.
        {"a key held since before the window had the keyboard does nothing",
         {{VK_DOWN, false, 600, true}, {VK_DOWN, true, 600, true}, {VK_DOWN, false, 633, false},
          {VK_DOWN, true, 633, false}, {VK_DOWN, false, 900, false}},
         {}},
        {"flagged releases pair without time stamps",
         {{VK_UP, true, 0, false}, {VK_UP, false, 0, true}, {VK_UP, true, 0, true}, {VK_UP, false, 0, false}},
         {{VK_UP, true, 0}, {VK_UP, false, 0}}},
        // The toolkit flags it when the key repeated before and its release went elsewhere.
        {"a press flagged as a repeat of a key that is up is a new press",
         {{VK_SPACE, true, 900, true}, {VK_SPACE, false, 907, false}},
         {{VK_SPACE, true, 900}, {VK_SPACE, false, 907}}},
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

}

// A modifier pressed while a key is held can give the key another code (Shift turns the
// keypad's 8 into Up while Num Lock is on); its place on the keyboard names it still, even
// when a key of that other code is down as well.
TEST(KeyRepeatFilter, AKeyKeepsItsCodeFromPressToReleaseByItsPlace)
{
    constexpr std::uint32_t kKeypad8 = 80;
    constexpr std::uint32_t kUpArrow = 111;
    constexpr std::uint32_t kShift = 50;
    KeyRepeatFilter filter;
    EXPECT_EQ(filter.Take({VK_UP, true, 100, kUpArrow}, false).size(), 1u);
    EXPECT_EQ(filter.Take({VK_NUMPAD0 + 8, true, 200, kKeypad8}, false).size(), 1u);
    EXPECT_EQ(filter.Take({VK_SHIFT, true, 300, kShift}, false).size(), 1u);
    // The keypad's repeat and its release, now carrying Up's code.
    EXPECT_TRUE(filter.IsDown({VK_UP, false, 400, kKeypad8}));
    EXPECT_TRUE(filter.Take({VK_UP, false, 400, kKeypad8}, false).empty());
    EXPECT_TRUE(filter.Take({VK_UP, true, 400, kKeypad8}, false).empty());
    EXPECT_TRUE(filter.Take({VK_UP, false, 500, kKeypad8}, false).empty());
    EXPECT_EQ(filter.Flush(), (KeyEdge{VK_NUMPAD0 + 8, false, 500, kKeypad8}));
    EXPECT_FALSE(filter.IsDown({VK_NUMPAD0 + 8, false, 600, kKeypad8}));
    // The arrow is still down; without a place, a code names the key.
    EXPECT_TRUE(filter.IsDown({VK_UP, false, 600, 0}));
    EXPECT_TRUE(filter.Take({VK_UP, false, 600, 0}, false).empty());
    EXPECT_EQ(filter.Flush(), (KeyEdge{VK_UP, false, 600, 0}));
    EXPECT_EQ(filter.Reset(), std::vector<int>{VK_SHIFT});
}

// The window lost the keyboard while keys were down: they went up on the wire then, so a
// key still held when the keyboard comes back sends nothing more, and the next press of
// any key is a press again.
TEST(KeyRepeatFilter, AfterALossEveryKeyStartsUp)
{
    KeyRepeatFilter filter;
    EXPECT_EQ(filter.Take({VK_SPACE, true, 100}, false).size(), 1u);
    EXPECT_EQ(filter.Take({VK_UP, true, 200}, false).size(), 1u);
    EXPECT_TRUE(filter.Take({VK_UP, false, 700}, false).empty());
    EXPECT_EQ(filter.Reset(), (std::vector<int>{VK_SPACE, VK_UP}));
    EXPECT_FALSE(filter.holdsRelease());

    // Up still held when the keyboard is back: its repeats and its release.
    for (const std::uint64_t t : {1200u, 1233u}) {
        EXPECT_TRUE(filter.Take({VK_UP, false, t}, t == 1233u).empty());
        EXPECT_TRUE(filter.Take({VK_UP, true, t}, t == 1233u).empty());
    }
    EXPECT_TRUE(filter.Take({VK_UP, false, 1300}, false).empty());
    EXPECT_EQ(filter.Flush(), std::nullopt);
    // Space was let go elsewhere; the toolkit flags its next press.
    EXPECT_EQ(filter.Take({VK_SPACE, true, 2000}, true), (std::vector<KeyEdge>{{VK_SPACE, true, 2000}}));
    EXPECT_TRUE(filter.Take({VK_SPACE, false, 2080}, false).empty());
    EXPECT_EQ(filter.Flush(), (KeyEdge{VK_SPACE, false, 2080}));
}

// Keys held before another window (a box, a dialog, a menu) got the keyboard do nothing
// there; keys pressed there go to it with all their repeats.
TEST(HeldKeyGuard, OnlyKeysPressedInTheWindowReachIt)
{
    struct Event {
        int key;
        bool pressed;
        std::uint64_t timestamp;
        bool flagged;
        bool passes;
    };
    const struct {
        const char *what;
        std::vector<Event> events;
    } cases[] = {
        {"Enter held when the box came: its repeats, flagged or not, and its release",
         {{VK_RETURN, false, 600, true, false}, {VK_RETURN, true, 600, true, false},
          {VK_RETURN, false, 633, false, false}, {VK_RETURN, true, 633, false, false},
          {VK_RETURN, false, 900, false, false},
          // then pressed anew
          {VK_RETURN, true, 2000, false, true}, {VK_RETURN, false, 2090, false, true}}},
        {"a key pressed in the window repeats there",
         {{VK_DOWN, true, 100, false, true}, {VK_DOWN, false, 600, false, true}, {VK_DOWN, true, 600, false, true},
          {VK_DOWN, false, 633, true, true}, {VK_DOWN, true, 633, true, true}, {VK_DOWN, false, 700, false, true}}},
        {"a first press the toolkit flags is a new press",
         {{VK_SPACE, true, 100, true, true}, {VK_SPACE, false, 180, false, true}}},
        {"a held key's release, then another key",
         {{VK_SPACE, false, 600, false, false}, {VK_ESCAPE, true, 600, false, true}}},
    };
    for (const auto &c : cases) {
        HeldKeyGuard guard;
        guard.NewOwner();
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const Event &e = c.events[i];
            EXPECT_EQ(guard.Passes({e.key, e.pressed, e.timestamp}, e.flagged), e.passes) << c.what << ", event " << i;
            // The toolkit passes an event the widget did not take on to its parents.
            if (e.passes) {
                EXPECT_TRUE(guard.Passes({e.key, e.pressed, e.timestamp}, e.flagged)) << c.what << ", event " << i;
            }
        }
    }

    // A key pressed in one window is held from before in the next.
    HeldKeyGuard guard;
    EXPECT_TRUE(guard.Passes({VK_RETURN, true, 100}, false));
    guard.NewOwner();
    EXPECT_FALSE(guard.Passes({VK_RETURN, false, 600}, false));
    EXPECT_FALSE(guard.Passes({VK_RETURN, true, 600}, false));
}
