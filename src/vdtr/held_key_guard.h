#pragma once
// Keys held down before a window got the keyboard do nothing in it: a box that comes up
// while a key is held is not answered by that key's repeats, nor by its release. Only a
// key pressed anew in the window counts there, and from then on every event of that key
// goes to it as the window system sends it (a key held in a list still repeats).
//
// A held key's repeats reach a new window as release and press pairs (the release first,
// then the press with the same time stamp, or a release the toolkit flagged as a repeat),
// so a press directly after a release of its key is a repeat; any other press is a new
// one. Time stamps are milliseconds of the window system; 0 is none and never pairs.

#include "vdtr/key_repeat_filter.h"

#include <optional>
#include <set>

class HeldKeyGuard {
public:
    // Another window has the keyboard now: every key down counts as held from before it.
    void NewOwner();
    // Whether the window gets this key event. The same event asked about again (the
    // toolkit passes an event it did not take on to the widget's parents) gets the same
    // answer, as a key that passed once passes from then on.
    bool Passes(const KeyEdge &edge, bool flaggedRepeat);

private:
    struct Release {
        KeyEdge edge;
        bool flagged = false;
    };
    std::set<int> m_pressedHere;
    std::optional<Release> m_lastRelease; // of a key held from before, the event just taken
};
