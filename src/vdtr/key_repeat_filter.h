#pragma once
// A held PC key is one press and one release for the analyzer. The window system repeats a
// held key in two ways: X without detectable auto-repeat sends a release and a press with
// the same time stamp for every repeat, and with it only further presses. The toolkit
// flags some of these as repeats, but not all of them: it recognises a release as a repeat
// only when the press behind it has already arrived. So this filter keeps the keys that
// are down and holds a release back until it knows what follows it:
//   - a press of a key already down is a repeat;
//   - a release directly followed by a press of the same key with the same time stamp (or
//     a release the toolkit flagged, whose press it saw behind it) is a repeat pair, and
//     both go;
//   - anything else hands the held release over first, so the order of keys is kept.
// A release is held until the next key event, or until the caller flushes it (the window
// does so after a short time: the pair's press comes at once or not at all).
//
// Only keys whose press the window took count: a release of a key that is not down (held
// since before the window had the keyboard, or released on the wire when the window lost
// it) goes nowhere, and so do the repeat pairs of such a key. Any other press is a new
// one, even one the toolkit flags as a repeat: it does so for the first press after the
// keyboard comes back when that key repeated before, since it never saw its release.
// Time stamps are milliseconds of the window system; 0 is none (events made by programs)
// and never pairs.
//
// A key is the same key from its press to its release even when a modifier pressed
// meanwhile gives it another symbol (AltGr makes Space a no-break space on many layouts,
// Shift makes the keypad's 8 Up): an event that names a place on the keyboard (its scan
// code) is of the key down at that place, whatever code it carries.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct KeyEdge {
    int key = 0;             // virtual-key code
    bool pressed = false;
    std::uint64_t timestamp = 0;
    std::uint32_t scanCode = 0;   // the key's place on the keyboard; 0 when not known
    bool operator==(const KeyEdge &) const = default;
};

class KeyRepeatFilter {
public:
    // A key event as delivered, and whether the toolkit flagged it as a repeat. Returns
    // the edges that go to the analyzer now, in order (none, one or two).
    std::vector<KeyEdge> Take(const KeyEdge &edge, bool flaggedRepeat);
    // Whether the event is of a key the window took as pressed and has not let go: its
    // release and its repeats are the window's whatever else is down by then.
    bool IsDown(const KeyEdge &edge) const { return m_down.contains(ofKeyDown(edge).key); }
    // The held release, if any, now that no press of a repeat pair came; nothing when its
    // key was not down.
    std::optional<KeyEdge> Flush();
    bool holdsRelease() const { return m_heldRelease.has_value(); }
    // The window lost the keyboard: the keys still down, whose releases now go elsewhere,
    // in the order of their codes; afterwards every key counts as up. Flush the held
    // release first, as it is one the window did get.
    std::vector<int> Reset();

private:
    struct HeldRelease {
        KeyEdge edge;
        bool flagged = false;
    };
    // The event as one of the key down at its place on the keyboard, if there is one.
    KeyEdge ofKeyDown(const KeyEdge &edge) const;

    std::map<int, std::uint32_t> m_down;   // key -> the scan code of its press
    std::optional<HeldRelease> m_heldRelease;
};
