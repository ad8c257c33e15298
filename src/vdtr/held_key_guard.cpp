/*
 * Tracks the keys pressed in the current window and drops the releases and repeat pairs of keys
 * held from before. NewOwner starts the tracking over.
 */
#include "vdtr/held_key_guard.h"

void HeldKeyGuard::NewOwner()
{
    m_pressedHere.clear();
    m_lastRelease.reset();
}

bool HeldKeyGuard::Passes(const KeyEdge &edge, bool flaggedRepeat)
{
    if (m_pressedHere.contains(edge.key))
        return true;
    if (!edge.pressed) {
        m_lastRelease = Release{edge, flaggedRepeat};
        return false;
    }
    // Taken out, so a release pairs only with the press right after it. A release of 65 at 1000
    // then a press of 65 at 1000 is dropped; a press at 1200 is new.
    std::optional<Release> release;
    release.swap(m_lastRelease);
    const bool pairsWithRelease = release && release->edge.key == edge.key &&
                                  (release->flagged || (edge.timestamp != 0 && edge.timestamp == release->edge.timestamp));
    if (pairsWithRelease)
        return false;
    m_pressedHere.insert(edge.key);
    return true;
}
